#pragma once
// Draws screens to PNG files on the offscreen platform, so layouts can be
// looked at while they are built.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

// Lays the widget out at its size (or the one given) and writes it as PNG.
bool RenderToPng(QWidget *widget, const QString &path, int width = 0, int height = 0);

// Screens register a factory under a name; the render program draws any of them.
using ScreenFactory = std::function<QWidget *()>;
void RegisterScreen(const QString &name, ScreenFactory factory);
QStringList RegisteredScreens();
QWidget *CreateScreen(const QString &name);

// main() of a render program: render_screen <screen> <out.png> [width height].
// Upper layers link their screens into their own program and call this.
int RenderScreenMain(int argc, char **argv);

} // namespace ui
