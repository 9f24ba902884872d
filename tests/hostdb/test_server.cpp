// What only a database server shows: several sessions at once, locks held
// by another session, a connection lost in the middle of a save, the
// server's own clock and sequences, and the errors worded as Oracle's.
#include "hostdb/HostDb.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "support/StallingProxy.h"
#include "support/TestDir.h"
#include "NativeStatements.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QDateTime>
#include <QThread>
#include <QTimeZone>
#include <cmath>
#include <optional>
#include <thread>
#include <libpq-fe.h>

namespace {

using db::Connection;

// The test server's Unix socket, from its libpq parameters; empty when it
// is reached otherwise.
QString ServerSocket()
{
    return testsupport::UnixSocketOf(hostdb::TestServer());
}

constexpr const char *kNoPath = "counts turns on a path of its own to the test server's Unix socket";

class Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (hostdb::TestServer().isEmpty())
            GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql";
        c = hostdb::OpenTestDatabase();
        c->ExecuteNative(QStringLiteral(
            "CREATE SCHEMA tst; CREATE TABLE tst.pai(id numeric PRIMARY KEY, nome varchar(10) NOT NULL, valor numeric, dia timestamp(0), "
            "dados bytea, texto text); "
            "CREATE TABLE tst.filho(id numeric PRIMARY KEY, pai numeric REFERENCES tst.pai); "
            "CREATE SEQUENCE tst.sq_pai; "
            "INSERT INTO tst.pai(id, nome) VALUES (1, 'um'), (2, 'dois'); INSERT INTO tst.filho VALUES (10, 1);"));
    }
    std::unique_ptr<Connection> Second(const QString &user = QStringLiteral("OUTRO"))
    {
        return Connection::Open(c->Location(), user);
    }
    // A connection to the fixture's database, both its sessions through
    // `path`, which counts the turns a clerk far from the server would wait
    // for; null when there is no such path.
    Connection *Counted()
    {
        const QString socket = ServerSocket();
        if (socket.isEmpty())
            return nullptr;
        path = std::make_unique<testsupport::StallingProxy>(socket);
        if (path->Port() == 0)
            return nullptr;
        // In libpq's keyword form a later keyword replaces an earlier one.
        counted = Connection::Open(c->Location() + QStringLiteral(" host=127.0.0.1 port=%1").arg(path->Port()),
                                   QStringLiteral("TOLVA"));
        return counted.get();
    }
    // One that waits `busyTimeout` ms for a row another session holds.
    std::unique_ptr<Connection> SecondWaiting(const QString &user, int busyTimeout)
    {
        const int before = db::BusyTimeout();
        db::SetBusyTimeout(busyTimeout);
        auto second = Second(user);
        db::SetBusyTimeout(before);
        return second;
    }
    // The row `id` of tst.pai opened to be saved again through `upd`, once
    // another session did `other` to it, in a transaction it committed or
    // still holds.
    void OpenAfterOther(db::TQuery &q, db::TDatabase &base, db::TUpdateSQL &upd, qint64 id, const char *other, bool commits)
    {
        q.Database = &base;
        q.SQL().SetText(QStringLiteral("SELECT id, nome, valor FROM tst.pai WHERE id = %1").arg(id));
        q.UpdateObject = &upd;
        q.Open();
        if (!*other)
            return;
        c->Begin();
        Native{*c}.Run(QString::fromLatin1(other));
        if (commits)
            c->Commit();
    }
    std::unique_ptr<Connection> c;
    std::unique_ptr<testsupport::StallingProxy> path;
    std::unique_ptr<Connection> counted;
};

TEST_F(Server, ConstraintAndStatementErrorsReadAsTheOracleTextsOfTheSqliteSide)
{
    Native n{*c};
    const struct {
        const char *sql;
        QVariantList values;
        const char *expected;
    } cases[] = {
        {"INSERT INTO tst.pai(id, nome) VALUES ($1, 'x')", {1}, "ORA-00001: unique constraint (TST.PAI.ID) violated"},
        {"INSERT INTO tst.pai(id, nome) VALUES (3, $1)", {QString()}, "ORA-01400: cannot insert NULL into (TST.PAI.NOME)"},
        {"INSERT INTO tst.filho VALUES (11, $1)", {99}, "ORA-02291: integrity constraint violated - parent key not found"},
        {"DELETE FROM tst.pai WHERE id = $1", {1}, "ORA-02292: integrity constraint violated - child record found"},
        {"SELECT * FROM tst.nada", {}, "ORA-00942: table or view does not exist"},
        {"SELECT nada FROM tst.pai", {}, "ORA-00904: "},
        {"SELECT $1::numeric", {QStringLiteral("1x")}, "ORA-01722: invalid number"},
        {"SELECT 1 / 0", {}, "ORA-01476: divisor is equal to zero"},
    };
    for (const auto &k : cases) {
        const QString message = errorOf([&] { n.Run(QString::fromLatin1(k.sql), k.values); });
        EXPECT_TRUE(message.startsWith(QLatin1String(k.expected))) << k.sql << " -> " << message.toStdString();
    }
    // A failed statement outside a transaction leaves the connection usable.
    EXPECT_EQ(n.Value(QStringLiteral("SELECT count(*) FROM tst.pai")).toLongLong(), 2);
}

TEST_F(Server, ValuesTravelAsTheSqliteSideHoldsThem)
{
    Native n{*c};
    const double day = double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 15))) + (10 * 3600 + 20 * 60 + 30) / 86400.0;
    const QByteArray bytes("\x00\x01\xff\\x", 5);
    // Amounts exact, the date as days (bound to a timestamp by the type the
    // server gave the parameter), the empty text as NULL, bytes as bytes.
    n.Run(QStringLiteral("INSERT INTO tst.pai(id, nome, valor, dia, dados, texto) VALUES (3, $1, $2, $3, $4, $5)"),
          {QStringLiteral("três"), 0.1, day, bytes, QString()});
    EXPECT_EQ(n.Value(QStringLiteral("SELECT valor + 0.2 = 0.3 FROM tst.pai WHERE id = 3")).toLongLong(), 1);
    auto st = c->Prepare(QStringLiteral("SELECT id, nome, valor, dia, dados, texto, count(*) OVER () AS \"Total\" "
                                        "FROM tst.pai WHERE id = $1"),
                         {QStringLiteral("ID")});
    st->Execute([](const QString &name) { return name == QLatin1String("ID") ? QVariant(3) : QVariant(); });
    ASSERT_EQ(st->ColumnCount(), 7);
    EXPECT_EQ(st->ColumnName(1), QStringLiteral("NOME"));
    EXPECT_EQ(st->ColumnName(6), QStringLiteral("Total"));
    EXPECT_EQ(st->ColumnDeclaration(1), QByteArray("VARCHAR2(10)"));
    EXPECT_EQ(st->ColumnDeclaration(2), QByteArray("NUMBER"));
    EXPECT_EQ(st->ColumnDeclaration(3), QByteArray("DATE"));
    EXPECT_EQ(st->ColumnDeclaration(4), QByteArray("BLOB"));
    EXPECT_EQ(st->ColumnDeclaration(5), QByteArray("CLOB"));
    std::vector<db::RawValue> raw(7);
    ASSERT_TRUE(st->Next(raw.data()));
    EXPECT_EQ(raw[0].ToVariant().toLongLong(), 3);
    EXPECT_EQ(raw[1].ToVariant().toString(), QStringLiteral("três"));
    EXPECT_DOUBLE_EQ(raw[2].ToVariant().toDouble(), 0.1);
    EXPECT_NEAR(raw[3].ToVariant().toDouble(), day, 0.5 / 86400);
    EXPECT_TRUE(st->IsDateValue(3));
    EXPECT_EQ(raw[4].ToVariant().toByteArray(), bytes);
    EXPECT_TRUE(raw[5].IsNull());
    EXPECT_FALSE(st->Next(raw.data()));

    // A value beside a whole number is a number, fractions and all, inside a
    // save as outside; where only a whole number fits it stays one.
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside a transaction" : "outside");
        if (inside)
            c->Begin();
        EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT COALESCE($1, 0) + 1"), {0.033}).toDouble(), 1.033);
        n.Run(QStringLiteral("UPDATE tst.pai SET valor = COALESCE($1, 0) WHERE id = $2 + 0"), {2.5, 3});
        EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT valor FROM tst.pai WHERE id = 3")).toDouble(), 2.5);
        EXPECT_EQ(n.Value(QStringLiteral("SELECT (ARRAY['a', 'b', 'c'])[$1]"), {2}).toString(), QStringLiteral("b"));
        if (inside)
            c->Commit();
    }
}

TEST_F(Server, RowsArriveOneByOneAndAnotherStatementMayCutTheReadingShort)
{
    Native n{*c};
    auto st = c->Prepare(QStringLiteral("SELECT g FROM generate_series(1, 100000) g"), {});
    st->Execute({});
    std::vector<db::RawValue> raw(1);
    ASSERT_TRUE(st->Next(raw.data()));
    EXPECT_EQ(raw[0].integer, 1);
    bool interrupted = false;
    st->OnInterrupt = [&] { interrupted = true; };
    EXPECT_EQ(n.Value(QStringLiteral("SELECT 7")).toLongLong(), 7);
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(st->Next(raw.data()));

    // Inside a transaction each statement runs under its own savepoint; its
    // rows still come one by one, every one of them.
    c->Begin();
    auto inside = c->Prepare(QStringLiteral("SELECT g FROM generate_series(1, 3) g"), {});
    inside->Execute({});
    QList<qint64> read;
    while (inside->Next(raw.data()))
        read << raw[0].integer;
    EXPECT_EQ(read, QList<qint64>({1, 2, 3}));
    inside->Execute({});
    ASSERT_TRUE(inside->Next(raw.data()));
    interrupted = false;
    inside->OnInterrupt = [&] { interrupted = true; };
    EXPECT_EQ(n.Value(QStringLiteral("SELECT 8")).toLongLong(), 8);
    EXPECT_TRUE(interrupted);
    c->Rollback();
}

// Inside a transaction each statement runs under a savepoint of its own;
// its rows still come one by one and all of them.
TEST_F(Server, InsideATransactionEveryRowArrivesOneByOne)
{
    Native n{*c};
    c->Begin();
    QList<qlonglong> all;
    for (const QVariantList &row : n.Rows(QStringLiteral("SELECT g FROM generate_series(1, 3) g")))
        all << row.value(0).toLongLong();
    EXPECT_EQ(all, (QList<qlonglong>{1, 2, 3}));
    auto st = c->Prepare(QStringLiteral("SELECT g FROM generate_series(1, 100000) g"), {});
    st->Execute({});
    std::vector<db::RawValue> raw(1);
    ASSERT_TRUE(st->Next(raw.data()));
    ASSERT_TRUE(st->Next(raw.data()));
    EXPECT_EQ(raw[0].integer, 2);
    EXPECT_EQ(n.Value(QStringLiteral("SELECT 7")).toLongLong(), 7);
    EXPECT_FALSE(st->Next(raw.data()));
    c->Rollback();
}

// A dataset's rows wait on the server between batches while the session
// runs other statements, and those read later are the ones the query met
// when it opened, whatever the statements changed meanwhile; a query opened
// in a transaction that is undone has its rows read first.
TEST_F(Server, ADatasetReadsInBatchesWhileTheSessionWorksOn)
{
    constexpr int kRows = 1000;
    constexpr int kBatch = db::TDataSet::kFetchBatch;
    Native n{*c};
    const QString fill = QStringLiteral("DELETE FROM tst.linha; INSERT INTO tst.linha SELECT g, 'L' || g FROM generate_series(1, 1000) g");
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.linha(k numeric PRIMARY KEY, nome varchar(10)); ") + fill);
    db::TDatabase base(QStringLiteral("Data_Base_Lotes"));
    base.SetHandle(c.get());
    auto other = Second();
    struct Case {
        const char *what;
        bool openedInATransaction;
        std::function<void()> meanwhile;
        int fetchedAfter;     // rows the dataset holds once it is done
        qlonglong firstKey;   // as another session sees the table afterwards
    };
    const std::vector<Case> cases = {
        {"a read", false, [&] { EXPECT_EQ(n.Value(QStringLiteral("SELECT count(*) FROM tst.linha")).toLongLong(), kRows); }, kBatch, 1},
        {"a write", false, [&] { n.Run(QStringLiteral("UPDATE tst.linha SET k = k + 100000")); }, kBatch, 100001},
        {"a transaction committed",
         false,
         [&] {
             c->Begin();
             n.Run(QStringLiteral("DELETE FROM tst.linha WHERE k <= 500"));
             c->Commit();
         },
         kBatch, 501},
        {"the commit of its own transaction",
         true,
         [&] {
             n.Run(QStringLiteral("DELETE FROM tst.linha WHERE k <= 500"));
             c->Commit();
         },
         kBatch, 501},
        {"a statement of its own transaction failing",
         true,
         [&] {
             EXPECT_TRUE(errorOf([&] { n.Run(QStringLiteral("INSERT INTO tst.linha VALUES (1, 'outra')")); }).startsWith(QLatin1String("ORA-00001")));
             c->Commit();
         },
         kBatch, 1},
        {"the rollback of its own transaction",
         true,
         [&] {
             n.Run(QStringLiteral("DELETE FROM tst.linha"));
             c->Rollback();
         },
         kRows, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.openedInATransaction)
            c->Begin();
        db::TQuery q;
        q.DatabaseName = QStringLiteral("Data_Base_Lotes");
        q.SQL().SetText(QStringLiteral("select k, nome from tst.linha order by k"));
        q.Open();
        q.MoveBy(30);
        ASSERT_EQ(q.FetchedCount(), kBatch);
        k.meanwhile();
        EXPECT_FALSE(c->InTransaction());
        EXPECT_EQ(q.FetchedCount(), k.fetchedAfter);
        QList<int> keys;
        for (; !q.Eof(); q.Next())
            keys << q.FieldByName(QStringLiteral("K")).AsInteger();
        EXPECT_EQ(keys.size(), kRows - 30);
        EXPECT_EQ(keys.value(0), 31);
        EXPECT_EQ(keys.value(keys.size() - 1), kRows);
        EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("L1000"));
        EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT min(k) FROM tst.linha")).toLongLong(), k.firstKey);
        q.Close();
        c->ExecuteNative(fill);
    }
    // A query that fails on its first rows leaves the transaction going.
    c->Begin();
    db::TQuery failing;
    failing.DatabaseName = QStringLiteral("Data_Base_Lotes");
    failing.SQL().SetText(QStringLiteral("select 1 / (k - 5) from tst.linha order by k"));
    EXPECT_THROW(failing.Open(), db::EDatabaseError);
    n.Run(QStringLiteral("DELETE FROM tst.linha WHERE k = 1"));
    c->Commit();
    EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.linha")).toLongLong(), kRows - 1);
    base.SetHandle(nullptr);
}

// Where the statement alone gives a bind no type, it keeps the value the
// embedded engine would compute with: decimals beside a whole number, a
// date held as days where a date is meant.
TEST_F(Server, ABindWithoutATypeOfItsOwnKeepsItsValue)
{
    Native n{*c};
    const double emissao = double(QDate(1899, 12, 30).daysTo(QDate(2026, 11, 16)));
    const double vencimento = double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 16))) + 0.75;
    EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT coalesce($1, 0) + 0"), {0.033}).toDouble(), 0.033);
    EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT CASE WHEN $1 > 0 THEN $2 ELSE 1 END"), {0.5, 2.25}).toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT oracompat.trunc($1) - oracompat.trunc($2)"), {vencimento, emissao}).toDouble(), 30);
    EXPECT_EQ(n.Value(QStringLiteral("SELECT oracompat.to_char($1, 'DD/MM/YYYY HH24:MI')"), {vencimento}).toString(),
              QStringLiteral("16/12/2026 18:00"));
    // A text still reads under the session's format, and a bad one fails.
    EXPECT_EQ(n.Value(QStringLiteral("SELECT oracompat.to_char(oracompat.trunc($1), 'DD/MM/YYYY')"), {QStringLiteral("05/01/2025 17:45:00")})
                  .toString(),
              QStringLiteral("05/01/2025"));
    EXPECT_TRUE(errorOf([&] { n.Run(QStringLiteral("SELECT oracompat.trunc($1)"), {QStringLiteral("5 de janeiro")}); })
                    .startsWith(QLatin1String("ORA-01")));
}

// Within a save a bind beside a whole number still divides and stores as
// Oracle's NUMBER does, and USER is the module's user, not the login.
TEST_F(Server, WithinATransactionNumbersAndTheUserAreTheSqliteSides)
{
    Native n{*c};
    c->Begin();
    EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT $1 / 2"), {1}).toDouble(), 0.5);
    n.Run(QStringLiteral("UPDATE tst.pai SET valor = COALESCE($1, 0) WHERE id = 1"), {2.5});
    EXPECT_DOUBLE_EQ(n.Value(QStringLiteral("SELECT valor FROM tst.pai WHERE id = 1")).toDouble(), 2.5);
    EXPECT_EQ(n.Value(QStringLiteral("SELECT oracompat.sysuser()")).toString(), c->UserName());
    c->Rollback();
    EXPECT_TRUE(n.Value(QStringLiteral("SELECT valor FROM tst.pai WHERE id = 1")).isNull());
}

