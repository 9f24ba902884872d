// Grids draw from the dataset through a model: only the rows on screen are
// read, painting runs no scroll events, and the cursor follows both ways.
#include "DbFixture.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Render.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include "support/TestDir.h"

using namespace ui;

namespace {
class Grids : public uitest::DbFixture {
protected:
    void Load(int rows)
    {
        FillTitles(rows);
        q = Open("select CODIGO, NOME, ATIVO, VALOR, VENCIMENTO, TIPO from TITULO order by CODIGO");
        q->AfterScroll = [this](db::TDataSet &) { ++scrolls; };
        ds.SetDataSet(q.get());
        form = new TForm(nullptr, "F_Grid");
        form->resize(480, 320);
    }
    void TearDown() override
    {
        if (form) form->Free();
        DbFixture::TearDown();
    }
    TForm *form = nullptr;
    int scrolls = 0;
};
} // namespace

TEST_F(Grids, LargeDatasetIsReadLazilyAndTheCursorFollowsBothWays)
{
    Load(20000);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetAlign(alClient);
    grid->SetDataSource(&ds);
    form->Show();
    const QImage shot = grid->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // Only the first batch of rows is read.
    EXPECT_EQ(grid->Model()->rowCount(), db::TDataSet::kFetchBatch);
    EXPECT_EQ(q->FetchedCount(), db::TDataSet::kFetchBatch);
    EXPECT_LT(grid->findChildren<QWidget *>().size(), 40);  // no widget per row
    EXPECT_GT(grid->RowsDrawn, 0);
    EXPECT_LT(grid->RowsDrawn, 200);
    auto *data = static_cast<TDataSetGridData *>(grid->Data());
    EXPECT_LE(data->CachedRows(), 128);
    EXPECT_EQ(scrolls, 0);                // painting ran no scroll events
    EXPECT_EQ(q->RecNo(), 1);

    QStringList titles;
    for (int i = 0; i < grid->Model()->columnCount(); ++i)
        titles << grid->Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, QStringList({"CODIGO", "NOME", "ATIVO", "VALOR", "VENCIMENTO", "TIPO"}));

    // Scrolled to the bottom, the grid reads the next batch, moving nothing;
    // Ctrl+End goes to the last record, every row read.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_EQ(grid->Model()->rowCount(), 2 * db::TDataSet::kFetchBatch);
    EXPECT_EQ(scrolls, 0);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Model()->rowCount(), 20000);
    EXPECT_EQ(q->RecNo(), 20000);
    EXPECT_EQ(scrolls, 1);

    // The user picks a row: the dataset scrolls, its events run once.
    grid->setCurrentIndex(grid->Model()->index(9999, 1));
    EXPECT_EQ(q->RecNo(), 10000);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->SelectedField(), "NOME");
    // The dataset moves: the grid follows.
    q->SetRecNo(15000);
    EXPECT_EQ(grid->currentIndex().row(), 14999);
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(14999, 1), Qt::DisplayRole).toString(), "Título 15000");

    // A record being edited shows its buffer, other rows stay readable.
    q->Edit();
    q->FieldByName("NOME").SetAsString("Em edição");
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(14999, 1), Qt::DisplayRole).toString(), "Em edição");
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(10, 1), Qt::DisplayRole).toString(), "Título 11");
    EXPECT_EQ(q->State(), db::dsEdit);
    q->Cancel();
}

// A grid opened small and then grown reads the rows it uncovers before it
// paints, and no more than those: no empty foot waiting for the event loop.
TEST_F(Grids, AGrownGridReadsTheRowsItUncoversBeforeItPaints)
{
    Load(5000);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetAlign(alClient);
    grid->SetDataSource(&ds);
    form->Show();
    q->Close();
    q->Open();  // the first screen's rows only
    const int pequena = grid->VisibleRowCount(), lidas = q->FetchedCount(), rolagens = scrolls;
    ASSERT_GT(pequena, 5);
    ASSERT_GE(lidas, pequena);
    ASSERT_LT(lidas, db::TDataSet::kFetchBatch);

    form->resize(480, 900);
    const int grande = grid->VisibleRowCount();
    ASSERT_GT(grande, pequena + 10);
    EXPECT_EQ(q->FetchedCount(), grande);
    EXPECT_EQ(grid->Model()->rowCount(), grande);
    const QImage tela = grid->grab().toImage();
    EXPECT_FALSE(tela.isNull());
    const QModelIndex ultima = grid->Model()->index(grande - 1, 1);
    EXPECT_EQ(grid->Model()->data(ultima, Qt::DisplayRole).toString(), QString("Título %1").arg(grande));
    EXPECT_LT(grid->visualRect(ultima).top(), grid->viewport()->height());
    EXPECT_EQ(scrolls, rolagens);
    EXPECT_EQ(q->RecNo(), 1);

    // Shrunk again, it reads nothing; the rest still comes as it scrolls.
    form->resize(480, 320);
    EXPECT_EQ(q->FetchedCount(), grande);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_GT(q->FetchedCount(), grande);
}

