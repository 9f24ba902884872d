// A server that fails under its sessions, on a private server of these
// tests that waits for the disk as a company's does: killed in the middle of
// two sessions' saves, restarted under an idle or a busy session, and one
// session's server process frozen. Skipped on the embedded engine.
#include "hostdb/HostDb.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "NativeStatements.h"
#include "OrdersOnOwnServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using db::Connection;

const QString kLost = QStringLiteral("A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada.");

QList<QVariantList> rows(Connection &c, const QString &sql, const QVariantList &values = {})
{
    return Native{c}.Rows(sql, values);
}
QVariant value(Connection &c, const QString &sql, const QVariantList &values = {})
{
    return Native{c}.Value(sql, values);
}

// One save of an order with its two items, as a screen's save runs: a key
// from the sequence, then the rows, then the commit. The key once the
// commit was answered; 0 if anything failed (the transaction then undone).
qint64 saveOrder(Connection &c, const QString &clerk)
{
    try {
        c.Begin();
        const qint64 key = c.NextSequenceValue(QStringLiteral("tst.sq_pedido"));
        rows(c, QStringLiteral("INSERT INTO tst.pedido(id, balconista) VALUES ($1, $2)"), {key, clerk});
        for (int item = 1; item <= 2; ++item)
            rows(c, QStringLiteral("INSERT INTO tst.item(pedido, n) VALUES ($1, $2)"), {key, item});
        c.Commit();
        return key;
    } catch (const db::EDatabaseError &) {
        if (c.InTransaction())
            c.Rollback();
        return 0;
    }
}

class ServerFailure : public OrdersOnOwnServer {
protected:
    void TearDown() override
    {
        for (qint64 pid : std::exchange(frozen, {}))
            ::kill(pid_t(pid), SIGCONT);
    }
    static qint64 backend(Connection &session) { return value(session, QStringLiteral("SELECT pg_backend_pid()")).toLongLong(); }
    void restart()
    {
        ASSERT_TRUE(s_server->Kill());
        ASSERT_TRUE(s_server->Resume());
    }

    QList<qint64> frozen;
};

// Two clerks save orders side by side until the server dies under them.
// What each was told was saved is there, whole; nothing else is there but
// whole orders; and when the server is back both save on with the same
// connections, with keys never handed out before.
TEST_F(ServerFailure, AServerKilledDuringTwoSessionsSavesKeepsEveryReportedCommitWhole)
{
    std::mutex m;
    std::condition_variable saved;
    int commits = 0;
    std::atomic<bool> stop{false};
    QList<qint64> reported[2];
    std::unique_ptr<Connection> sessions[2];
    auto clerk = [&](int i) {
        sessions[i] = Connection::Open(s_server->Location(), QStringLiteral("CLERK%1").arg(i));
        while (!stop) {
            const qint64 key = saveOrder(*sessions[i], QStringLiteral("clerk%1").arg(i));
            std::lock_guard<std::mutex> lock(m);
            if (!key)
                break;   // the server went
            reported[i] << key;
            ++commits;
            saved.notify_all();
        }
    };
    std::thread first(clerk, 0), second(clerk, 1);
    {
        std::unique_lock<std::mutex> lock(m);
        saved.wait(lock, [&] { return commits >= 20; });
    }
    const bool killed = s_server->Kill();
    stop = true;
    first.join();
    second.join();
    ASSERT_TRUE(killed);
    ASSERT_TRUE(s_server->Resume());

    const QList<QVariantList> orders = rows(*c, QStringLiteral(
        "SELECT p.id, count(i.n) FROM tst.pedido p LEFT JOIN tst.item i ON i.pedido = p.id GROUP BY p.id"));
    QSet<qint64> there;
    for (const QVariantList &order : orders) {
        there << order[0].toLongLong();
        EXPECT_EQ(order[1].toLongLong(), 2) << "order " << order[0].toLongLong() << " is half written";
    }
    for (const QList<qint64> &keys : reported)
        for (qint64 key : keys)
            EXPECT_TRUE(there.contains(key)) << "order " << key << " was reported saved and is gone";
    const qint64 highest = value(*c, QStringLiteral("SELECT coalesce(max(id), 0) FROM tst.pedido")).toLongLong();
    for (std::unique_ptr<Connection> &session : sessions) {
        ASSERT_TRUE(session);
        const qint64 key = saveOrder(*session, QStringLiteral("again"));
        EXPECT_GT(key, highest) << "the connection did not come back, or a key came again";
    }
    EXPECT_EQ(value(*c, QStringLiteral("SELECT count(*) FROM tst.pedido WHERE balconista = 'again'")).toLongLong(), 2);
}