TEST_F(Server, SequencesAreTheServersAndAValueIsSpentWhateverTheTransaction)
{
    auto other = Second();
    const qint64 first = c->NextSequenceValue(QStringLiteral("TST.SQ_PAI"));
    c->Begin();
    const qint64 second = c->NextSequenceValue(QStringLiteral("sq_pai"));
    c->Rollback();
    const qint64 third = other->NextSequenceValue(QStringLiteral("TST.SQ_PAI"));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_TRUE(errorOf([&] { c->NextSequenceValue(QStringLiteral("TST.SQ_NADA")); })
                    .startsWith(QLatin1String("ORA-02289: sequence does not exist (TST.SQ_NADA)")));
}

TEST_F(Server, ARowHeldByAnotherSessionIsBusyAfterTheTimeOut)
{
    const int before = db::BusyTimeout();
    db::SetBusyTimeout(200);
    auto other = Second();
    db::SetBusyTimeout(before);
    c->Begin();
    Native{*c}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'meu' WHERE id = 1"));
    other->Begin();
    const QString message = errorOf([&] { Native{*other}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'seu' WHERE id = 1")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-00054: O registro está em uso por outra sessão"))) << message.toStdString();
    other->Rollback();
    c->Commit();
    EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 1")).toString(), QStringLiteral("meu"));
}

// A record saved as it is posted, inside the caller's transaction: the
// look at the stored row travels with the write it guards. Whatever stops
// the write (the row saved by another clerk meanwhile, or held by another
// session past the time-out) leaves nothing of it in the transaction,
// which goes on to commit the rest.
TEST_F(Server, ARowLookedAtWithItsWriteLeavesNothingWrittenWhenItStopsTheWrite)
{
    auto ana = SecondWaiting(QStringLiteral("ANA"), 200);
    db::TDatabase base(QStringLiteral("Data_Base_Olhar"));
    base.SetHandle(ana.get());
    Native mine{*c};
    const struct {
        const char *what;
        const char *other;     // what the other session did before the save, in its own transaction
        bool commits;          // the other's transaction committed before the save
        const char *error;     // the save's refusal; empty: written
        const char *stored;    // the row afterwards
    } cases[] = {
        {"nobody else", "", true, "", "um|5"},
        {"saved by another", "UPDATE tst.pai SET nome = 'outro' WHERE id = 1", true,
         "O registro foi alterado por outro usuário", "outro|~"},
        {"held by another", "UPDATE tst.pai SET nome = 'preso' WHERE id = 1", false, "ORA-00054: O registro está em uso por outra sessão", "um|~"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        mine.Run(QStringLiteral("UPDATE tst.pai SET nome = 'um', valor = NULL WHERE id = 1"));
        mine.Run(QStringLiteral("UPDATE tst.pai SET nome = 'dois' WHERE id = 2"));
        db::TUpdateSQL upd;
        upd.ModifySQL.SetText(QStringLiteral("UPDATE tst.pai SET nome = :NOME, valor = :VALOR WHERE id = :OLD_ID"));
        db::TQuery q;
        OpenAfterOther(q, base, upd, 1, k.other, k.commits);
        base.StartTransaction();
        q.Edit();
        q.FieldByName(QStringLiteral("VALOR")).SetValue(5);
        const QString error = errorOf([&] { q.Post(); });
        if (*k.error)
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(k.error))) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        if (!error.isEmpty())
            q.Cancel();
        if (*k.other && !k.commits)
            c->Rollback();
        // The rest of the transaction is kept.
        ASSERT_TRUE(base.InTransaction());
        Native{*ana}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'deles' WHERE id = 2"));
        base.Commit();
        auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("~") : v.toString(); };
        const QString stored = mine.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 1")).toString() +
                               QLatin1Char('|') + text(mine.Value(QStringLiteral("SELECT valor FROM tst.pai WHERE id = 1")));
        EXPECT_EQ(stored, QString::fromLatin1(k.stored));
        EXPECT_EQ(mine.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 2")).toString(), QStringLiteral("deles"));
    }
    base.SetHandle(nullptr);
}

// A write whose save needs nothing of its answer but its count travels
// with the COMMIT, and the server counts it there. One refused, or one that
// changes no row, fails the commit with the words it fails with when it
// runs at once (outside a transaction, where it does), and with it the
// whole transaction: nothing is committed, the transaction is the caller's
// to roll back, and the connection saves again afterwards. The session
// lost before the commit leaves nothing written either.
TEST_F(Server, AWriteSentWithTheCommitFailsTheWholeCommitAsItFailsAlone)
{
    auto other = Second();
    Native mine{*c}, theirs{*other};
    db::TDatabase base(QStringLiteral("Data_Base_Comita"));
    base.SetHandle(c.get());
    db::TUpdateSQL upd;
    upd.InsertSQL.SetText(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (:ID, :NOME)"));
    upd.DeleteSQL.SetText(QStringLiteral("DELETE FROM tst.pai WHERE id = :OLD_ID"));
    // A block whose own handler swallows the write's failure: nothing of
    // it waits for the commit, which the failure then does not stop.
    db::TUpdateSQL quiet;
    quiet.InsertSQL.SetText(QStringLiteral("BEGIN INSERT INTO tst.pai(id, nome) VALUES (:ID, :NOME); EXCEPTION WHEN OTHERS THEN NULL; END;"));
    enum Write { Insert, Delete, Swallowed };
    const struct {
        const char *what;
        Write write;
        qint64 id;
        bool goneBefore;   // another session deleted the row the save deletes
        bool lost;         // the session is lost between the write and the commit
        const char *error; // how the save fails; empty: saved
    } cases[] = {
        {"inserted", Insert, 30, false, false, ""},
        {"deleted", Delete, 31, false, false, ""},
        {"refused by the key", Insert, 1, false, false, "ORA-00001"},
        {"deleting a row gone", Delete, 32, true, false, "Update failed: the statement affected 0 rows"},
        {"session lost", Insert, 33, false, true, "ORA-03113"},
        {"refused in a block that swallows it", Swallowed, 1, false, false, ""},
    };
    auto save = [&](const auto &k, bool inTransaction) {
        db::TQuery q;
        q.Name = QStringLiteral("Q_Pai");
        q.Database = &base;
        q.SQL().SetText(QStringLiteral("SELECT id, nome FROM tst.pai WHERE id = :ID"));
        q.ParamByName(QStringLiteral("ID")).SetValue(k.id);
        q.UpdateObject = k.write == Swallowed ? &quiet : &upd;
        q.Open();
        if (k.goneBefore)
            theirs.Run(QStringLiteral("DELETE FROM tst.pai WHERE id = $1"), {k.id});
        const qint64 pid = mine.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        return errorOf([&] {
            // A save's writes, which its commit follows.
            std::optional<db::TDatabase::CommitFollows> follows;
            if (inTransaction) {
                base.StartTransaction();
                follows.emplace(base);
                // Something else of the same transaction, committed or not with it.
                mine.Run(QStringLiteral("INSERT INTO tst.filho VALUES ($1, 2)"), {k.id + 100});
            }
            if (k.write != Delete) {
                q.Insert();
                q.FieldByName(QStringLiteral("ID")).SetValue(k.id);
                q.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("novo"));
                q.Post();
            } else {
                q.Delete();
            }
            if (k.lost)
                theirs.Run(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {pid});
            follows.reset();
            if (inTransaction)
                base.Commit();
        });
    };
    auto there = [&](const QString &table, qint64 id) {
        return theirs.Value(QStringLiteral("SELECT count(*) FROM tst.%1 WHERE id = $1").arg(table), {id}).toLongLong();
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        auto reset = [&] {
            theirs.Run(QStringLiteral("DELETE FROM tst.filho WHERE id >= 100"));
            theirs.Run(QStringLiteral("DELETE FROM tst.pai WHERE id >= 30"));
            if (k.write == Delete)
                theirs.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES ($1, 'velho')"), {k.id});
        };
        // The same save run at once, as a write outside a transaction runs.
        reset();
        const QString alone = k.lost ? QString() : save(k, false);
        reset();
        const QString error = save(k, true);
        if (*k.error) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(k.error))) << error.toStdString();
            if (!k.lost)
                EXPECT_EQ(error, alone);
            // Nothing of the transaction was committed.
            EXPECT_EQ(there(QStringLiteral("filho"), k.id + 100), 0);
            EXPECT_EQ(there(QStringLiteral("pai"), k.id), k.write == Insert ? (k.id == 1 ? 1 : 0) : 0);
            if (base.InTransaction())
                base.Rollback();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(there(QStringLiteral("filho"), k.id + 100), 1);
            EXPECT_EQ(there(QStringLiteral("pai"), k.id), k.write == Delete ? 0 : 1);
        }
        EXPECT_FALSE(base.InTransaction());
        // The connection saves on.
        base.StartTransaction();
        mine.Run(QStringLiteral("INSERT INTO tst.filho VALUES (199, 2)"));
        base.Commit();
        EXPECT_EQ(there(QStringLiteral("filho"), 199), 1);
    }
    base.SetHandle(nullptr);
}

// In a save whose commit follows, the server itself judges the stored row
// ahead of the write, the COMMIT queued behind both: a row another session
// changed, holds or deleted fails the commit with the words the look of this
// side gives (a row already holding what is typed or what is written is no
// change), and nothing of the transaction is committed.
TEST_F(Server, ARowJudgedByTheServerWithTheCommitQueuedCommitsNothingWhenItStopsTheWrite)
{
    auto ana = SecondWaiting(QStringLiteral("ANA"), 200);
    db::TDatabase base(QStringLiteral("Data_Base_Julga"));
    base.SetHandle(ana.get());
    Native mine{*c}, hers{*ana};
    db::TUpdateSQL upd;
    const struct {
        const char *what;
        const char *other;     // what another session did before the save
        bool commits;          // in a transaction it committed
        const char *error;     // the save's refusal; empty: written
        const char *stored;    // the row afterwards
        const char *written = ":VALOR";  // what the statement makes of the value typed
        double typed = 5;
    } cases[] = {
        {"nobody else", "", true, "", "um|5"},
        {"saved as this one writes it", "UPDATE tst.pai SET valor = 5 WHERE id = 3", true, "", "um|5"},
        {"saved by another", "UPDATE tst.pai SET nome = 'outro' WHERE id = 3", true, "O registro foi alterado por outro usuário",
         "outro|~"},
        {"held by another", "UPDATE tst.pai SET nome = 'preso' WHERE id = 3", false, "ORA-00054", "um|~"},
        {"deleted by another", "DELETE FROM tst.pai WHERE id = 3", true, "Update failed: the statement affected 0 rows", "|"},
        // The statement makes another value of the typed one: a row holding
        // either is no change.
        {"saved as typed, written otherwise", "UPDATE tst.pai SET valor = 5.5 WHERE id = 3", true, "", "um|6", "ROUND(:VALOR)", 5.5},
        {"saved as written", "UPDATE tst.pai SET valor = 6 WHERE id = 3", true, "", "um|6", "ROUND(:VALOR)", 5.5},
    };
    auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("~") : v.toString(); };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        upd.ModifySQL.SetText(QStringLiteral("UPDATE tst.pai SET nome = :NOME, valor = %1 WHERE id = :OLD_ID").arg(QLatin1String(k.written)));
        QString said[2];
        for (const bool judged : {false, true}) {
            mine.Run(QStringLiteral("DELETE FROM tst.filho WHERE id = 70"));
            mine.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (3, 'um') ON CONFLICT (id) DO UPDATE SET nome = 'um', valor = NULL"));
            db::TQuery q;
            OpenAfterOther(q, base, upd, 3, k.other, k.commits);
            said[judged] = errorOf([&] {
                base.StartTransaction();
                hers.Run(QStringLiteral("INSERT INTO tst.filho VALUES (70, 2)"));
                {
                    std::optional<db::TDatabase::CommitFollows> follows;
                    if (judged)
                        follows.emplace(base);
                    q.Edit();
                    q.FieldByName(QStringLiteral("VALOR")).SetValue(k.typed);
                    q.Post();
                }
                base.Commit();
            });
            if (base.InTransaction())
                base.Rollback();
            if (*k.other && !k.commits)
                c->Rollback();
            if (!*k.error)
                continue;
            EXPECT_TRUE(said[judged].contains(QString::fromUtf8(k.error))) << said[judged].toStdString();
        }
        EXPECT_EQ(said[1], said[0]);
        const QList<QVariantList> row = mine.Rows(QStringLiteral("SELECT nome, valor FROM tst.pai WHERE id = 3"));
        const QString stored = row.isEmpty() ? QStringLiteral("|") : row[0][0].toString() + QLatin1Char('|') + text(row[0][1]);
        EXPECT_EQ(stored, QString::fromLatin1(k.stored));
        // The rest of the transaction went with it, or was committed with it.
        EXPECT_EQ(mine.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id = 70")).toLongLong(), *k.error ? 0 : 1);
    }
    base.SetHandle(nullptr);
}

TEST_F(Server, AConnectionKilledInTheMiddleOfASaveLeavesNothingWrittenAndSaysSo)
{
    auto other = Second();
    Native mine{*c};
    const qint64 pid = mine.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    c->Begin();
    mine.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (5, 'cinco')"));
    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {pid});
    const QString message = errorOf([&] { mine.Run(QStringLiteral("INSERT INTO tst.filho VALUES (50, 5)")); });
    EXPECT_TRUE(message.startsWith(QLatin1String("ORA-03113"))) << message.toStdString();
    EXPECT_NO_THROW(c->Rollback());
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.pai WHERE id = 5")).toLongLong(), 0);
    // The connection is made again for what follows.
    EXPECT_EQ(mine.Value(QStringLiteral("SELECT count(*) FROM tst.pai")).toLongLong(), 2);
}

TEST_F(Server, SysdateIsTheServersClock)
{
    // A server on the other side of the world: its local time, not ours.
    Native{*c}.Run(QStringLiteral("SELECT set_config('timezone', 'Pacific/Kiritimati', false)"));
    const QDateTime there = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Pacific/Kiritimati"));
    const double expected = double(QDate(1899, 12, 30).daysTo(there.date())) + there.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(c->ServerNow(), expected, 60.0 / 86400);
}

// A result column read straight from a table names that column as the
// SQLite side does; an expression names none. The catalogue is asked once
// per table of a connection.
TEST_F(Server, ResultColumnsNameTheTableColumnTheyRead)
{
    Connection *mine = Counted();
    if (!mine)
        GTEST_SKIP() << kNoPath;
    auto st = mine->Prepare(QStringLiteral("SELECT p.id, p.nome AS apelido, p.valor + 1 AS mais, f.id AS filho, 'x' AS fixo "
                                           "FROM tst.pai p JOIN tst.filho f ON f.pai = p.id"), {});
    QStringList origins;
    for (int i = 0; i < st->ColumnCount(); ++i)
        origins << st->ColumnOrigin(i);
    EXPECT_EQ(origins, (QStringList{QStringLiteral("TST.PAI.ID"), QStringLiteral("TST.PAI.NOME"), QString(), QStringLiteral("TST.FILHO.ID"),
                                    QString()}));
    // Origins stay what they were once the rows are read.
    st->Execute({});
    std::vector<db::RawValue> row(size_t(st->ColumnCount()));
    while (st->Next(row.data())) {
    }
    EXPECT_EQ(st->ColumnOrigin(1), QStringLiteral("TST.PAI.NOME"));
    // Another statement on the same tables costs no more turns than one
    // that reads no table: their catalogue is not asked again.
    long long before = path->Turns();
    auto again = mine->Prepare(QStringLiteral("SELECT f.pai, p.dia FROM tst.filho f, tst.pai p"), {});
    const long long known = path->Turns() - before;
    before = path->Turns();
    auto tableless = mine->Prepare(QStringLiteral("SELECT 1 AS um, 'x' AS fixo"), {});
    EXPECT_LE(known, path->Turns() - before);
    EXPECT_EQ(again->ColumnOrigin(0), QStringLiteral("TST.FILHO.PAI"));
    EXPECT_EQ(again->ColumnOrigin(1), QStringLiteral("TST.PAI.DIA"));
    EXPECT_EQ(tableless->ColumnOrigin(0), QString());
}

