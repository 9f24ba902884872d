// The preview: its navigation model, and the window driven by its buttons.
#include "Fixtures.h"

#include "platform/report/PreviewWindow.h"
#include "platform/report/Printing.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace report::test {
namespace {

// A preview of 3 pages at 100 % in a window shorter than a page.
struct ModelFixture : ::testing::Test {
    PreviewModel model;
    void SetUp() override
    {
        // The order matters little to a reader but the numbers do: 600 by 500 is the window size
        // that the fit-to-width and fit-to-height scales are worked out from further down.
        model.SetPages(3, A4SizePx(Orientation::Portrait));
        model.SetViewport(QSizeF(600, 500));
        model.SetZoom(ZoomMode::Percent, 100);
    }
};

TEST_F(ModelFixture, PageButtonsStayWithinThePages)
{
    // Starting on page 1 of 3, the third call has nowhere to go and must leave the page at 3.
    model.Next();
    model.Next();
    model.Next();
    EXPECT_EQ(model.Page(), 3);
    model.First();
    model.Prior();
    EXPECT_EQ(model.Page(), 1);
    model.Last();
    EXPECT_EQ(model.StatusText(), "Página 3 de 3");
    // Numbers outside the range are clamped to the nearest page: 0 gives 1 and 99 gives 3.
    model.GoTo(0);
    EXPECT_EQ(model.Page(), 1);
    model.GoTo(99);
    EXPECT_EQ(model.Page(), 3);

    // The model stands on page 3 when the set shrinks to a single page, so the first step also
    // shows that the old number does not survive.
    model.SetPages(1, A4SizePx(Orientation::Portrait));
    for (auto step : {&PreviewModel::Next, &PreviewModel::Last, &PreviewModel::Prior, &PreviewModel::First}) {
        (model.*step)();
        EXPECT_EQ(model.Page(), 1);
    }
}

TEST_F(ModelFixture, PageKeysScrollAndCrossPageEnds)
{
    const double bottom = model.MaxScrollY();
    // ASSERT stops the test here, since the scroll checks below mean little on a page that hardly
    // scrolls.
    ASSERT_GT(bottom, 400);
    model.PageDownKey();
    EXPECT_EQ(model.ScrollY(), PreviewModel::kPageSteps * PreviewModel::kScrollStep);
    // Page Down leaves a page only from its foot, so End has to come first.
    model.EndKey();
    model.PageDownKey();                      // foot of page 1: top of page 2
    EXPECT_EQ(model.Page(), 2);
    EXPECT_EQ(model.ScrollY(), 0);
    model.PageUpKey();                        // top of page 2: foot of page 1
    EXPECT_EQ(model.Page(), 1);
    EXPECT_EQ(model.ScrollY(), bottom);
    model.HomeKey();
    model.PageUpKey();                        // top of the first page: its foot
    EXPECT_EQ(model.Page(), 1);
    EXPECT_EQ(model.ScrollY(), bottom);
    model.Last();
    model.EndKey();
    model.PageDownKey();                      // foot of the last page: its top
    EXPECT_EQ(model.Page(), 3);
    EXPECT_EQ(model.ScrollY(), 0);
    model.LineDown();
    model.LineRight();
    EXPECT_EQ(model.ScrollY(), PreviewModel::kScrollStep);
    // The sideways range can be shorter than one step, so the smaller of the two is expected.
    EXPECT_EQ(model.ScrollX(), std::min<double>(PreviewModel::kScrollStep, model.MaxScrollX()));
    // With Ctrl, Home and End jump to the first and last page, while EndKey above stayed on its
    // page. The result tells whether the key was handled, hence false for A.
    EXPECT_TRUE(PreviewKey(model, Qt::Key_Home, Qt::ControlModifier));
    EXPECT_EQ(model.Page(), 1);
    EXPECT_TRUE(PreviewKey(model, Qt::Key_End, Qt::ControlModifier));
    EXPECT_EQ(model.Page(), 3);
    EXPECT_FALSE(PreviewKey(model, Qt::Key_A, Qt::NoModifier));
}

TEST_F(ModelFixture, ZoomChoicesSetTheScale)
{
    const QSizeF page = A4SizePx(Orientation::Portrait);
    const QStringList choices = PreviewModel::ZoomChoices();
    ASSERT_EQ(choices.size(), 9);
    EXPECT_EQ(choices[0], "Largura da Página");
    struct Case { int choice; double scale; };
    // Choice 0 fits the page width and choice 1 its height, each less a gap on both sides. Choices
    // 2 and 7 are separate entries that share the scale 1.0.
    const Case cases[] = {
        {0, (600 - 2 * PreviewModel::kGap) / page.width()},
        {1, (500 - 2 * PreviewModel::kGap) / page.height()},
        {2, 1.0}, {3, 0.10}, {4, 0.25}, {5, 0.5}, {6, 0.75}, {7, 1.0}, {8, 1.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(choices[c.choice].toStdString());
        model.SetZoomChoice(c.choice);
        EXPECT_NEAR(model.Scale(), c.scale, 1e-9);
        // A smaller scale shortens the scroll range, so the offset has to stay inside the new one.
        EXPECT_LE(model.ScrollY(), model.MaxScrollY());
    }
    // The whole page leaves nothing to scroll.
    model.SetZoomChoice(1);
    EXPECT_EQ(model.MaxScrollY(), 0);
    // With no range the page is at its top and its foot at once, so a single Page Down turns it.
    model.PageDownKey();
    EXPECT_EQ(model.Page(), 2);
}

// Stands in for the real printers: it offers none and adds up the pages of each report it is
// given, so printing can be checked without a device.
class CountingPrinters : public PrinterSystem {
public:
    QStringList Printers() const override { return {}; }
    void Print(const PreparedReport &r, const PrintSettings &) override { printed += r.PageCount(); }
    int printed = 0;
};

TEST(ReportPreview, WindowButtonsDriveTheModelPrintAndSave)
{
    // Two full pages and one extra row make 3 pages. If a page held 40 rows, this would be 81.
    Listing l(2 * Listing(0).RowsPerPage() + 1);
    const PreparedReport prepared = l.report.Prepare();
    PreviewWindow window(prepared, {}, PreviewOptions{QRect(0, 0, 500, 500), ZoomMode::WholePage, 100});
    window.show();
    // Widgets are looked up by object name, so these names must match the ones the window sets.
    auto click = [&](const char *name) { window.findChild<QToolButton *>(name)->click(); };
    auto *pageBox = window.findChild<QSpinBox *>("page");
    auto *status = window.findChild<QLabel *>("status");

    EXPECT_EQ(window.windowTitle(), "Listagem de Testes");
    EXPECT_EQ(window.findChild<QComboBox *>("zoom")->currentText(), "Página Inteira");
    click("last");
    EXPECT_EQ(window.Model().Page(), 3);
    EXPECT_EQ(pageBox->value(), 3);
    EXPECT_EQ(status->text(), "Página 3 de 3");
    click("prior");
    EXPECT_EQ(pageBox->value(), 2);
    // The other direction: editing the box must move the model.
    pageBox->setValue(1);
    EXPECT_EQ(window.Model().Page(), 1);
    window.Model().SetZoom(ZoomMode::Percent, 75);
    auto *zoom = window.findChild<QComboBox *>("zoom");
    EXPECT_EQ(zoom->currentText(), "75%");
    zoom->setCurrentIndex(7);
    // Qt does not emit activated when the index is set from code, so the user's choice is imitated
    // by hand.
    emit zoom->activated(7);
    EXPECT_EQ(window.Model().Scale(), 1.0);
    EXPECT_EQ(zoom->currentText(), "100%");  // not turned into "Tamanho Normal"

    CountingPrinters printers;
    PrinterSystem::SetCurrent(&printers);
    click("print");
    // The pointer refers to a local object, so it is withdrawn before that object is destroyed.
    PrinterSystem::SetCurrent(nullptr);
    EXPECT_EQ(printers.printed, 3);

    QTemporaryDir dir;
    QString suggested;
    // Replaces the question for a path, so that no dialog waits for a user, and keeps the
    // suggested name for the check below.
    window.AskPdfPath = [&](QWidget *, const QString &s) { suggested = s; return dir.filePath("saved.pdf"); };
    click("savePdf");
    EXPECT_TRUE(suggested.endsWith("Listagem de Testes.pdf"));
    EXPECT_TRUE(QFile::exists(dir.filePath("saved.pdf")));

    // The viewer draws the page it shows.
    const QImage shot = window.Viewer()->viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixel(shot.width() / 2, shot.height() / 2), QColor(128, 128, 128).rgb());
}

TEST(ReportPreview, PreviewReturnsWhenTheWindowIsClosed)
{
    Listing l(3);
    bool shown = false;
    // Preview blocks until its window closes, so the click is queued beforehand and runs once the
    // window's event loop turns.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget());
        shown = w != nullptr;
        if (w)
            w->findChild<QToolButton *>("close")->click();
    });
    l.report.Preview();
    // Tells a preview that was shown and closed from one that returned without a window.
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace report::test
