// The shared lookup dialogs of the three generations, over the stand-in
// host database: SQL text building, results, cancel, auto-confirm.
#include "frame/FrameFixture.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "frame/forms/U_PesquisaGlobal5.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include "support/TestDir.h"

namespace {

// Checks lookup dialogs that take a SELECT, let the user search it and return one column of the
// chosen row, or null. The LookupText tests cover the functions that only rebuild SQL text; the
// Lookup tests open real forms, with script playing the user from inside the modal loop. Actions
// are queued before Open and used up in that order, so each Open needs its own. TF_PesquisaGlobal
// works on SQL placed in its Query beforehand, while the other two forms get the SELECT as an
// argument of Open and wrap it.
const QString kBancos = "SELECT CODIGO_BANCO \"Código\", NOME \"Nome do Banco\" FROM TOLVA_FIN.BANCO";

// Gives each dialog test its own scripted user, so actions left over in one test cannot answer
// another.
class Lookup : public frametest::HostDbTest {
protected:
    ui::ScriptedInteraction script;
};

// The search text an OnModal action types and runs.
ui::ScriptedInteraction::FormAction Busca(const QString &texto, int operador = -1,
                                          std::function<void(TF_PesquisaGlobal2 &)> depois = {})
{
    // Copies its arguments, since the action runs long after Busca has returned. The cast also
    // serves TF_PesquisaGlobal5 forms.
    return [=](ui::TForm &f) {
        auto &d = static_cast<TF_PesquisaGlobal2 &>(f);
        d.Word_Search->SetText(texto);
        // The default of -1 keeps the operator that Open has selected.
        if (operador >= 0) d.ComboBox2->SetItemIndex(operador);
        d.B_Busca->Click();
        if (depois) depois(d);
        // TF_PesquisaGlobal5 closes by itself on a single hit, so OK is given only while the form
        // is still up.
        if (d.Modal()) d.SetModalResult(ui::mrOk);
    };
}

} // namespace

// The operator decides where the percent signs go and the case option wraps the column. The value
// gets the same case as the column, or the two would not meet: " brasil " with Maiuscula gives
// Upper("NOME") and %BRASIL%. Identico leaves both as they are.
TEST(LookupText, SearchConditionPerOperatorAndCase)
{
    struct {
        const char *op;
        Pesquisa::Caixa caixa;
        const char *texto;
        const char *linha;
        const char *valor;
    } cases[] = {
        {"Contendo", Pesquisa::Caixa::Maiuscula, " brasil ", "WHERE Upper(\"NOME\") LIKE :WordSearch", "%BRASIL%"},
        {"Iniciado", Pesquisa::Caixa::Minuscula, "BANCO", "WHERE Lower(\"NOME\") LIKE :WordSearch", "banco%"},
        {"Finalizado", Pesquisa::Caixa::Identico, "S.A.", "WHERE \"NOME\" LIKE :WordSearch", "%S.A."},
        {"=", Pesquisa::Caixa::Identico, "O'Brien", "WHERE \"NOME\" = :WordSearch", "O'Brien"},
        {"<=", Pesquisa::Caixa::Maiuscula, "m", "WHERE Upper(\"NOME\") <= :WordSearch", "M"},
        {"<>", Pesquisa::Caixa::Identico, "x", "WHERE \"NOME\" <> :WordSearch", "x"},
    };
    for (const auto &c : cases) {
        const Pesquisa::Condicao b = Pesquisa::MontaBusca("NOME", c.op, c.texto, c.caixa);
        EXPECT_EQ(b.sql, c.linha) << c.op;
        EXPECT_EQ(b.valor, c.valor) << c.op;
    }
    // A column name holding a quote stays one identifier.
    EXPECT_EQ(Pesquisa::MontaBusca("A\"B", "=", "1", Pesquisa::Caixa::Identico).sql, "WHERE \"A\"\"B\" = :WordSearch");
}

// The marker lines let a text be edited again and again: a new condition or sort replaces what
// follows its own marker and leaves the other part alone.
TEST(LookupText, SearchReplacesThePreviousOneAndSortKeepsIt)
{
    const QStringList base{"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")", Pesquisa::MarcaWhere, Pesquisa::MarcaOrderBy,
                           "ORDER BY \"X\""};
    QStringList t = Pesquisa::InsereBusca(base, "WHERE A");
    // The six lines grow to seven here and stay at seven when the condition is replaced.
    EXPECT_EQ(t, (QStringList{"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")", Pesquisa::MarcaWhere, "WHERE A",
                              Pesquisa::MarcaOrderBy, "ORDER BY \"X\""}));
    t = Pesquisa::InsereBusca(t, "WHERE B");
    EXPECT_EQ(t.mid(3, 3), (QStringList{Pesquisa::MarcaWhere, "WHERE B", Pesquisa::MarcaOrderBy}));
    EXPECT_EQ(t.size(), 7);
    t = Pesquisa::OrdenaPor(t, "Razão Social");
    EXPECT_EQ(t.mid(3), (QStringList{Pesquisa::MarcaWhere, "WHERE B", Pesquisa::MarcaOrderBy, "ORDER BY \"Razão Social\""}));
}