// The catalogue of the module's schemas is read whole once per program: a
// table of them is named without asking the catalogue again; one made
// since, made again, a column added after the catalogue was read and the
// session's own temporary table are asked for as a statement first names
// them, and named all the same.
TEST_F(Server, ColumnsOfRelationsMadeAfterTheCatalogueWasReadNameTheirOrigins)
{
    QStringList sent;
    db::SetServerStatementHook([&sent](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &) {
        sent << QString::fromUtf8(sql);
    });
    struct Unhook {
        ~Unhook() { db::SetServerStatementHook(nullptr); }
    } unhook;
    auto later = Second(QStringLiteral("TOLVA"));
    const auto asked = [&] {
        return std::count_if(sent.begin(), sent.end(), [](const QString &s) { return s.contains(QLatin1String("pg_attribute")); });
    };
    auto originsOf = [&](const QString &sql) {
        auto st = later->Prepare(sql, {});
        QStringList origins;
        for (int i = 0; i < st->ColumnCount(); ++i)
            origins << st->ColumnOrigin(i);
        return origins;
    };
    const struct {
        const char *what;
        const char *change;   // made after the program read the catalogue
        const char *sql;
        QStringList origins;
        bool asks;            // the catalogue is asked about it
    } cases[] = {
        {"the module's tables", "", "SELECT d.no_insert, e.codigo_empresa FROM tolva.direito_usuario d, tolva.empresa_usuario e",
         {QStringLiteral("TOLVA.DIREITO_USUARIO.NO_INSERT"), QStringLiteral("TOLVA.EMPRESA_USUARIO.CODIGO_EMPRESA")}, false},
        {"a table made since", "CREATE TABLE tst.nova(a numeric, b text)", "SELECT b, a FROM tst.nova",
         {QStringLiteral("TST.NOVA.B"), QStringLiteral("TST.NOVA.A")}, true},
        {"a table made again", "DROP TABLE tst.nova; CREATE TABLE tst.nova(c numeric)", "SELECT c FROM tst.nova",
         {QStringLiteral("TST.NOVA.C")}, true},
        {"a column added to a table already named", "ALTER TABLE tst.pai ADD COLUMN extra numeric",
         "SELECT extra, nome FROM tst.pai", {QStringLiteral("TST.PAI.EXTRA"), QStringLiteral("TST.PAI.NOME")}, true},
        {"a system column of a table already named", "", "SELECT ctid, nome FROM tst.pai",
         {QString(), QStringLiteral("TST.PAI.NOME")}, false},
        {"the session's own table", "CREATE TEMP TABLE minha(x numeric)", "SELECT x, 1 AS um FROM minha",
         {QStringLiteral("MINHA.X"), QString()}, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        if (*k.change)
            later->ExecuteNative(QString::fromLatin1(k.change));
        const qsizetype before = asked();
        QStringList origins = originsOf(QString::fromLatin1(k.sql));
        // A temporary table's schema is the session's own, numbered.
        if (!origins.isEmpty() && origins[0].startsWith(QLatin1String("PG_TEMP_")))
            origins[0] = origins[0].section(QLatin1Char('.'), 1);
        EXPECT_EQ(origins, k.origins);
        EXPECT_EQ(asked() > before, k.asks);
    }
}

// USER and UID read the connection's user, as on the embedded side, for
// each session its own; a name is a value, never SQL.
TEST_F(Server, UserAndUidAreTheConnectionsOwn)
{
    const QString sql = QStringLiteral("SELECT oracompat.sysuser() || ' ' || tolva.pkg_sessao__usuario() || ' ' || oracompat.sysuid()");
    auto other = Second(QStringLiteral("o'brien"));
    auto third = Second(QStringLiteral("ana"));
    for (Connection *session : {c.get(), other.get(), third.get()}) {
        SCOPED_TRACE(session->UserName().toStdString());
        EXPECT_EQ(Native{*session}.Value(sql).toString(),
                  QStringLiteral("%1 %1 %2").arg(session->UserName()).arg(session->UserId()));
    }
    EXPECT_EQ(other->UserName(), QStringLiteral("O'BRIEN"));
}

// A list that reads only USER or UID is answered by the client: its one
// column has the name, the type and the size the server gives the same
// value read through an expression, whatever alias it takes.
TEST_F(Server, AListOfTheUserOrItsNumberHasTheServersShape)
{
    db::TDatabase base(QStringLiteral("Data_Base_Usuario"));
    base.SetHandle(c.get());
    struct Caso { const char *local, *servidor, *nome; QVariant valor; };
    const Caso casos[] = {
        {"SELECT USER \"user\" FROM DUAL", "SELECT USER || '' \"user\" FROM DUAL", "USER", c->UserName()},
        {"select user quem from dual", "select user || '' quem from dual", "QUEM", c->UserName()},
        {"SELECT USER AS \"Quem\" FROM DUAL", "SELECT USER || '' AS \"Quem\" FROM DUAL", "Quem", c->UserName()},
        {"SELECT UID \"UID\" FROM DUAL", "SELECT UID + 0 \"UID\" FROM DUAL", "UID", c->UserId()},
        {"SELECT UID numero FROM DUAL", "SELECT UID + 0 numero FROM DUAL", "NUMERO", c->UserId()},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.local);
        db::TQuery local, servidor;
        for (auto [q, sql] : {std::pair{&local, k.local}, std::pair{&servidor, k.servidor}}) {
            q->Database = &base;
            q->SQL().SetText(QString::fromUtf8(sql));
            q->Open();
            ASSERT_EQ(q->FieldCount(), 1);
            ASSERT_EQ(q->RecordCount(), 1);
        }
        EXPECT_EQ(local.Fields(0).FieldName(), QString::fromLatin1(k.nome));
        EXPECT_EQ(local.Fields(0).FieldName(), servidor.Fields(0).FieldName());
        EXPECT_EQ(local.Fields(0).DataType(), servidor.Fields(0).DataType());
        EXPECT_EQ(local.Fields(0).Size(), servidor.Fields(0).Size());
        EXPECT_EQ(local.Fields(0).AsString(), servidor.Fields(0).AsString());
        EXPECT_EQ(local.Fields(0).AsString(), k.valor.toString());
        // Read again, it gives the same row.
        local.Close();
        local.Open();
        EXPECT_EQ(local.Fields(0).AsString(), k.valor.toString());
    }
}

// The attachments read their copy on a connection of their own, made from
// the parameters of the attached one: another server session, on the same
// database, as the same user, seeing what the first committed only.
TEST_F(Server, TheIndependentConnectionIsAnotherSessionOnTheSameDatabase)
{
    db::TDatabase base(QStringLiteral("Data_Base_Servidor"));
    base.SetHandle(c.get());
    auto attachments = base.CreateIndependent(QStringLiteral("Data_Anexos_Servidor"));
    attachments->Open();
    ASSERT_TRUE(attachments->Connected());
    Native first{*c}, second{*attachments->Handle()};
    const QString who = QStringLiteral("SELECT current_database() || ' ' || pg_backend_pid()");
    const QStringList mine = first.Value(who).toString().split(QLatin1Char(' '));
    const QStringList theirs = second.Value(who).toString().split(QLatin1Char(' '));
    EXPECT_EQ(theirs.value(0), mine.value(0));
    EXPECT_NE(theirs.value(1), mine.value(1));
    EXPECT_EQ(attachments->Handle()->UserName(), c->UserName());
    c->Begin();
    first.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (3, 'tres')"));
    EXPECT_EQ(second.Value(QStringLiteral("SELECT count(*) FROM tst.pai")).toLongLong(), 2);
    c->Commit();
    EXPECT_EQ(second.Value(QStringLiteral("SELECT count(*) FROM tst.pai")).toLongLong(), 3);
    attachments->Close();
    base.SetHandle(nullptr);
}

TEST(ServerConnection, EachFailureToConnectIsNamedInPortuguese)
{
    const QString server = hostdb::TestServer();
    if (server.isEmpty())
        GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql";
    const struct {
        QString location;
        const char *expected;
    } cases[] = {
        {QStringLiteral("host=%1 dbname=x").arg(testsupport::TestFile(QStringLiteral("sem-servidor/x")).section('/', 0, -2)),
         "o servidor de banco de dados não está respondendo"},
        {server + QStringLiteral(" dbname=nao_existe"), "o banco de dados \"nao_existe\" não existe no servidor"},
        {server + QStringLiteral(" user=ninguem"), "o usuário \"ninguem\" não existe no servidor"},
        {QStringLiteral("postgresql://clerk:segredo@localhost/erp"), "a senha não pode vir nos parâmetros de conexão"},
        {QStringLiteral("service=servico_que_nao_existe"), "o serviço \"servico_que_nao_existe\" não está definido"},
    };
    for (const auto &k : cases) {
        const QString message = errorOf([&] { Connection::Open(k.location, QStringLiteral("TOLVA")); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.expected))) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String("segredo")));
    }
}

} // namespace

// The commands that open a transaction or a savepoint travel with the
// statement after them, and a release with the commit: a save costs the
// turns of its statements and one for its commit. The transaction is still
// one: unseen by others until it commits, wholly undone by a rollback, and
// a savepoint still undoes only what came after it.
TEST_F(Server, TransactionCommandsTravelWithTheNextStatement)
{
    Connection *session = Counted();
    if (!session)
        GTEST_SKIP() << kNoPath;
    auto other = Second();
    Native mine{*session}, theirs{*other};
    const QString count = QStringLiteral("SELECT count(*) FROM tst.pai");
    const QString insert = QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES ($1, 'x')");
    const QString remove = QStringLiteral("DELETE FROM tst.pai WHERE id = $1");
    // Prepared before counting.
    theirs.Run(count);
    mine.Run(insert, {90});
    mine.Run(remove, {90});
    // The same two statements each on its own, outside a transaction.
    long long before = path->Turns();
    mine.Run(insert, {91});
    mine.Run(insert, {92});
    const long long alone = path->Turns() - before;
    mine.Run(remove, {91});
    mine.Run(remove, {92});
    qint64 id = 100;
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        const qint64 seen = theirs.Value(count).toLongLong();
        before = path->Turns();
        session->Begin();
        EXPECT_TRUE(session->InTransaction());
        mine.Run(insert, {++id});
        session->ExecuteScript(QStringLiteral("SAVEPOINT APPLY_UPDATES"));
        mine.Run(insert, {++id});
        session->ExecuteScript(QStringLiteral("RELEASE APPLY_UPDATES"));
        EXPECT_EQ(theirs.Value(count).toLongLong(), seen);
        const long long statements = path->Turns() - before;
        commit ? session->Commit() : session->Rollback();
        EXPECT_FALSE(session->InTransaction());
        // No turn of the transaction's commands' own: its statements take
        // no more than on their own, the end one more. The other session
        // looks on a path of its own.
        EXPECT_LE(statements, alone);
        EXPECT_LE(path->Turns() - before, alone + 1);
        EXPECT_EQ(theirs.Value(count).toLongLong(), seen + (commit ? 2 : 0));
    }
    // A savepoint held back and then rolled back to undoes what followed it only.
    const qint64 seen = theirs.Value(count).toLongLong();
    session->Begin();
    mine.Run(insert, {++id});
    session->ExecuteScript(QStringLiteral("SAVEPOINT APPLY_UPDATES"));
    mine.Run(insert, {++id});
    session->ExecuteScript(QStringLiteral("ROLLBACK TO APPLY_UPDATES"));
    session->ExecuteScript(QStringLiteral("RELEASE APPLY_UPDATES"));
    session->Commit();
    EXPECT_EQ(theirs.Value(count).toLongLong(), seen + 1);
    // A transaction that sent nothing sends nothing to end.
    before = path->Turns();
    session->Begin();
    session->Commit();
    session->Begin();
    session->Rollback();
    EXPECT_EQ(path->Turns() - before, 0);
}

namespace {

// A dataset opened outside a transaction reads its rows through a cursor of
// a second session of the connection's own, in a read-only transaction,
// which nothing else of the session may notice: the tests look at both
// sessions as another one sees them.
class ServerWalk : public Server {
protected:
    void SetUp() override
    {
        Server::SetUp();
        if (IsSkipped())
            return;
        c->ExecuteNative(QStringLiteral("CREATE TABLE tst.linha(k numeric PRIMARY KEY, nome varchar(10)); ") + kFill);
        base = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base_Leitura"));
        base->SetHandle(c.get());
        other = Second();
        pid = Native{*c}.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    }
    void TearDown() override
    {
        if (base)
            base->SetHandle(nullptr);
    }
    static constexpr const char *kFill = "DELETE FROM tst.linha; INSERT INTO tst.linha SELECT g, 'L' || g FROM generate_series(1, 1000) g";
    // This session's state as another session sees it.
    QString State()
    {
        return Native{*other}.Value(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = $1"), {pid}).toString();
    }
    // The state of the session that reads the datasets' rows; empty before
    // there is one.
    QString ReadingState()
    {
        return Native{*other}
            .Value(QStringLiteral("SELECT state FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                  "AND datname = current_database()"))
            .toString();
    }
    // The reading session's state once its transaction's end, sent without
    // waiting for the answer, has reached the server: `awaited` within a
    // few seconds, or whatever it is then.
    QString ReadingStateOnceEnded(const QString &awaited = QStringLiteral("idle"))
    {
        QString state = ReadingState();
        for (int i = 0; i < 250 && state != awaited; ++i) {
            QThread::msleep(20);
            state = ReadingState();
        }
        return state;
    }
    QVariant Theirs(const QString &sql) { return Native{*other}.Value(sql); }
    std::unique_ptr<db::TQuery> Open(const QString &sql)
    {
        auto q = std::make_unique<db::TQuery>();
        q->Database = base.get();
        q->SQL().SetText(sql);
        q->Open();
        return q;
    }
    // The rest of the walk: the keys, and whether every name is the one the
    // key had when the query opened.
    std::pair<QList<int>, bool> WalkOn(db::TQuery &q)
    {
        QList<int> keys;
        bool names = true;
        for (; !q.Eof(); q.Next()) {
            keys << q.FieldByName(QStringLiteral("K")).AsInteger();
            names = names && q.FieldByName(QStringLiteral("NOME")).AsString() == QStringLiteral("L%1").arg(keys.last());
        }
        return {keys, names};
    }
    // A statement long enough for the reading session to open it through
    // a routine, from :desde on; `mark` tells its routine apart.
    static QString LongFrom(const QString &mark)
    {
        QString padding;
        for (int i = 0; padding.size() < 1200; ++i)
            padding += QStringLiteral(" AND nome <> '%1%2'").arg(mark).arg(i);
        return QStringLiteral("select k, nome from tst.linha where k >= :desde%1 order by k").arg(padding);
    }
    std::unique_ptr<db::TQuery> OpenFrom(const QString &sql, int desde)
    {
        auto q = std::make_unique<db::TQuery>();
        q->Database = base.get();
        q->SQL().SetText(sql);
        q->ParamByName(QStringLiteral("desde")).SetAsInteger(desde);
        q->Open();
        return q;
    }
    // The reading session's routines of the statement marked so.
    qlonglong Routines(const QString &mark)
    {
        return Theirs(QStringLiteral("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                     "WHERE n.nspname LIKE 'pg_temp%' AND p.proname LIKE 'tolva_open%' "
                                     "AND p.prosrc LIKE '%%1%'")
                          .arg(mark))
            .toLongLong();
    }
    // The reading session ended by the server, and gone.
    void LoseReadingSession()
    {
        const qlonglong reading = Theirs(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                                        "AND datname = current_database()"))
                                      .toLongLong();
        ASSERT_GT(reading, 0);
        Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {reading});
        for (int i = 0; i < 250 && Theirs(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(reading)).toInt() > 0; ++i)
            QThread::msleep(20);
    }
    std::unique_ptr<db::TDatabase> base;
    std::unique_ptr<Connection> other;
    qint64 pid = 0;
};

const QString kWalk = QStringLiteral("select k, nome from tst.linha order by k");

// Whatever else the session sends between two batches runs as it would
// with no walk going: in autocommit, seen by others at once, with the
// session's settings; the walk goes on with the rows its query met.
TEST_F(ServerWalk, WhatRunsBetweenTwoBatchesRunsOnItsOwnAndTheWalkKeepsItsRows)
{
    Native mine{*c};
    const struct {
        const char *what;
        std::function<void()> meanwhile;
        const char *check;   // as another session sees the table afterwards
        qlonglong expected;
    } cases[] = {
        {"an update", [&] { mine.Run(QStringLiteral("UPDATE tst.linha SET nome = 'novo' WHERE k > 500")); },
         "SELECT count(*) FROM tst.linha WHERE nome = 'novo'", 500},
        {"a script", [&] { c->ExecuteNative(QStringLiteral("DELETE FROM tst.linha WHERE k > 900; UPDATE tst.linha SET nome = 'x'")); },
         "SELECT count(*) FROM tst.linha WHERE nome = 'x'", 900},
        {"a session value read back",
         [&] {
             c->SetState(QStringLiteral("EMPRESA"), 7);
             mine.Run(QStringLiteral("UPDATE tst.linha SET nome = current_setting('tolva.empresa') WHERE k = 1"));
         },
         "SELECT count(*) FROM tst.linha WHERE nome = '7'", 1},
        {"another dataset read whole",
         [&] {
             auto second = Open(QStringLiteral("select k, nome from tst.linha where k > 800 order by k"));
             EXPECT_EQ(WalkOn(*second).first.size(), 200);
         },
         "SELECT count(*) FROM tst.linha", 1000},
    };
    // In the first batch, or halfway through one whose rows are arriving.
    for (const int walked : {30, 150}) {
        for (const auto &k : cases) {
            SCOPED_TRACE(QStringLiteral("%1, after %2 rows").arg(QLatin1String(k.what)).arg(walked).toStdString());
            auto q = Open(kWalk);
            EXPECT_EQ(q->MoveBy(walked), walked);
            EXPECT_FALSE(c->InTransaction());
            k.meanwhile();
            EXPECT_FALSE(c->InTransaction());
            EXPECT_EQ(Theirs(QString::fromLatin1(k.check)).toLongLong(), k.expected);
            const auto [keys, names] = WalkOn(*q);
            EXPECT_EQ(keys.size(), 1000 - walked);
            EXPECT_EQ(keys.value(0), walked + 1);
            EXPECT_EQ(keys.value(keys.size() - 1), 1000);
            EXPECT_TRUE(names);
            q->Close();
            QCoreApplication::processEvents();
            EXPECT_EQ(State(), QStringLiteral("idle"));
            c->ExecuteNative(QString::fromLatin1(kFill));
        }
    }
}

// The caller's transaction begins after the walk's reading ended: what it
// undoes or commits is its own, and the walk goes on whole either way.
TEST_F(ServerWalk, ATransactionStartedDuringAWalkIsTheCallersAlone)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        auto q = Open(kWalk);
        q->MoveBy(30);
        base->StartTransaction();
        EXPECT_TRUE(c->InTransaction());
        Native{*c}.Run(QStringLiteral("DELETE FROM tst.linha WHERE k > 10"));
        EXPECT_EQ(Theirs(QStringLiteral("SELECT count(*) FROM tst.linha")).toLongLong(), 1000);
        commit ? base->Commit() : base->Rollback();
        EXPECT_FALSE(c->InTransaction());
        EXPECT_EQ(State(), QStringLiteral("idle"));
        EXPECT_EQ(Theirs(QStringLiteral("SELECT count(*) FROM tst.linha")).toLongLong(), commit ? 10 : 1000);
        const auto [keys, names] = WalkOn(*q);
        EXPECT_EQ(keys.size(), 970);
        EXPECT_TRUE(names);
        q->Close();
        c->ExecuteNative(QString::fromLatin1(kFill));
    }
}

