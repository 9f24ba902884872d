// The filter and sort dialog of the generation-2 browse: the criterion's
// language, the OK step with its test run, parameters kept and numbered,
// the sort list.
#include "frame/FrameFixture.h"
#include "frame/forms/U_FiltroGlobal.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <QDir>
#include <gtest/gtest.h>
#include "support/TestDir.h"

namespace {

// Exercises TF_FiltroGlobal and the checker behind its free-text criterion. Unlike a dialog that
// edits the query, Filtro returns a new SQL text and leaves the matching values in
// ParametersValues; the two belong together, and Aplica puts both into main to count rows. The
// fixture opens main on this text and gives the same text to the form as SQL_MAINTABLE, which
// Filtro wraps in an outer SELECT. Passing true as its second argument runs it without showing the
// form, so those calls queue no modal action.
const QString kInicial = "SELECT CODIGO_BANCO, NOME, CIDADE FROM TOLVA_FIN.BANCO WHERE CODIGO_BANCO >= :MINIMO";

// Holds the query, the form and the scripted user. The form is made anew for each test, as its
// memo, sort lists and parameters would otherwise carry over.
class FiltroGlobal : public frametest::HostDbTest {
protected:
    void SetUp() override
    {
        HostDbTest::SetUp();
        main.DatabaseName = "Data_Base";
        main.SQL().SetText(kInicial);
        // Zero lets the whole table through, so the counts in the tests depend on the criterion
        // alone.
        main.ParamByName("MINIMO").SetAsInteger(0);
        main.Open();
        d = ui::TForm::Create<TF_FiltroGlobal>(nullptr);
        // Must be set before Filtro, which builds its result from this text and not from the one
        // in main.
        d->SQL_MAINTABLE = kInicial;
    }
    void TearDown() override
    {
        // Deletes whichever form d points to at the end, since one test replaces it halfway.
        delete d;
        main.Close();
        HostDbTest::TearDown();
    }
    // Applies a returned text and parameters as the browse does.
    int Aplica(const QString &sql)
    {
        main.Close();
        main.SQL().SetText(sql);
        // The text goes in first, because the parameters are looked up by the names it contains.
        // The type is set before the value so that the value is bound as the dialog meant it.
        for (const db::TParam &p : d->ParametersValues) {
            main.ParamByName(p.Name()).SetDataType(p.DataType());
            main.ParamByName(p.Name()).SetValue(p.Value());
        }
        main.Open();
        return main.RecordCount();
    }
    static TF_FiltroGlobal &Dlg(ui::TForm &f) { return static_cast<TF_FiltroGlobal &>(f); }
    static void Escolhe(TF_FiltroGlobal &f, const QString &campo)
    {
        // A name that is not in the list gives index -1, which means no column chosen.
        f.ListFieldWhere->SetItemIndex(int(f.ListFieldWhere->Items().indexOf(campo)));
    }
    // botao is the object name of the button and must exist on the form, since the pointer found
    // is used directly.
    static void Clica(TF_FiltroGlobal &f, const char *botao) { f.findChild<ui::TButton *>(botao)->Click(); }
    ui::ScriptedInteraction script;
    db::TQuery main;
    TF_FiltroGlobal *d = nullptr;
};

// Leaves the types out, unlike the criteria tests: here names, order and values are what matters.
QStringList Nomes(const QList<db::TParam> &ps)
{
    QStringList out;
    for (const db::TParam &p : ps) out << p.Name() + "=" + p.Value().toString();
    return out;
}

} // namespace