// After a restart, the next statement of a session finds a new server
// session with its state (user, company) as it was; what had gone to the
// lost one fails once, in Portuguese, and nothing of it is written.
TEST_F(ServerFailure, AfterARestartTheNextStatementReconnectsAndOnlyWhatMetTheLossFails)
{
    const struct {
        const char *what;
        bool sentInTransaction;   // a statement of the caller's transaction reached the lost session
        bool begunOnly;           // a transaction begun, nothing sent yet
    } cases[] = {
        {"an idle session", false, false},
        {"a transaction begun but not sent", false, true},
        {"a transaction that had written", true, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        c->SetState(QStringLiteral("EMPRESA"), 7);
        const qint64 before = backend(*c);
        if (k.sentInTransaction || k.begunOnly)
            c->Begin();
        if (k.sentInTransaction)
            rows(*c, QStringLiteral("INSERT INTO tst.pedido(id, balconista) VALUES (nextval('tst.sq_pedido'), 'perdido')"));
        restart();
        const QString insert = QStringLiteral("INSERT INTO tst.pedido(id, balconista) VALUES (nextval('tst.sq_pedido'), 'gravado')");
        if (k.sentInTransaction) {
            const QString message = errorOf([&] { rows(*c, insert); });
            EXPECT_TRUE(message.startsWith(QLatin1String("ORA-03113"))) << message.toStdString();
            EXPECT_TRUE(message.contains(kLost)) << message.toStdString();
            // The transaction failed whole: not carried on in a new session.
            EXPECT_TRUE(c->InTransaction());
            EXPECT_FALSE(errorOf([&] { c->Commit(); }).isEmpty());
            EXPECT_NO_THROW(c->Rollback());
            EXPECT_FALSE(c->InTransaction());
        } else {
            EXPECT_NO_THROW(rows(*c, insert));
            if (k.begunOnly)
                c->Commit();
        }
        EXPECT_NE(backend(*c), before);
        EXPECT_EQ(value(*c, QStringLiteral("SELECT current_setting('tolva.empresa') || ' ' || current_setting('tolva.user_name')"))
                      .toString(),
                  QStringLiteral("7 TOLVA"));
        EXPECT_EQ(value(*c, QStringLiteral("SELECT count(*) FROM tst.pedido WHERE balconista = 'perdido'")).toLongLong(), 0);
        rows(*c, QStringLiteral("DELETE FROM tst.pedido"));
    }
}

// A list read to its end has its reading transaction ended on the way back
// to the events, its answer read with the next list's opening: with the
// server up, with the reading session's server process frozen until a
// moment after that opening went (the end then surely unanswered), and
// after a restart met that end, the next list opens whole.
TEST_F(ServerFailure, AListOpensWholeAfterTheEndOfTheLastReadWhateverBecameOfTheServer)
{
    enum class Then { Up, Frozen, Restarted };
    rows(*c, QStringLiteral("INSERT INTO tst.pedido SELECT g, 'x' FROM generate_series(1, 300) g"));
    db::TDatabase base(QStringLiteral("Data_Base_Reinicio"));
    base.SetHandle(c.get());
    db::TQuery q;
    q.Database = &base;
    q.SQL().SetText(QStringLiteral("SELECT id, balconista FROM tst.pedido ORDER BY id"));
    auto walk = [&] {
        q.Open();
        qint64 sum = 0;
        for (; !q.Eof(); q.Next())
            sum += q.FieldByName(QStringLiteral("ID")).AsInteger();
        q.Close();
        return sum;
    };
    for (const Then then : {Then::Up, Then::Frozen, Then::Restarted, Then::Up}) {
        SCOPED_TRACE(then == Then::Up ? "up" : then == Then::Frozen ? "frozen" : "restarted");
        EXPECT_EQ(walk(), 300 * 301 / 2);
        qint64 reading = 0;
        if (then == Then::Frozen) {
            reading = value(*c, QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                               "AND datname = current_database()"))
                          .toLongLong();
            ASSERT_GT(reading, 0);
            frozen << reading;
            ASSERT_EQ(::kill(pid_t(reading), SIGSTOP), 0);
        }
        QCoreApplication::processEvents();
        if (then == Then::Restarted)
            restart();
        std::thread resume;
        if (reading)
            resume = std::thread([reading] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(pid_t(reading), SIGCONT);
            });
        qint64 sum = 0;
        EXPECT_NO_THROW(sum = walk());
        EXPECT_EQ(sum, 300 * 301 / 2);
        if (resume.joinable())
            resume.join();
    }
    base.SetHandle(nullptr);
}

