// The offscreen platform's own screen is 800x600; screens are tried and
// timed on the laptop screen clerks use, 1366x768, so that a form sized
// to the screen is as wide as a clerk sees it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <string_view>

namespace testsupport {

// Points the offscreen platform at a 1366x768 screen described in `pasta`;
// call before the QApplication exists. Any other platform is left alone.
inline void UsaTelaNotebook(const QString &pasta)
{
    const char *plataforma = std::getenv("QT_QPA_PLATFORM");
    if (!plataforma || std::string_view(plataforma) != "offscreen") return;
    QFile tela(QDir(pasta).filePath(QStringLiteral("screen.json")));
    if (tela.open(QIODevice::WriteOnly)
        && tela.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") > 0) {
        tela.close();
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + QFile::encodeName(tela.fileName())).constData(), 1);
    }
}

} // namespace testsupport
