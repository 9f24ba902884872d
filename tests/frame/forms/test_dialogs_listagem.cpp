// Listings of a browse's grid, read back from the report layer's pages:
// columns placed, the landscape turn, columns left out, alignments.
#include "frame/FrameFixture.h"
#include "frame/forms/U_Listagem.h"
#include "frame/forms/U_Listagem5.h"

#include "frame/forms/C_EntryGridDialogs.h"
#include "frame/forms/U_Preview.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Grids.h"

#include <QDir>
#include <gtest/gtest.h>
#include "support/TestDir.h"

namespace {

// Builds listings from grids over one bank query and checks them at two stages. CriaRelatorio lays
// the columns out as items on the header and detail bands, where positions and left-out columns
// can be read; Prepare then runs the data through and gives finished pages, where texts and
// alignment can be read. The fixture keeps the query open behind fonte, which each filled grid
// uses as its source. The last test goes the way a browse does, through the installed dialogs to
// the preview form.
class Listagens : public frametest::HostDbTest {
protected:
    void SetUp() override
    {
        HostDbTest::SetUp();
        q.DatabaseName = "Data_Base";
        q.SQL().SetText("SELECT CODIGO_BANCO, NOME, HOME_PAGE, CIDADE FROM TOLVA_FIN.BANCO ORDER BY CODIGO_BANCO");
        q.Open();
        fonte.SetDataSet(&q);
    }
    void TearDown() override
    {
        q.Close();
        HostDbTest::TearDown();
    }
    // Writes the first page as an image to look at; no test compares it.
    static void Salva(const report::PreparedReport &r, const QString &nome)
    {
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        r.PageImage(0).save(dir + nome);
    }
    // Looks at the first drawing operation of the item. It is also false when the page has no such
    // item, so a false answer alone does not prove left alignment.
    static bool Direita(const report::PreparedPage &p, const QString &item)
    {
        const auto ops = p.OpsOf(item);
        return !ops.empty() && (ops.front()->flags & Qt::AlignRight);
    }
    db::TQuery q;
    db::TDataSource fonte;
};

} // namespace

// The four widths are chosen to force each decision: the columns are too wide for portrait, one is
// too wide for any page, and the one after it must still be placed.
TEST_F(Listagens, WideGridTurnsLandscapeAndLeavesOutWhatNeverFits)
{
    ui::TDBGrid grid;
    grid.SetDataSource(&fonte);
    grid.AddColumn("CODIGO_BANCO", "Código", 300)->Alignment = Qt::AlignRight;
    grid.AddColumn("NOME", "Nome", 300);
    grid.AddColumn("HOME_PAGE", "Página", 600);  // beyond a landscape page too
    grid.AddColumn("CIDADE", "Cidade", 100);     // fits once the page has turned
    TF_Listagem r;
    // Kept from before the layout, so that the check further down measures the shift and not an
    // absolute position.
    const double emissao = r.QRSysData1->Left();
    r.CriaRelatorio(grid);
    r.QRLabel1->SetCaption("Listagem Bancos");
    EXPECT_EQ(r.PageOrientation(), report::Orientation::Landscape);
    // Items on the right of the title area move along with the edge when the page turns.
    EXPECT_EQ(r.QRSysData1->Left(), emissao + 328);
    ASSERT_NE(r.Colunas.DetailBand1->Find("QRDBText_CIDADE"), nullptr);
    // Columns start at 1 with a gap of 10: 1 + 300 + 10 + 300 + 10 = 621. The skipped 600 wide
    // column takes up no room.
    EXPECT_EQ(r.Colunas.DetailBand1->Find("QRDBText_CIDADE")->Left(), 621);
    // A column that is left out loses its heading as well as its data.
    EXPECT_EQ(r.Colunas.ColumnHeaderBand1->Find("QRLabel_HOME_PAGE"), nullptr);

    const report::PreparedReport p = r.Prepare();
    ASSERT_EQ(p.PageCount(), 1);
    const report::PreparedPage &pg = p.Page(0);
    EXPECT_EQ(pg.PageOrientation(), report::Orientation::Landscape);
    EXPECT_EQ(pg.TextOf("QRLabel1"), "Listagem Bancos");
    // The title ends 10 mm from the right edge of the turned page, give or take a pixel for
    // rounding.
    EXPECT_NEAR(pg.RectOf("QRLabel1").right(), pg.Size().width() - report::MmToPx(10), 1.0);
    EXPECT_EQ(pg.TextOf("QRLabel_CIDADE"), "Cidade");
    EXPECT_TRUE(pg.TextOf("QRDBText_NOME").contains("ITAU UNIBANCO S.A."));
    EXPECT_FALSE(pg.Has("QRDBText_HOME_PAGE"));
    EXPECT_TRUE(Direita(pg, "QRDBText_CODIGO_BANCO"));
    // The heading follows the alignment of its column, so it stands above the numbers.
    EXPECT_TRUE(Direita(pg, "QRLabel_CODIGO_BANCO"));
    EXPECT_FALSE(Direita(pg, "QRDBText_NOME"));
    EXPECT_EQ(pg.TextOf("QRLabel4"), "TOLVA - Sistemas Corporativos");
    EXPECT_FALSE(pg.Has("QRShape1"));
    Salva(p, "Listagem.png");
}

