// One QApplication for every test binary, on the offscreen platform, so
// screens and painting work headless and no test needs a display.
#include "support/TelaNotebook.h"
#include "support/TestDir.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::unique_ptr<QTemporaryDir> &OwnDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

namespace testsupport {

QString TestDir()
{
    return OwnDir()->path() + QLatin1Char('/');
}

QString TestFile(const QString &relative)
{
    const QString path = TestDir() + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

} // namespace testsupport

int main(int argc, char **argv)
{
    // The suite's second run: the private server's libpq parameters.
    static const char kServer[] = "--module-test-server=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kServer, sizeof kServer - 1) == 0) {
            setenv("MODULE_TEST_DATABASE", "postgresql", 1);
            setenv("MODULE_TEST_SERVER", argv[i] + sizeof kServer - 1, 1);
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            --i;
        }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder; CI machines often have none.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toUtf8() + "/runtime-" + QByteArray::number(getuid());
        mkdir(dir.constData(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.constData(), 1);
    }
    OwnDir() = std::make_unique<QTemporaryDir>();
    if (!OwnDir()->isValid()) {
        fprintf(stderr, "cannot create the test folder: %s\n", qPrintable(OwnDir()->errorString()));
        return 2;
    }
    // MODULE_TEST_KEEP=1 keeps the folder, to look at the rendered screens.
    if (std::getenv("MODULE_TEST_KEEP")) {
        OwnDir()->setAutoRemove(false);
        fprintf(stderr, "test files in %s\n", qPrintable(OwnDir()->path()));
    }
    setenv("TMPDIR", QFile::encodeName(OwnDir()->path()).constData(), 1);
    testsupport::UsaTelaNotebook(OwnDir()->path());
    int rc;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    OwnDir().reset();
    return rc;
}