// A grid makes the texts of the fields it shows; the texts of the others
// are made when asked for, each from its own row, and a column shown later
// shows every row's text; none of it moves the dataset or runs its events.
TEST_F(Grids, TextsOfFieldsNotShownAreMadeFromTheirOwnRowsWhenAsked)
{
    Load(200);
    q->FieldByName("VALOR").SetDisplayFormat("#,##0.00");
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetAlign(alClient);
    grid->AddColumn("NOME", "Nome", 120);
    grid->SetDataSource(&ds);
    form->Show();
    ASSERT_FALSE(grid->grab().isNull());
    TGridData *data = grid->Data();
    const int valor = data->FieldIndex("VALOR");
    data->FetchAll();
    // Rows of the first block, of another block, and the current one.
    for (int row : {5, 3, 130, 0}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(data->Text(row, valor), rtl::FormatFloat("#,##0.00", (row + 1) * 1.5));
        EXPECT_EQ(data->Text(row, data->FieldIndex("NOME")), QString("Título %1").arg(row + 1));
    }
    grid->AddColumn("VALOR", "Valor", 80);
    ASSERT_FALSE(grid->grab().isNull());
    const int coluna = grid->VisibleColumns().indexOf(grid->ColumnByField("VALOR"));
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(grid->Model()->data(grid->Model()->index(row, coluna), Qt::DisplayRole).toString(),
                  rtl::FormatFloat("#,##0.00", (row + 1) * 1.5));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(q->RecNo(), 1);
}

// A dataset opened while a grid shows it reads the rows that cover the grid,
// the last one perhaps in part, and no more; scrolling on reads the next batch.
TEST_F(Grids, OpenedUnderAShownGridReadsTheRowsItShows)
{
    Load(1000);
    q->Close();
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetAlign(alClient);
    grid->SetDataSource(&ds);
    form->Show();
    q->Open();
    scrolls = 0;
    QApplication::processEvents();  // the view's own later asks for rows
    // The rows read cover the viewport; the horizontal scroll bar that came
    // with the columns may since have taken a row's height of it.
    const int read = q->FetchedCount(), row = grid->verticalHeader()->defaultSectionSize();
    ASSERT_GT(read, 5);
    ASSERT_LT(read, db::TDataSet::kFetchBatch);
    EXPECT_GE(read * row, grid->viewport()->height());
    EXPECT_LE(read - 1, grid->VisibleRowCount());
    EXPECT_GE(read, grid->VisibleRowCount());
    EXPECT_EQ(grid->Model()->rowCount(), read);
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(read - 1, 1), Qt::DisplayRole).toString(),
              QStringLiteral("Título %1").arg(read));
    EXPECT_FALSE(grid->grab().isNull());
    EXPECT_EQ(q->FetchedCount(), read);

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_EQ(q->FetchedCount(), read + db::TDataSet::kFetchBatch);
    EXPECT_EQ(grid->Model()->rowCount(), read + db::TDataSet::kFetchBatch);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(q->RecNo(), 1);

    // A grid that is not on screen leaves the dataset to read its batch.
    form->Hide();
    q->Close();
    q->Open();
    EXPECT_EQ(q->FetchedCount(), db::TDataSet::kFetchBatch);
}

// What runs over every row reads the rows the grid has not shown yet.
TEST_F(Grids, ASortOrASelectionOfEveryRowReadsTheRestFirst)
{
    Load(1000);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetAlign(alClient);
    grid->SetDataSource(&ds);
    grid->SetMultiSelect(true);
    form->Show();
    ASSERT_EQ(q->FetchedCount(), db::TDataSet::kFetchBatch);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRows().size(), 1000);
    q->Close();
    q->Open();  // under the shown grid: its rows only
    ASSERT_FALSE(q->AllFetched());
    ASSERT_LT(q->FetchedCount(), db::TDataSet::kFetchBatch);
    grid->ColumnByField("CODIGO")->SetSortOrder(soDescending);
    EXPECT_EQ(grid->Model()->rowCount(), 1000);
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(0, 1), Qt::DisplayRole).toString(), "Título 1000");
}