// The second half uses a grid with neither source nor columns: the layout must cope with it and
// still give a page.
TEST_F(Listagens, NarrowGridStaysPortraitAndNoDatasetGivesAnEmptyReport)
{
    ui::TDBGrid grid;
    grid.SetDataSource(&fonte);
    grid.AddColumn("CODIGO_BANCO", "Código", 60);
    grid.AddColumn("NOME", "Nome", 250);
    TF_Listagem5 r;
    const double pagina = r.QRSysData2->Left();
    r.CriaRelatorio(grid);
    EXPECT_EQ(r.PageOrientation(), report::Orientation::Portrait);
    // No turn, so nothing is shifted.
    EXPECT_EQ(r.QRSysData2->Left(), pagina);
    // The same rule as on the wide grid: 1 + 60 + 10 = 71.
    EXPECT_EQ(r.Colunas.DetailBand1->Find("QRDBText_NOME")->Left(), 71);
    const report::PreparedReport p = r.Prepare();
    EXPECT_EQ(p.Page(0).TextOf("QRLabel4"), " TOLVA - Sistemas Corporativos");
    // The page joins the texts of a repeated item with line breaks, so fourteen parts mean one
    // line for each bank.
    EXPECT_EQ(p.Page(0).TextOf("QRDBText_CODIGO_BANCO").split('\n').size(), 14);
    Salva(p, "Listagem5.png");

    ui::TDBGrid vazio;
    TF_Listagem r2;
    r2.CriaRelatorio(vazio);
    EXPECT_TRUE(r2.Colunas.DetailBand1->Items().empty());
    EXPECT_TRUE(r2.Colunas.ColumnHeaderBand1->Items().empty());
    const report::PreparedReport p2 = r2.Prepare();
    // The fixed labels are printed even though both column bands are empty.
    EXPECT_EQ(p2.PageCount(), 1);
    EXPECT_EQ(p2.Page(0).TextOf("QRLabel5"), "Emissão:");
}

