// The criteria filter of the generation-5 browse: WHERE building from the
// rows, the test run, the main query rewritten with renumbered parameters.
#include "frame/FrameFixture.h"
#include "frame/forms/U_FiltroGlobal2.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <QDir>
#include <gtest/gtest.h>
#include "support/TestDir.h"

namespace {

// Drives the TF_FiltroGlobal2 dialog over an open query and checks the SQL text, bound values and
// row counts it leaves. The fixture opens main on these lines with :MINIMO at 30. Usa types
// criterion rows through a scripted modal action, then Filtro rewrites main in place, so later
// steps of a test build on what earlier ones left. MontaClausula is also called directly, to see
// the clause without a dialog. The two comment lines in the text are markers: the criterion goes
// between them, ahead of the sort.
const QStringList kPrincipal{
    "SELECT * FROM (SELECT CODIGO_BANCO, NOME, SYSDATE DATA FROM TOLVA_FIN.BANCO WHERE CODIGO_BANCO >= :MINIMO) X",
    "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY CODIGO_BANCO"};

// main is the query the dialog edits and script plays the user. Both live as long as one test, so
// no criterion carries over into the next test.
class Criterios : public frametest::HostDbTest {
protected:
    void SetUp() override
    {
        HostDbTest::SetUp();
        main.DatabaseName = "Data_Base";
        main.SQL().Assign(kPrincipal);
        // The date cases rely on DATA being a date column: its criterion values become date
        // parameters, while NOME's stay text.
        main.DeclareFieldType("DATA", db::ftDateTime);
        // The bound sits inside the subselect, so it goes on cutting off codes below 30 whatever
        // criterion is put outside.
        main.ParamByName("MINIMO").SetAsInteger(30);
        main.Open();
    }
    void TearDown() override
    {
        // main is a member and is destroyed only after TearDown, so it is closed here, before the
        // base fixture ends its own part.
        main.Close();
        HostDbTest::TearDown();
    }
    // One use of the dialog with these rows; true when OK.
    bool Usa(const QList<Filtro::Criterio> &linhas)
    {
        auto *d = ui::TForm::Create<TF_FiltroGlobal2>(nullptr);
        // The action is only queued here. It runs when Filtro shows the form, while linhas,
        // captured by reference, still exists.
        script.OnModal([&](ui::TForm &f) {
            auto &p = static_cast<TF_FiltroGlobal2 &>(f);
            for (const auto &l : linhas) {
                p.Q_Criterio.Append();
                p.Q_Criterio.FieldByName("CONECTOR").SetAsString(l.conector);
                // An empty campo is skipped, so the new row keeps the column it started with. The
                // other four fields are written even when their text is empty.
                if (!l.campo.isEmpty()) p.Q_Criterio.FieldByName("CAMPO").SetAsString(l.campo);
                p.Q_Criterio.FieldByName("OPERADOR").SetAsString(l.operador);
                p.Q_Criterio.FieldByName("VALOR1").SetAsString(l.valor1);
                p.Q_Criterio.FieldByName("VALOR2").SetAsString(l.valor2);
                p.Q_Criterio.Post();
            }
            p.B_OK->Click();
        });
        bool ok = false;
        // Filtro throws on a bad date, for example. The form is deleted on both ways out and the
        // exception still reaches the test.
        try {
            d->Filtro(main);
            ok = d->OK;
        } catch (...) {
            delete d;
            throw;
        }
        delete d;
        return ok;
    }
    ui::ScriptedInteraction script;
    db::TQuery main;
};

// Flattens each parameter to name:type=value, so comparing one list checks order, types and values
// together.
QStringList Parametros(const QList<db::TParam> &ps)
{
    QStringList out;
    for (const db::TParam &p : ps) out << p.Name() + ":" + db::FieldTypeName(p.DataType()) + "=" + p.Value().toString();
    return out;
}

} // namespace

