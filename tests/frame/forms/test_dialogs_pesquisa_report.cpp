// The multi-selection lookup: ticks, the active-flag filter, one-row
// confirm, cancel and failures.
#include "frame/FrameFixture.h"
#include "frame/forms/U_PesquisaGlobal5Report.h"

#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <QDir>
#include <gtest/gtest.h>
#include "support/TestDir.h"

namespace {

// Drives the lookup dialog through Open() over the rows of TOLVA_FIN.BANCO. Each test fills
// parametrosPesquisa and, where the dialog should appear, queues a script.OnModal handler that
// plays the user while Open() is still running. The handler therefore has to be queued before the
// call. What comes back is a list of keys, the columns of one row, nothing on cancel, or an
// exception.
const QString kMulti = "SELECT 0 SEL, CODIGO_BANCO \"Código\", NOME \"Nome\" FROM TOLVA_FIN.BANCO ORDER BY CODIGO_BANCO";
// The flag is computed from the key, so the test knows the split: codes below 200 are active,
// which is 4 of the 14 rows.
const QString kAtivo = "SELECT CODIGO_BANCO \"Código\", NOME \"Nome\", "
                       "CASE WHEN CODIGO_BANCO < 200 THEN 1 ELSE 0 END ATIVO FROM TOLVA_FIN.BANCO ORDER BY CODIGO_BANCO";

// Holds one dialog per test. It is created after the base fixture is up and deleted before that
// goes down, while script outlives it as a member.
class MultiLookup : public frametest::HostDbTest {
protected:
    void SetUp() override
    {
        HostDbTest::SetUp();
        d = ui::TForm::Create<TF_PesquisaGlobal5Report>(nullptr);
    }
    void TearDown() override
    {
        delete d;
        HostDbTest::TearDown();
    }
    // The cast is unchecked, so it may only be used in a handler that runs for this lookup and not
    // for some other modal form.
    static TF_PesquisaGlobal5Report &Dlg(ui::TForm &f) { return static_cast<TF_PesquisaGlobal5Report &>(f); }
    ui::ScriptedInteraction script;
    TF_PesquisaGlobal5Report *d = nullptr;
};

} // namespace

TEST_F(MultiLookup, TickedRowsGiveTheirKeysInQueryOrder)
{
    d->parametrosPesquisa.Sql = kMulti;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList busca, visiveis;
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        busca = p.ComboBox1->Items();
        for (ui::TGridColumn *c : p.cxGrid1DBTableView1->Site()->VisibleColumns()) visiveis << c->Name();
        ui::TGridData *dados = p.cxGrid1DBTableView1->Site()->Data();
        ASSERT_EQ(dados->RowCount(), 14);
        // Rows count from 0 and are ticked out of order on purpose: 12, 1 and 4 hold 748, 33 and
        // 237, yet the result must come back as 33, 237, 748.
        for (int row : {12, 1, 4}) dados->SetValue(row, dados->FieldIndex("SEL"), 1);  // as clicks on the box
        p.B_OK->Click();
    });
    const auto r = d->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (QStringList{"33", "237", "748"}));
    // SEL is no search choice: it shows up in the grid as the tick column only.
    EXPECT_EQ(busca, (QStringList{"Código", "Nome"}));
    EXPECT_EQ(visiveis, (QStringList{"grdColunSelecionado", "grdColuna1", "grdColuna2"}));
    // Parameters are reset after every use.
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
    EXPECT_FALSE(d->parametrosPesquisa.utilizaMultiplasSelecao);
}

TEST_F(MultiLookup, SelectAllInvertAndOneRowLeftReturnsItsKey)
{
    d->parametrosPesquisa.Sql = kMulti;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        p.b_SelecionarTodos->Click();
        p.Query.First();
        p.Query.Next();
        p.Query.Edit();
        // All 14 rows are ticked at this point. Clearing the second and then inverting clears the
        // other 13 and ticks this one again.
        p.Query.FieldByName("SEL").SetAsInteger(0);
        p.Query.Post();
        p.b_InverterSelecao->Click();  // only the second row stays ticked
        // Inverting touches every row but has to leave the dataset on the record where it stood.
        EXPECT_EQ(p.Query.RecNo(), 2);
        p.B_OK->Click();
    });
    EXPECT_EQ(d->Open().value(), QStringList{"33"});

    // A search that leaves one row confirms at once, with that row's key.
    d->parametrosPesquisa.Sql = kMulti;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    d->parametrosPesquisa.DefaultField = 2;
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        p.Word_Search->SetText("sicredi");
        // The handler ends without B_OK or Close, so Open() can return here only because the
        // search itself confirmed.
        p.B_Localiza->Click();
    });
    EXPECT_EQ(d->Open().value(), QStringList{"748"});
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
}