namespace {
// Dark pixels (text, lines) of a region of a rendered screen.
int Ink(const QImage &shot, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 110) ++n;
    return n;
}
} // namespace

// By the field's kind, on every screen: amounts sit to the right of their
// cells and edits, and a date column shows whole dates. Checked on the
// rendered picture too, where the user sees it.
TEST_F(Grids, AmountsSitRightAndDatesShowWhole)
{
    Load(3);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetBounds(0, 0, 470, 120);
    grid->AddColumn("NOME", "Nome", 120);
    grid->AddColumn("VALOR", "Valor", 120);
    auto *codigo = grid->AddColumn("CODIGO", "Código", 60);
    codigo->Alignment = Qt::AlignHCenter;  // a column's own alignment wins
    auto *vencimento = grid->AddColumn("VENCIMENTO", "Vencimento", 40);
    grid->SetDataSource(&ds);
    auto *valor = new TDBEdit(form, "DBEditVALOR", &ds, "VALOR");
    valor->SetBounds(0, 130, 120, 22);
    auto *nome = new TDBEdit(form, "DBEditNOME", &ds, "NOME");
    nome->SetBounds(130, 130, 120, 22);
    form->Show();
    auto align = [&](int col) {
        return Qt::Alignment(grid->Model()->data(grid->Model()->index(0, col), Qt::TextAlignmentRole).toInt());
    };
    EXPECT_EQ(align(0), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(align(1), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(align(2), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(valor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(nome->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const QString date = grid->Model()->data(grid->Model()->index(0, 3), Qt::DisplayRole).toString();
    EXPECT_EQ(date.size(), 10);
    EXPECT_GE(grid->columnWidth(3), grid->fontMetrics().horizontalAdvance(date) + 6) << "width set to 40";
    vencimento->SetWidth(30);
    EXPECT_GE(grid->columnWidth(3), grid->fontMetrics().horizontalAdvance(date) + 6) << "width set to 30";

    const QString png = testsupport::TestFile("ui_grid_alignment.png");
    ASSERT_TRUE(RenderToPng(form, png));
    const QImage shot(png);
    ASSERT_EQ(shot.size(), form->size());
    const QPoint origin = grid->viewport()->mapTo(form, QPoint());
    // The second row: the current one is drawn highlighted.
    const QRect amount = grid->visualRect(grid->Model()->index(1, 1)).translated(origin).adjusted(2, 2, -2, -2);
    const QRect left(amount.left(), amount.top(), amount.width() / 2, amount.height());
    const QRect right(amount.center().x(), amount.top(), amount.width() / 2, amount.height());
    EXPECT_EQ(Ink(shot, left), 0) << "the amount's left half is blank";
    EXPECT_GT(Ink(shot, right), 5) << "the amount is drawn in its right half";
    const QRect edit = valor->geometry().adjusted(3, 3, -3, -3);
    EXPECT_GT(Ink(shot, QRect(edit.center().x(), edit.top(), edit.width() / 2, edit.height())), 5);
    EXPECT_EQ(Ink(shot, QRect(edit.left(), edit.top(), edit.width() / 3, edit.height())), 0);
    // The whole date is drawn: no ellipsis in place of its last digits.
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(0, 3), Qt::DisplayRole).toString(), date);
    EXPECT_FALSE(grid->fontMetrics().elidedText(date, Qt::ElideRight, grid->columnWidth(3) - 6).contains(QChar(0x2026)));
}

TEST_F(Grids, TitlesCellsAndDrawing)
{
    Load(5);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetBounds(0, 0, 460, 200);
    grid->AddColumn("CODIGO", "Código", 60);
    auto *nome = grid->AddColumn("NOME", "", 160);
    grid->SetDataSource(&ds);
    TGridColumn *clicked = nullptr;
    grid->OnTitleClick = [&](QObject *, TGridColumn *c) { clicked = c; };
    QList<int> redRows;
    grid->OnDrawColumnCell = [&](QObject *, TGridDrawInfo &info) {
        if (info.Column->FieldName() == "CODIGO" && info.Value.toInt() % 2) {
            info.FontColor = clRed;
            redRows << info.Row;
        }
    };
    form->Show();
    EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NOME");
    nome->SetCaption("Nome do título");  // recaptioned at run time
    EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Nome do título");
    emit grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, nome);
    grid->grab();
    std::sort(redRows.begin(), redRows.end());
    redRows.erase(std::unique(redRows.begin(), redRows.end()), redRows.end());
    EXPECT_EQ(redRows, QList<int>({0, 2, 4}));
    RenderToPng(form, testsupport::TestFile("ui_dbgrid.png"));
    grid->SetSelectedIndex(1);
    EXPECT_EQ(grid->SelectedIndex(), 1);

    int doubles = 0;
    TGridColumn *cellColumn = nullptr;
    grid->OnDblClick = [&](QObject *) { ++doubles; };
    grid->OnCellClick = [&](QObject *, TGridColumn *c) { cellColumn = c; };
    const QRect cell = grid->visualRect(grid->Model()->index(3, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(cellColumn, nome);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(q->RecNo(), 4);
}

TEST_F(Grids, DevExpressViewsFootersCheckColumnsAndSorting)
{
    Load(3);
    auto *cxGrid = new TcxGrid(form, "cxGrid1");
    cxGrid->SetBounds(0, 0, 460, 220);
    auto *view = cxGrid->CreateView<TcxGridDBBandedTableView>("view_TitulosPagarDesagio");
    view->AddBand("Título");
    view->SetDataSource(&ds);
    auto *colCheck = view->CreateColumn("view_Selecionado", "ATIVO", "", 30);
    colCheck->Kind = ckCheck;
    auto *colCodigo = view->CreateColumn("view_Codigo", "CODIGO", "Código", 60);
    colCodigo->FooterKind = skCount;
    colCodigo->FooterFormat = "Total:,0";
    auto *colValor = view->CreateColumn("view_Valor", "VALOR", "Valor", 90);
    colValor->FooterKind = skSum;
    colValor->FooterFormat = ",0.00";
    view->CreateColumn("view_Tipo", "TIPO", "Tipo", 40)->SetVisible(false);
    view->SetFooter(true);
    int edited = 0;
    colCheck->OnEditValueChanged = [&](QObject *) { ++edited; };
    form->Show();

    EXPECT_EQ(view->ColumnByName("view_Valor"), colValor);
    EXPECT_EQ(form->findChild<QObject *>("view_Codigo"), colCodigo);
    EXPECT_EQ(view->Site()->Model()->columnCount(), 3);
    EXPECT_EQ(view->RecordCount(), 3);
    EXPECT_EQ(view->Site()->FooterText(colCodigo), "Total:3");
    EXPECT_EQ(view->Site()->FooterText(colValor), "9,00");

    // The check column writes 1/0 and posts at once.
    TcxGridSite *site = view->Site();
    EXPECT_EQ(site->Model()->data(site->Model()->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const QRect cell = site->visualRect(site->Model()->index(1, 0));
    QTest::mouseClick(site->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->FieldByName("ATIVO").AsInteger(), 1);
    EXPECT_EQ(q->State(), db::dsBrowse);
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(site->Model()->data(site->Model()->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    // Sorting is the view's own: the dataset keeps its order.
    colCodigo->SetSortOrder(soDescending);
    EXPECT_EQ(site->Model()->data(site->Model()->index(0, 1), Qt::DisplayRole).toString(), "3");
    EXPECT_EQ(site->currentIndex().row(), 1);  // still on record 2
    EXPECT_EQ(site->ClassName(), "TcxGridSite");

    // Grouped by a hidden column, every group open, a caption row for each.
    auto *colTipo = view->ColumnByName("view_Tipo");
    colTipo->SetCaption("Tipo");
    colTipo->GroupIndex = 0;
    colCodigo->SetSortOrder(soAscending);
    QStringList shown;
    for (int r = 0; r < site->Model()->rowCount(); ++r)
        shown << (site->Model()->DataRow(r) < 0 ? site->Model()->GroupCaption(r)
                                                 : site->Model()->data(site->Model()->index(r, 1), Qt::DisplayRole).toString());
    EXPECT_EQ(shown, QStringList({"Tipo : A", "2", "Tipo : M", "3", "Tipo : T", "1"}));
    EXPECT_EQ(site->Model()->DataRow(site->currentIndex().row()), 1);
    EXPECT_EQ(view->Site()->FooterText(colCodigo), "Total:3");
    RenderToPng(form, testsupport::TestFile("ui_cxgrid.png"));
}

TEST_F(Grids, NavigatorAndControlGrid)
{
    Load(8);
    auto *nav = new TDBNavigator(form, "DBNavigator1");
    nav->SetDataSource(&ds);
    EXPECT_TRUE(nav->Button(nbInsert)->isVisibleTo(nav));
    EXPECT_FALSE(nav->Button(nbFirst)->isVisibleTo(nav));
    script.Answer(mrCancel).Answer(mrOk);
    nav->Button(nbDelete)->click();
    EXPECT_EQ(q->RecordCount(), 8);
    nav->Button(nbDelete)->click();
    EXPECT_EQ(q->RecordCount(), 7);
    EXPECT_EQ(script.Shown()[0].text, "Delete record?");
    nav->Button(nbInsert)->click();
    EXPECT_EQ(q->State(), db::dsInsert);
    q->Cancel();

    const size_t links = ds.Links().size();
    auto *ctrl = new TDBCtrlGrid(form, "DBCtrlGrid1");
    ctrl->SetBounds(0, 40, 300, 250);
    ctrl->SetRowCount(5);
    auto *text = new TDBText(ctrl->Panel(), "DBText1", &ds, "NOME");
    text->SetBounds(4, 4, 150, 18);
    ctrl->SetDataSource(&ds);
    form->Show();
    q->First();
    EXPECT_EQ(ctrl->PanelIndex(), 0);
    QTest::mouseClick(ctrl, Qt::LeftButton, {}, QPoint(200, 50 * 3 + 10));  // the fourth panel
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(text->text(), q->FieldByName("NOME").AsString());
    q->SetRecNo(7);
    EXPECT_EQ(ctrl->TopRow(), 2);
    EXPECT_EQ(ctrl->PanelIndex(), 4);
    RenderToPng(form, testsupport::TestFile("ui_ctrlgrid.png"));
    // Gone with what it made over the source (the criteria dialog makes one each time).
    delete ctrl;
    EXPECT_EQ(ds.Links().size(), links);
}

TEST_F(Grids, EnterRulesOfTheScreenFamilies)
{
    Load(3);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetBounds(0, 0, 300, 100);
    grid->SetDataSource(&ds);
    auto *memo = new TMemo(form, "Memo1");
    memo->SetBounds(0, 110, 200, 60);
    auto *edit = new TEdit(form, "Edit1");
    edit->SetBounds(0, 180, 100, 20);
    EnterRule rule{EnterInControl::MoveNext, EnterInControl::MoveNext};
    form->KeyPreview = true;
    form->OnKeyPress = [&](QObject *, QChar &key) { HandleEnterKey(form, key, rule); };
    form->Show();
    grid->SetFocus();
    grid->SetSelectedIndex(5);  // the last of six columns
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(form->ActiveControl(), grid);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 1);

    memo->SetFocus();
    QTest::keyClick(memo, Qt::Key_Return);  // generation 2: next control
    EXPECT_EQ(form->ActiveControl(), edit);
    EXPECT_EQ(memo->Text(), "");
    rule.memo = EnterInControl::PassOn;     // generation 5: a line break
    memo->SetFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(form->ActiveControl(), memo);
    EXPECT_EQ(memo->Text(), "\n");
    QTest::keyClick(edit, Qt::Key_Return);
}

// A column a handler holds stays valid when the dataset is closed and
// opened again (a title click that re-sorts through the query does that).
TEST_F(Grids, AutomaticColumnsSurviveAReopen)
{
    Load(3);
    auto *grid = new TDBGrid(form, "DBGrid1");
    grid->SetDataSource(&ds);
    TGridColumn *nome = grid->ColumnByField("NOME");
    ASSERT_NE(nome, nullptr);
    nome->SetWidth(120);
    q->Close();
    EXPECT_TRUE(grid->Columns().isEmpty());
    q->Open();
    EXPECT_EQ(grid->ColumnByField("NOME"), nome);
    EXPECT_EQ(nome->Width(), 120);
    EXPECT_EQ(nome->Grid(), grid);
    EXPECT_EQ(grid->Columns().size(), 6);
}
