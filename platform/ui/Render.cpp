/*
 * Draws a widget into a PNG file and wraps that in a small command-line program. RenderScreenMain
 * sets the platform, creates the application, gets the widget by name from CreateScreen, hands it
 * to RenderToPng and deletes it. Names resolve first to the built-in sample form, then to a map
 * that RegisterScreen fills, so screens have to be registered before RenderScreenMain looks them
 * up.
 */
#include "platform/ui/Render.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QMap>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

namespace ui {

bool RenderToPng(QWidget *widget, const QString &path, int width, int height)
{
    if (!widget)
        return false;
    // A size counts only when both numbers are positive; otherwise the widget keeps the size it
    // already has.
    if (width > 0 && height > 0)
        widget->resize(width, height);
    // A widget that was never shown may not be polished yet, so its style is settled here, before
    // the layout and the grab.
    widget->ensurePolished();
    if (!widget->testAttribute(Qt::WA_WState_Created))
        widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    ArrangeAligned(widget);
    // Nothing returns to an event loop between here and the grab, so events still queued, such as
    // layout requests, are delivered by hand.
    QCoreApplication::sendPostedEvents();
    const QPixmap pixmap = widget->grab();
    return pixmap.save(path, "PNG");
}

namespace {
// Built on first use, so a RegisterScreen call made during static initialisation of another source
// file already finds a constructed map.
QMap<QString, ScreenFactory> &Registry()
{
    static QMap<QString, ScreenFactory> screens;
    return screens;
}

// A screen of the layer's own controls, so the program draws something by itself.
QWidget *Sample();
} // namespace

// Registering a name again replaces its earlier factory.
void RegisterScreen(const QString &name, ScreenFactory factory) { Registry().insert(name, std::move(factory)); }
QStringList RegisteredScreens() { return Registry().keys(); }

QWidget *CreateScreen(const QString &name)
{
    // Tested before the map, so this name gives the built-in form whatever was registered under
    // it.
    if (name == "sample")
        return Sample();
    auto it = Registry().constFind(name);
    return it == Registry().constEnd() ? nullptr : (*it)();
}

int RenderScreenMain(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform when constructed. A platform
    // already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::printf("usage: %s <screen> <out.png> [width height]\nscreens: sample", argv[0]);
        for (const QString &s : RegisteredScreens())
            std::printf(" %s", qPrintable(s));
        std::printf("\n");
        // A call without arguments only asks for the usage text and exits with 0; a screen without
        // an output file is an error.
        return argc < 2 ? 0 : 2;
    }
    QWidget *w = CreateScreen(QString::fromLocal8Bit(argv[1]));
    if (!w) {
        std::fprintf(stderr, "unknown screen %s\n", argv[1]);
        return 2;
    }
    // Width and height count only as a pair: with just one given, both stay 0 and the screen keeps
    // its own size. Text that is not a number also becomes 0.
    const int width = argc >= 5 ? std::atoi(argv[3]) : 0;
    const int height = argc >= 5 ? std::atoi(argv[4]) : 0;
    const bool ok = RenderToPng(w, QString::fromLocal8Bit(argv[2]), width, height);
    // The widget has to go while the QApplication still exists; app is destroyed on return.
    delete w;
    return ok ? 0 : 1;
}

} // namespace ui

#include "platform/ui/Grids.h"
#include "platform/ui/PageControl.h"

namespace ui {
namespace {
QWidget *Sample()
{
    auto *form = new TForm(nullptr, "F_Sample");
    form->SetCaption("Amostra");
    form->resize(520, 360);
    auto *bar = new TToolBar(form, "ToolBar1");
    bar->SetColor(clWhite);
    bar->SetHeight(30);
    bar->SetAlign(alTop);
    for (const char *n : {"B_Novo", "B_Grava", "B_Sair"}) {
        auto *b = new TSpeedButton(bar, n);
        // Skips the two characters "B_", so "B_Novo" becomes "&Novo", with N as the mnemonic.
        b->SetCaption(QString("&") + (n + 2));
    }
    auto *pages = new TPageControl(form, "PageControl1");
    pages->SetAlign(alClient);
    auto *sheet = pages->AddPage("TabSheet1", "Dados");
    pages->AddPage("TabSheet2", "Outros");
    auto *l = new TLabel(sheet, "Label1", "Código");
    l->SetBounds(10, 12, 60, 16);
    auto *e = new TEdit(sheet, "Edit1");
    e->SetBounds(80, 10, 120, 21);
    e->SetText("237");
    auto *m = new TMaskEdit(sheet, "MaskEdit1", "!99/99/0000;1;_");
    m->SetBounds(210, 10, 90, 21);
    auto *rg = new TRadioGroup(sheet, "RadioGroup1");
    rg->SetCaption("Tipo");
    rg->SetItems({"Física", "Jurídica", "Outra"});
    rg->SetColumns(3);
    rg->SetBounds(10, 40, 290, 44);
    rg->SetItemIndex(1);
    auto *cb = new TCheckBox(sheet, "CheckBox1", "Ativo");
    cb->SetBounds(10, 92, 100, 20);
    auto *memo = new TMemo(sheet, "Memo1");
    memo->SetBounds(10, 118, 290, 60);
    memo->SetText("linha 1\nlinha 2");

    auto *other = pages->Pages(1);
    auto *data = new TMemoryGridData({"CODIGO", "NOME", "VALOR"}, form);
    // VALOR grows by 10.5 a row, from 10.5 in the first to 420 in the last, which gives the footer
    // sum 8610 to add up.
    for (int i = 1; i <= 40; ++i)
        data->AppendRow({i, QString("Título %1").arg(i), i * 10.5});
    auto *grid = new TcxGrid(other, "cxGrid1");
    grid->SetAlign(alClient);
    auto *view = grid->CreateView<TcxGridDBBandedTableView>("view_Titulos");
    view->AddBand("Título");
    view->Site()->SetData(data);
    view->CreateColumn("view_Codigo", "CODIGO", "Código", 60)->FooterKind = skCount;
    view->ColumnByName("view_Codigo")->FooterFormat = "Total:,0";
    auto *valor = view->CreateColumn("view_Valor", "VALOR", "Valor", 90);
    valor->FooterKind = skSum;
    valor->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    view->CreateColumn("view_Nome", "NOME", "Nome", 200);
    view->SetFooter(true);
    view->OnGetContentStyle = [](QObject *, TGridDrawInfo &info) {
        if (info.Row % 5 == 0) info.FontColor = clRed;
    };
    // RENDER_PAGE picks the sheet by zero-based index, 1 being the one with the grid; text that is
    // not a number counts as 0.
    if (qEnvironmentVariableIsSet("RENDER_PAGE"))
        pages->SetActivePageIndex(qEnvironmentVariableIntValue("RENDER_PAGE"));
    return form;
}
} // namespace
} // namespace ui