TEST_F(MultiLookup, SingleSelectionGivesEveryColumnAndCancelNothing)
{
    d->parametrosPesquisa.Sql = "SELECT CODIGO_BANCO \"Código\", NOME \"Nome\" FROM TOLVA_FIN.BANCO";
    d->parametrosPesquisa.DefaultField = 2;
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        // Neither panel is wanted: multiple selection was not asked for and the SQL text has no
        // ATIVO.
        EXPECT_FALSE(p.pnlMultiplasSelecao->Visible());
        EXPECT_FALSE(p.pnlAtivo->Visible());
        // Lower case on purpose, since the stored name is ITAU UNIBANCO S.A. and the search must
        // still find it.
        p.Word_Search->SetText("itau");
        p.B_Localiza->Click();
    });
    // Without multiple selection the list holds the columns of the one chosen row, in query order,
    // and not one key per row.
    EXPECT_EQ(d->Open().value(), (QStringList{"341", "ITAU UNIBANCO S.A."}));
    // Cancel returns nothing and resets: a later Open has no SQL and fails.
    d->parametrosPesquisa.Sql = kMulti;
    script.OnModal([](ui::TForm &f) { f.Close(); });
    EXPECT_FALSE(d->Open().has_value());
    EXPECT_THROW(d->Open(), std::exception);
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
    EXPECT_FALSE(d->Query.Active());
}

TEST_F(MultiLookup, FailureGivesNoListAndPassesTheError)
{
    // NADA is no column of the table, so the query itself fails. The parameters must be cleared on
    // this path too.
    d->parametrosPesquisa.Sql = "SELECT NADA FROM TOLVA_FIN.BANCO";
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    EXPECT_THROW(d->Open(), std::exception);
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
    // More columns than the grid holds.
    d->parametrosPesquisa.Sql = "SELECT 1 A, 2 B, 3 C, 4 D, 5 E, 6 F, 7 G, 8 H, 9 I, 10 J FROM DUAL";
    EXPECT_THROW(d->Open(), rtl::Exception);
    EXPECT_EQ(script.Shown().size(), 0);
}

TEST_F(MultiLookup, ActiveFlagFilter)
{
    // "ATIVO" anywhere in the text turns the filter on.
    d->parametrosPesquisa.Sql = kAtivo;
    d->parametrosPesquisa.DefaultField = 2;
    QStringList ultimas;
    QList<int> contagens;
    QString aviso;
    script.OnModal([&](ui::TForm &f) {
        auto &p = Dlg(f);
        EXPECT_TRUE(p.pnlAtivo->Visible());
        EXPECT_TRUE(p.chkAtivos->Checked());
        // The flag serves the filter only: its column is hidden and it is not offered as a search
        // field.
        EXPECT_FALSE(p.grdAtivo->Visible());
        EXPECT_EQ(p.ComboBox1->Items(), (QStringList{"Código", "Nome"}));
        contagens << p.Query.RecordCount();                  // only active rows
        ultimas << p.Query.SQL().List().last();
        // The second box is ticked before the first is cleared, so that the refused state, with
        // neither ticked, comes up only at the end.
        p.chkInativos->SetChecked(true);                     // both: no condition
        contagens << p.Query.RecordCount();
        ultimas << p.Query.SQL().List().last();
        p.chkAtivos->SetChecked(false);                      // only inactive rows
        contagens << p.Query.RecordCount();
        ultimas << p.Query.SQL().List().last();
        p.chkInativos->SetChecked(false);                    // neither: refused
        // The refusal leaves the last accepted filter in force, so the count stays at the 10
        // inactive rows.
        contagens << p.Query.RecordCount();
        if (script.Last()) aviso = script.Last()->text;
        p.B_OK->Click();
    });
    d->Open();
    EXPECT_EQ(ultimas, (QStringList{" AND ATIVO = 1 ", "", " AND ATIVO = 0 "}));
    EXPECT_EQ(contagens, (QList<int>{4, 14, 10, 10}));
    EXPECT_EQ(aviso, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
}

TEST_F(MultiLookup, Rendered)
{
    // Puts a SEL column in front of the key, so that one query has both the tick column and the
    // active flag and the picture shows both panels.
    d->parametrosPesquisa.Sql = QString(kAtivo).replace("CODIGO_BANCO \"Código\"", "0 SEL, CODIGO_BANCO \"Código\"");
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    d->parametrosPesquisa.DefaultField = 2;
    script.OnModal([&](ui::TForm &f) {
        Dlg(f).chkInativos->SetChecked(true);
        Dlg(f).b_InverterSelecao->Click();
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        EXPECT_TRUE(ui::RenderToPng(&f, dir + "PesquisaGlobal5Report.png"));
        // Closing ends the modal run. The picture is the point here, so the result of Open() is
        // not checked.
        f.Close();
    });
    d->Open();
}