// The session that writes is never left in a transaction by a walk. The
// reading session's transaction lives while a dataset still has rows to
// give, so that the server computes only the rows fetched, and ends at the
// program's return to its event loop once none has; a statement of the
// session that writes changes nothing of it.
TEST_F(ServerWalk, TheReadingEndsWhenNoDatasetHasRowsLeft)
{
    const struct {
        const char *what;
        int read;   // rows walked before; -1 to the end
        bool close;
        std::function<void()> then;
        bool reading;   // the reading session still in its transaction afterwards
    } cases[] = {
        {"the event loop, halfway", 30, false, [] { QCoreApplication::processEvents(); }, true},
        {"the event loop, at the end", -1, false, [] { QCoreApplication::processEvents(); }, false},
        {"the event loop, closed halfway", 30, true, [] { QCoreApplication::processEvents(); }, false},
        {"a statement, halfway", 30, false, [&] { Native{*c}.Run(QStringLiteral("SELECT 1")); }, true},
        {"a write, halfway", 30, false, [&] { Native{*c}.Run(QStringLiteral("UPDATE tst.linha SET nome = nome WHERE k = 1")); }, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        auto q = Open(kWalk);
        const int walked = k.read < 0 ? WalkOn(*q).first.size() : q->MoveBy(k.read);
        EXPECT_EQ(walked, k.read < 0 ? 1000 : k.read);
        if (k.close)
            q->Close();
        EXPECT_EQ(State(), QStringLiteral("idle"));
        EXPECT_EQ(ReadingState(), QStringLiteral("idle in transaction"));
        k.then();
        EXPECT_EQ(State(), QStringLiteral("idle"));
        EXPECT_EQ(k.reading ? ReadingState() : ReadingStateOnceEnded(), k.reading ? QStringLiteral("idle in transaction") : QStringLiteral("idle"));
        if (k.read >= 0 && !k.close) {
            EXPECT_EQ(WalkOn(*q).first.size(), 1000 - k.read);
        }
        q->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    }
}

// A dataset opened once the others have given all their rows reads in a
// transaction of its own, even with no return to the event loop between:
// the one before ends with its declaration, not years later.
TEST_F(ServerWalk, ADatasetOpenedOnceTheOthersEndedReadsInATransactionOfItsOwn)
{
    auto started = [&] {
        return Theirs(QStringLiteral("SELECT xact_start::text FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                     "AND datname = current_database()"))
            .toString();
    };
    auto first = Open(kWalk);
    EXPECT_EQ(WalkOn(*first).first.size(), 1000);
    const QString before = started();
    auto second = Open(kWalk);
    EXPECT_EQ(second->MoveBy(10), 10);
    EXPECT_FALSE(started().isEmpty());
    EXPECT_NE(started(), before);
    second->Close();
    first->Close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
}

// Behind a grid, the server computes the rows of its first screen and one
// more, not a whole batch; the rest as the grid goes on.
TEST_F(ServerWalk, AGridsFirstScreenIsAllTheServerComputes)
{
    c->ExecuteNative(QStringLiteral(
        "CREATE FUNCTION tst.conta(p numeric) RETURNS numeric LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM set_config('tst.contadas', (coalesce(nullif(current_setting('tst.contadas', true), ''), '0')::int + 1)::text, false); "
        "RETURN p; END $$"));
    struct Grade : db::TDataLink {
        int BufferCount() const override { return 20; }
    } grade;
    db::TQuery q;
    q.Database = base.get();
    db::TDataSource source(&q);
    grade.SetDataSource(&source);
    q.SQL().SetText(QStringLiteral("select k, tst.conta(k) as c from tst.linha order by k"));
    q.Open();
    auto computed = [&] {
        return Open(QStringLiteral("select current_setting('tst.contadas') as n from dual"))->FieldByName(QStringLiteral("N")).AsInteger();
    };
    EXPECT_EQ(computed(), 21);
    // Grown to show 30 rows, the grid uncovers ten: the server computes
    // them and one more (the first screen's extra row is among them), not
    // a batch.
    EXPECT_TRUE(q.FetchShown(30));
    EXPECT_GE(computed(), 30);
    EXPECT_LE(computed(), 32);
    EXPECT_EQ(q.MoveBy(25), 25);
    EXPECT_GT(computed(), 31);
    EXPECT_LT(computed(), 1000);
    // A walk after it still reads every row, in order.
    int n = 26;
    for (q.Next(); !q.Eof(); q.Next())
        EXPECT_EQ(q.FieldByName(QStringLiteral("K")).AsInteger(), ++n);
    EXPECT_EQ(n, 1000);
    grade.SetDataSource(nullptr);
    q.Close();
    c->ExecuteNative(QStringLiteral("DROP FUNCTION tst.conta(numeric)"));
}

// A walk half read stays open beside other datasets: another one opened,
// read and closed in the meantime, or one that fails at once, leaves it
// whole; a dataset whose statement writes is read by the session that
// writes, where its write is seen.
TEST_F(ServerWalk, DatasetsReadSideBySideAndOneThatWritesIsReadWhereItWrites)
{
    c->ExecuteNative(QStringLiteral("CREATE FUNCTION tst.grava(p numeric) RETURNS numeric LANGUAGE plpgsql AS "
                                    "$$ BEGIN UPDATE tst.linha SET nome = 'gravou' WHERE k = p; RETURN p; END $$"));
    auto walk = Open(kWalk);
    EXPECT_EQ(walk->MoveBy(30), 30);
    {
        auto second = Open(QStringLiteral("select k, nome from tst.linha where k > 990 order by k"));
        EXPECT_EQ(WalkOn(*second).first.size(), 10);
    }
    EXPECT_TRUE(errorOf([&] { Open(QStringLiteral("select k, 1 / 0 as nada from tst.linha")); }).startsWith(QLatin1String("ORA-01476")));
    {
        auto writes = Open(QStringLiteral("select tst.grava(k) as k from tst.linha where k = 5"));
        EXPECT_EQ(writes->FieldByName(QStringLiteral("K")).AsInteger(), 5);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Theirs(QStringLiteral("SELECT nome FROM tst.linha WHERE k = 5")).toString(), QStringLiteral("gravou"));
    EXPECT_EQ(State(), QStringLiteral("idle"));
    EXPECT_EQ(ReadingState(), QStringLiteral("idle in transaction"));
    const auto [keys, names] = WalkOn(*walk);
    EXPECT_EQ(keys.size(), 970);
    EXPECT_EQ(keys.value(0), 31);
    EXPECT_TRUE(names);
    walk->Close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    c->ExecuteNative(QStringLiteral("DROP FUNCTION tst.grava(numeric)"));
}

// A view of the module's whose rows a routine returns from a table of the
// session, made on the first read (as its session tables are), is read by the
// clerk's own session, which holds that table's rows: a program whose
// lists read nothing else makes no reading session at all, and a plain
// list still reads on one.
TEST_F(ServerWalk, AViewThatWritesAsItIsReadIsReadWhereItsRowsAre)
{
    c->ExecuteNative(QStringLiteral(
        "CREATE FUNCTION tolva.teste_minhas() RETURNS SETOF tst.linha LANGUAGE plpgsql AS $$ BEGIN "
        "CREATE TEMP TABLE IF NOT EXISTS minhas_linhas(k numeric, nome varchar(10)); "
        "RETURN QUERY SELECT k, nome FROM minhas_linhas; END $$; "
        "CREATE VIEW tolva.teste_minhas AS SELECT * FROM tolva.teste_minhas()"));
    // A program started once the view was there.
    auto clerk = Second(QStringLiteral("TOLVA"));
    db::TDatabase own(QStringLiteral("Data_Base_Sessao"));
    own.SetHandle(clerk.get());
    Native{*clerk}.Run(QStringLiteral("SELECT count(*) FROM tolva.teste_minhas"));
    Native{*clerk}.Run(QStringLiteral("INSERT INTO pg_temp.minhas_linhas VALUES (7, 'L7'), (8, 'L8')"));
    auto readingSessions = [&] {
        return Theirs(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                     "AND datname = current_database()")).toLongLong();
    };
    for (int again = 0; again < 2; ++again) {
        db::TQuery q;
        q.Database = &own;
        q.SQL().SetText(QStringLiteral("select k, nome from tolva.teste_minhas order by k"));
        q.Open();
        const auto [keys, names] = WalkOn(q);
        EXPECT_EQ(keys, (QList<int>{7, 8}));
        EXPECT_TRUE(names);
    }
    EXPECT_EQ(readingSessions(), 0);
    {
        db::TQuery q;
        q.Database = &own;
        q.SQL().SetText(kWalk);
        q.Open();
        EXPECT_EQ(WalkOn(q).first.size(), 1000);
    }
    EXPECT_EQ(readingSessions(), 1);
    own.SetHandle(nullptr);
}

// A change of the schema does not wait for the session's own half-read
// walk, whose share lock it would wait for until the lock time-out: the
// walk takes its remaining rows first and goes on with them.
TEST_F(ServerWalk, AChangeOfTheSchemaDoesNotWaitForTheSessionsOwnWalk)
{
    auto q = Open(kWalk);
    EXPECT_EQ(q->MoveBy(30), 30);
    EXPECT_EQ(ReadingState(), QStringLiteral("idle in transaction"));
    c->ExecuteNative(QStringLiteral("ALTER TABLE tst.linha ADD COLUMN extra numeric"));
    EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    EXPECT_EQ(q->FetchedCount(), 1000);
    const auto [keys, names] = WalkOn(*q);
    EXPECT_EQ(keys.size(), 970);
    EXPECT_TRUE(names);
    q->Close();
    c->ExecuteNative(QStringLiteral("ALTER TABLE tst.linha DROP COLUMN extra"));
}

// A query that fails further on fails where the walk reaches it, whether
// or not a statement ran on the session meanwhile; the statement runs, and
// nothing of the failure stays with the session.
TEST_F(ServerWalk, AQueryFailingFurtherOnFailsTheWalkAndNothingElse)
{
    Native mine{*c};
    // The server makes a batch whole before it sends it: one that fails
    // gives none of its rows. The rows before it are still the walk's.
    const struct {
        int walked;
        bool meanwhile;
        int lastRead;
    } cases[] = {
        {30, false, 500},
        {30, true, 500},    // the statement went on the other session
        {150, false, 500},
        {150, true, 500},
    };
    for (const auto &k : cases) {
        const bool meanwhile = k.meanwhile;
        SCOPED_TRACE(QStringLiteral("%1 after %2 rows").arg(meanwhile ? "a statement" : "walking on").arg(k.walked).toStdString());
        auto q = Open(QStringLiteral("select k, 1 / (k - 700) as quociente from tst.linha order by k"));
        q->MoveBy(k.walked);
        if (meanwhile)
            mine.Run(QStringLiteral("UPDATE tst.linha SET nome = 'novo' WHERE k = 1"));
        int last = 0;
        const QString message = errorOf([&] {
            for (; !q->Eof(); q->Next())
                last = q->FieldByName(QStringLiteral("K")).AsInteger();
        });
        EXPECT_TRUE(message.startsWith(QLatin1String("ORA-01476"))) << message.toStdString();
        EXPECT_EQ(last, k.lastRead);
        q->Close();
        EXPECT_FALSE(c->InTransaction());
        EXPECT_EQ(State(), QStringLiteral("idle"));
        EXPECT_EQ(Theirs(QStringLiteral("SELECT count(*) FROM tst.linha WHERE nome = 'novo'")).toLongLong(), meanwhile ? 1 : 0);
        EXPECT_EQ(mine.Value(QStringLiteral("SELECT current_setting('tolva.user_name')")).toString(), c->UserName());
        c->ExecuteNative(QString::fromLatin1(kFill));
    }
}

// A walk long enough for its batches to be asked ahead of the reader.
constexpr int kLongRows = 6000;
const QString kLongWalk = QStringLiteral("select k, nome from tst.longa order by k");

// A long statement opened again and again is opened through a routine the
// reading session keeps, which the server keeps analysed and planned: each
// open still reads its own values and the latest commit, one opened
// beside a half-read walk too, and a session made again after its loss
// makes the routine again.
TEST_F(ServerWalk, ALongStatementOpenedAgainReadsItsOwnValuesAndTheLatestCommit)
{
    const QString longa = LongFrom(QStringLiteral("nenhum"));
    auto open = [&](int desde) { return OpenFrom(longa, desde); };
    auto routines = [&] { return Routines(QStringLiteral("nenhum")); };
    // Declared first beside a walk half read, then opened through its
    // routine once the walk's transaction is over.
    auto walk = Open(kWalk);
    EXPECT_EQ(walk->MoveBy(10), 10);
    {
        auto q = open(990);
        const auto [keys, names] = WalkOn(*q);
        EXPECT_EQ(keys, QList<int>({990, 991, 992, 993, 994, 995, 996, 997, 998, 999, 1000}));
        EXPECT_TRUE(names);
    }
    EXPECT_EQ(WalkOn(*walk).first.size(), 990);
    walk->Close();
    QCoreApplication::sendPostedEvents();
    // More opens than the server plans for each set of values before it
    // keeps one plan for all.
    bool changed = false;
    for (int desde : {1, 500, 999, 1000, 1001, 3, 700, 998, 1}) {
        if (desde == 700) {
            Native{*other}.Run(QStringLiteral("UPDATE tst.linha SET nome = 'mudou' WHERE k = 700"));
            changed = true;
        }
        auto q = open(desde);
        const auto [keys, names] = WalkOn(*q);
        EXPECT_EQ(keys.size(), std::max(0, 1001 - desde)) << desde;
        EXPECT_EQ(keys.value(0, desde), desde);
        EXPECT_EQ(names, !changed || desde > 700) << desde;
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_GE(routines(), 1);
    EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    ASSERT_NO_FATAL_FAILURE(LoseReadingSession());
    for (int desde : {995, 996}) {
        const auto [keys, names] = WalkOn(*open(desde));
        EXPECT_EQ(keys.size(), 1001 - desde);
        EXPECT_TRUE(names);
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_GE(routines(), 1);
}

// A long statement's routine is made once the statement comes back in the
// session, not at its first open, even where the program knew the
// statement's types from a session before: each open reads its own rows.
TEST_F(ServerWalk, ALongStatementsRoutineIsMadeOnceItComesBackInTheSession)
{
    const QString mark = QStringLiteral("volta");
    const QString longa = LongFrom(mark);
    auto readFrom = [&](int desde) {
        auto q = OpenFrom(longa, desde);
        const auto [keys, names] = WalkOn(*q);
        q.reset();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(keys.size(), 1001 - desde) << desde;
        EXPECT_EQ(keys.value(0), desde);
        EXPECT_TRUE(names) << desde;
    };
    readFrom(990);
    EXPECT_EQ(Routines(mark), 0);
    readFrom(995);
    EXPECT_EQ(Routines(mark), 1);
    // The session made again: its first open already knows the statement.
    ASSERT_NO_FATAL_FAILURE(LoseReadingSession());
    ASSERT_EQ(Routines(mark), 0);
    readFrom(996);
    EXPECT_EQ(Routines(mark), 0);
    readFrom(997);
    EXPECT_EQ(Routines(mark), 1);
}

class ServerLongWalk : public ServerWalk {
protected:
    void SetUp() override
    {
        ServerWalk::SetUp();
        if (IsSkipped())
            return;
        c->ExecuteNative(QStringLiteral("CREATE TABLE tst.longa(k numeric PRIMARY KEY, nome varchar(10)); "
                                        "INSERT INTO tst.longa SELECT g, 'L' || g FROM generate_series(1, %1) g")
                             .arg(kLongRows));
    }
    // Whether the keys read are 1, 2, 3... with none missing or repeated.
    static bool InOrder(const QList<int> &keys, int first = 1)
    {
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i] != first + i)
                return false;
        return true;
    }
};

// Whatever runs on either session while batches are on their way, the walk
// goes on with every row once, in order, and the session that writes is
// left as it was.
TEST_F(ServerLongWalk, WhatRunsWhileBatchesAreOnTheirWayLeavesTheWalkWhole)
{
    Native mine{*c};
    const struct {
        const char *what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"another dataset read whole", [&] { EXPECT_EQ(WalkOn(*Open(kWalk)).first.size(), 1000); }},
        {"another long walk read whole", [&] { EXPECT_EQ(WalkOn(*Open(kLongWalk)).first.size(), kLongRows); }},
        {"another dataset that fails", [&] {
             EXPECT_TRUE(errorOf([&] { Open(QStringLiteral("select k, 1 / 0 as nada from tst.linha")); }).startsWith(QLatin1String("ORA-01476")));
         }},
        {"a write of the session", [&] { mine.Run(QStringLiteral("UPDATE tst.longa SET nome = 'novo' WHERE k > 5000")); }},
        {"a change of the schema", [&] { c->ExecuteNative(QStringLiteral("ALTER TABLE tst.linha ADD COLUMN extra numeric; "
                                                                         "ALTER TABLE tst.linha DROP COLUMN extra")); }},
        {"the event loop", [] { QCoreApplication::processEvents(); }},
    };
    // Before any batch was asked ahead, with some on their way, and with
    // the last ones asked.
    for (const int walked : {150, 1200, 4700}) {
        for (const auto &k : cases) {
            SCOPED_TRACE(QStringLiteral("%1, after %2 rows").arg(QLatin1String(k.what)).arg(walked).toStdString());
            auto q = Open(kLongWalk);
            EXPECT_EQ(q->MoveBy(walked), walked);
            k.meanwhile();
            EXPECT_FALSE(c->InTransaction());
            const auto [keys, names] = WalkOn(*q);
            EXPECT_EQ(keys.size(), kLongRows - walked);
            EXPECT_TRUE(InOrder(keys, walked + 1));
            EXPECT_TRUE(names);
            q->Close();
            QCoreApplication::processEvents();
            EXPECT_EQ(State(), QStringLiteral("idle"));
            EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
            mine.Run(QStringLiteral("UPDATE tst.longa SET nome = 'L' || k WHERE k > 5000"));
        }
    }
}

// A walk closed with batches still on their way leaves the reading session
// free: the next walk reads every row, and nothing stays in a transaction.
TEST_F(ServerLongWalk, AWalkClosedWithBatchesOnTheirWayLeavesTheReadingSessionFree)
{
    for (const int walked : {1200, 2600, 4700}) {
        SCOPED_TRACE(walked);
        auto q = Open(kLongWalk);
        EXPECT_EQ(q->MoveBy(walked), walked);
        q->Close();
        EXPECT_EQ(Native{*c}.Value(QStringLiteral("SELECT count(*) FROM tst.longa")).toLongLong(), kLongRows);
        auto again = Open(kLongWalk);
        const auto [keys, names] = WalkOn(*again);
        EXPECT_EQ(keys.size(), kLongRows);
        EXPECT_TRUE(InOrder(keys));
        EXPECT_TRUE(names);
        again->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    }
}

// A batch that fails far into the walk fails the walk where it reaches
// that batch, after every row of the batches before it, whether the reader
// was there or something else ran first; the sessions go on.
TEST_F(ServerLongWalk, ABatchFailingFarOnFailsTheWalkAfterTheRowsBeforeIt)
{
    Native mine{*c};
    const struct {
        const char *what;
        int walked;
        std::function<void()> meanwhile;
    } cases[] = {
        {"walking on from the first batch", 30, [] {}},
        {"walking on with batches on their way", 1200, [] {}},
        {"another dataset first", 1200, [&] { EXPECT_EQ(WalkOn(*Open(kWalk)).first.size(), 1000); }},
        {"a write of the session first", 1200, [&] { mine.Run(QStringLiteral("UPDATE tst.linha SET nome = 'novo' WHERE k = 1")); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Row 2500 divides by zero: the batch of rows 1501 to 2500 fails.
        auto q = Open(QStringLiteral("select k, 1 / (k - 2500) as quociente from tst.longa order by k"));
        EXPECT_EQ(q->MoveBy(k.walked), k.walked);
        k.meanwhile();
        QList<int> keys;
        const QString message = errorOf([&] {
            for (; !q->Eof(); q->Next())
                keys << q->FieldByName(QStringLiteral("K")).AsInteger();
        });
        EXPECT_TRUE(message.startsWith(QLatin1String("ORA-01476"))) << message.toStdString();
        EXPECT_TRUE(InOrder(keys, k.walked + 1));
        EXPECT_EQ(keys.value(keys.size() - 1), 1500);
        q->Close();
        EXPECT_FALSE(c->InTransaction());
        EXPECT_EQ(State(), QStringLiteral("idle"));
        const auto [after, names] = WalkOn(*Open(kLongWalk));
        EXPECT_EQ(after.size(), kLongRows);
        EXPECT_TRUE(names);
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    }
}

// Beside another walk, a walk whose query fails further on and is closed
// before it gets there leaves the other whole: nothing ran the failing
// batch ahead of its reader.
TEST_F(ServerLongWalk, AWalkClosedShortOfItsFailureLeavesTheWalkBesideItWhole)
{
    auto beside = Open(kLongWalk);
    EXPECT_EQ(beside->MoveBy(30), 30);
    auto failing = Open(QStringLiteral("select k, 1 / (k - 2500) as quociente from tst.longa order by k"));
    EXPECT_EQ(failing->MoveBy(1200), 1200);
    failing->Close();
    QList<int> keys;
    const QString message = errorOf([&] { keys = WalkOn(*beside).first; });
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(keys.size(), kLongRows - 30);
    EXPECT_TRUE(InOrder(keys, 31));
}

// The reading session lost with batches on their way: the walk gives the
// rows that had arrived, in order, then says the connection went; the
// session that writes does not notice, and the next walk reads whole.
TEST_F(ServerLongWalk, AReadingSessionLostMidWalkFailsTheWalkOnceAfterTheRowsThatArrived)
{
    auto q = Open(kLongWalk);
    EXPECT_EQ(q->MoveBy(1200), 1200);
    const qlonglong reading = Theirs(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                                    "AND datname = current_database()"))
                                  .toLongLong();
    ASSERT_GT(reading, 0);
    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {reading});
    QList<int> keys;
    const QString message = errorOf([&] {
        for (; !q->Eof(); q->Next())
            keys << q->FieldByName(QStringLiteral("K")).AsInteger();
    });
    EXPECT_TRUE(message.startsWith(QLatin1String("ORA-03113"))) << message.toStdString();
    EXPECT_TRUE(InOrder(keys, 1201));
    EXPECT_LT(keys.size(), kLongRows - 1200);
    q->Close();
    EXPECT_EQ(Native{*c}.Value(QStringLiteral("SELECT count(*) FROM tst.longa")).toLongLong(), kLongRows);
    EXPECT_EQ(State(), QStringLiteral("idle"));
    const auto [after, names] = WalkOn(*Open(kLongWalk));
    EXPECT_EQ(after.size(), kLongRows);
    EXPECT_TRUE(InOrder(after));
    EXPECT_TRUE(names);
}

} // namespace

