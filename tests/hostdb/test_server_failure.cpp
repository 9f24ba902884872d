// A server that fails under its sessions, on a private server of these
// tests that waits for the disk as a company's does: killed in the middle of
// two sessions' saves, restarted under an idle or a busy session, and one
// session's server process frozen. Skipped on the embedded engine.
#include "hostdb/HostDb.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Routines.h"
#include "platform/db/UpdateSQL.h"
#include "NativeStatements.h"
#include "OrdersOnOwnServer.h"
#include "support/Sockets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using db::Connection;

const QString kLost = QStringLiteral("A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada.");
const QString kInDoubt = QStringLiteral("não é possível saber se ela foi gravada");

QList<QVariantList> rows(Connection &c, const QString &sql, const QVariantList &values = {})
{
    return Native{c}.Rows(sql, values);
}
QVariant value(Connection &c, const QString &sql, const QVariantList &values = {})
{
    return Native{c}.Value(sql, values);
}

// One save of an order with its two items, as a screen's save runs: a key
// from the sequence, then the rows, then the commit. The key, and what the
// clerk was told: saved once the commit was answered (or settled), not
// saved when anything failed (the transaction then undone), or in doubt.
struct Save {
    enum Told { Saved, NotSaved, InDoubt } told = NotSaved;
    qint64 key = 0;
    QString message;
};
Save saveOrder(Connection &c, const QString &clerk)
{
    Save save;
    try {
        c.Begin();
        save.key = c.NextSequenceValue(QStringLiteral("tst.sq_pedido"));
        rows(c, QStringLiteral("INSERT INTO tst.pedido(id, balconista) VALUES ($1, $2)"), {save.key, clerk});
        for (int item = 1; item <= 2; ++item)
            rows(c, QStringLiteral("INSERT INTO tst.item(pedido, n) VALUES ($1, $2)"), {save.key, item});
        c.Commit();
        save.told = Save::Saved;
    } catch (const db::EDatabaseError &e) {
        save.message = e.Message();
        save.told = save.message.contains(kInDoubt) ? Save::InDoubt : Save::NotSaved;
        if (c.InTransaction())
            c.Rollback();
    }
    return save;
}