// The direction is kept nowhere but in the text, in the comment at its end. Each result is
// therefore fed back in, with the line break a string list would add.
TEST(LookupText, GenerationOneTitleSortTogglesAndKeepsTheCondition)
{
    const QString s = "SELECT NOME \"Nome\" FROM T\r\nWHERE NOME LIKE :WordSearch\r\n";
    const QString a = OrdenaTextoPorColuna(s, "Nome");
    // The condition is cut off and written again behind a lower-case where, so the caller's
    // parameter stays in the text.
    EXPECT_EQ(a, "SELECT NOME \"Nome\" FROM T\r\n where NOME LIKE :WordSearch order by \"Nome\" ASC /* ORDER ASC */");
    const QString d = OrdenaTextoPorColuna(a + "\r\n", "Nome");
    // Rebuilding adds a blank each time round, which is why two now stand before where.
    EXPECT_EQ(d, "SELECT NOME \"Nome\" FROM T\r\n  where NOME LIKE :WordSearch order by \"Nome\" DESC /* ORDER DESC */");
    EXPECT_TRUE(OrdenaTextoPorColuna(d + "\r\n", "Nome").endsWith(" ASC /* ORDER ASC */"));
    // Another column starts ascending; no condition writes no WHERE.
    EXPECT_EQ(OrdenaTextoPorColuna("SELECT A FROM T ORDER BY A\r\n", "B"), "SELECT A FROM T  order by \"B\" ASC /* ORDER ASC */");
}

// The numbers passed to Open count from 1: result column, search column, then operator. With 1, 2,
// 1 the user searches the name and the caller gets the code.
TEST_F(Lookup, GenerationTwoWrapsSearchesAndReturnsTheResultColumn)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal2>(nullptr);
    // Filled from inside the action, as the SQL has to be read while the search is in force.
    QStringList visto;
    script.OnModal(Busca("itau", -1, [&](TF_PesquisaGlobal2 &f) { visto = f.Query.SQL().List(); }));
    // DefaultOperator 1 is "Contendo" in this generation.
    const QVariant r = d->Open(kBancos, 1, 2, 1, pgWordSearch);
    EXPECT_EQ(r.toInt(), 341);
    // The caller's SELECT stays whole on its own line between brackets, so the condition can use
    // its column aliases.
    EXPECT_EQ(visto, (QStringList{"SELECT * FROM (", kBancos, ")", Pesquisa::MarcaWhere,
                                  "WHERE Upper(\"Nome do Banco\") LIKE :WordSearch", Pesquisa::MarcaOrderBy}));
    // The query is closed when Open returns, so the result was read before that.
    EXPECT_FALSE(d->Query.Active());
    EXPECT_EQ(d->ComboBox1->Items(), (QStringList{"Código", "Nome do Banco"}));
    EXPECT_EQ(d->ComboBox2->Text(), "Contendo");
    // Two hits stay open in this generation: the first is chosen.
    script.OnModal(Busca("BRASIL"));
    EXPECT_EQ(d->Open(kBancos + " ORDER BY CODIGO_BANCO", 2, 2, 1, pgWordSearch).toString(), "BANCO DO BRASIL S.A.");
    // The search text is kept for the next use.
    EXPECT_EQ(d->Word_Search->Text(), "BRASIL");
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    delete d;
}