// USER and UID read from DUAL alone are the values the connection hands the
// server itself: they are answered without asking it to echo them back,
// and they are what the server gives for the same session.
TEST_F(Server, TheSessionsUserReadFromDualAloneNeedsNoRoundTrip)
{
    Connection *session = Counted();
    if (!session)
        GTEST_SKIP() << kNoPath;
    session->SetUserId(4321);
    db::TDatabase base(QStringLiteral("Data_Base_Usuario"));
    base.SetHandle(session);
    const struct {
        const char *oracle;
        const char *field;
        QVariant expected;
        bool asked;   // of the server, to open it again and read it
    } cases[] = {
        {"select user \"user\" from dual", "USER", session->UserName(), false},
        {"SELECT UID CODIGO_USER FROM DUAL", "CODIGO_USER", 4321, false},
        {"select user as quem from dual", "QUEM", session->UserName(), false},
        // The server's own answers for the session, to compare with.
        {"select user || '' as quem from dual", "QUEM", session->UserName(), true},
        {"select uid + 0 as codigo from dual", "CODIGO", 4321, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.oracle);
        db::TQuery q;
        q.Database = &base;
        q.SQL().SetText(QString::fromLatin1(k.oracle));
        q.Open();
        q.Close();
        const long long before = path->Turns();
        q.Open();
        const db::TField &field = q.FieldByName(QString::fromLatin1(k.field));
        EXPECT_EQ(k.expected.typeId() == QMetaType::Int ? QVariant(field.AsInteger()) : QVariant(field.AsString()), k.expected);
        q.Next();
        EXPECT_TRUE(q.Eof());
        if (k.asked)
            EXPECT_GT(path->Turns() - before, 0);
        else
            EXPECT_EQ(path->Turns() - before, 0);
        q.Close();
    }
    base.SetHandle(nullptr);
}

namespace {

// Reads a routine sends ahead of opening them: each open takes the answer
// that came with the others, unless something that may have changed it
// went in between, and a read that failed there fails at its own open.
class ServerAhead : public Server {
protected:
    void SetUp() override
    {
        Server::SetUp();
        if (IsSkipped())
            return;
        base = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base_Adiante"));
        base->SetHandle(c.get());
        db::SetServerStatementHook([this](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &) {
            sent << QString::fromUtf8(sql);
        });
    }
    void TearDown() override
    {
        db::SetServerStatementHook(nullptr);
        if (base)
            base->SetHandle(nullptr);
        if (countedBase)
            countedBase->SetHandle(nullptr);
    }
    // The queries of CountedQuery go through a connection that counts its
    // turns (Counted): false when there is no such path.
    bool CountTurns()
    {
        Connection *session = Counted();
        if (!session)
            return false;
        countedBase = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base_Adiante_Contada"));
        countedBase->SetHandle(session);
        return true;
    }
    std::unique_ptr<db::TQuery> CountedQuery(const QString &oracle, const QVariant &id = {})
    {
        auto q = Query(oracle, id);
        q->Database = countedBase.get();
        return q;
    }
    std::unique_ptr<db::TQuery> Query(const QString &oracle, const QVariant &id = {})
    {
        auto q = std::make_unique<db::TQuery>();
        q->Database = base.get();
        q->SQL().SetText(oracle);
        if (id.isValid())
            q->ParamByName(QStringLiteral("ID")).SetValue(id);
        return q;
    }
    static QString First(db::TQuery &q)
    {
        q.Open();
        const QString value = q.Eof() ? QStringLiteral("<none>") : q.Fields(0).AsString();
        q.Close();
        return value;
    }
    // How often a text containing `part` went to the server.
    qsizetype Sent(const QString &part) const
    {
        return std::count_if(sent.begin(), sent.end(), [&](const QString &s) { return s.contains(part, Qt::CaseInsensitive); });
    }
    std::unique_ptr<db::TDatabase> base;
    std::unique_ptr<db::TDatabase> countedBase;
    QStringList sent;
    const QString byId = QStringLiteral("SELECT NOME FROM TST.PAI WHERE ID = :ID");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM TST.FILHO");
};

} // namespace

TEST_F(ServerAhead, AnOpenTakesTheAnswerSentAheadOnlyWhileNothingCouldHaveChangedIt)
{
    const struct {
        const char *between;   // what happens after the reads went ahead
        const char *first;     // what the first read then gives
        bool sentAgain;        // it went to the server again for it
    } cases[] = {
        {"nothing", "um", false},
        {"another read", "um", false},
        {"own write", "escrito", true},
        {"other session's commit, action ended", "deles", true},
        // Held back for the next statement, a BEGIN neither writes nor undoes.
        {"transaction begun", "um", false},
        {"own write rolled back", "um", true},
    };
    auto other = Second();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.between);
        Native{*c}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'um' WHERE id = 1"));
        QCoreApplication::sendPostedEvents();
        auto one = Query(byId, 1), two = Query(byId, 2), children = Query(count);
        db::TQuery::OpenAhead({one.get(), two.get(), children.get()});
        sent.clear();
        const QString between = QString::fromLatin1(k.between);
        if (between == QLatin1String("another read")) {
            auto read = Query(QStringLiteral("SELECT ID FROM TST.FILHO WHERE ID = :ID"), 10);
            EXPECT_EQ(First(*read), QStringLiteral("10"));
        } else if (between == QLatin1String("own write")) {
            auto write = Query(QStringLiteral("UPDATE TST.PAI SET NOME = 'escrito' WHERE ID = :ID"), 1);
            write->ExecSQL();
        } else if (between.startsWith(QLatin1String("other session"))) {
            Native{*other}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'deles' WHERE id = 1"));
            QCoreApplication::sendPostedEvents();
        } else if (between == QLatin1String("transaction begun")) {
            base->StartTransaction();
        } else if (between == QLatin1String("own write rolled back")) {
            base->StartTransaction();
            auto write = Query(QStringLiteral("UPDATE TST.PAI SET NOME = 'escrito' WHERE ID = :ID"), 1);
            write->ExecSQL();
            base->Rollback();
        }
        EXPECT_EQ(First(*one), QString::fromLatin1(k.first));
        EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")) > 0, k.sentAgain);
        // A value changed since it went ahead is read with the new value.
        two->ParamByName(QStringLiteral("ID")).SetValue(1);
        EXPECT_EQ(First(*two), QString::fromLatin1(k.first));
        EXPECT_EQ(First(*children), QStringLiteral("1"));
        // Taken once: opened again, it is read afresh.
        sent.clear();
        EXPECT_EQ(First(*children), QStringLiteral("1"));
        EXPECT_EQ(Sent(QStringLiteral("FROM TST.FILHO")), 1);
        if (base->InTransaction())
            base->Rollback();
    }
}

// A second batch of the same action leaves the first's untaken answers
// standing; what may have written since, or the action's end, clears both.
TEST_F(ServerAhead, ABatchSentAfterAnotherKeepsTheFirstsAnswersUntilSomethingMayHaveChangedThem)
{
    const struct {
        const char *between;   // after both batches went, before the first's read opens
        const char *first;     // what that read gives
        bool sentAgain;        // it went to the server again for it
    } cases[] = {
        {"nothing", "um", false},
        {"own write", "escrito", true},
        {"action ended", "um", true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.between);
        Native{*c}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'um' WHERE id = 1"));
        QCoreApplication::sendPostedEvents();
        auto one = Query(byId, 1), children = Query(count);
        db::TQuery::OpenAhead({one.get(), children.get()});
        // The second batch, taken at once, as a routine reading in two rounds takes it.
        auto two = Query(byId, 2), filho = Query(QStringLiteral("SELECT ID FROM TST.FILHO WHERE ID = :ID"), 10);
        db::TQuery::OpenAhead({two.get(), filho.get()});
        sent.clear();
        EXPECT_EQ(First(*two), QStringLiteral("dois"));
        EXPECT_EQ(First(*filho), QStringLiteral("10"));
        EXPECT_EQ(sent.size(), 0);
        const QString between = QString::fromLatin1(k.between);
        if (between == QLatin1String("own write")) {
            auto write = Query(QStringLiteral("UPDATE TST.PAI SET NOME = 'escrito' WHERE ID = :ID"), 1);
            write->ExecSQL();
        } else if (between == QLatin1String("action ended")) {
            QCoreApplication::sendPostedEvents();
        }
        sent.clear();
        EXPECT_EQ(First(*one), QString::fromLatin1(k.first));
        EXPECT_EQ(First(*children), QStringLiteral("1"));
        EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")) > 0, k.sentAgain);
        EXPECT_EQ(Sent(QStringLiteral("FROM TST.FILHO")) > 0, k.sentAgain);
    }
}

// A read a screen makes twice in an action travels twice and answers each
// open once; a batch asked for again sends only the reads no answer waits
// for, as many times as they are asked beyond those waiting.
TEST_F(ServerAhead, AReadSentTwiceAnswersTwoOpensAndABatchAskedAgainSendsOnlyWhatNoAnswerWaitsFor)
{
    QCoreApplication::sendPostedEvents();
    auto first = Query(byId, 1), second = Query(byId, 1), third = Query(byId, 1), children = Query(count);
    db::TQuery::OpenAhead({first.get(), second.get(), children.get()});
    sent.clear();
    EXPECT_EQ(First(*first), QStringLiteral("um"));
    EXPECT_EQ(sent.size(), 0);
    // One answer of the two still waits, and the count's.
    db::TQuery::OpenAhead({second.get(), third.get(), children.get()});
    EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")), 1);
    EXPECT_EQ(Sent(QStringLiteral("FROM TST.FILHO")), 0);
    sent.clear();
    EXPECT_EQ(First(*second), QStringLiteral("um"));
    EXPECT_EQ(First(*third), QStringLiteral("um"));
    EXPECT_EQ(First(*children), QStringLiteral("1"));
    EXPECT_EQ(sent.size(), 0);
    // Every answer taken: the next open reads afresh.
    EXPECT_EQ(First(*first), QStringLiteral("um"));
    EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")), 1);
}

// A lookup sent ahead alone comes whole: its open takes it.
TEST_F(ServerAhead, AQuerySentAheadAloneIsTakenWholeAtItsOpen)
{
    QCoreApplication::sendPostedEvents();
    auto one = Query(byId, 2);
    db::TQuery::OpenAhead({one.get()});
    sent.clear();
    EXPECT_EQ(First(*one), QStringLiteral("dois"));
    EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")), 0);
    // Taken once: opened again, it is read afresh.
    EXPECT_EQ(First(*one), QStringLiteral("dois"));
    EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")), 1);
}