// A dataset's rows still on the lost server are out of reach: its next
// batch says so once, and the dataset opened again reads them all.
TEST_F(ServerFailure, ADatasetHalfReadWhenTheServerRestartsFailsOnceAndReadsAgain)
{
    rows(*c, QStringLiteral("INSERT INTO tst.pedido SELECT g, 'x' FROM generate_series(1, 5000) g"));
    auto st = c->Prepare(QStringLiteral("SELECT id FROM tst.pedido ORDER BY id"), {}, true);
    std::vector<db::RawValue> raw(1);
    st->Execute({});
    ASSERT_TRUE(st->Next(raw.data()));
    restart();
    QString message;
    try {
        while (st->Next(raw.data())) {
        }
    } catch (const db::EDatabaseError &e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(kLost)) << message.toStdString();
    st->Execute({});
    int count = 0;
    while (st->Next(raw.data()))
        ++count;
    EXPECT_EQ(count, 5000);
}

// A server process that stops answering: the statement waits the answer
// time-out, no longer, and fails with a message naming it; a server that
// answers the cancel keeps its session, a frozen one loses it, and either
// way the connection works for the next statement.
TEST_F(ServerFailure, AStatementTheServerDoesNotAnswerFailsAtTheTimeOutAndTheConnectionGoesOn)
{
    const int before = db::ServerAnswerTimeout();
    db::SetServerAnswerTimeout(1000);
    auto session = Connection::Open(s_server->Location(), QStringLiteral("TOLVA"));
    db::SetServerAnswerTimeout(before);
    const struct {
        const char *what;
        bool freeze;
        bool inTransaction;
    } cases[] = {
        {"a slow statement, cancelled", false, false},
        {"a frozen server process", true, false},
        {"a frozen server process inside a save", true, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 pid = backend(*session);
        if (k.inTransaction) {
            session->Begin();
            rows(*session, QStringLiteral("INSERT INTO tst.pedido VALUES (1, 'meio')"));
        }
        if (k.freeze) {
            frozen << pid;
            ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        }
        const QString message = errorOf([&] {
            rows(*session, k.freeze ? QStringLiteral("SELECT 1") : QStringLiteral("SELECT pg_sleep(600)"));
        });
        EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-01013: O servidor de banco de dados não respondeu no tempo limite de 1 s")))
            << message.toStdString();
        if (k.inTransaction) {
            EXPECT_TRUE(session->InTransaction());
            session->Rollback();
        }
        EXPECT_EQ(value(*session, QStringLiteral("SELECT 2")).toLongLong(), 2);
        EXPECT_EQ(backend(*session) == pid, !k.freeze);
        for (qint64 p : std::exchange(frozen, {}))
            ::kill(pid_t(p), SIGCONT);
    }
    EXPECT_EQ(value(*c, QStringLiteral("SELECT count(*) FROM tst.pedido")).toLongLong(), 0);
}

} // namespace
