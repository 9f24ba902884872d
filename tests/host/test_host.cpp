// The stand-in host against a temporary database file, with the module
// library and with a module carrying a test contracts screen.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Execucao {
    int code = -1;
    QString out, err;
};

Execucao Host(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CAMBIO_HOST), arguments);
    Execucao r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

TEST(Host, OpensTheContractsScreenOfTheModuleOnANewDatabase)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("sub/cambio.db"));
    const QStringList base{QStringLiteral("--module"), QStringLiteral(TEST_MODULE), QStringLiteral("--database"), db};

    Execucao r = Host(base + QStringList{"--user", "tolva", "--company", "2", "--language", "3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Created the database"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=TOLVA server=set language=3 company=2 rows=0 dbuser=TOLVA")))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(db));

    // The same file again, modeless: it is opened, not created.
    r = Host(base + QStringList{"--modeless"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Created the database")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modeless user=TOLVA server=set language=1 company=1 rows=0")))
        << r.out.toStdString() << r.err.toStdString();
}

TEST(Host, SaysWhenTheContractsScreenIsNotBuilt)
{
    QTemporaryDir dir;
    const Execucao r = Host({QStringLiteral("--module"), QStringLiteral(BARE_MODULE), QStringLiteral("--database"),
                        dir.filePath(QStringLiteral("cambio.db"))});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("The contracts screen is not built yet.")) << r.err.toStdString();
}

TEST(Host, OptionsAndHelp)
{
    Execucao r = Host({QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    for (const char *option : {"--database", "--company", "--user", "--language", "--modeless", "--module"})
        EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
    r = Host({QStringLiteral("--language"), QStringLiteral("x")});
    EXPECT_NE(r.code, 0);
    QTemporaryDir dir;
    r = Host({QStringLiteral("--module"), dir.filePath(QStringLiteral("none.so")), QStringLiteral("--database"),
              dir.filePath(QStringLiteral("c.db"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Cannot load the module"))) << r.err.toStdString();
}