TEST_F(Criterios, WhereLinesAndParametersPerOperator)
{
    // The first row's connector never reaches the text, whether it is "E" or empty. Text is
    // trimmed before the wildcards go on, so " BAN " under INICIADO becomes BAN%. DENTRO splits on
    // commas and strips quotes and blanks, giving three parameters for 'A', 'B' ,C. NULO takes no
    // parameter, so the row after it still gets pCriterio1. Dates are shown as day numbers:
    // 01/01/2024 is 45292, and 31/01/2024, thirty days later, is 45322.
    struct {
        QList<Filtro::Criterio> linhas;
        QStringList sql;
        QStringList parametros;
    } cases[] = {
        {{{"E", "CODIGO_BANCO", "IGUAL", "10", ""}}, {"  \"CODIGO_BANCO\" = :pCriterio1"}, {"pCriterio1=10"}},
        {{{"", "NOME", "INICIADO", " BAN ", ""}, {"OU", "NOME", "CONTENDO", "x", "ignored"}, {"E", "NOME", "FINALIZADO", "S.A.", ""}},
         {"  \"NOME\" LIKE :pCriterio1", "OR  \"NOME\" LIKE :pCriterio2", "AND  \"NOME\" LIKE :pCriterio3"},
         {"pCriterio1=BAN%", "pCriterio2=%x%", "pCriterio3=%S.A."}},
        {{{"E", "NOME", "DENTRO", "'A', 'B' ,C", ""}}, {"  \"NOME\" IN (:pCriterio1,:pCriterio2,:pCriterio3)"},
         {"pCriterio1=A", "pCriterio2=B", "pCriterio3=C"}},
        {{{"E", "NOME", "NULO", "", ""}, {"E", "CODIGO_BANCO", "MAIOR IGUAL", "7", ""}},
         {"  \"NOME\" IS NULL ", "AND  \"CODIGO_BANCO\" >= :pCriterio1"}, {"pCriterio1=7"}},
        {{{"E", "DATA", "ENTRE", "01/01/2024", "31/01/2024"}}, {"  \"DATA\" BETWEEN :pCriterio1 AND :pCriterio2"},
         {"pCriterio1=45292", "pCriterio2=45322"}},
    };
    for (const auto &c : cases) {
        const Filtro::Clausula r = Filtro::MontaClausula(c.linhas, main);
        // The marker and the WHERE line are part of the clause itself, so whoever inserts it adds
        // nothing around it.
        EXPECT_EQ(r.linhas, QStringList({"/* Clausula WHERE */", "WHERE "}) + c.sql);
        QStringList valores;
        for (const db::TParam &p : r.parametros) valores << p.Name() + "=" + p.Value().toString();
        EXPECT_EQ(valores, c.parametros);
    }
    // Text columns take text; date columns dates.
    const auto dentro = Filtro::MontaClausula({{"", "NOME", "DENTRO", "'A','B'", ""}}, main);
    EXPECT_EQ(dentro.parametros[0].DataType(), db::ftString);
    EXPECT_EQ(Filtro::MontaClausula({{"", "DATA", "IGUAL", "15/03/2024", ""}}, main).parametros[0].DataType(), db::ftDateTime);
    // Dates must be typed as DD/MM/YYYY. The year-first form raises instead of being read some
    // other way.
    EXPECT_THROW(Filtro::MontaClausula({{"", "DATA", "ENTRE", "2024-01-01", "31/01/2024"}}, main), rtl::EConvertError);
    // The same date passes under ENTRE. INICIADO is a text match and has no meaning for a date
    // column, so it raises.
    EXPECT_THROW(Filtro::MontaClausula({{"", "DATA", "INICIADO", "01/01/2024", ""}}, main), rtl::EConvertError);
    // With no rows not even the marker comes back, which is why the marker line leaves the query
    // too when a criterion is emptied.
    EXPECT_TRUE(Filtro::MontaClausula({}, main).linhas.isEmpty());
}