// Sets the same hidden CIDADE column in three kinds of grid. TF_Listagem leaves it out;
// TF_Listagem5 prints it from a plain grid and from a table view, but leaves it out from a banded
// view.
TEST_F(Listagens, HiddenColumnsAndAlignmentPerKindOfGrid)
{
    ui::TDBGrid grid;
    grid.SetDataSource(&fonte);
    grid.AddColumn("CODIGO_BANCO", "Código", 60);
    grid.AddColumn("NOME", "Nome", 250);
    grid.AddColumn("CIDADE", "Cidade", 120)->SetVisible(false);
    TF_Listagem velho;
    velho.CriaRelatorio(grid);
    EXPECT_EQ(velho.Colunas.DetailBand1->Find("QRDBText_CIDADE"), nullptr);
    TF_Listagem5 novo;
    novo.CriaRelatorio(grid);
    ASSERT_NE(novo.Colunas.DetailBand1->Find("QRDBText_CIDADE"), nullptr);
    const report::PreparedReport pg = novo.Prepare();
    // No alignment was set on this column, so the right alignment comes from the number field
    // itself.
    EXPECT_TRUE(Direita(pg.Page(0), "QRDBText_CODIGO_BANCO"));
    EXPECT_FALSE(Direita(pg.Page(0), "QRDBText_NOME"));

    ui::TcxGrid cx;
    auto *tv = cx.CreateView<ui::TcxGridDBTableView>("cxGridTV");
    tv->SetDataSource(&fonte);
    tv->CreateColumn("c1", "CODIGO_BANCO", "Código", 60);
    tv->CreateColumn("c2", "NOME", "Nome", 250);
    tv->CreateColumn("c3", "CIDADE", "Cidade", 120)->SetVisible(false);
    TF_Listagem5 visao;
    visao.CriaRelatorio(*tv);
    ASSERT_NE(visao.Colunas.DetailBand1->Find("QRDBText_CIDADE"), nullptr);
    // The views print texts right-aligned too.
    EXPECT_TRUE(Direita(visao.Prepare().Page(0), "QRDBText_NOME"));

    ui::TcxGrid cxb;
    auto *bv = cxb.CreateView<ui::TcxGridDBBandedTableView>("cxGridBandTV");
    bv->SetDataSource(&fonte);
    bv->CreateColumn("b1", "NOME", "Nome", 250);
    bv->CreateColumn("b2", "CIDADE", "Cidade", 120)->SetVisible(false);
    TF_Listagem5 bandas;
    bandas.CriaRelatorio(*bv);
    // Finding NOME shows that the banded layout did run, so the missing CIDADE is not just the
    // result of an empty band.
    EXPECT_NE(bandas.Colunas.DetailBand1->Find("QRDBText_NOME"), nullptr);
    EXPECT_EQ(bandas.Colunas.DetailBand1->Find("QRDBText_CIDADE"), nullptr);
}

TEST_F(Listagens, BrowsesGetTheListingsAndTheirPreview)
{
    // Has to come first: it fills in the entries of DialogosBrowse that are looked up below.
    InstalaListagens();
    ui::TDBGrid grid;
    grid.SetDataSource(&fonte);
    grid.AddColumn("NOME", "Nome", 250);
    ui::TcxGrid cxb;
    auto *bv = cxb.CreateView<ui::TcxGridDBBandedTableView>("cxGridBandTV");
    bv->SetDataSource(&fonte);
    bv->CreateColumn("b1", "CIDADE", "Cidade", 120);
    ui::ScriptedInteraction script;
    QStringList titulos, textos;
    // Closes the preview at once, because Preview does not return while the form is up. Executed
    // must already be true when it appears.
    auto olha = [&](ui::TForm &f) {
        auto &p = static_cast<TF_Preview &>(f);
        titulos << f.Caption();
        EXPECT_TRUE(p.Executed);
        f.Close();
    };
    // Queued twice, once for each of the two previews.
    script.OnModal(olha).OnModal(olha);
    auto l = frame::Dialogo(frame::DialogosBrowse().Listagem, "TF_Listagem")(grid);
    l->SetTitulo("Listagem Bancos");
    l->Preview();
    // This entry takes a plain grid or a banded view, and the one not used is null.
    auto l5 = frame::Dialogo(frame::DialogosBrowse().Listagem5, "TF_Listagem5")(nullptr, bv);
    l5->SetTitulo("Listagem Bancos");
    l5->Preview();
    // The window keeps its own caption; the title given to the listing does not replace it.
    EXPECT_EQ(titulos, (QStringList{"Visualização", "Visualização"}));
    EXPECT_EQ(script.Shown().size(), 2);
}
