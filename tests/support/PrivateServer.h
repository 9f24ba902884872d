#pragma once
// A PostgreSQL server of one test's own, made by scripts/pg-test-server.sh,
// that the test may kill, start again and restart without disturbing the
// tests that share the run's server. Durable: it waits for the disk as a
// production server does, so what a crash leaves behind is what a company
// would find.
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

} // namespace testsupport
