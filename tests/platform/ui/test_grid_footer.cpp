// Footer totals of a grid over a statement of many rows: the database totals
// the rows the grid has not read, the rows changed, added and deleted in the
// grid count as they now stand, and a total wider than its column widens the
// column instead of showing cut.
#include "DbFixture.h"

#include "platform/db/UpdateSQL.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Render.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include "support/TestDir.h"

using namespace ui;

namespace {

constexpr int kRows = 5000;

class GridFooter : public uitest::DbFixture {
protected:
    void Build(int rows, int valueWidth, const char *totals = nullptr)
    {
        FillTitles(rows);
        q = Open("select CODIGO, NOME, VALOR from TITULO order by CODIGO");
        if (totals)
            q->TotalsSQL().SetText(totals);
        upd.ModifySQL.SetText("update TITULO set VALOR = :VALOR where CODIGO = :OLD_CODIGO");
        upd.InsertSQL.SetText("insert into TITULO (CODIGO, VALOR) values (:CODIGO, :VALOR)");
        upd.DeleteSQL.SetText("delete from TITULO where CODIGO = :OLD_CODIGO");
        q->UpdateObject = &upd;
        q->FieldByName("VALOR").SetDisplayFormat(",0.00");
        ds.SetDataSet(q.get());
        form = new TForm(nullptr, "F_Rodape");
        form->resize(520, 260);
        auto *grid = new TcxGrid(form, "cxGrid1");
        grid->SetBounds(0, 0, 520, 260);
        view = grid->CreateView<TcxGridDBTableView>("view1");
        view->Editing = true;
        codigo = view->CreateColumn("view1CODIGO", "CODIGO", "Código", 60);
        codigo->FooterKind = skCount;
        codigo->FooterFormat = "Total:,0";
        view->CreateColumn("view1NOME", "NOME", "Nome", 160);
        valor = view->CreateColumn("view1VALOR", "VALOR", "Valor", valueWidth);
        valor->FooterKind = skSum;
        valor->FooterFormat = ",0.00";
        view->SetDataSource(&ds);
        view->SetFooter(true);
        form->Show();
    }
    void TearDown() override
    {
        if (form) form->Free();
        DbFixture::TearDown();
    }
    // The sum of what the table holds now.
    QString Stored() { return rtl::FormatFloat(",0.00", host->SelectValue("select sum(VALOR) from TITULO").toDouble()); }
    void Type(const QString &text)
    {
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // Types `text` into the row's value cell and leaves the row, as the user does.
    void TypeValue(int row, const QString &text)
    {
        q->SetRecNo(row);
        view->Site()->SetSelectedIndex(2);
        view->Site()->setFocus();
        Type(text);
        Key(Qt::Key_Return);
        Key(Qt::Key_Up);
    }
    db::TUpdateSQL upd;
    TForm *form = nullptr;
    TcxGridDBTableView *view = nullptr;
    TGridColumn *codigo = nullptr, *valor = nullptr;
};

TEST_F(GridFooter, TotalsOfEveryRowWithoutReadingThem)
{
    Build(kRows, 90);
    QApplication::processEvents();
    EXPECT_EQ(view->Site()->FooterText(valor), Stored());
    EXPECT_EQ(view->Site()->FooterText(codigo), "Total:5.000");
    EXPECT_FALSE(q->AllFetched());
    EXPECT_LT(q->FetchedCount(), 200);
}

// The black of a footer's text in the grid's last strip, as painted.
int FooterInk(QWidget *grid)
{
    const QImage image = grid->grab().toImage();
    const int strip = grid->fontMetrics().height() + 6;
    int ink = 0;
    for (int y = image.height() - strip + 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            ink += qGray(image.pixel(x, y)) < 60;
    return ink;
}

// The first screen is painted without waiting for the database's pass over
// every row: its footer shows nothing until the totals come, right after,
// and never the sum of the rows read so far.
TEST_F(GridFooter, TheFirstScreenDoesNotWaitForTheTotals)
{
    Build(kRows, 90);
    QWidget *grid = view->Site()->parentWidget();
    EXPECT_EQ(FooterInk(grid), 0);
    EXPECT_TRUE(view->Site()->FooterTextShown(valor).isEmpty());
    EXPECT_FALSE(q->TotalsAtHand(q->FieldByName("VALOR").Index(), false));
    QApplication::processEvents();
    EXPECT_EQ(view->Site()->FooterTextShown(valor), Stored());
    EXPECT_EQ(view->Site()->FooterTextShown(codigo), "Total:5.000");
    EXPECT_GT(FooterInk(grid), 0);
    EXPECT_FALSE(q->AllFetched());
    // Closed before they came, the grid asks nothing of the closed query.
    q->Close();
    q->Open();
    FooterInk(grid);
    q->Close();
    QApplication::processEvents();
    // Put away before they came, it works them out only when shown again.
    q->Open();
    FooterInk(grid);
    form->Hide();
    QApplication::processEvents();
    EXPECT_FALSE(q->TotalsAtHand(q->FieldByName("VALOR").Index(), false));
    form->Show();
    EXPECT_EQ(FooterInk(grid), 0);
    QApplication::processEvents();
    EXPECT_EQ(view->Site()->FooterTextShown(valor), Stored());
    // A sum known stays at hand through a change; the least or the greatest
    // may have gone with it, and only a reading of every row tells.
    const int field = q->FieldByName("VALOR").Index();
    q->Edit();
    q->FieldByName("VALOR").SetAsFloat(-1);
    EXPECT_TRUE(q->TotalsAtHand(field, false));
    EXPECT_FALSE(q->TotalsAtHand(field, true));
    q->Cancel();
    EXPECT_TRUE(q->TotalsAtHand(field, true));
    EXPECT_FALSE(q->AllFetched());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// A query with a statement of its own for the totals has them from it, the
// columns by name; when that statement cannot run, the rows are totalled.
TEST_F(GridFooter, TotalsFromTheQuerysOwnStatementForThem)
{
    const struct {
        const char *totals;
        double factor;  // of the stored sum
        bool allRead;
    } cases[] = {
        {"select VALOR * 2 VALOR, CODIGO from TITULO", 2, false},
        {"select CODIGO from TITULO", 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.totals);
        Build(kRows, 90, c.totals);
        QApplication::processEvents();
        EXPECT_EQ(view->Site()->FooterText(valor),
                  rtl::FormatFloat(",0.00", c.factor * host->SelectValue("select sum(VALOR) from TITULO").toDouble()));
        EXPECT_EQ(view->Site()->FooterText(codigo), "Total:5.000");
        EXPECT_EQ(q->AllFetched(), c.allRead);
        form->Free();
        form = nullptr;
        ds.SetDataSet(nullptr);
        q.reset();
        host->Execute("delete from TITULO");
    }
}

TEST_F(GridFooter, ChangesInTheGridChangeTheTotalsAsTheyStand)
{
    Build(kRows, 90);
    // Each step changes the rows in the grid only (cached): the footer is the
    // old total moved by what changed; the database still holds the rows as read.
    const double inicial = host->SelectValue("select sum(VALOR) from TITULO").toDouble();
    const struct {
        const char *step;
        std::function<void()> act;
        double total;  // the sum afterwards
        int rows;
    } steps[] = {
        {"a value typed, still in edit", [&] {
             q->SetRecNo(3);
             view->Site()->SetSelectedIndex(2);
             view->Site()->setFocus();
             Type("1000");
             Key(Qt::Key_Return);
         }, inicial - 4.5 + 1000, kRows},
        {"the row left: posted", [&] { Key(Qt::Key_Up); }, inicial - 4.5 + 1000, kRows},
        {"the same row typed again", [&] { TypeValue(3, "10"); }, inicial - 4.5 + 10, kRows},
        {"a row deleted", [&] {
             q->SetRecNo(1);
             q->Delete();
         }, inicial - 4.5 + 10 - 1.5, kRows - 1},
        {"a row inserted", [&] {
             q->Insert();
             q->FieldByName("CODIGO").SetAsInteger(kRows + 1);
             q->FieldByName("VALOR").SetAsFloat(0.25);
             q->Post();
         }, inicial - 4.5 + 10 - 1.5 + 0.25, kRows},
        {"an empty value", [&] {
             q->SetRecNo(2);
             q->Edit();
             q->FieldByName("VALOR").Clear();
             q->Post();
         }, inicial - 4.5 + 10 - 1.5 + 0.25 - 3, kRows},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(view->Site()->FooterText(valor), rtl::FormatFloat(",0.00", s.total));
        EXPECT_EQ(view->Site()->FooterText(codigo), rtl::FormatFloat("Total:,0", s.rows));
        EXPECT_FALSE(q->AllFetched());
    }
    EXPECT_EQ(Stored(), rtl::FormatFloat(",0.00", inicial));
    // Written, the database holds what the footer showed; read whole, the rows add up to it.
    q->ApplyUpdates();
    q->CommitUpdates();
    const QString escrito = rtl::FormatFloat(",0.00", steps[std::size(steps) - 1].total);
    EXPECT_EQ(Stored(), escrito);
    EXPECT_TRUE(q->AllFetched());
    EXPECT_EQ(view->Site()->FooterText(valor), escrito);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(GridFooter, ABigTotalWidensItsColumnAndShowsWhole)
{
    Build(3, 60);
    host->Execute("update TITULO set VALOR = 1383402500");
    q->Close();
    q->Open();
    const QString total = view->Site()->FooterText(valor);
    EXPECT_EQ(total, "4.150.207.500,00");
    QHeaderView *header = view->Site()->horizontalHeader();
    const int section = int(view->Site()->VisibleColumns().indexOf(valor));
    EXPECT_GT(header->sectionSize(section), view->Site()->fontMetrics().horizontalAdvance(total));
    // Laid out again (a column shown or hidden), it stays wide enough.
    view->ColumnByName("view1NOME")->SetVisible(false);
    EXPECT_GT(header->sectionSize(int(view->Site()->VisibleColumns().indexOf(valor))),
              view->Site()->fontMetrics().horizontalAdvance(total));
    view->ColumnByName("view1NOME")->SetVisible(true);
    EXPECT_TRUE(RenderToPng(form, testsupport::TestFile("ui_cxgrid_rodape_grande.png")));
}

} // namespace
