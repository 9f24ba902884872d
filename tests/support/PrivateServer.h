#pragma once
// A PostgreSQL server of one test's own, made by scripts/pg-test-server.sh,
// that the test may kill, start again and restart without disturbing the
// tests that share the run's server. Durable: it waits for the disk as a
// production server does, so what a crash leaves behind is what a company
// would find.
#include "hostdb/HostDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

class PrivateServer {
public:
    PrivateServer()
        : m_folder(QStringLiteral("/tmp/module-pg-own-%1-%2").arg(QCoreApplication::applicationPid()).arg(++s_count))
    {
        m_up = Run(QStringLiteral("start"), {QStringLiteral("durable")});
    }
    // One that also listens on localhost at `port`, over TLS only.
    struct Tls {
        int port;
    };
    explicit PrivateServer(Tls tls)
        : m_folder(QStringLiteral("/tmp/module-pg-own-%1-%2").arg(QCoreApplication::applicationPid()).arg(++s_count))
    {
        m_up = Run(QStringLiteral("start"), {QStringLiteral("tls"), QString::number(tls.port)});
    }
    ~PrivateServer() { Run(QStringLiteral("stop")); }
    const QString &Folder() const { return m_folder; }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    bool Up() const { return m_up; }
    // libpq parameters of its database "postgres".
    QString Location() const { return QStringLiteral("host=%1 user=postgres dbname=postgres").arg(m_folder); }
    // Its socket, for a path of a test's own to it.
    QString Socket() const { return m_folder + QStringLiteral("/.s.PGSQL.5432"); }
    // Stopped as by a power cut: no session is told, nothing is flushed
    // but what the server already waited for.
    bool Kill() { return Run(QStringLiteral("kill")); }
    bool Resume() { return Run(QStringLiteral("resume")); }

private:
    bool Run(const QString &action, const QStringList &more = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(MODULE_SOURCE_DIR "/scripts/pg-test-server.sh"), action, m_folder} + more);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        EXPECT_TRUE(ok) << "pg-test-server.sh " << action.toStdString() << " " << m_folder.toStdString();
        return ok;
    }
    inline static int s_count = 0;
    QString m_folder;
    bool m_up = false;
};

// A suite whose tests run on a private server of their own: made before its
// first test when the run is on a server, stopped after its last; each test
// is skipped on the embedded engine.
template <class Base = ::testing::Test>
class OnPrivateServer : public Base {
protected:
    static void SetUpTestSuite()
    {
        if (!hostdb::TestServer().isEmpty())
            s_server = new PrivateServer;
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    // False (the test skipped, or failed) when there is no server to use.
    bool ServerUp()
    {
        if (!s_server) {
            [] { GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql"; }();
            return false;
        }
        EXPECT_TRUE(s_server->Up());
        return s_server->Up();
    }
    inline static PrivateServer *s_server = nullptr;
};

} // namespace testsupport
