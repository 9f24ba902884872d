// Waits for a server that does not answer, on a private server of these
// tests: through a path that hangs while it still accepts connections (a
// proxy or pooler), and through the wait hook the screens draw, which hears
// of a long wait and may cancel it. Skipped on the embedded engine.
#include "hostdb/HostDb.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/PgConnection.h"
#include "platform/db/WaitHook.h"
#include "support/StallingProxy.h"
#include "NativeStatements.h"
#include "OrdersOnOwnServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

using db::Connection;

QList<QVariantList> rows(Connection &c, const QString &sql, const QVariantList &values = {})
{
    return Native{c}.Rows(sql, values);
}
QVariant value(Connection &c, const QString &sql, const QVariantList &values = {})
{
    return Native{c}.Value(sql, values);
}

const QString kCancelled = QStringLiteral("ORA-01013: A operação foi cancelada pelo usuário enquanto aguardava o servidor "
                                          "de banco de dados e não foi gravada.");

// A session opened with its own answer time-out.
std::unique_ptr<Connection> openWithTimeout(const QString &location, int milliseconds)
{
    const int before = db::ServerAnswerTimeout();
    db::SetServerAnswerTimeout(milliseconds);
    auto session = Connection::Open(location, QStringLiteral("TOLVA"));
    db::SetServerAnswerTimeout(before);
    return session;
}

// What the hook heard, and whether it asks the wait cancelled.
struct RecordingHook final : db::WaitHook {
    QStringList heard;
    int cancelAfter = -1;   // ms into the wait; -1: never
    int longest = 0;
    std::function<void()> meanwhile;   // run once, as what the screens let run while they wait
    void WaitBegan() override { heard << QStringLiteral("began"); }
    bool StillWaiting(int elapsed) override
    {
        if (heard.last() != QLatin1String("waiting"))
            heard << QStringLiteral("waiting");
        if (meanwhile)
            std::exchange(meanwhile, {})();
        longest = std::max(longest, elapsed);
        return cancelAfter >= 0 && elapsed >= cancelAfter;
    }
    void WaitEnded() override { heard << QStringLiteral("ended"); }
    RecordingHook() { db::SetWaitHook(this); }
    ~RecordingHook() override { db::SetWaitHook(nullptr); }
};

class ServerWait : public OrdersOnOwnServer {
protected:
    qint64 orders() { return value(*c, QStringLiteral("SELECT count(*) FROM tst.pedido")).toLongLong(); }

};