// Inside the caller's transaction a read of the batch that fails undoes
// only itself: the server skips the rest of the batch, which runs when
// asked for (once), and the transaction goes on with what it wrote.
// Outside it, the others of the batch keep their answers.
TEST_F(ServerAhead, AFailingReadSentAheadFailsAtItsOwnOpenAndTheRestRunsOnce)
{
    c->ExecuteNative(QStringLiteral(
        "CREATE SEQUENCE tst.sq_adiante; "
        "CREATE FUNCTION tst.conta(x numeric) RETURNS numeric VOLATILE LANGUAGE sql AS 'SELECT nextval(''tst.sq_adiante'') + x * 0'"));
    auto other = Second();
    auto drawn = [&] { return Native{*other}.Value(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM tst.sq_adiante")).toLongLong(); };
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside one");
        QCoreApplication::sendPostedEvents();
        if (inTransaction) {
            c->Begin();
            Native{*c}.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (5, 'cinco')"));
        }
        auto before = Query(byId, 5), failing = Query(QStringLiteral("SELECT 1 / (ID - ID) FROM TST.PAI WHERE ID = :ID"), 1);
        auto after = Query(QStringLiteral("SELECT TST.CONTA(:ID) N FROM DUAL"), 0);
        for (db::TQuery *q : {before.get(), failing.get(), after.get()})
            q->Prepare();
        const qint64 start = drawn();
        db::TQuery::OpenAhead({before.get(), failing.get(), after.get()});
        // Skipped with the failure inside the transaction; run outside it.
        EXPECT_EQ(drawn(), start + (inTransaction ? 0 : 1));
        // The row the transaction wrote (committed by the first turn).
        EXPECT_EQ(First(*before), QStringLiteral("cinco"));
        const QString error = errorOf([&] { failing->Open(); });
        EXPECT_TRUE(error.startsWith(QLatin1String("ORA-01476"))) << error.toStdString();
        failing->Close();
        // Either way the open draws one number in all.
        EXPECT_EQ(First(*after).toLongLong(), start + 1);
        EXPECT_EQ(drawn(), start + 1);
        if (inTransaction) {
            c->Commit();
            EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 5")).toString(), QStringLiteral("cinco"));
        }
    }
}

// A read asked for after the commit travels with it: it gives what was
// committed, within the action; a commit that fails still fails (nothing
// written), and neither it, a rollback nor the action's end leaves an
// answer for the read, which then goes to the server as always.
TEST_F(ServerAhead, AReadAskedForAfterTheCommitTravelsWithItAndGivesWhatWasCommitted)
{
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.adiada(id numeric PRIMARY KEY, pai numeric REFERENCES tst.pai "
                                    "DEFERRABLE INITIALLY DEFERRED)"));
    const struct {
        const char *how;      // how the transaction ends
        bool committed;       // its write was kept
        bool sentAgain;       // the read went to the server again afterwards
    } cases[] = {
        {"commit", true, false},
        {"commit, action ended", true, true},
        {"commit refused", false, true},
        {"rollback", false, true},
        {"connection lost", false, true},
    };
    auto other = Second();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.how);
        const QString how = QString::fromLatin1(k.how);
        Native{*c}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'um' WHERE id = 1"));
        QCoreApplication::sendPostedEvents();
        c->Begin();
        Native{*c}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'gravado' WHERE id = 1"));
        if (how == QLatin1String("commit refused"))
            Native{*c}.Run(QStringLiteral("INSERT INTO tst.adiada VALUES (1, 99)"));
        auto one = Query(byId, 1);
        db::TQuery::OpenAfterCommit({one.get()});
        if (how == QLatin1String("rollback")) {
            c->Rollback();
        } else {
            if (how == QLatin1String("connection lost")) {
                const qint64 pid = Native{*c}.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
                Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {pid});
            }
            if (k.committed) {
                c->Commit();
            } else {
                EXPECT_THROW(c->Commit(), db::EDatabaseError);
                c->Rollback();
            }
        }
        if (how.endsWith(QLatin1String("action ended")))
            QCoreApplication::sendPostedEvents();
        sent.clear();
        const QString kept = k.committed ? QStringLiteral("gravado") : QStringLiteral("um");
        EXPECT_EQ(First(*one), kept);
        EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")) > 0, k.sentAgain);
        EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 1")).toString(), kept);
        EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.adiada")).toLongLong(), 0);
    }
}

// A read asked for after the commit, used for the first time in the
// session, travels with the COMMIT as a known one does: prepared in that
// round trip, not in one of its own before it, it gives what was
// committed. A commit refused leaves nothing written, and that read, which
// had no answer, gives then what the row holds.
TEST_F(ServerAhead, AReadAskedForAfterTheCommitAtItsFirstUseCostsItNoMoreTurnsThanWhenKnown)
{
    if (!CountTurns())
        GTEST_SKIP() << kNoPath;
    Connection *session = counted.get();
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.adiada(id numeric PRIMARY KEY, pai numeric REFERENCES tst.pai "
                                    "DEFERRABLE INITIALLY DEFERRED)"));
    auto on = [this](const QString &oracle, const QVariant &id = {}) { return CountedQuery(oracle, id); };
    auto committed = [&](bool refused, const QString &text, const char *expected) {
        Native{*session}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'um' WHERE id = 1"));
        QCoreApplication::sendPostedEvents();
        session->Begin();
        Native{*session}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'gravado' WHERE id = 1"));
        if (refused)
            Native{*session}.Run(QStringLiteral("INSERT INTO tst.adiada VALUES (1, 99)"));
        auto read = on(text, 1);
        const long long start = path->Turns();
        db::TQuery::OpenAfterCommit({read.get()});
        if (refused) {
            EXPECT_THROW(session->Commit(), db::EDatabaseError);
            session->Rollback();
        } else {
            session->Commit();
        }
        sent.clear();
        EXPECT_EQ(First(*read), QLatin1String(expected));
        EXPECT_EQ(sent.isEmpty(), !refused) << sent.join(QLatin1String(" | ")).toStdString();
        return path->Turns() - start;
    };
    // The fewest of a few tries, each on texts of its own, as a loaded
    // machine may count a turn no wait was for.
    long long turns[2] = {1 << 20, 1 << 20};
    for (int round = 0; round < 8 && (round < 3 || turns[0] > turns[1]); ++round) {
        for (const bool known : {false, true}) {
            SCOPED_TRACE(known ? "known" : "first use");
            const QString text = QStringLiteral("SELECT NOME DEPOIS%1 FROM TST.PAI WHERE ID = :ID").arg(round * 2 + known);
            if (known) {
                auto before = on(text, 2);
                db::TQuery::OpenAhead({before.get()});
                EXPECT_EQ(First(*before), QStringLiteral("dois"));
            }
            turns[known] = std::min(turns[known], committed(false, text, "gravado"));
        }
    }
    EXPECT_LE(turns[0], turns[1]);
    committed(true, QStringLiteral("SELECT NOME RECUSADO FROM TST.PAI WHERE ID = :ID"), "um");
    EXPECT_EQ(Native{*c}.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 1")).toString(), QStringLiteral("um"));
    EXPECT_EQ(Native{*c}.Value(QStringLiteral("SELECT count(*) FROM tst.adiada")).toLongLong(), 0);
}

// Lookups a screen sends ahead travel on the clerk's session, where they
// are prepared: the session that reads the lists learns them only if one
// of them comes to be read there. Opened by the queries that went, or by
// others of the same text and values (as a routine's own query is), they
// cost no more turns than the same reads opened one by one, and an answer
// gone stale is read afresh, right.
TEST_F(ServerAhead, LookupsSentAheadAreLearntOnlyWhereTheyTravelAndStayRight)
{
    if (!CountTurns())
        GTEST_SKIP() << kNoPath;
    auto on = [this](const QString &oracle, const QVariant &id = {}) { return CountedQuery(oracle, id); };
    auto other = Second();
    // What the reading session of the counted connection ran last: the
    // only one on the test's database, as the lists here are read there.
    auto readingSessionRan = [&] {
        return Native{*other}.Value(QStringLiteral(
            "SELECT coalesce(string_agg(query, ' | '), '') FROM pg_stat_activity WHERE datname = current_database() "
            "AND application_name LIKE '%(leitura)'")).toString();
    };
    const struct {
        const char *how;
        bool twins;       // opened by other queries of the same text and values
        bool write;       // the clerk writes after they went: their answers are stale
    } cases[] = {
        {"opened by the queries sent", false, false},
        {"opened by twins", true, false},
        {"answers stale", false, true},
    };
    int fresh = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.how);
        // Texts neither session has prepared yet.
        auto lookups = [&] {
            std::vector<std::unique_ptr<db::TQuery>> q;
            ++fresh;
            q.push_back(on(QStringLiteral("SELECT NOME ADIANTE_A%1 FROM TST.PAI WHERE ID = :ID").arg(fresh), 1));
            q.push_back(on(QStringLiteral("SELECT NOME ADIANTE_B%1 FROM TST.PAI WHERE ID = :ID").arg(fresh), 2));
            q.push_back(on(QStringLiteral("SELECT COUNT(*) ADIANTE_C%1 FROM TST.FILHO").arg(fresh)));
            return q;
        };
        // The most turns the lookups take one by one, and the fewest sent
        // ahead, of a few tries: a loaded machine now and then counts one
        // more or fewer.
        long long oneByOne = 0, ahead = 1 << 20;
        for (int round = 0; round < 3; ++round) {
            Native{*c}.Run(QStringLiteral("UPDATE tst.pai SET nome = 'um' WHERE id = 1"));
            QCoreApplication::sendPostedEvents();
            const auto one = lookups();
            long long start = path->Turns();
            const QStringList read{First(*one[0]), First(*one[1]), First(*one[2])};
            oneByOne = std::max(oneByOne, path->Turns() - start);
            EXPECT_EQ(read, QStringList({QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("1")}));
            // The reading session read those: it is there to be asked.
            EXPECT_FALSE(readingSessionRan().isEmpty());

            const auto sentAhead = lookups();
            start = path->Turns();
            db::TQuery::OpenAhead({sentAhead[0].get(), sentAhead[1].get(), sentAhead[2].get()});
            if (k.write)
                on(QStringLiteral("UPDATE TST.PAI SET NOME = 'escrito' WHERE ID = :ID"), 1)->ExecSQL();
            std::vector<std::unique_ptr<db::TQuery>> twins;
            for (const auto &q : sentAhead) {
                twins.push_back(on(q->SQL().Text()));
                if (const db::TParam *p = q->Params().FindParam(QStringLiteral("ID")))
                    twins.back()->ParamByName(QStringLiteral("ID")).SetValue(p->Value());
            }
            const auto &opened = k.twins ? twins : sentAhead;
            sent.clear();
            const QStringList again{First(*opened[0]), First(*opened[1]), First(*opened[2])};
            ahead = std::min(ahead, path->Turns() - start);
            EXPECT_EQ(again, QStringList({k.write ? QStringLiteral("escrito") : QStringLiteral("um"), QStringLiteral("dois"),
                                          QStringLiteral("1")}));
            if (k.write) {
                EXPECT_EQ(Sent(QStringLiteral("FROM TST.PAI")), 2);
                continue;
            }
            EXPECT_EQ(sent.size(), 0);
            const QString ran = readingSessionRan();
            EXPECT_FALSE(ran.contains(QRegularExpression(QStringLiteral("adiante_[abc]%1\\b").arg(fresh),
                                                         QRegularExpression::CaseInsensitiveOption)))
                << ran.toStdString();
        }
        if (!k.write)
            EXPECT_LE(ahead, oneByOne);
    }
}

// Answers that came before the connection went are no save: the
// transaction still fails whole at its commit, nothing of it written.
TEST_F(ServerAhead, ALostConnectionAfterReadsWentAheadStillFailsTheTransaction)
{
    auto other = Second();
    const qint64 pid = Native{*c}.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    c->Begin();
    Native{*c}.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (6, 'seis')"));
    auto one = Query(byId, 6), children = Query(count);
    db::TQuery::OpenAhead({one.get(), children.get()});
    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {pid});
    try {
        First(*one);
    } catch (const db::EDatabaseError &) {
        // Either way: the commit below is what tells the save.
    }
    EXPECT_THROW(c->Commit(), db::EDatabaseError);
    c->Rollback();
    EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.pai WHERE id = 6")).toLongLong(), 0);
}

namespace {

// A dataset's first open in a session prepares its statement in the round
// trip that declares its cursor, its values written for the types they
// seem to have; the server's own types then tell whether that opening is
// the statement's. Whatever the guess, the rows are those the statement
// gives once prepared, and a failure is the statement's own, on the
// reading session as inside the caller's transaction.
class ServerFirstUse : public ServerWalk {
protected:
    void SetUp() override
    {
        ServerWalk::SetUp();
        if (IsSkipped())
            return;
        c->ExecuteNative(QStringLiteral("UPDATE tst.pai SET dia = '2024-03-15', valor = %1 WHERE id = 1").arg(kDays));
    }
    // The first column of the first row a dataset's statement gives, or
    // the failure; on the fixture's connection unless told another.
    QString FirstValue(const QString &sql, const QVariant &value, Connection *on = nullptr)
    {
        QString first;
        const QString error = errorOf([&] {
            auto st = (on ? on : c.get())->Prepare(sql, {QStringLiteral("V")}, true);
            st->Execute([&](const QString &) { return value; });
            std::vector<db::RawValue> row(size_t(st->ColumnCount()));
            first = st->Next(row.data()) ? row[0].ToVariant().toString() : QStringLiteral("<none>");
            st->Reset();
        });
        return error.isEmpty() ? first : error;
    }
    static constexpr int kDays = 45366;   // 2024-03-15 as the fields hold it
    const QDateTime day{QDate(2024, 3, 15), QTime(0, 0)};
};

struct Guess {
    const char *what, *sql;
    QVariant value;
    const char *expected;   // the first value; a failure by its code
};

const Guess kGuesses[] = {
    {"a date where the server has a timestamp", "SELECT nome FROM tst.pai WHERE dia = $1", QDateTime(QDate(2024, 3, 15), QTime(0, 0)), "um"},
    {"a date where the server has a number", "SELECT nome FROM tst.pai WHERE valor = $1", QDateTime(QDate(2024, 3, 15), QTime(0, 0)), "um"},
    {"a date where the server has a text", "SELECT $1 || '' FROM tst.pai WHERE id = 1", QDateTime(QDate(2024, 3, 15), QTime(0, 0)),
     "15/03/2024 00:00:00"},
    {"a date standing alone as a column", "SELECT $1 AS dia, nome FROM tst.pai WHERE id = 1", QDateTime(QDate(2024, 3, 15), QTime(0, 0)),
     "15/03/2024 00:00:00"},
    {"a date alone as a column of a union's branch",
     "SELECT d FROM (SELECT $1 d FROM tst.pai WHERE id = 1 UNION ALL SELECT dia FROM tst.pai WHERE id = 1) u WHERE d IS NOT NULL",
     QDateTime(QDate(2024, 3, 15), QTime(0, 0)), "45366"},
    {"days where the server has a timestamp", "SELECT nome FROM tst.pai WHERE dia = $1", 45366.0, "um"},
    {"a fraction where the server has an integer", "SELECT nome FROM tst.pai WHERE id = coalesce($1, 0) + 0.5", 0.5, "um"},
    {"a whole number where the server has an integer", "SELECT coalesce($1, 0) / 2 FROM tst.pai WHERE id = 1", 1, "0.5"},
    {"a text where the server has a number", "SELECT nome FROM tst.pai WHERE id = $1", QStringLiteral("2"), "dois"},
    {"a value the server refuses at bind", "SELECT nome FROM tst.pai WHERE id = $1", QStringLiteral("abc"), "ORA-01722"},
    {"a statement the server refuses at prepare", "SELECT nome FROM tst.nada WHERE id = $1", 1, "ORA-00942"},
};

bool Gives(const QString &value, const char *expected)
{
    return QString::fromLatin1(expected).startsWith(QLatin1String("ORA-")) ? value.startsWith(QLatin1String(expected))
                                                                            : value == QLatin1String(expected);
}

} // namespace

TEST_F(ServerFirstUse, AGuessRightOrWrongGivesTheStatementsOwnRowsOrFailureOnTheReadingSession)
{
    int n = 0;
    for (const Guess &g : kGuesses) {
        SCOPED_TRACE(g.what);
        // A text of its own: no session of this program prepared it yet.
        const QString sql = QStringLiteral("%1 AND %2 = %2").arg(QLatin1String(g.sql)).arg(++n);
        EXPECT_PRED2(Gives, FirstValue(sql, g.value), g.expected);
        // The session's state changed since goes to the reading session,
        // whatever became of what it began.
        c->SetState(QStringLiteral("TST_MARCA"), n);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT current_setting('tolva.tst_marca') FROM tst.pai WHERE id = $1"), 1),
                  QString::number(n));
        // Once prepared, the same.
        EXPECT_PRED2(Gives, FirstValue(sql, g.value), g.expected);
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    }
}

// A statement an earlier session of the program typed opens in a new
// session with those types: its own rows where the server types it so
// still, and where its table changed since, the rows its types now give.
TEST_F(ServerFirstUse, AStatementTypedByAnEarlierSessionGivesItsOwnRowsInANewOne)
{
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.tipos(codigo varchar(10), quando timestamp(0), n numeric, nome varchar(10)); "
                                    "INSERT INTO tst.tipos VALUES ('1', '2024-03-15', 1, 'um'), ('2', '2024-03-16', 2, 'dois')"));
    const struct {
        const char *what, *sql;
        QVariant value;
        const char *change;   // between the sessions
        const char *expected;
    } cases[] = {
        {"a timestamp still one", "SELECT nome FROM tst.tipos WHERE quando = $1", day, nullptr, "um"},
        {"a text still one", "SELECT quando FROM tst.tipos WHERE codigo = $1", QStringLiteral("2"), nullptr, "45367"},
        {"a number still one", "SELECT nome FROM tst.tipos WHERE n = $1", 2, nullptr, "dois"},
        {"a whole number still one", "SELECT coalesce($1, 0) / 2 FROM tst.tipos WHERE n = 1", 1, nullptr, "0.5"},
        {"a number become a whole number", "SELECT nome FROM tst.tipos WHERE n = $1", 2,
         "ALTER TABLE tst.tipos ALTER n TYPE integer", "dois"},
        {"a text become a number", "SELECT nome FROM tst.tipos WHERE codigo = $1", QStringLiteral("2"),
         "ALTER TABLE tst.tipos ALTER codigo TYPE numeric USING codigo::numeric", "dois"},
        {"a timestamp become a text", "SELECT nome FROM tst.tipos WHERE quando = $1", day,
         "ALTER TABLE tst.tipos ALTER quando TYPE varchar(20) USING to_char(quando, 'DD/MM/YYYY HH24:MI:SS')", "um"},
    };
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString sql = QStringLiteral("%1 AND %2 = %2").arg(QLatin1String(k.sql)).arg(++n);
        FirstValue(sql, k.value);
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
        if (k.change)
            c->ExecuteNative(QString::fromLatin1(k.change));
        auto fresh = Second();
        EXPECT_PRED2(Gives, FirstValue(sql, k.value, fresh.get()), k.expected);
        EXPECT_PRED2(Gives, FirstValue(sql, k.value, fresh.get()), k.expected);
    }
}