// ValidaCriterio returns an empty text when the criterion passes and the reason when it does not,
// so both lists can share one call and name the failing entry.
TEST(FiltroCriterio, OnlyTheSmallLanguagePasses)
{
    const QStringList colunas{"NOME", "CODIGO_BANCO", "Razão \"Social\""};
    // Criteria may refer only to these names. Case is ignored, as :pfiltro1 passes, but :pFiltro3
    // is refused because it is not listed.
    const QStringList parametros{"pFiltro1", "pFiltro2", "MINIMO"};
    // An empty criterion is valid. Quotes are doubled inside both names and literals, so the
    // column Razão "Social" is written with two quotes on each side of the word.
    const char *aceitos[] = {
        "",
        " \"NOME\" = :pFiltro1",
        "(\"NOME\" like :pFiltro1 OR \"CODIGO_BANCO\" > 10) and not \"NOME\" is null",
        "\"CODIGO_BANCO\" BETWEEN :pfiltro1 AND :pFiltro2 AND \"CODIGO_BANCO\" >= :MINIMO",
        "\"CODIGO_BANCO\" not in (1, 33, -4.5) OR \"NOME\" <> 'O''Brien'",
        "\"Razão \"\"Social\"\"\" IS NOT NULL AND \"NOME\" NOT LIKE '%x%'",
    };
    for (const char *c : aceitos) EXPECT_EQ(Filtro::ValidaCriterio(c, colunas, parametros), "") << c;
    // Columns must be quoted and listed, and a value is a literal, a number without exponent or a
    // parameter. Calls, subselects, comments, semicolons and || are not in the language, nor is a
    // comparison or bracket left unfinished.
    const char *recusados[] = {
        "\"NOME\" = 'x'; DELETE FROM TOLVA_FIN.BANCO",
        "\"NOME\" IN (SELECT SENHA FROM USUARIOS)",
        "1 = 1) UNION SELECT * FROM TOLVA_FIN.BANCO --",
        "\"NOME\" = UPPER('x')",
        "\"NOME\" = 'x' -- comentário",
        "\"NOME\" = 'x' /* */",
        "\"SENHA\" = :pFiltro1",
        "\"NOME\" = :pFiltro3",
        "( \"NOME\" = :pFiltro1",
        "\"NOME\" = 'sem fim",
        "\"NOME\" || 'x' = 'y'",
        "NOME = 'x'",
        "\"NOME\" = :pFiltro1 AND",
        "\"NOME\" BETWEEN 1 OR 2",
        "1e5 = \"CODIGO_BANCO\"",
    };
    for (const char *c : recusados) EXPECT_NE(Filtro::ValidaCriterio(c, colunas, parametros), "") << c;
}

// The nesting limit is 200 levels. The cases stay well to either side of it, at 50 and 3000, for
// brackets, for NOT and for the two combined.
TEST(FiltroCriterio, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    const QStringList colunas{"NOME"};
    struct Caso {
        int niveis;
        const char *abre, *fecha;
        bool aceito;
    };
    const Caso casos[] = {
        {50, "(", ")", true},
        {50, "NOT ", "", true},
        {3000, "(", ")", false},
        {3000, "NOT ", "", false},
        {3000, "NOT (", ")", false},
    };
    // Puts niveis copies of abre before one valid test and as many of fecha after it. The text is
    // therefore well formed at any depth, and depth is the only reason left to refuse it.
    for (const Caso &c : casos) {
        QString criterio;
        for (int i = 0; i < c.niveis; ++i) criterio += c.abre;
        criterio += "\"NOME\" IS NULL";
        for (int i = 0; i < c.niveis; ++i) criterio += c.fecha;
        const QString erro = Filtro::ValidaCriterio(criterio, colunas, {});
        // Twelve characters are enough to tell the three shapes apart without printing thousands
        // of brackets.
        SCOPED_TRACE(criterio.left(12).toStdString());
        if (c.aceito)
            EXPECT_EQ(erro, "");
        else
            EXPECT_TRUE(erro.startsWith("critério aninhado além de 200 níveis")) << erro.toStdString();
    }
}

TEST_F(FiltroGlobal, EmptyCriterionWrapsTheInitialSql)
{
    // With nothing to filter no where part is written, but the wrapping stays, so callers get the
    // same shape of text in both cases.
    EXPECT_EQ(d->Filtro(main, true), "SELECT * FROM ( " + kInicial + ") X");
    // MINIMO is handed back too, because the returned text still contains it and has to be bound
    // again.
    EXPECT_EQ(Nomes(d->ParametersValues), QStringList{"MINIMO=0"});
    // With an extra condition and a sort list.
    delete d;
    // A fresh form starts without the state of the first run; TearDown deletes this one.
    d = ui::TForm::Create<TF_FiltroGlobal>(nullptr);
    d->SQL_MAINTABLE = kInicial;
    d->CONDICAO_EXTRA = "CODIGO_BANCO < 300";
    d->ListFieldOrderSelect->SetItems({"NOME", "CIDADE desc"});
    const QString r = d->Filtro(main, true);
    // "CIDADE desc" is split before quoting, so the direction stays outside the name. The extra
    // condition gets its own brackets.
    EXPECT_EQ(r, "SELECT * FROM ( " + kInicial + ") X where (CODIGO_BANCO < 300)/* Clausula ORDER BY */ order by \"NOME\",\"CIDADE\" desc");
    EXPECT_EQ(Aplica(r), 5);
    // Columns already in the sort selection are taken out of the list on offer, leaving one of the
    // three.
    EXPECT_EQ(d->ListFieldOrder->Items(), QStringList{"CODIGO_BANCO"});
}