// A path that stops passing anything on, while it still takes connections:
// the statement ends by the answer time-out and a few seconds (the cancel
// request, swallowed as well, is not waited for), and says so; while the
// path still hangs the next statement fails as soon; once it is back, the
// next statement works in a new session, and the order that met the
// stall was not written. Shown through the hook, the remaking of the
// session while the path hangs may be given up.
TEST_F(ServerWait, AStalledPathThatAcceptsConnectionsEndsTheStatementAndTheNextWorksOnceItIsBack)
{
    constexpr int kTimeout = 2000;
    constexpr qint64 kBound = kTimeout + 5000;
    testsupport::StallingProxy path(s_server->Socket());
    ASSERT_NE(path.Port(), 0);
    const struct {
        const char *what;
        bool inSave;
    } cases[] = {{"a statement of a save", true}, {"a read", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        auto session = openWithTimeout(path.Location(QStringLiteral("user=postgres dbname=postgres")), kTimeout);
        const qint64 pid = value(*session, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        if (k.inSave) {
            session->Begin();
            rows(*session, QStringLiteral("INSERT INTO tst.pedido VALUES (nextval('tst.sq_pedido'), 'parado')"));
        }
        path.Stall();
        QElapsedTimer clock;
        clock.start();
        const QString message = errorOf([&] {
            rows(*session, k.inSave ? QStringLiteral("INSERT INTO tst.pedido VALUES (nextval('tst.sq_pedido'), 'parado')")
                                    : QStringLiteral("SELECT count(*) FROM tst.pedido"));
        });
        if (k.inSave) {
            EXPECT_TRUE(session->InTransaction());
            session->Rollback();
        }
        EXPECT_LT(clock.elapsed(), kBound);
        EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-01013: O servidor de banco de dados não respondeu no tempo "
                                                      "limite de 2 s, nem ao pedido de cancelamento")))
            << message.toStdString();

        clock.restart();
        EXPECT_FALSE(errorOf([&] { value(*session, QStringLiteral("SELECT 1")); }).isEmpty());
        EXPECT_LT(clock.elapsed(), kBound);
        {
            // Shown, the new session's making may be given up.
            RecordingHook hook;
            hook.cancelAfter = 700;
            EXPECT_EQ(errorOf([&] { value(*session, QStringLiteral("SELECT 1")); }), kCancelled);
            EXPECT_EQ(hook.heard, (QStringList{"began", "waiting", "ended"}));
        }

        path.Resume();
        EXPECT_EQ(value(*session, QStringLiteral("SELECT 2")).toLongLong(), 2);
        EXPECT_NE(value(*session, QStringLiteral("SELECT pg_backend_pid()")).toLongLong(), pid);
        session->Begin();
        rows(*session, QStringLiteral("INSERT INTO tst.pedido VALUES (nextval('tst.sq_pedido'), 'depois')"));
        session->Commit();
    }
    EXPECT_EQ(value(*c, QStringLiteral("SELECT string_agg(balconista, ',') FROM tst.pedido")).toString(),
              QStringLiteral("depois,depois"));
}

// A statement answered at once is no news; one the server works on for a
// while is told as it begins, goes on and ends, once, whatever else runs
// meanwhile; one the hook asks
// cancelled fails as at a time-out, in the clerk's words, the save's
// earlier work undone with its rollback, and the session goes on.
TEST_F(ServerWait, TheHookHearsOfALongWaitAndItsCancelFailsTheStatementAndLeavesNothingWritten)
{
    RecordingHook hook;
    rows(*c, QStringLiteral("SELECT 1"));
    EXPECT_TRUE(hook.heard.isEmpty());

    // Meanwhile the waiting session refuses another statement, which would
    // cut into the one waiting; another session's runs, unseen.
    QString refused;
    QVariant other;
    auto second = Connection::Open(s_server->Location(), QStringLiteral("TOLVA"));
    hook.meanwhile = [&] {
        refused = errorOf([&] { value(*c, QStringLiteral("SELECT 3")); });
        other = value(*second, QStringLiteral("SELECT 4 FROM pg_sleep(0.7)"));
    };
    EXPECT_EQ(value(*c, QStringLiteral("SELECT 5 FROM pg_sleep(1.2)")).toLongLong(), 5);
    EXPECT_EQ(hook.heard, (QStringList{"began", "waiting", "ended"}));
    EXPECT_GE(hook.longest, 500);
    EXPECT_FALSE(db::WaitShown());
    EXPECT_EQ(refused, QStringLiteral("A conexão com o servidor de banco de dados ainda aguarda a resposta de outro comando; "
                                      "tente novamente quando ele terminar."));
    EXPECT_EQ(other.toLongLong(), 4);

    hook.heard.clear();
    hook.cancelAfter = 700;
    const qint64 pid = value(*c, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    c->Begin();
    rows(*c, QStringLiteral("INSERT INTO tst.pedido VALUES (1, 'meio')"));
    const QString message = errorOf([&] { rows(*c, QStringLiteral("SELECT pg_sleep(60)")); });
    EXPECT_EQ(message, kCancelled);
    EXPECT_EQ(hook.heard, (QStringList{"began", "waiting", "ended"}));
    EXPECT_LT(hook.longest, 30000);
    EXPECT_TRUE(c->InTransaction());
    c->Rollback();
    hook.cancelAfter = -1;
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(value(*c, QStringLiteral("SELECT pg_backend_pid()")).toLongLong(), pid);
}

} // namespace