TEST_F(ServerFirstUse, AGuessRightOrWrongInsideTheCallersTransactionLeavesItWhole)
{
    int n = 0;
    for (const Guess &g : kGuesses) {
        SCOPED_TRACE(g.what);
        const QString sql = QStringLiteral("%1 AND -%2 = -%2").arg(QLatin1String(g.sql)).arg(++n);
        const int child = 100 + n;
        c->Begin();
        Native mine{*c};
        mine.Run(QStringLiteral("INSERT INTO tst.filho VALUES ($1, 1)"), {child});
        EXPECT_PRED2(Gives, FirstValue(sql, g.value), g.expected);
        EXPECT_PRED2(Gives, FirstValue(sql, g.value), g.expected);
        // The transaction goes on with what it wrote, and commits it.
        EXPECT_TRUE(c->InTransaction());
        EXPECT_EQ(mine.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id = $1"), {child}).toLongLong(), 1);
        EXPECT_NO_THROW(c->Commit());
        EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id = $1"), {child}).toLongLong(), 1);
        EXPECT_EQ(State(), QStringLiteral("idle"));
    }
}

TEST_F(ServerFirstUse, ASessionLostBeforeOrDuringAFirstOpenFailsOnlyWhatItHeld)
{
    // Lost in the middle of the first open, as the statement runs: it fails
    // as lost, and the next open is read by a new session.
    const QString ending = QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid()) FROM tst.pai WHERE id = $1");
    EXPECT_TRUE(FirstValue(ending, 1).startsWith(QLatin1String("ORA-03113")));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT nome FROM tst.pai WHERE id = $1 AND 0 = 0"), 1), QStringLiteral("um"));
    c->Begin();
    Native{*c}.Run(QStringLiteral("INSERT INTO tst.filho VALUES (201, 1)"));
    EXPECT_TRUE(FirstValue(ending + QStringLiteral(" AND 0 = 0"), 1).startsWith(QLatin1String("ORA-03113")));
    EXPECT_NO_THROW(c->Rollback());
    EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id = 201")).toLongLong(), 0);
    // The reading session, lost while idle, is made again for the open.
    ASSERT_EQ(FirstValue(QStringLiteral("SELECT nome FROM tst.pai WHERE id = $1"), 1), QStringLiteral("um"));
    const qlonglong reading = Theirs(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                                    "AND datname = current_database()"))
                                  .toLongLong();
    ASSERT_GT(reading, 0);
    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {reading});
    const QString first = QStringLiteral("SELECT nome FROM tst.pai WHERE dia = $1 AND 1 = 1");
    const QString value = FirstValue(first, day);
    EXPECT_TRUE(value == QLatin1String("um") || value.startsWith(QLatin1String("ORA-03113"))) << value.toStdString();
    EXPECT_EQ(FirstValue(first, day), QStringLiteral("um"));
    // The clerk's session, lost inside the caller's transaction: the
    // transaction fails whole, and nothing of it was written.
    Native mine{*c};
    pid = mine.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    c->Begin();
    mine.Run(QStringLiteral("INSERT INTO tst.filho VALUES (200, 1)"));
    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT nome FROM tst.pai WHERE dia = $1 AND 2 = 2"), day).startsWith(QLatin1String("ORA-03113")));
    EXPECT_NO_THROW(c->Rollback());
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(Native{*other}.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id = 200")).toLongLong(), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT nome FROM tst.pai WHERE dia = $1 AND 2 = 2"), day), QStringLiteral("um"));
}

// A list needs no answer of the reading session's settings, nor of the
// clerk's state brought to it, nor does a first use whose values the guess
// writes as the statement's own types would: each travels with the list,
// in its round trip. Measured against the same list where there is
// nothing to carry, and the session's start-up alone; nor is the server
// asked again for the TLS the clerk's session found it without.
TEST_F(ServerFirstUse, WhatAListNeedsNoAnswerOfTravelsWithIt)
{
    Connection *mine = Counted();
    if (!mine)
        GTEST_SKIP() << kNoPath;
    // What a session's start-up alone takes on the same path, without the
    // question of TLS where the clerk's found the server has none.
    const QString bare = c->Location() + QStringLiteral(" host=127.0.0.1 port=%1").arg(path->Port());
    bool tls = false;
    auto startUp = [&](const QString &location) {
        const long long from = path->Turns();
        PGconn *started = PQconnectdb(location.toUtf8().constData());
        EXPECT_EQ(PQstatus(started), CONNECTION_OK);
        tls = PQsslInUse(started);
        PQfinish(started);
        return path->Turns() - from;
    };
    long long start = startUp(bare);
    if (!tls)
        start = startUp(bare + QStringLiteral(" sslmode=disable"));
    mine->SetState(QStringLiteral("EMPRESA"), 7);
    const QString list = QStringLiteral("SELECT current_setting('tolva.empresa') || ' ' || current_setting('DateStyle') "
                                        "FROM tst.pai WHERE id = $1");
    auto turns = [&](const QString &sql, const QVariant &value, const char *expected) {
        // Whatever the last list left to end has ended first.
        QCoreApplication::processEvents();
        if (!ReadingState().isEmpty())
            ReadingStateOnceEnded();
        // and the end's answer has passed the path: a list sent before it
        // has would go behind the end, in no turn of its own.
        QThread::msleep(30);
        const long long from = path->Turns();
        EXPECT_EQ(FirstValue(sql, value, mine), QLatin1String(expected)) << sql.toStdString();
        return path->Turns() - from;
    };
    const long long made = turns(list + QStringLiteral(" AND 1 = 1"), 1, "7 ISO, DMY");
    const long long again = turns(list + QStringLiteral(" AND 2 = 2"), 1, "7 ISO, DMY");
    EXPECT_LE(made, again + start);
    // The clerk's state changed since the list last opened: the most the
    // list takes unchanged, the fewest after a change, of a few tries, as a
    // loaded machine now and then counts a turn more or fewer.
    long long same = 0, changed = 1 << 20;
    for (int company = 8; company < 11; ++company) {
        const QByteArray before = QByteArray::number(company - 1) + " ISO, DMY", after = QByteArray::number(company) + " ISO, DMY";
        same = std::max(same, turns(list + QStringLiteral(" AND 2 = 2"), 1, before.constData()));
        mine->SetState(QStringLiteral("EMPRESA"), company);
        changed = std::min(changed, turns(list + QStringLiteral(" AND 2 = 2"), 1, after.constData()));
    }
    EXPECT_LE(changed, same);
    // A date standing alone as a column, beside a first use no guess can miss.
    const long long lone = turns(QStringLiteral("SELECT $1 AS dia FROM tst.pai WHERE id = 1"), day, "15/03/2024 00:00:00");
    const long long sure = turns(QStringLiteral("SELECT length($1) FROM tst.pai WHERE id = 1"), QStringLiteral("um"), "2");
    EXPECT_LE(lone, sure);
}

// A list's read ends with no wait for the end's answer, and the next list,
// should it come before that answer, goes behind the end: two lookups in
// one action, or with the end of the first sent between them at the
// program's return to its event loop (its answer held back on the path),
// take no more turns than one lookup and one more; the read transaction is
// over once the action ended, and a session lost with its end on the way
// is made again for the list behind it, which gives its rows.
TEST_F(ServerFirstUse, AListAfterTheEndOfTheOneBeforeWaitsForNoAnswerOfIt)
{
    Connection *mine = Counted();
    if (!mine)
        GTEST_SKIP() << kNoPath;
    const QString lookup = QStringLiteral("SELECT nome FROM tst.pai WHERE id = $1");
    auto settled = [&] {
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    };
    EXPECT_EQ(FirstValue(lookup, 1, mine), QStringLiteral("um"));
    settled();
    // The most a lookup alone takes, the measure the fewest of each case
    // is held to: a loaded machine now and then counts a turn more or fewer.
    long long one = -1;
    for (int run = 0; run < 3; ++run) {
        const long long from = path->Turns();
        EXPECT_EQ(FirstValue(lookup, 1, mine), QStringLiteral("um"));
        one = std::max(one, path->Turns() - from);
        settled();
    }
    const struct {
        const char *what;
        bool endSent;   // at the event loop, between the two, its answer held back
        bool lost;      // and the reading session gone meanwhile
        const char *second;
    } cases[] = {
        {"in one action", false, false, "SELECT nome FROM tst.pai WHERE id = $1"},
        {"the end on its way", true, false, "SELECT nome FROM tst.pai WHERE id = $1"},
        {"the end on its way, a first use behind it", true, false, "SELECT nome FROM tst.pai WHERE id = $1 AND 5 = 5"},
        {"the session lost with the end on its way", true, true, "SELECT nome FROM tst.pai WHERE id = $1"},
    };
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        long long two = -1;
        // A suite's load may count a batch that reached the path in pieces
        // as turns of their own, in several runs running: it tries on, up to
        // eight runs, until the case has been seen as cheap as it is.
        for (int run = 0; run < 8 && (run < 3 || (!k.lost && two > one + 1)); ++run) {
            const QString second = QString::fromLatin1(k.second).replace(QLatin1String("5 = 5"), QStringLiteral("%1 = %1").arg(++n));
            const long long from = path->Turns();
            EXPECT_EQ(FirstValue(lookup, 1, mine), QStringLiteral("um"));
            std::thread resume;
            if (k.endSent) {
                path->Stall();
                QThread::msleep(50);   // the path's thread has seen it
                QCoreApplication::processEvents();
                if (k.lost)
                    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                                      "WHERE application_name = 'cambio (leitura)' AND datname = current_database()"));
                resume = std::thread([&] {
                    QThread::msleep(150);
                    path->Resume();
                });
            }
            const QString got = FirstValue(second, 2, mine);
            EXPECT_EQ(got, QStringLiteral("dois")) << got.toStdString();
            if (resume.joinable())
                resume.join();
            const long long turns = path->Turns() - from;
            two = two < 0 ? turns : std::min(two, turns);
            settled();
        }
        // Made again, the session costs its start-up and a preparation.
        if (!k.lost)
            EXPECT_LE(two, one + 1);
    }
}

// The reading session's settings, refused by the server as they travel
// with its first list, fail as they failed alone: at the session's first
// making the clerk reads his lists himself, as when the server would not
// have a second session; on a session made again the list fails with the
// refusal, and the next one, the setting right again, reads with them all.
TEST_F(ServerFirstUse, ReadingSettingsTheServerRefusesFailAsTheyDidAlone)
{
    const QString timeout = QStringLiteral("SELECT current_setting('lock_timeout') FROM tst.pai WHERE id = $1");
    const QString clerks = Native{*c}.Value(QStringLiteral("SELECT current_setting('lock_timeout')")).toString();
    const int busy = db::BusyTimeout();
    struct Restore {
        int busy;
        ~Restore() { db::SetBusyTimeout(busy); }
    } restore{busy};
    db::SetBusyTimeout(-1);
    EXPECT_EQ(FirstValue(timeout, 1), clerks);
    EXPECT_EQ(FirstValue(timeout + QStringLiteral(" AND 1 = 1"), 1), clerks);
    EXPECT_EQ(ReadingStateOnceEnded(QString()), QString());
    db::SetBusyTimeout(busy);

    auto second = Connection::Open(c->Location(), QStringLiteral("TOLVA"));
    EXPECT_EQ(FirstValue(timeout, 1, second.get()), clerks);
    QCoreApplication::processEvents();
    ASSERT_EQ(ReadingStateOnceEnded(), QStringLiteral("idle"));
    Native{*other}.Run(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                      "WHERE application_name = 'cambio (leitura)' AND datname = current_database()"));
    db::SetBusyTimeout(-1);
    QString refused = FirstValue(timeout + QStringLiteral(" AND 2 = 2"), 1, second.get());
    if (refused.startsWith(QLatin1String("ORA-03113")))   // the loss met before it was seen
        refused = FirstValue(timeout + QStringLiteral(" AND 2 = 2"), 1, second.get());
    EXPECT_TRUE(refused.startsWith(QLatin1String("ORA-")) && refused.contains(QLatin1String("lock_timeout"))) << refused.toStdString();
    db::SetBusyTimeout(busy);
    EXPECT_EQ(FirstValue(timeout + QStringLiteral(" AND 2 = 2"), 1, second.get()), clerks);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT current_setting('search_path') FROM tst.pai WHERE id = $1"), 1, second.get()),
              QStringLiteral("oracompat, pg_catalog, public"));
}

// Reads sent ahead are prepared together; one the server refuses there
// fails at its own open, and the others, and the caller's transaction
// around them, go on as if it had never been sent.
TEST_F(ServerAhead, AReadRefusedAtItsPreparationAmongThoseSentAheadFailsAtItsOwnOpenAlone)
{
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside one");
        const QString mark = inTransaction ? QStringLiteral("1") : QStringLiteral("2");
        if (inTransaction) {
            c->Begin();
            Native{*c}.Run(QStringLiteral("INSERT INTO tst.pai(id, nome) VALUES (5, 'cinco')"));
        }
        // Texts of their own, prepared by nothing before.
        auto before = Query(byId + QStringLiteral(" AND %1 = %1").arg(mark), 5);
        auto refused = Query(QStringLiteral("SELECT NOME FROM TST.NADA WHERE ID = :ID AND %1 = %1").arg(mark), 1);
        auto after = Query(count + QStringLiteral(" WHERE %1 = %1").arg(mark));
        for (db::TQuery *q : {before.get(), refused.get(), after.get()})
            q->Prepare();
        db::TQuery::OpenAhead({before.get(), refused.get(), after.get()});
        EXPECT_EQ(First(*before), inTransaction ? QStringLiteral("cinco") : QStringLiteral("<none>"));
        const QString error = errorOf([&] { refused->Open(); });
        EXPECT_TRUE(error.startsWith(QLatin1String("ORA-00942"))) << error.toStdString();
        refused->Close();
        EXPECT_EQ(First(*after), QStringLiteral("1"));
        if (inTransaction) {
            EXPECT_TRUE(c->InTransaction());
            EXPECT_NO_THROW(c->Commit());
            EXPECT_EQ(Native{*Second()}.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 5")).toString(), QStringLiteral("cinco"));
            Native{*c}.Run(QStringLiteral("DELETE FROM tst.pai WHERE id = 5"));
        }
    }
}

// A read sent ahead before its statement was prepared in the session is
// prepared in the batch: guessed wrong, or writing where it only should
// read, it leaves nothing, and its open reads it as the statement is.
TEST_F(ServerAhead, AReadPreparedInItsBatchLeavesNothingOfAWrongGuess)
{
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.anotado(texto text); "
                                    "CREATE FUNCTION tst.anota(x text) RETURNS text VOLATILE LANGUAGE sql AS "
                                    "'INSERT INTO tst.anotado VALUES (x); SELECT x'"));
    const QDateTime day(QDate(2024, 3, 15), QTime(0, 0));
    auto noted = Query(QStringLiteral("SELECT TST.ANOTA(:ID) T FROM DUAL"), day);
    auto name = Query(byId, 2);
    for (db::TQuery *q : {noted.get(), name.get()})
        q->Prepare();
    db::TQuery::OpenAhead({noted.get(), name.get()});
    EXPECT_EQ(First(*name), QStringLiteral("dois"));
    const QString value = First(*noted);
    EXPECT_EQ(Native{*c}.Rows(QStringLiteral("SELECT texto FROM tst.anotado")), (QList<QVariantList>{{value}}));
    EXPECT_TRUE(value.startsWith(QLatin1String("15/03/2024"))) << value.toStdString();
}