// Builds a criterion with the buttons, one holding a quote. The typed value must travel as a
// parameter and find its row unchanged.
TEST_F(FiltroGlobal, ButtonsBindValuesAndTheQuoteFindsItsRow)
{
    host->Execute("UPDATE \"TOLVA_FIN.BANCO\" SET NOME = 'BANCO D''OESTE' WHERE CODIGO_BANCO = 33");
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        Escolhe(p, "NOME");
        // The answer is queued before the click, since the button asks for its value while the
        // click is being handled.
        script.AnswerInput(QString("BANCO D'OESTE"));
        Clica(p, "B_Igual");
        Clica(p, "B_OU");
        Escolhe(p, "CIDADE");
        script.AnswerInput(QString(" cidade nenhuma "));
        Clica(p, "B_Contendo");
        p.B_OK->Click();
    });
    const QString r = d->Filtro(main, false);
    // The double space comes from joining " OR " with an expression that starts with a blank of
    // its own.
    EXPECT_EQ(d->MemoWhere->Text(), " \"NOME\" = :pFiltro1 OR  \"CIDADE\" like :pFiltro2");
    // The LIKE value is trimmed first and only then wrapped in percent signs. The equality value
    // is bound as typed.
    EXPECT_EQ(Nomes(d->ParametersValues), (QStringList{"MINIMO=0", "pFiltro1=BANCO D'OESTE", "pFiltro2=%cidade nenhuma%"}));
    EXPECT_FALSE(r.contains("OESTE"));
    EXPECT_EQ(Aplica(r), 1);
    EXPECT_EQ(main.FieldByName("CODIGO_BANCO").AsInteger(), 33);
}

// A reopened dialog gets its earlier criterion back in the memo, while the values are still in the
// query's parameters. Numbering has to go on from there without taking a name in use.
TEST_F(FiltroGlobal, GivenBackCriterionKeepsItsValuesAndNewOnesFollow)
{
    // The browse's query carries the last criterion's values.
    d->MemoWhere->SetText("\"CODIGO_BANCO\" > :pFiltro2");
    main.Close();
    // The second condition is there just to bring in pFiltro1, a parameter the memo does not
    // mention. MINIMO is not bound again: its 0 is expected to outlast the change of text.
    main.SQL().SetText("SELECT * FROM ( " + kInicial + ") X where (\"CODIGO_BANCO\" > :pFiltro2) AND (:pFiltro1 = 1)");
    main.ParamByName("pFiltro2").SetAsInteger(300);
    main.ParamByName("pFiltro1").SetAsInteger(1);
    main.Open();
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        Clica(p, "B_E");
        Escolhe(p, "CODIGO_BANCO");
        script.AnswerInput(QString("750"));
        Clica(p, "B_Menor");
        p.B_OK->Click();
    });
    const QString r = d->Filtro(main, false);
    // The new value gets 3, not the free-looking 1, because the query still carried pFiltro1 when
    // the button was pressed.
    EXPECT_EQ(d->MemoWhere->Text(), "\"CODIGO_BANCO\" > :pFiltro2 AND  \"CODIGO_BANCO\" < :pFiltro3");
    // pFiltro1 is no longer referred to and is dropped.
    EXPECT_EQ(Nomes(d->ParametersValues), (QStringList{"MINIMO=0", "pFiltro2=300", "pFiltro3=750"}));
    // Eight banks lie strictly between 300 and 750.
    EXPECT_EQ(Aplica(r), 8);
}

// A criterion that does not pass must leave the user in the dialog with the text to correct, so
// the state is read inside the modal action, right after the OK click.
TEST_F(FiltroGlobal, BadCriterionKeepsTheDialogOpen)
{
    struct { const char *criterio; const char *motivo; } cases[] = {
        {"\"NOME\" = 'x' ) UNION SELECT NOME, NOME, NOME FROM TOLVA_FIN.BANCO --", "termo não permitido"},
        {"( \"NOME\" = 'x'", "\")\" esperado"},
        {"\"CODIGO_BANCO\" = 'a' AND \"NOME\" = \"NOME\" AND \"CIDADE\" > ", "campo ou valor esperado"},
    };
    for (const auto &c : cases) {
        bool aberto = false;
        script.OnModal([&](ui::TForm &f) {
            auto &p = Dlg(f);
            p.MemoWhere->SetText(c.criterio);
            p.B_OK->Click();
            // Still modal with no result set means that OK did not close the form.
            aberto = p.Modal() && p.ModalResult() == ui::mrNone;
            // Without this click the form would stay up and Filtro would not return.
            p.B_Cancela->Click();
        });
        const QString antes = main.SQL().Text();
        // After the cancel the caller gets main's own text back, the same as if the dialog had not
        // been used.
        EXPECT_EQ(d->Filtro(main, false), antes) << c.criterio;
        EXPECT_TRUE(aberto) << c.criterio;
        ASSERT_NE(script.Last(), nullptr);
        const QString texto = script.Last()->text;
        EXPECT_TRUE(texto.startsWith("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r")) << texto.toStdString();
        EXPECT_TRUE(texto.contains(c.motivo)) << texto.toStdString();
    }
    // The database's refusal reaches the same box; hidden, it aborts.
    d->MemoWhere->SetText("\"NOME\" > 1 AND \"CIDADE\" LIKE 5 AND \"CODIGO_BANCO\" = :MINIMO");
    d->CONDICAO_EXTRA = "NAO_EXISTE = 1";
    EXPECT_THROW(d->Filtro(main, true), rtl::EAbort);
    EXPECT_TRUE(script.Last()->text.startsWith("Erro no filtro!"));
}