// Null is the single answer for leaving without a row: by the cancel button, by closing, by OK
// after a search without hits and by OK on a list that was empty from the start.
TEST_F(Lookup, NullOnCancelAndOnAnEmptyList)
{
    auto *d2 = ui::TForm::Create<TF_PesquisaGlobal2>(nullptr);
    auto *d5 = ui::TForm::Create<TF_PesquisaGlobal5>(nullptr);
    script.OnModal([](ui::TForm &f) { static_cast<TF_PesquisaGlobal2 &>(f).B_Cancela->Click(); });
    EXPECT_TRUE(rtl::VarIsNull(d2->Open(kBancos, 1, 2, 1, pgWordSearch)));
    script.OnModal([](ui::TForm &f) { f.Close(); });
    EXPECT_TRUE(rtl::VarIsNull(d5->Open(kBancos, 1, 2, 1, pgSingle, "")));
    script.OnModal(Busca("nenhum banco"));
    EXPECT_TRUE(rtl::VarIsNull(d2->Open(kBancos, 1, 2, 1, pgWordSearch)));
    // B_OK is reached through the TF_PesquisaGlobal2 type, although the form shown is a
    // TF_PesquisaGlobal5.
    script.OnModal([](ui::TForm &f) { static_cast<TF_PesquisaGlobal2 &>(f).B_OK->Click(); });
    EXPECT_TRUE(rtl::VarIsNull(d5->Open(kBancos + " WHERE 1 = 0", 1, 2, 1, pgWordSearch, "")));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    delete d2;
    delete d5;
}

// The action searches twice in one opening: two hits must leave the form up, one hit must close it
// without an OK click.
TEST_F(Lookup, GenerationFiveConfirmsOneHitAndSortsByOrderField)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal5>(nullptr);
    QStringList linhas;
    bool ficouAberto = false;
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal5 &>(f);
        // Read before any search, so the list shows just what Open wrote.
        linhas = p.Query.SQL().List();
        EXPECT_EQ(p.ComboBox2->Text(), "Contendo");  // 3 in this generation
        p.Word_Search->SetText("cooperativo");
        EXPECT_TRUE(p.B_Localiza()->Enabled());
        p.B_Localiza()->Click();                      // two hits: stays open, first row current
        ficouAberto = p.Modal() && p.ModalResult() == ui::mrNone;
        // The first of the two hits in name order, as asked for by the last argument of Open.
        EXPECT_EQ(p.Query.FieldByName("Código").AsInteger(), 756);  // sorted by name
        p.Word_Search->SetText("sicoob");
        p.B_Localiza()->Click();                      // one hit: confirms by itself
    });
    // The blanks around the order field are trimmed before it is quoted.
    EXPECT_EQ(d->Open(kBancos, 1, 2, 3, pgWordSearch, " Nome do Banco ").toInt(), 756);
    EXPECT_TRUE(ficouAberto);
    EXPECT_EQ(linhas.last(), "ORDER BY \"Nome do Banco\"");
    // Without an order field no ORDER BY line is written.
    script.OnModal([&](ui::TForm &f) { linhas = static_cast<TF_PesquisaGlobal5 &>(f).Query.SQL().List(); f.Close(); });
    // Closed from the action; only the SQL text is of interest, so the result is dropped.
    d->Open(kBancos, 1, 2, 1, pgWordSearch, "");
    EXPECT_EQ(linhas.last(), Pesquisa::MarcaOrderBy);
    // Both queued actions were used, so both dialogs really appeared.
    EXPECT_EQ(script.Pending(), 0);
    delete d;
}

// A column called RowId is kept from the user, in whatever case it is written, but callers still
// count it. Screen positions and argument positions therefore differ by one here.
TEST_F(Lookup, GenerationFiveHidesRowidButCountsIt)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal5>(nullptr);
    const QString sql = "SELECT CODIGO_BANCO \"RowId\", NOME \"Nome\", CIDADE \"Cidade\" FROM TOLVA_FIN.BANCO";
    QStringList visiveis, itens;
    QString escolhida;
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal5 &>(f);
        for (ui::TGridColumn *c : p.DBGrid1->VisibleColumns()) visiveis << c->FieldName();
        itens = p.ComboBox1->Items();
        escolhida = p.ComboBox1->Text();
        // Index 0 is Nome, because the hidden column has no entry in the box. Searching it for
        // "itau" leaves one hit.
        p.ComboBox1->SetItemIndex(0);
        p.Word_Search->SetText("itau");
        p.B_Localiza()->Click();
    });
    // Result 1 and DefaultField 3 still count the hidden column.
    EXPECT_EQ(d->Open(sql, 1, 3, 3, pgWordSearch, "").toInt(), 341);
    // The grid and the search box must agree on which columns are shown.
    EXPECT_EQ(visiveis, (QStringList{"Nome", "Cidade"}));
    EXPECT_EQ(itens, (QStringList{"Nome", "Cidade"}));
    // DefaultField 3 means the third column of the SELECT, which is the second entry in the box.
    EXPECT_EQ(escolhida, "Cidade");
    delete d;
}