namespace {

// A plain statement's first use in a session is prepared in the round trip
// that runs it, its values written for the types guessed (by their kind,
// as no session of this program prepared the text). Where the server types
// them otherwise nothing of it runs there, and it runs again as its own
// types make it: whatever the guess, it writes what it writes once
// prepared, and fails as it then fails.
struct FirstWrite {
    const char *what, *sql;   // $1 the row's id, $2 the value
    QVariant value;
    const char *expected;     // what the row then holds (see kHeld)
    bool guessed;             // the guess is the server's: no round trip of its own
};

const char *const kHeld = "SELECT concat_ws('|', valor::float8::text, to_char(dia, 'YYYY-MM-DD HH24:MI'), texto) FROM tst.pai WHERE id = $1";

const FirstWrite kFirstWrites[] = {
    {"a number where the server has a number", "UPDATE tst.pai SET valor = $2 WHERE id = $1", 2.5, "2.5", true},
    {"a date where the server has a timestamp", "UPDATE tst.pai SET dia = $2 WHERE id = $1", QDateTime(QDate(2024, 3, 15), QTime(10, 20)),
     "2024-03-15 10:20", true},
    {"a text where the server has a text", "UPDATE tst.pai SET texto = $2 WHERE id = $1", QStringLiteral("abc"), "abc", true},
    {"a date where the server has a text", "UPDATE tst.pai SET texto = $2 || '' WHERE id = $1", QDateTime(QDate(2024, 3, 15), QTime(10, 20)),
     "15/03/2024 10:20:00", false},
    {"a whole number where the server has an integer", "UPDATE tst.pai SET valor = coalesce($2, 0) / 2 WHERE id = $1", 1, "0.5", false},
    {"a number written with the session's decimal sign", "UPDATE tst.pai SET valor = $2 WHERE id = $1", QStringLiteral("1234,5"), "1234.5", false},
};

// Where a case runs: outside a transaction, in the caller's, or in one a
// script began (whose statements run under no savepoint of their own).
enum class Place { Outside, Caller, Script };
constexpr Place kPlaces[] = {Place::Outside, Place::Caller, Place::Script};
const char *whereOf(Place place)
{
    return place == Place::Outside ? "outside a transaction" : place == Place::Caller ? "in the caller's transaction" : "in a script's";
}

// The `n`th case's text, its own (no session of this program prepared it
// yet); inside a transaction, begun for it with a row written first.
QString OwnText(Connection &session, const char *sql, int n, Place place)
{
    if (place != Place::Outside) {
        place == Place::Caller ? session.Begin() : session.ExecuteScript(QStringLiteral("BEGIN"));
        Native{session}.Run(QStringLiteral("INSERT INTO tst.filho VALUES ($1, 1)"), {100 + n});
    }
    return QStringLiteral("%1 AND %2 = %2").arg(QLatin1String(sql)).arg(n);
}

// The transaction the case ran in goes on, and commits what it wrote.
void Commits(Connection &session, Place place)
{
    if (place == Place::Outside)
        return;
    EXPECT_TRUE(session.InTransaction());
    EXPECT_NO_THROW(place == Place::Caller ? session.Commit() : session.ExecuteScript(QStringLiteral("COMMIT")));
    EXPECT_FALSE(session.InTransaction());
}

} // namespace

TEST_F(Server, AStatementsFirstWriteTakesNoTurnOfItsOwnAndWritesWhatItsSecondWrites)
{
    Connection *session = Counted();
    if (!session)
        GTEST_SKIP() << kNoPath;
    Native mine{*session};
    const QString clear = QStringLiteral("UPDATE tst.pai SET valor = NULL, dia = NULL, texto = NULL WHERE id = 1");
    mine.Run(clear);
    mine.Value(QString::fromLatin1(kHeld), {1});
    int n = 0;
    for (const Place place : kPlaces) {
        for (const FirstWrite &w : kFirstWrites) {
            SCOPED_TRACE(w.what);
            SCOPED_TRACE(whereOf(place));
            // A wrong guess costs what the preparation of its own did, and
            // the retyping as numbers; in a script's transaction, which a
            // wrong guess would undo, it is prepared on its own as before.
            // In the caller's transaction the undo of the guessed run may
            // go in a turn of its own, when its failure is read where the
            // statement's reading ends.
            const long long allowance = w.guessed && place != Place::Script ? 0 : place == Place::Caller ? 3 : 2;
            // The fewest of a few tries, each on a text of its own: on a
            // loaded machine the proxy may see the server answer part of a
            // batch before the rest of it has gone, and count a turn no
            // wait was for.
            long long first = 0, second = 0;
            for (int attempt = 0; attempt < 6 && (attempt == 0 || first > second + allowance); ++attempt) {
                const QString sql = OwnText(*session, w.sql, ++n, place);
                long long before = path->Turns();
                mine.Run(sql, {1, w.value});
                first = path->Turns() - before;
                EXPECT_EQ(mine.Value(QString::fromLatin1(kHeld), {1}).toString(), QLatin1String(w.expected));
                mine.Run(clear);
                before = path->Turns();
                mine.Run(sql, {1, w.value});
                second = path->Turns() - before;
                EXPECT_EQ(mine.Value(QString::fromLatin1(kHeld), {1}).toString(), QLatin1String(w.expected));
                mine.Run(clear);
                Commits(*session, place);
                if (place != Place::Outside)
                    EXPECT_EQ(Native{*c}.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id = $1"), {100 + n}).toLongLong(), 1);
            }
            EXPECT_LE(first, second + allowance);
        }
    }
    // A query's first use reads its rows whole where the catalogue must
    // name their columns (a table made since it was read), one by one where
    // it can: all of them, named either way.
    mine.Run(QStringLiteral("CREATE TABLE tst.nova(a numeric)"));
    mine.Run(QStringLiteral("INSERT INTO tst.nova SELECT generate_series(1, 5)"));
    for (const QString &sql : {QStringLiteral("SELECT a FROM tst.nova WHERE a >= $1 ORDER BY a"),
                               QStringLiteral("SELECT id FROM tst.pai WHERE id >= $1 ORDER BY id")}) {
        SCOPED_TRACE(sql.toStdString());
        auto st = session->Prepare(sql, {QStringLiteral("V")});
        st->Execute([](const QString &) { return QVariant(1); });
        std::vector<db::RawValue> row(size_t(st->ColumnCount()));
        QStringList read;
        while (st->Next(row.data()))
            read << row[0].ToVariant().toString();
        EXPECT_EQ(read.size(), sql.contains(QLatin1String("nova")) ? 5 : 2);
        EXPECT_EQ(st->ColumnOrigin(0), sql.contains(QLatin1String("nova")) ? QStringLiteral("TST.NOVA.A") : QStringLiteral("TST.PAI.ID"));
    }
}

// A first use that fails fails as the statement prepared fails, with the
// same words, and a transaction around it goes on.
TEST_F(Server, AStatementsFirstUseFailsAsItsSecondAndLeavesTheTransactionWhole)
{
    const struct {
        const char *what, *sql;
        QVariant value;
        const char *error;
    } failures[] = {
        {"a table that is not there", "UPDATE tst.nada SET valor = $2 WHERE id = $1", 1, "ORA-00942"},
        {"a syntax error", "UPDATE tst.pai SET valor = = $2 WHERE id = $1", 1, "ORA-"},
        {"a key already there", "INSERT INTO tst.pai(id, nome) SELECT $1, $2 WHERE 0 = 0", QStringLiteral("x"), "ORA-00001"},
        {"a column that takes no null", "UPDATE tst.pai SET nome = $2 WHERE id = $1", QVariant(), "ORA-01400"},
        {"a value the server refuses", "UPDATE tst.pai SET valor = $2 WHERE id = $1", QStringLiteral("abc"), "ORA-01722"},
        {"a day that does not exist where the server has a date", "UPDATE tst.pai SET dia = $2 WHERE id = $1", QStringLiteral("31/02/2024"),
         "ORA-01839"},
    };
    Native mine{*c};
    int n = 0;
    // In a script's transaction a failure undoes it whole, as the server
    // has it: only the caller's goes on.
    for (const Place place : {Place::Outside, Place::Caller}) {
        for (const auto &f : failures) {
            SCOPED_TRACE(std::string(f.what) + ", " + whereOf(place));
            const QString sql = OwnText(*c, f.sql, ++n, place);
            const QString first = errorOf([&] { mine.Run(sql, {1, f.value}); });
            const QString second = errorOf([&] { mine.Run(sql, {1, f.value}); });
            EXPECT_TRUE(first.startsWith(QLatin1String(f.error))) << first.toStdString();
            EXPECT_EQ(first, second);
            if (place == Place::Caller)
                mine.Run(QStringLiteral("INSERT INTO tst.filho VALUES ($1, 1)"), {200 + n});
            Commits(*c, place);
            if (place == Place::Caller)
                EXPECT_EQ(Native{*Second()}.Value(QStringLiteral("SELECT count(*) FROM tst.filho WHERE id IN ($1, $2)"), {100 + n, 200 + n})
                              .toLongLong(),
                          2);
            EXPECT_EQ(mine.Value(QStringLiteral("SELECT nome FROM tst.pai WHERE id = 1")).toString(), QStringLiteral("um"));
        }
    }
}

// A write held for the commit, prepared in the COMMIT's round trip, writes
// what the same save writes alone, whatever the guess; one the server
// will not count (a table whose rule rewrites it) is written as written.
TEST_F(Server, AWriteHeldForTheCommitOnItsFirstUseWritesWhatItWritesAlone)
{
    auto other = Second();
    Native theirs{*other};
    c->ExecuteNative(QStringLiteral("CREATE TABLE tst.regrado (LIKE tst.pai); CREATE TABLE tst.anotado(id numeric); "
                                    "CREATE RULE anota AS ON INSERT TO tst.regrado DO ALSO INSERT INTO tst.anotado VALUES (NEW.id)"));
    db::TDatabase base(QStringLiteral("Data_Base_Primeira"));
    base.SetHandle(c.get());
    const struct {
        const char *what, *insert;
        qint64 id;
        const char *expected;   // the row's valor and texto
    } cases[] = {
        {"guessed right", "INSERT INTO tst.pai(id, nome, valor) VALUES (:ID, :NOME, :VALOR)", 40, "1|"},
        {"a whole number where the server has an integer", "INSERT INTO tst.pai(id, nome, valor) VALUES (:ID, :NOME, coalesce(:VALOR, 0) / 2)", 42,
         "0.5|"},
        {"a date where the server has a text", "INSERT INTO tst.pai(id, nome, texto) VALUES (:ID, :NOME, :DIA || '')", 44, "|15/03/2024 00:00:00"},
        {"counted by no server", "INSERT INTO tst.regrado(id, nome, valor) VALUES (:ID, :NOME, :VALOR)", 60, "1|"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        QStringList held;
        for (const bool inTransaction : {true, false}) {
            db::TUpdateSQL upd;
            // A text of its own each time: its first use in the session.
            upd.InsertSQL.SetText(QString::fromLatin1(k.insert) + (inTransaction ? QString() : QStringLiteral(" ")));
            db::TQuery q;
            q.Database = &base;
            const QString table = QString::fromLatin1(k.insert).section(QLatin1Char(' '), 2, 2).section(QLatin1Char('('), 0, 0);
            q.SQL().SetText(QStringLiteral("SELECT id, nome, valor, dia FROM %1 WHERE id = :ID").arg(table));
            q.ParamByName(QStringLiteral("ID")).SetValue(k.id);
            q.UpdateObject = &upd;
            q.Open();
            const QString error = errorOf([&] {
                std::optional<db::TDatabase::CommitFollows> follows;
                if (inTransaction) {
                    base.StartTransaction();
                    follows.emplace(base);
                }
                q.Insert();
                q.FieldByName(QStringLiteral("ID")).SetValue(k.id + (inTransaction ? 0 : 1));
                q.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("novo"));
                q.FieldByName(QStringLiteral("VALOR")).SetValue(1);
                q.FieldByName(QStringLiteral("DIA")).SetValue(QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
                q.Post();
                follows.reset();
                if (inTransaction)
                    base.Commit();
            });
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_FALSE(base.InTransaction());
            held << theirs.Value(QStringLiteral("SELECT coalesce(valor::float8::text, '') || '|' || coalesce(texto, '') FROM %1 WHERE id = $1")
                                     .arg(QString::fromLatin1(k.insert).section(QLatin1Char(' '), 2, 2).section(QLatin1Char('('), 0, 0)),
                                 {k.id + (inTransaction ? 0 : 1)})
                        .toString();
        }
        EXPECT_EQ(held[0], QLatin1String(k.expected));
        EXPECT_EQ(held[0], held[1]);
    }
    EXPECT_EQ(theirs.Value(QStringLiteral("SELECT count(*) FROM tst.anotado")).toLongLong(), 2);
    base.SetHandle(nullptr);
}

// A new row's key drawn as a screen draws it, sent ahead with the lookups
// of the same step before either was prepared in the session: the draw
// travels in their batch, on the clerk's session, and its open takes that
// number and leaves the lookup's answer to its own open, so that it costs
// no more turns than when both statements are known.
TEST_F(ServerAhead, AKeyDrawnAheadAtItsFirstUseCostsNoMoreTurnsThanWhenKnownAndLeavesTheOtherAnswers)
{
    if (!CountTurns())
        GTEST_SKIP() << kNoPath;
    c->ExecuteNative(QStringLiteral("CREATE SEQUENCE tolva_fin.sq_tst_chave"));
    auto on = [this](const QString &oracle, const QVariant &id = {}) { return CountedQuery(oracle, id); };
    auto last = [&] { return Native{*c}.Value(QStringLiteral("SELECT last_value FROM tolva_fin.sq_tst_chave")).toLongLong(); };
    // The session made and its settings sent, as by the screen before;
    // read ahead, so that the reading session has nothing on its way.
    auto before = on(byId, 1);
    db::TQuery::OpenAhead({before.get()});
    EXPECT_EQ(First(*before), QStringLiteral("um"));
    // The fewest of a few tries, each on texts of its own: on a loaded
    // machine the proxy may see the server answer part of a batch before
    // the rest of it has gone, and count a turn no wait was for. Under a
    // whole suite's load that can happen to every one of three tries, so
    // they go on, up to eight, until the first use has been seen as cheap.
    long long turns[2] = {1 << 20, 1 << 20};
    for (int round = 0; round < 8 && (round < 3 || turns[0] > turns[1]); ++round) {
        for (const bool known : {false, true}) {
            SCOPED_TRACE(known ? "both known" : "first use");
            QCoreApplication::sendPostedEvents();
            auto key = on(QStringLiteral("SELECT TOLVA_FIN.SQ_TST_CHAVE.NEXTVAL SEQUENCIAL%1 FROM DUAL").arg(round));
            auto name = on(QStringLiteral("SELECT NOME CHAVE_NOME%1 FROM TST.PAI WHERE ID = :ID").arg(round), 2);
            const long long start = path->Turns();
            db::TQuery::OpenAhead({key.get(), name.get()});
            sent.clear();
            const QString number = First(*key);
            EXPECT_EQ(First(*name), QStringLiteral("dois"));
            turns[known] = std::min(turns[known], path->Turns() - start);
            EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1String(" | ")).toStdString();
            // The number the open gives is the one drawn, and only one was.
            EXPECT_EQ(number.toLongLong(), last());
        }
    }
    EXPECT_LE(turns[0], turns[1]);
}

// A number bound beside a whole number ("NVL(:ID, 0)", ":ID = 0", a
// DECODE with a whole default), which the server alone would make an
// integer, is right at its first use sent ahead: its open takes the answer
// that came, sending nothing again, and the statement takes a fraction
// after a whole number.
TEST_F(ServerAhead, ANumberBesideAWholeNumberIsRightAtItsFirstUseAndTakesAFractionAfter)
{
    const struct {
        const char *what, *sql;
        double whole, fraction;
        const char *first, *then;
    } cases[] = {
        {"beside a zero", "SELECT NOME N%1 FROM TST.PAI WHERE (:ID = 0 OR ID = :ID) AND ID < 2.5 ORDER BY ID DESC", 2, 1.5,
         "dois", "<none>"},
        {"with a whole default", "SELECT NVL(:ID, 0) * 2 N%1 FROM DUAL", 1, 1.25, "2", "2,5"},
        {"a DECODE's other result", "SELECT DECODE(:ID, NULL, 0, :ID) * 2 N%1 FROM DUAL", 1, 1.25, "2", "2,5"},
    };
    auto before = Query(byId, 1);
    db::TQuery::OpenAhead({before.get()});
    EXPECT_EQ(First(*before), QStringLiteral("um"));
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString sql = QString::fromLatin1(k.sql).arg(++n);
        QCoreApplication::sendPostedEvents();
        auto q = Query(sql, k.whole);
        db::TQuery::OpenAhead({q.get()});
        sent.clear();
        EXPECT_EQ(First(*q), QLatin1String(k.first));
        EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1String(" | ")).toStdString();
        auto fraction = Query(sql, k.fraction);
        EXPECT_EQ(First(*fraction), QLatin1String(k.then));
    }
}

// A draw the server refuses, for a sequence it does not have or one used
// up, fails at the open that asked for it with the server's words, sent
// ahead at its first use or known, or opened alone; the lookup sent with
// it still answers its own open.
TEST_F(ServerAhead, ADrawTheServerRefusesFailsAtItsOwnOpenWithTheServersWords)
{
    c->ExecuteNative(QStringLiteral("CREATE SEQUENCE tolva_fin.sq_tst_curta MINVALUE 0 MAXVALUE 1 START 1; SELECT nextval('tolva_fin.sq_tst_curta')"));
    const struct {
        const char *what, *oracle, *code;
    } cases[] = {
        {"no such sequence", "SELECT TOLVA_FIN.SQ_TST_NADA.NEXTVAL SEQUENCIAL FROM DUAL", "ORA-00942"},
        {"sequence used up", "SELECT TOLVA_FIN.SQ_TST_CURTA.NEXTVAL SEQUENCIAL FROM DUAL", "2200H"},
    };
    for (const auto &k : cases) {
        QStringList errors;
        for (const char *how : {"ahead at its first use", "ahead, known", "alone"}) {
            SCOPED_TRACE(std::string(k.what) + ", " + how);
            QCoreApplication::sendPostedEvents();
            auto key = Query(QString::fromLatin1(k.oracle));
            auto name = Query(byId, 2);
            const bool ahead = QLatin1String(how) != QLatin1String("alone");
            if (ahead)
                db::TQuery::OpenAhead({key.get(), name.get()});
            sent.clear();
            errors << errorOf([&] { key->Open(); });
            key->Close();
            EXPECT_TRUE(errors.back().contains(QLatin1String(k.code))) << errors.back().toStdString();
            EXPECT_EQ(First(*name), QStringLiteral("dois"));
            if (ahead)
                EXPECT_EQ(Sent(QStringLiteral("NOME FROM TST.PAI")), 0);
        }
        EXPECT_EQ(errors, QStringList(errors.size(), errors.front()));
    }
}