// One query goes through four uses of the dialog in a row: set, replace, empty and set again. The
// order matters, since each step checks what became of the text left by the one before.
TEST_F(Criterios, OkRewritesTheMainQueryAndRenumbers)
{
    ASSERT_TRUE(Usa({{"E", "NOME", "CONTENDO", "BANCO", ""}, {"E", "CODIGO_BANCO", "DENTRO", "33, 237, 748, 756", ""},
                     {"OU", "CODIGO_BANCO", "IGUAL", "1", ""}}));
    // Numbers run across the rows: 1 for NOME, 2 to 5 for the four codes of the list, 6 for the OR
    // row.
    EXPECT_EQ(main.SQL().List(),
              (QStringList{kPrincipal[0], "/* Clausula WHERE */", "WHERE ", "  \"NOME\" LIKE :pCriterio1",
                           "AND  \"CODIGO_BANCO\" IN (:pCriterio2,:pCriterio3,:pCriterio4,:pCriterio5)",
                           "OR  \"CODIGO_BANCO\" = :pCriterio6", "/* Clausula ORDER BY */", "ORDER BY CODIGO_BANCO"}));
    EXPECT_TRUE(main.Active());
    // Bank 1 matches the OR row, but the query's own :MINIMO still holds it out.
    EXPECT_EQ(main.RecordCount(), 4);
    // The query's own parameter keeps its value although the text around it was rewritten and
    // parsed again.
    EXPECT_EQ(main.ParamByName("MINIMO").AsInteger(), 30);

    // The next criterion replaces the previous one; numbering starts again.
    ASSERT_TRUE(Usa({{"E", "NOME", "CONTENDO", "BANCO", ""}}));
    EXPECT_EQ(main.SQL().List().mid(1, 3), (QStringList{"/* Clausula WHERE */", "WHERE ", "  \"NOME\" LIKE :pCriterio1"}));
    // The six parameters of the first criterion are down to one, and MINIMO is still first with
    // its type.
    EXPECT_EQ(Parametros([&] { QList<db::TParam> l; for (auto &p : main.Params()) l << p; return l; }()),
              (QStringList{"MINIMO:" + db::FieldTypeName(db::ftInteger) + "=30", "pCriterio1:" + db::FieldTypeName(db::ftString) + "=%BANCO%"}));
    EXPECT_EQ(main.RecordCount(), 11);  // ITAU UNIBANCO and UNIBANCO too

    // No rows: the criterion and its marker go; the next is added before the sort part.
    ASSERT_TRUE(Usa({}));
    EXPECT_EQ(main.SQL().List(), (QStringList{kPrincipal[0], "/* Clausula ORDER BY */", "ORDER BY CODIGO_BANCO"}));
    // Thirteen of the table's fourteen banks: bank 1 is below :MINIMO.
    EXPECT_EQ(main.RecordCount(), 13);
    ASSERT_TRUE(Usa({{"E", "CODIGO_BANCO", "MENOR", "100", ""}}));
    EXPECT_EQ(main.SQL().List().last(), "ORDER BY CODIGO_BANCO");
    // Index 3 is the first criterion line, after the SELECT, the marker and "WHERE ". The marker
    // is back although the previous use had removed it.
    EXPECT_EQ(main.SQL().List()[3], "  \"CODIGO_BANCO\" < :pCriterio1");
    // Both limits apply, so these are the codes from 30 to 99.
    EXPECT_EQ(main.RecordCount(), 2);
    EXPECT_TRUE(script.Problems().isEmpty());
}

TEST_F(Criterios, RejectedCriterionAndBadDateLeaveTheQuery)
{
    const QStringList antes = main.SQL().List();
    // An unknown column gives a message and leaves OK false. A bad date, further down, leaves
    // Filtro by an exception instead.
    EXPECT_FALSE(Usa({{"E", "NAO_EXISTE", "IGUAL", "1", ""}}));
    EXPECT_EQ(script.Last()->text, "Erro no Critério de Seleção!");
    EXPECT_EQ(main.SQL().List(), antes);
    EXPECT_TRUE(main.Active());
    // MontaClausula alone raises EConvertError for this row. Through the dialog the user sees the
    // message and the caller gets EAbort.
    EXPECT_THROW(Usa({{"E", "DATA", "ENTRE", "2024-01-01", "31/01/2024"}}), rtl::EAbort);
    EXPECT_EQ(script.Last()->text, "Data Inválida!\n\rFormato válido : DD/MM/AAAA");
    EXPECT_EQ(main.SQL().List(), antes);
    // Cancelling changes nothing either.
    auto *d = ui::TForm::Create<TF_FiltroGlobal2>(nullptr);
    // Closing without B_OK counts as cancelling.
    script.OnModal([](ui::TForm &f) { f.Close(); });
    d->Filtro(main);
    EXPECT_FALSE(d->OK);
    EXPECT_EQ(main.SQL().List(), antes);
    delete d;
}