// Parameters come from two sides: the caller's own for the SELECT inside, and the typed text for
// the search outside. Both must be bound in the same query.
TEST_F(Lookup, CallerValuesAndTypedTextAreBound)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal5>(nullptr);
    // Puts a quote into the data, so the typed text can only match if it arrives unchanged.
    host->Execute("UPDATE \"TOLVA_FIN.BANCO\" SET NOME = 'BANCO D''OESTE' WHERE CODIGO_BANCO = 33");
    script.OnModal(Busca("d'oeste"));
    const QString sql = kBancos + " WHERE CODIGO_BANCO >= :menor";
    // The name is given as MENOR and written :menor in the SQL, so case does not count.
    EXPECT_EQ(d->Open(sql, 1, 2, 3, pgWordSearch, "", {{"MENOR", 30}}).toInt(), 33);
    // A SELECT that fails raises before the dialog shows.
    EXPECT_THROW(d->Open("SELECT NADA FROM TOLVA_FIN.BANCO", 1, 1, 1, pgWordSearch, ""), std::exception);
    // Nothing was queued for the failing call, which would have needed an action had the form been
    // shown.
    EXPECT_EQ(script.Pending(), 0);
    delete d;
}

// Here the caller writes the condition, with :wordsearch in place, and the form only binds it. The
// same form is opened several times to see what stays between uses.
TEST_F(Lookup, GenerationOneBindsTheWrappedTextAndKeepsTheRow)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal>(nullptr);
    // Emptied first because Add only appends to the lines already there.
    d->Query.SQL().Clear();
    d->Query.SQL().Add("SELECT NOME \"Nome\", CODIGO_BANCO \"Código\" FROM TOLVA_FIN.BANCO");
    d->Query.SQL().Add(" WHERE REMESSA_PAGAMENTO_ELETRONICO is not null and Nome like :wordsearch ");
    // Counts from 1, so 2 is the code although the name comes first in the SELECT.
    d->ResultField = 2;
    d->WordSearch = true;
    // All three reach BANCO DO BRASIL S.A.: by its text with blanks to trim, by its beginning and
    // by its end.
    struct { int radio; const char *texto; int esperado; } cases[] = {{0, " banco do brasil ", 1}, {1, "banco do b", 1}, {2, "do brasil s.a.", 1}};
    for (const auto &c : cases) {
        script.OnModal([&](ui::TForm &f) {
            auto &p = static_cast<TF_PesquisaGlobal &>(f);
            // The box is empty at each opening, even after a search. TF_PesquisaGlobal2 keeps its
            // text instead.
            EXPECT_TRUE(p.Word_Search->Text().isEmpty());
            ui::TRadioButton *radios[] = {p.RadioButton1, p.RadioButton2, p.RadioButton3};
            radios[c.radio]->SetChecked(true);
            p.Word_Search->SetText(c.texto);
            p.B_Pesquisa->Click();
            // Exactly one row, so OK cannot pick the right bank by chance.
            EXPECT_EQ(p.Query.RecordCount(), 1) << c.texto;
            p.B_OK->Click();
        });
        EXPECT_EQ(d->Open().toInt(), c.esperado) << c.texto;
    }
    // The values of the chosen row are still there after the form has closed its query.
    EXPECT_EQ(d->GetResults(1).toString(), "BANCO DO BRASIL S.A.");
    // Cancelling keeps the previous row's values.
    script.OnModal([](ui::TForm &f) { f.Close(); });
    EXPECT_TRUE(rtl::VarIsNull(d->Open()));
    // Open returns null on a cancel, but the values kept from the last OK are not cleared.
    EXPECT_EQ(d->GetResults(2).toInt(), 1);
    EXPECT_FALSE(d->Query.Active());
    delete d;
}

// Three title clicks on one column: ascending, descending, ascending. The first row after each
// tells the direction, as 1 is the lowest code and 756 the highest.
TEST_F(Lookup, GenerationOneTitleClickSortsTheQuery)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal>(nullptr);
    d->Query.SQL().Add("SELECT CODIGO_BANCO \"Código\", NOME \"Nome\" FROM TOLVA_FIN.BANCO");
    d->ResultField = 1;
    d->WordSearch = false;
    QList<int> primeiros;
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal &>(f);
        // WordSearch is off, so the search panel and its menu entry are out of use.
        EXPECT_FALSE(p.Pesquisar1->Enabled);
        EXPECT_FALSE(p.Panel_Pesquisa->Visible());
        for (int i = 0; i < 3; ++i) {
            OrdenaGridPorColuna(p.DBGrid1, p.DBGrid1->ColumnByField("Código"));
            // Sorting reopens the query, so the cursor is put on the first row before reading it.
            p.Query.First();
            primeiros << int(p.Query.Fields(0).AsInteger());
        }
        p.B_OK->Click();
    });
    d->Open();
    EXPECT_EQ(primeiros, (QList<int>{1, 756, 1}));
    delete d;
}