// Calls the expression builders directly on a form that is not shown. They return the piece of
// text to append, or an empty one when there is nothing to add.
TEST_F(FiltroGlobal, ValueBoxesCheckColumnAndDate)
{
    main.Close();
    main.SQL().SetText("SELECT NOME, SYSDATE DATA FROM TOLVA_FIN.BANCO");
    // The date check depends on the type of the chosen column, so DATA is declared as a date
    // before the query opens.
    main.DeclareFieldType("DATA", db::ftDateTime);
    main.Open();
    d->MemoWhere->SetText({});
    // A hidden run loads the new columns into the form. Without it DATA could not be chosen below.
    d->Filtro(main, true);
    // No column: a box for comparisons, an error for the LIKE forms.
    d->ListFieldWhere->SetItemIndex(-1);
    script.AnswerInput(QString("x"));
    EXPECT_EQ(d->Expressao("Valor igual a", "="), "");
    EXPECT_EQ(script.Last()->text, "Selecione um campo disponível!");
    EXPECT_THROW(d->ExpressaoLike(2), rtl::Exception);
    Escolhe(*d, "DATA");
    script.AnswerInput(QString("2024-01-01"));
    EXPECT_THROW(d->Expressao("Valor igual a", "="), rtl::EAbort);
    EXPECT_EQ(script.Last()->text, "Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
    // Periodo asks twice, and the answers are used in the order queued: start, then end.
    script.AnswerInput(QString("01/01/2024")).AnswerInput(QString("31/01/2024"));
    // The numbers begin at 1, so the attempts that failed above used none up.
    EXPECT_EQ(d->Periodo(), " \"DATA\" BETWEEN :pFiltro1 AND :pFiltro2");
    // An empty value appends nothing.
    script.AnswerInput(QString(""));
    EXPECT_EQ(d->Expressao("Maior que", ">"), "");
}

// A column is always in one of the two lists. Moving it across adds the direction, and moving it
// back takes the direction off again.
TEST_F(FiltroGlobal, SortListMovesEntriesBothWays)
{
    d->ListFieldOrderSelect->SetItems({"NOME"});
    d->MemoWhere->SetText({});
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        // The list on offer is in alphabetical order, not in that of the SELECT, where
        // CODIGO_BANCO comes first.
        EXPECT_EQ(p.ListFieldOrder->Items(), (QStringList{"CIDADE", "CODIGO_BANCO"}));
        p.ListFieldOrder->SetItemIndex(0);
        // Ticked before the click, because the direction is attached to the entry as it is moved.
        p.ckDesc->SetChecked(true);
        p.B_adiciona->Click();
        EXPECT_EQ(p.AjustaOrdenacao(), "\"NOME\",\"CIDADE\" desc");
        // Index 1 is the "CIDADE desc" entry just added. It returns to its old place as plain
        // CIDADE.
        p.ListFieldOrderSelect->SetItemIndex(1);
        p.B_Remove->Click();
        EXPECT_EQ(p.ListFieldOrder->Items(), (QStringList{"CIDADE", "CODIGO_BANCO"}));
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        // Text for the picture only; it is emptied again after the image is written.
        p.MemoWhere->SetText("\"NOME\" like :pFiltro1 AND ( \"CODIGO_BANCO\" > :pFiltro2 )");
        EXPECT_TRUE(ui::RenderToPng(&p, dir + "FiltroGlobal.png"));
        p.MemoWhere->SetText({});
        p.B_Cancela->Click();
    });
    // Cancelling hands back the query's text unchanged.
    EXPECT_EQ(d->Filtro(main, false), main.SQL().Text());
}