TEST_F(Criterios, NewRowDefaultsAndOperatorChoiceEmptiesValues)
{
    auto *d = ui::TForm::Create<TF_FiltroGlobal2>(nullptr);
    script.OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_FiltroGlobal2 &>(f);
        // Goes through the navigator as a user would, so the defaults come from the form and not
        // from the test.
        p.DBNavigator1->BtnClick(ui::nbInsert);
        EXPECT_EQ(p.Q_Criterio.FieldByName("CONECTOR").AsString(), "E");
        EXPECT_EQ(p.Q_Criterio.FieldByName("OPERADOR").AsString(), "IGUAL");
        EXPECT_EQ(p.Q_Criterio.FieldByName("CAMPO").AsString(), "CODIGO_BANCO");
        p.Q_Criterio.FieldByName("VALOR1").SetAsString("a");
        p.Q_Criterio.FieldByName("VALOR2").SetAsString("b");
        const int nulo = int(p.DBComboBox2->Items().indexOf("NULO"));
        p.DBComboBox2->SetItemIndex(nulo);  // as the user picks it
        // Setting the index alone does not stand for a user's choice, so the signal is sent by
        // hand. Its handler is what empties both values.
        emit p.DBComboBox2->activated(nulo);
        EXPECT_TRUE(p.Q_Criterio.FieldByName("VALOR1").IsNull());
        EXPECT_TRUE(p.Q_Criterio.FieldByName("VALOR2").IsNull());
        p.Q_Criterio.FieldByName("VALOR1").SetAsString("a");
        // With NULO chosen, entering either value box makes it read-only. The handlers are called
        // directly, so no real focus or mouse is needed.
        p.DBEdit1->OnClick(p.DBEdit1);
        EXPECT_TRUE(p.DBEdit1->ReadOnly());
        p.DBEdit2->OnEnter(p.DBEdit2);
        EXPECT_TRUE(p.DBEdit2->ReadOnly());
        p.Q_Criterio.Post();
        p.Q_Criterio.Append();
        // CAMPO is not set on this row, yet its clause names CODIGO_BANCO: the default also
        // applies to a plain Append.
        p.Q_Criterio.FieldByName("CONECTOR").SetAsString("OU");
        p.Q_Criterio.FieldByName("OPERADOR").SetAsString("ENTRE");
        p.Q_Criterio.FieldByName("VALOR1").SetAsString("1");
        p.Q_Criterio.FieldByName("VALOR2").SetAsString("40");
        p.DBEdit2->OnEnter(p.DBEdit2);
        // ENTRE needs a second value, so the box that NULO had locked opens again.
        EXPECT_FALSE(p.DBEdit2->ReadOnly());
        p.Q_Criterio.Post();
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        EXPECT_TRUE(ui::RenderToPng(&p, dir + "FiltroGlobal2.png"));
        p.B_OK->Click();
    });
    d->Filtro(main);
    EXPECT_TRUE(d->OK);
    // The "a" left in VALOR1 of the NULO row is ignored, and the numbering starts at the ENTRE
    // row.
    EXPECT_EQ(main.SQL().List().mid(3, 2), (QStringList{"  \"CODIGO_BANCO\" IS NULL ", "OR  \"CODIGO_BANCO\" BETWEEN :pCriterio1 AND :pCriterio2"}));
    // BETWEEN 1 AND 40 together with :MINIMO leaves 30 to 40, where only one bank lies.
    EXPECT_EQ(main.RecordCount(), 1);
    delete d;
}