// A path to the private server that the test cuts: the sessions opened
// through it are forwarded to the server; armed, it forwards a client's
// COMMIT and closes both ends at once, so that the server has the COMMIT
// and the client never hears its answer. Closed, it lets no session in.
class CuttingPath {
public:
    explicit CuttingPath(const QString &serverFolder) : m_target(serverFolder + QStringLiteral("/.s.PGSQL.5432"))
    {
        m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un at = testsupport::UnixAddress((m_folder.path() + QStringLiteral("/.s.PGSQL.5432")).toLocal8Bit());
        m_ok = m_folder.isValid() && m_listen >= 0 && ::bind(m_listen, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0
               && ::listen(m_listen, 16) == 0 && ::pipe(m_wake) == 0;
        if (m_ok)
            m_thread = std::thread([this] { Run(); });
    }
    ~CuttingPath()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            const char x = 0;
            (void)!::write(m_wake[1], &x, 1);
            m_thread.join();
        }
        for (const auto &[client, server] : m_pairs) {
            ::close(client);
            ::close(server);
        }
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool Ok() const { return m_ok; }
    QString Location() const { return QStringLiteral("host=%1 user=postgres dbname=postgres").arg(m_folder.path()); }
    // The next COMMIT cut; closing the path behind it when `thenClosed`.
    void CutAfterCommit(bool thenClosed)
    {
        m_closeOnCut = thenClosed;
        m_armed = true;
    }
    void SetClosed(bool closed) { m_closed = closed; }
    bool Cut() const { return m_cut; }

private:
    void Run()
    {
        char buffer[65536];
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const auto &[client, server] : m_pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = client >= 0 && !m_closed ? testsupport::ConnectUnix(m_target.toLocal8Bit()) : -1;
                if (server >= 0)
                    m_pairs.emplace_back(client, server);
                else if (client >= 0)
                    ::close(client);
            }
            std::vector<std::pair<int, int>> kept;
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                const auto [client, server] = m_pairs[i];
                bool open = true;
                for (int side = 0; side < 2 && open; ++side) {
                    if (!(fds[2 + 2 * i + size_t(side)].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int from = side == 0 ? client : server, to = side == 0 ? server : client;
                    const ssize_t n = ::read(from, buffer, sizeof buffer);
                    open = n > 0 && testsupport::WriteAll(to, buffer, size_t(n));
                    // Cut once the COMMIT has wholly gone: a client's batch may
                    // reach the path in several pieces, and the server runs an
                    // extended-protocol COMMIT only up to its batch's Sync.
                    if (open && side == 0 && m_armed && (m_commitSeen || ::memmem(buffer, size_t(n), "COMMIT", 6))) {
                        m_commitSeen = true;
                        const bool synced = n >= 5 && std::memcmp(buffer + n - 5, "S\0\0\0\4", 5) == 0;
                        const bool simple = n >= 7 && std::memcmp(buffer + n - 7, "COMMIT\0", 7) == 0;
                        if (synced || simple) {
                            m_armed = false;
                            m_commitSeen = false;
                            m_closed = m_closeOnCut.load();
                            m_cut = true;
                            open = false;
                        }
                    }
                }
                if (open) {
                    kept.emplace_back(client, server);
                } else {
                    ::shutdown(client, SHUT_RDWR);
                    ::close(client);
                    ::close(server);
                }
            }
            m_pairs = std::move(kept);
        }
    }

    QTemporaryDir m_folder{QStringLiteral("/tmp/module-pg-path-XXXXXX")};
    QString m_target;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    bool m_ok = false;
    std::atomic<bool> m_stop{false}, m_armed{false}, m_closeOnCut{false}, m_closed{false}, m_cut{false};
    bool m_commitSeen = false;   // the path's own thread's
    std::vector<std::pair<int, int>> m_pairs;
    std::thread m_thread;
};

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
    QSet<qint64> inDoubt, notSaved;
    std::unique_ptr<Connection> sessions[2];
    auto clerk = [&](int i) {
        sessions[i] = Connection::Open(s_server->Location(), QStringLiteral("CLERK%1").arg(i));
        while (!stop) {
            const Save save = saveOrder(*sessions[i], QStringLiteral("clerk%1").arg(i));
            std::lock_guard<std::mutex> lock(m);
            if (save.told == Save::InDoubt)
                inDoubt << save.key;
            else if (save.told == Save::NotSaved)
                notSaved << save.key;
            if (save.told != Save::Saved)
                break;   // the server went
            reported[i] << save.key;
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
    QSet<qint64> told = inDoubt;
    for (const QList<qint64> &keys : reported)
        for (qint64 key : keys) {
            EXPECT_TRUE(there.contains(key)) << "order " << key << " was reported saved and is gone";
            told << key;
        }
    // And the other way: an order there was reported saved, or said to be
    // in doubt, never reported not saved.
    for (qint64 key : std::as_const(there)) {
        EXPECT_TRUE(told.contains(key)) << "order " << key << " is there and was not reported saved";
        EXPECT_FALSE(notSaved.contains(key)) << "order " << key << " is there and was reported not saved";
    }
    const qint64 highest = value(*c, QStringLiteral("SELECT coalesce(max(id), 0) FROM tst.pedido")).toLongLong();
    for (std::unique_ptr<Connection> &session : sessions) {
        ASSERT_TRUE(session);
        const Save save = saveOrder(*session, QStringLiteral("again"));
        EXPECT_EQ(save.told, Save::Saved) << save.message.toStdString();
        EXPECT_GT(save.key, highest) << "the connection did not come back, or a key came again";
    }
    EXPECT_EQ(value(*c, QStringLiteral("SELECT count(*) FROM tst.pedido WHERE balconista = 'again'")).toLongLong(), 2);
}

// A COMMIT the server received and whose answer the client never heard:
// the client asks the server, once it is reached again, what became of the
// transaction. Committed, the save succeeded; refused at the commit (a
// deferred key), it was not saved; the server out of reach, the clerk is
// told it cannot be known, and what to check. Either way the session saves
// again once the path is back.
TEST_F(ServerFailure, ACommitWhoseAnswerIsLostIsSettledByTheServer)
{
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.unico(v numeric UNIQUE DEFERRABLE INITIALLY DEFERRED)"));
    CuttingPath path(s_server->Location().section(QLatin1Char('='), 1, 1).section(QLatin1Char(' '), 0, 0));
    ASSERT_TRUE(path.Ok());
    auto session = Connection::Open(path.Location(), QStringLiteral("TOLVA"));
    const struct {
        const char *what;
        bool duplicate;   // the commit itself fails on the server
        bool closed;      // and the server cannot be reached again
        Save::Told told;
    } cases[] = {
        {"committed", false, false, Save::Saved},
        {"refused at the commit", true, false, Save::NotSaved},
        {"out of reach", false, true, Save::InDoubt},   // committed then, or about to be
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        rows(*c, QStringLiteral("DELETE FROM tst.unico"));
        Save save;
        try {
            session->Begin();
            rows(*session, QStringLiteral("INSERT INTO tst.unico VALUES (1)"));
            if (k.duplicate)
                rows(*session, QStringLiteral("INSERT INTO tst.unico VALUES (1)"));
            path.CutAfterCommit(k.closed);
            session->Commit();
            save.told = Save::Saved;
        } catch (const db::EDatabaseError &e) {
            save.message = e.Message();
            save.told = save.message.contains(kInDoubt) ? Save::InDoubt : Save::NotSaved;
            session->Rollback();
        }
        EXPECT_TRUE(path.Cut());
        EXPECT_EQ(save.told, k.told) << save.message.toStdString();
        if (k.told == Save::NotSaved)
            EXPECT_TRUE(save.message.contains(kLost)) << save.message.toStdString();
        if (k.told == Save::InDoubt)
            EXPECT_TRUE(save.message.startsWith(QLatin1String("ORA-25408"))) << save.message.toStdString();
        if (k.told != Save::InDoubt)
            EXPECT_EQ(value(*c, QStringLiteral("SELECT count(*) FROM tst.unico")).toLongLong(), k.told == Save::Saved ? 1 : 0);
        path.SetClosed(false);
        rows(*c, QStringLiteral("DELETE FROM tst.unico"));
        const Save again = [&] {
            Save s;
            try {
                session->Begin();
                rows(*session, QStringLiteral("INSERT INTO tst.unico VALUES (2)"));
                session->Commit();
                s.told = Save::Saved;
            } catch (const db::EDatabaseError &e) {
                s.message = e.Message();
                session->Rollback();
            }
            return s;
        }();
        EXPECT_EQ(again.told, Save::Saved) << again.message.toStdString();
    }
}

// The same for a dataset's write that went with the COMMIT in its round
// trip: written and committed, the save succeeded; refused there (its key
// taken), the server skipped the COMMIT behind it, and nothing of the
// transaction is there. The session saves again afterwards.
TEST_F(ServerFailure, AWriteThatWentWithACommitWhoseAnswerIsLostIsSettledWithIt)
{
    CuttingPath path(s_server->Location().section(QLatin1Char('='), 1, 1).section(QLatin1Char(' '), 0, 0));
    ASSERT_TRUE(path.Ok());
    auto session = Connection::Open(path.Location(), QStringLiteral("TOLVA"));
    db::TDatabase base(QStringLiteral("Data_Base_Corte"));
    base.SetHandle(session.get());
    db::TUpdateSQL upd;
    upd.InsertSQL.SetText(QStringLiteral("INSERT INTO tst.pedido(id, balconista) VALUES (:ID, :BALCONISTA)"));
    rows(*c, QStringLiteral("INSERT INTO tst.pedido VALUES (1, 'antes')"));
    // The module's routines, with which the server counts the write it
    // takes with the COMMIT.
    c->ExecuteNative(db::PostgresSupportScript());
    const struct {
        const char *what;
        qint64 id;
        Save::Told told;
    } cases[] = {
        {"committed", 7, Save::Saved},
        {"refused with the commit", 1, Save::NotSaved},
    };
    auto count = [&](qint64 id) { return value(*c, QStringLiteral("SELECT count(*) FROM tst.pedido WHERE id = $1"), {id}).toLongLong(); };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        rows(*c, QStringLiteral("DELETE FROM tst.pedido WHERE id <> 1"));
        Save save;
        try {
            base.StartTransaction();
            rows(*session, QStringLiteral("INSERT INTO tst.pedido VALUES ($1, 'junto')"), {k.id + 100});
            db::TQuery q;
            q.Database = &base;
            q.SQL().SetText(QStringLiteral("SELECT id, balconista FROM tst.pedido WHERE id = :ID"));
            q.ParamByName(QStringLiteral("ID")).SetValue(k.id);
            q.UpdateObject = &upd;
            q.Open();
            {
                const db::TDatabase::CommitFollows follows(base);
                q.Insert();
                q.FieldByName(QStringLiteral("ID")).SetValue(k.id);
                q.FieldByName(QStringLiteral("BALCONISTA")).SetValue(QStringLiteral("novo"));
                q.Post();
            }
            path.CutAfterCommit(false);
            base.Commit();
            save.told = Save::Saved;
        } catch (const db::EDatabaseError &e) {
            save.message = e.Message();
            save.told = save.message.contains(kInDoubt) ? Save::InDoubt : Save::NotSaved;
            base.Rollback();
        }
        EXPECT_TRUE(path.Cut());
        EXPECT_EQ(save.told, k.told) << save.message.toStdString();
        // The refusal, should it come before the path was cut; else the loss.
        if (k.told == Save::NotSaved)
            EXPECT_TRUE(save.message.contains(kLost) || save.message.startsWith(QLatin1String("ORA-00001")))
                << save.message.toStdString();
        EXPECT_EQ(count(k.id + 100), k.told == Save::Saved ? 1 : 0);
        EXPECT_EQ(count(k.id), 1);
        EXPECT_EQ(value(*c, QStringLiteral("SELECT balconista FROM tst.pedido WHERE id = $1"), {k.id}).toString(),
                  k.told == Save::Saved ? QStringLiteral("novo") : QStringLiteral("antes"));
        base.StartTransaction();
        rows(*session, QStringLiteral("INSERT INTO tst.pedido VALUES (50, 'depois')"));
        base.Commit();
        EXPECT_EQ(count(50), 1);
    }
    base.SetHandle(nullptr);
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

// A session made again after a restart is set as the one lost: the
// clerk's session and the reading session, each with its own settings and
// the clerk's state.
TEST_F(ServerFailure, ASessionMadeAgainAfterARestartKeepsItsSettings)
{
    const QString settings = QStringLiteral(
        "SELECT current_setting('search_path') || '|' || current_setting('DateStyle') || '|' || current_setting('IntervalStyle') "
        "       || '|' || current_setting('lock_timeout') || '|' || current_setting('jit') || '|' "
        "       || current_setting('join_collapse_limit') || '|' || current_setting('idle_in_transaction_session_timeout') "
        "       || '|' || current_setting('tolva.user_name') || '|' || current_setting('tolva.empresa') AS s, "
        "       current_setting('application_name') AS app");
    c->SetState(QStringLiteral("EMPRESA"), 7);
    auto read = [&](bool dataset) {
        auto st = c->Prepare(settings, {}, dataset);
        st->Execute({});
        std::vector<db::RawValue> raw(2);
        QStringList row;
        if (st->Next(raw.data()))
            row << raw[0].ToVariant().toString() << raw[1].ToVariant().toString();
        while (st->Next(raw.data())) {
        }
        return row;
    };
    const struct {
        const char *what;
        bool dataset;   // a list's, read on the reading session
        const char *application;
    } cases[] = {
        {"the clerk's session", false, "cambio"},
        {"the reading session", true, "cambio (leitura)"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QStringList before = read(k.dataset);
        ASSERT_EQ(before.size(), 2);
        EXPECT_TRUE(before[0].startsWith(QLatin1String("oracompat, pg_catalog, public|ISO, DMY|postgres|"))) << before[0].toStdString();
        EXPECT_TRUE(before[0].endsWith(QLatin1String("|TOLVA|7"))) << before[0].toStdString();
        EXPECT_EQ(before[1], QLatin1String(k.application));
        restart();
        QStringList after;
        EXPECT_NO_THROW(after = read(k.dataset));
        EXPECT_EQ(after, before);
    }
}

// A catalogue the server does not give within the answer time-out (a DBA
// holds a lock on it): at the program's start that leaves it to the first
// statement that needs it; a statement that needs it fails rather than
// name no column, and the catalogue is read again the next time.
TEST_F(ServerFailure, ACatalogueThatCannotBeReadFailsTheStatementAndIsReadAgain)
{
    const struct {
        const char *what;
        bool atStart;   // the lock held as the program starts
        const char *sql;
        const char *origin;
    } cases[] = {
        {"at the program's start", true, "SELECT balconista, id FROM tst.pedido", "TST.PEDIDO.BALCONISTA"},
        {"for a table made since", false, "SELECT a FROM tst.nova", "TST.NOVA.A"},
    };
    // The schema a program's module registers: its catalogue is read as
    // the program starts.
    db::RegisterSchemaScript(QStringLiteral("TST"), QString());
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        auto dba = Connection::Open(s_server->Location(), QStringLiteral("DBA"));
        const int timeout = db::ServerAnswerTimeout();
        db::SetServerAnswerTimeout(1000);
        std::unique_ptr<Connection> session;
        if (!k.atStart)
            session = Connection::Open(s_server->Location(), QStringLiteral("TOLVA"));
        rows(*c, QStringLiteral("CREATE TABLE tst.nova(a numeric)"));
        dba->Begin();
        dba->ExecuteNative(QStringLiteral("LOCK TABLE pg_catalog.pg_depend IN ACCESS EXCLUSIVE MODE"));
        if (k.atStart)
            session = Connection::Open(s_server->Location(), QStringLiteral("TOLVA"));
        db::SetServerAnswerTimeout(timeout);
        const QString sql = QString::fromLatin1(k.sql);
        // Named as the module's statements are, once prepared.
        const QString message = errorOf([&] { session->Prepare(sql, {})->ColumnOrigin(0); });
        EXPECT_TRUE(message.startsWith(QLatin1String("ORA-01013"))) << message.toStdString();
        dba->Rollback();
        std::unique_ptr<db::Statement> st;
        EXPECT_NO_THROW(st = session->Prepare(sql, {}));
        if (st) {
            EXPECT_EQ(st->ColumnOrigin(0), QLatin1String(k.origin));
        }
        EXPECT_EQ(value(*session, QStringLiteral("SELECT count(*) FROM tst.nova")).toLongLong(), 0);
        rows(*c, QStringLiteral("DROP TABLE tst.nova"));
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

namespace {

// A port of this machine nobody listens on, for a server of a test's own.
int freePort()
{
    int port = 0;
    const int s = testsupport::ListenOnLoopback(port);
    if (s >= 0)
        ::close(s);
    return port;
}

} // namespace

// A server that takes sessions over TLS only, its certificate made for
// "localhost": a session refused for its TLS is told why in the clerk's
// words, apart from a server that is not there or a user it does not know.
class ServerTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (hostdb::TestServer().isEmpty())
            GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql";
        port = freePort();
        ASSERT_GT(port, 0);
        server = std::make_unique<testsupport::PrivateServer>(testsupport::PrivateServer::Tls{port});
        ASSERT_TRUE(server->Up());
    }
    int port = 0;
    std::unique_ptr<testsupport::PrivateServer> server;
};

TEST_F(ServerTls, ARefusedTlsSessionIsToldWhy)
{
    const QString folder = server->Folder();
    const struct {
        const char *what;
        QString location;
        const char *told;   // empty: let in
    } cases[] = {
        {"verified", QStringLiteral("host=localhost sslmode=verify-full sslrootcert=%1/ca.crt"), ""},
        {"a certificate of another authority", QStringLiteral("host=localhost sslmode=verify-full sslrootcert=%1/other-ca.crt"),
         "o certificado do servidor não é de uma autoridade confiável"},
        {"another name than the certificate's", QStringLiteral("host=127.0.0.1 sslmode=verify-full sslrootcert=%1/ca.crt"),
         "o certificado do servidor não é para o nome \"127.0.0.1\""},
        {"without TLS", QStringLiteral("host=localhost sslmode=disable"), "o servidor só aceita conexões criptografadas (TLS)"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString location =
            k.location.arg(folder) + QStringLiteral(" port=%1 user=postgres dbname=postgres").arg(port);
        QString message;
        try {
            Connection::Open(location, QStringLiteral("TOLVA"));
        } catch (const db::EDatabaseError &e) {
            message = e.Message();
        }
        if (!*k.told) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            continue;
        }
        EXPECT_TRUE(message.startsWith(QLatin1String("ORA-12154"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.told))) << message.toStdString();
    }
}

// Where libpq only prefers TLS, the reading session speaks it as the
// clerk's does: the server's answer is asked again where it had TLS.
TEST_F(ServerTls, TheReadingSessionIsEncryptedAsTheClerksIs)
{
    auto c = Connection::Open(QStringLiteral("host=localhost sslmode=prefer port=%1 user=postgres dbname=postgres").arg(port),
                              QStringLiteral("TOLVA"));
    auto st = c->Prepare(QStringLiteral("SELECT current_setting('application_name') AS app, ssl::text AS tls FROM pg_stat_ssl "
                                        "WHERE pid = pg_backend_pid()"),
                         {}, true);
    st->Execute({});
    std::vector<db::RawValue> row(2);
    ASSERT_TRUE(st->Next(row.data()));
    EXPECT_EQ(row[0].ToVariant().toString(), QStringLiteral("cambio (leitura)"));
    EXPECT_EQ(row[1].ToVariant().toString(), QStringLiteral("true"));
    st->Reset();
}