// Only makes pictures of the three forms. The actions are queued in the order of the three Open
// calls below, which keeps each image under the right name.
TEST_F(Lookup, RenderedDialogs)
{
    auto *d1 = ui::TForm::Create<TF_PesquisaGlobal>(nullptr);
    auto *d2 = ui::TForm::Create<TF_PesquisaGlobal2>(nullptr);
    auto *d5 = ui::TForm::Create<TF_PesquisaGlobal5>(nullptr);
    d1->Query.SQL().Add(kBancos + " WHERE NOME LIKE :WordSearch");
    d1->WordSearch = true;
    const QString dir = testsupport::TestDir();
    QDir().mkpath(dir);
    script.OnModal([&](ui::TForm &f) { EXPECT_TRUE(ui::RenderToPng(&f, dir + "PesquisaGlobal.png")); f.Close(); });
    script.OnModal([&](ui::TForm &f) { EXPECT_TRUE(ui::RenderToPng(&f, dir + "PesquisaGlobal2.png")); f.Close(); });
    script.OnModal([&](ui::TForm &f) { EXPECT_TRUE(ui::RenderToPng(&f, dir + "PesquisaGlobal5.png")); f.Close(); });
    d1->Open();
    d2->Open(kBancos, 1, 2, 1, pgWordSearch);
    d5->Open(kBancos, 1, 2, 1, pgWordSearch, "Nome do Banco");
    delete d1;
    delete d2;
    delete d5;
}

// Works the form by keyboard alone. The keys go straight to a control, so the tests do not depend
// on window focus.
TEST_F(Lookup, KeysSearchChooseAndCancel)
{
    auto *d = ui::TForm::Create<TF_PesquisaGlobal5>(nullptr);
    // sendEvent handles the key before it returns, so the event can live on the stack.
    auto tecla = [](QWidget *w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // Enter in the search box searches (one hit confirms), with the button disabled too.
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal5 &>(f);
        EXPECT_EQ(p.ActiveControl(), p.Word_Search);
        p.Word_Search->SetText("");
        // An empty box disables the button.
        EXPECT_FALSE(p.B_Localiza()->Enabled());
        p.Word_Search->SetText("sicoob");
        tecla(p.Word_Search, Qt::Key_Return);
    });
    EXPECT_EQ(d->Open(kBancos, 1, 2, 3, pgWordSearch, "").toInt(), 756);
    // F3 on the grid searches, Enter chooses the current row.
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal5 &>(f);
        p.Word_Search->SetText("banco");
        tecla(p.DBGrid1, Qt::Key_F3);
        // Operator 1 is not "Contendo" in this form, where that is 3; names with BANCO inside
        // another word, such as UNIBANCO, are not among the ten.
        EXPECT_EQ(p.Query.RecordCount(), 10);
        EXPECT_TRUE(p.Modal());
        tecla(p.DBGrid1, Qt::Key_Return);
    });
    // Sorted by code, so the current row is bank 1 when Enter is pressed.
    EXPECT_EQ(d->Open(kBancos, 1, 2, 1, pgWordSearch, "Código").toInt(), 1);
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal5 &>(f);
        p.Word_Search->SetText("caixa");
        // Escape cancels even with a search text typed in, and Open gives null.
        tecla(p.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(rtl::VarIsNull(d->Open(kBancos, 1, 2, 3, pgWordSearch, "")));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    delete d;
}

// Sorting from a grid title edits the SQL text, and that may fail when the text is run. The user
// gets the message, the caller EAbort, and the query must end as it began.
TEST_F(Lookup, GenerationOneTitleSortThatBreaksTheTextIsUndone)
{
    // The split finds "where" inside a text literal: the sorted text fails.
    db::TQuery q("Data_Base");
    q.SQL().Add("SELECT 'where' W, CODIGO_BANCO \"Código\" FROM TOLVA_FIN.BANCO");
    q.Open();
    db::TDataSource fonte(&q);
    ui::TDBGrid grid;
    grid.SetDataSource(&fonte);
    // Taken before the sort, to compare the lines one by one afterwards.
    const QStringList antes = q.SQL().List();
    EXPECT_THROW(OrdenaGridPorColuna(&grid, grid.ColumnByField("Código")), rtl::EAbort);
    EXPECT_EQ(script.Last()->text, "Erro no filtro!");
    EXPECT_EQ(q.SQL().List(), antes);
    // Not only the text is put back: the query is open again with its fourteen rows, so the grid
    // is not left empty.
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 14);
}
