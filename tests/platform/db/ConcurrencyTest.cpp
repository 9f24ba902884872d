// Two sessions on one database file: write transactions wait for each other,
// and sequences behave as the host's: spent when taken, outside the caller's
// transaction and its lock.
#include "Fixture.h"
#include "support/ArquivoSqlite.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <condition_variable>
#include <thread>

using namespace dbtest;

namespace {

// Takes the next value of the sequence; the first one in a fresh fixture is 101.
const QString kNext = QStringLiteral("SELECT \"SYS.NEXTVAL\"('TOLVA_FIN.SQ_TITULO_PAGAR')");

// Counts the waits for another session's lock and lets a test block until
// one happens; restores the default time-out and hook when it ends.
class Waits {
public:
    // The time-out and the hook are set for all sessions at once, so only one Waits may be alive
    // at a time. The hook may run on another session's thread, which is why the count sits behind
    // a mutex.
    explicit Waits(int timeout = 10000)
    {
        db::SetBusyTimeout(timeout);
        db::SetBusyWaitHook([this] {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_changed.notify_all();
        });
    }
    ~Waits()
    {
        // The hook holds a pointer to this object, so it has to go before the members do.
        db::SetBusyWaitHook(nullptr);
        db::SetBusyTimeout(10000);
    }
    int Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    // Until some session waits or `done` holds.
    void AwaitWaitOr(const std::function<bool()> &done)
    {
        std::unique_lock lock(m_mutex);
        // The count is tested before sleeping, so a wait that happened before this call lets it
        // return at once.
        m_changed.wait(lock, [&] { return m_count > 0 || done(); });
    }
    void Notify() { m_changed.notify_all(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Returns the message of the error that f raises, or an empty text when it raises none, which is
// what the tests compare with for success. Exceptions not derived from rtl::Exception pass
// through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    return QString();
}

// Registers the fixture before the database is created. The file lies inside dir, so dir has to
// outlive every connection to it.
std::unique_ptr<db::Connection> newFile(const QTemporaryDir &dir)
{
    RegisterFixture();
    return db::Connection::Create(dir.filePath(QStringLiteral("host.db")), QStringLiteral("ana"));
}

} // namespace

TEST(Sequences, AValueIsNeverHandedOutAgainAfterARollback)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    RegisterFixture();
    QTemporaryDir dir;
    // The same steps run against a database in memory and against one in a file, as both must keep
    // their sequences outside the transaction.
    for (const QString &location : {db::Connection::MemoryLocation(QStringLiteral("sequences_rollback")),
                                    dir.filePath(QStringLiteral("host.db"))}) {
        SCOPED_TRACE(location.toStdString());
        auto a = db::Connection::Create(location, QStringLiteral("ana"));
        auto b = db::Connection::Open(location, QStringLiteral("bia"));
        a->Begin();
        const qint64 first = a->SelectValue(kNext).toLongLong();
        // Uses the value for a row that is then rolled back. The row goes, but 101 stays spent and
        // the next value is 102.
        a->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\"(SEQUENCIAL, NUMERO_TITULO) VALUES (?, 'desfeito')"), {first});
        a->Rollback();
        EXPECT_EQ(first, 101);
        EXPECT_EQ(a->SelectValue(kNext).toLongLong(), 102);
        // Another session, inside a transaction it then rolls back too.
        b->Begin();
        // A name in lower case and without its schema reaches the same sequence, so this follows
        // 102.
        EXPECT_EQ(b->NextSequenceValue(QStringLiteral("sq_titulo_pagar")), 103);
        b->Rollback();
        // The table holds the last value handed out, not the next one.
        EXPECT_EQ(a->SelectValue(QStringLiteral("SELECT VALUE FROM \"SYS.SEQUENCES\" WHERE NAME = 'TOLVA_FIN.SQ_TITULO_PAGAR'")).toLongLong(), 103);
        EXPECT_EQ(b->SelectValue(kNext).toLongLong(), 104);
    }
}

TEST(Sequences, TakingAValueNeitherJoinsNorWaitsForAnotherSessionsTransaction)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    QTemporaryDir dir;
    auto a = newFile(dir);
    auto b = db::Connection::Open(a->Location(), QStringLiteral("bia"));
    // A short time-out, so that a sequence that did need the other session's lock would fail soon
    // instead of stalling the test.
    Waits waits(200);
    a->Begin();
    a->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.FORNECEDOR\"(CODIGO, NOME) VALUES (40, 'pendente')"));
    // The insert before this holds the write lock of the database, and the lock stays held while b
    // takes its value.
    const qint64 inTransaction = a->SelectValue(kNext).toLongLong();
    EXPECT_EQ(b->SelectValue(kNext).toLongLong(), inTransaction + 1);
    EXPECT_EQ(waits.Count(), 0);
    a->Rollback();
    // Both values taken before the rollback stay spent, one by each session.
    EXPECT_EQ(a->SelectValue(kNext).toLongLong(), inTransaction + 2);
}

TEST(Sequences, ABusyStoreIsReportedAsBusyAndSpendsNothing)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    QTemporaryDir dir;
    auto a = newFile(dir);
    Waits waits(50);
    // This session opens the sequence store itself, not the database, so that its transaction can
    // block the store alone.
    auto other = db::Connection::Open(db::Connection::SequenceLocation(a->Location()), QStringLiteral("bia"));
    auto fresh = db::Connection::Open(a->Location(), QStringLiteral("ana"));
    other->Begin();
    const QString error = errorOf([&] { fresh->SelectValue(kNext); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-00054: O registro está em uso por outra sessão"))) << error.toStdString();
    EXPECT_GT(waits.Count(), 0);
    other->Rollback();
    // Still the first value: the call that gave up had taken nothing.
    EXPECT_EQ(fresh->SelectValue(kNext).toLongLong(), 101);
}

TEST(Sequences, AnOlderFileKeepingThemInItsOwnTableHandsThemOver)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("antigo.db"));
    // Builds a file of the older layout by script, with the sequence at 41 in the database's own
    // table. The connection is a temporary and closes when the statement ends.
    db::Connection::Open(file, QStringLiteral("ana"))
        ->ExecuteScript(QStringLiteral("CREATE TABLE DUAL(DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');"
                                       "CREATE TABLE \"SYS.SEQUENCES\"(NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL DEFAULT 0);"
                                       "INSERT INTO \"SYS.SEQUENCES\" VALUES ('TOLVA_FIN.SQ_TITULO_PAGAR', 41);"));
    auto c = db::Connection::Open(file, QStringLiteral("ana"));
    EXPECT_EQ(c->SelectValue(kNext).toLongLong(), 42);
    // In SQLite, main is the database file itself, so 0 shows that the table has left it.
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_schema WHERE name = 'SYS.SEQUENCES'")).toInt(), 0);
    c.reset();
    // Opened anew, the file goes on from 42, so the value was kept and not handed over a second
    // time.
    EXPECT_EQ(db::Connection::Open(file, QStringLiteral("ana"))->SelectValue(kNext).toLongLong(), 43);
}

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


} // namespace

// What stands at the store's name is the store, or a new one is made: a
// file of another program or a damaged store is refused, named with the
// database it belongs to, and left exactly as it was.
TEST(Sequences, AForeignOrDamagedFileAtTheStoresNameIsRefusedAndLeftAlone)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    struct Caso {
        const char *nome;
        // Gets the path of the store after the real one was deleted, and puts some other file in
        // its place.
        std::function<void(const QString &store)> prepara;
    };
    const Caso casos[] = {
        {"SQLite de outro programa", [](const QString &store) {
             // In DELETE mode SQLite leaves no extra file beside the database once a change is
             // done, which the later comparison of the file list depends on.
             testsupport::ExecutaNoArquivo(store, "PRAGMA journal_mode=DELETE; CREATE TABLE clientes(nome TEXT); INSERT INTO clientes VALUES ('x')");
         }},
        {"tabela de outro formato", [](const QString &store) {
             // The table has the store's name, but its columns are NOME and PROXIMO where the
             // store has NAME and VALUE.
             testsupport::ExecutaNoArquivo(store, "PRAGMA journal_mode=DELETE; CREATE TABLE \"SYS.SEQUENCES\"(NOME TEXT, PROXIMO REAL)");
         }},
        {"texto", [](const QString &store) {
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("isto nao e um banco de dados, mas tem tamanho suficiente para parecer um cabecalho\n");
         }},
        {"página danificada", [](const QString &store) {
             // A genuine store with 400 long names, so that its rows spread over many pages of
             // 1024 bytes.
             testsupport::ExecutaNoArquivo(store, "PRAGMA journal_mode=DELETE; PRAGMA page_size=1024;"
                           "CREATE TABLE \"SYS.SEQUENCES\"(NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL DEFAULT 0);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO \"SYS.SEQUENCES\" SELECT 'TOLVA_FIN.SQ_' || i || '_' || hex(randomblob(20)), i FROM n");
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Overwrites 2048 bytes from offset 3072, which are pages 4 and 5. The header and the
             // table definition on page 1 stay intact, so the file still looks like a store.
             f.seek(3 * 1024);
             f.write(QByteArray(2048, '\x5a'));
         }},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("caso%1.db").arg(++n));
        RegisterFixture();
        { auto made = db::Connection::Create(file, QStringLiteral("ana")); }
        const QString store = db::Connection::SequenceLocation(file);
        // Also proves that creating the database had made a store at this path.
        ASSERT_TRUE(QFile::remove(store));
        c.prepara(store);
        // Taken before the database is opened, so a change made by opening it would be noticed as
        // well as one made by asking for a value.
        const QByteArray antes = bytesOf(store);
        const QStringList arquivos = QDir(dir.path()).entryList(QDir::Files);
        auto c1 = db::Connection::Open(file, QStringLiteral("ana"));
        const QString error = errorOf([&] { c1->SelectValue(kNext); });
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("sequências"))) << error.toStdString();
        // Closing first brings anything written at close into the comparison below.
        c1.reset();
        EXPECT_EQ(bytesOf(store), antes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), arquivos);
    }
}

// A store still in the journal mode a new file is made with waits for
// another session's lock as the main file does, instead of failing at once.
TEST(Sequences, ANewStoreInRollbackJournalModeWaitsForTheLock)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    QTemporaryDir dir;
    // The connection from newFile closes at the end of this statement, so no session holds the
    // store when its journal mode is changed.
    const QString file = newFile(dir)->Location();
    const QString store = db::Connection::SequenceLocation(file);
    testsupport::ExecutaNoArquivo(store, "PRAGMA journal_mode=DELETE");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store).constData(), &other), SQLITE_OK);
    // A write under way in the rollback journal: SQLite refuses a switch to WAL
    // at once then, without asking the busy handler.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other session ends its work once this one waits for it.
    db::SetBusyTimeout(10000);
    // Called from inside the wait of fresh, on this same thread. Setting other to null makes later
    // calls do nothing and is also the sign that a wait took place.
    db::SetBusyWaitHook([&other] {
        if (other) {
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
    });
    auto fresh = db::Connection::Open(file, QStringLiteral("bia"));
    // errorOf catches a failure here, so the hook and the raw handle below are cleaned up in any
    // case.
    const QString error = errorOf([&] { EXPECT_EQ(fresh->SelectValue(kNext).toLongLong(), 101); });
    const bool waited = other == nullptr;
    // The hook refers to a local variable and must not stay set after the test returns.
    db::SetBusyWaitHook(nullptr);
    if (other)
        sqlite3_close(other);
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(waited);
    EXPECT_EQ(fresh->SelectValue(kNext).toLongLong(), 102);
}

TEST(WriteTransactions, WaitForEachOtherInsteadOfFailing)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    QTemporaryDir dir;
    auto b = newFile(dir);
    auto a = db::Connection::Open(b->Location(), QStringLiteral("ana"));
    Waits waits;
    // B reads inside its transaction before it writes: a transaction begun
    // as a reader could not take the write lock after A's commit.
    b->Begin();
    EXPECT_EQ(b->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.FORNECEDOR\"")).toInt(), 3);
    std::atomic<bool> aDone{false};
    QString aError;
    // The thread uses connection a alone. It writes aError before it ends, and the test reads that
    // only after the join.
    std::thread other([&] {
        aError = errorOf([&] {
            a->Begin();
            a->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.FORNECEDOR\"(CODIGO, NOME) VALUES (41, 'de A')"));
            a->Commit();
        });
        aDone = true;
        waits.Notify();
    });
    // Goes on once A is blocked by B's transaction, or once A has finished if nothing blocked it,
    // so the test does not hang in that case.
    waits.AwaitWaitOr([&] { return aDone.load(); });
    // Errors are caught here because the join below must be reached: destroying a thread that was
    // not joined ends the program.
    const QString bError = errorOf([&] {
        b->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.FORNECEDOR\"(CODIGO, NOME) VALUES (42, 'de B')"));
        b->Commit();
    });
    other.join();
    EXPECT_EQ(bError, QString());
    EXPECT_EQ(aError, QString());
    EXPECT_GT(waits.Count(), 0);
    EXPECT_EQ(b->SelectValue(QStringLiteral("SELECT GROUP_CONCAT(NOME, ',') FROM \"TOLVA_FIN.FORNECEDOR\" WHERE CODIGO > 40 ORDER BY CODIGO")).toString(),
              QStringLiteral("de A,de B"));
}

TEST(WriteTransactions, BusyTextsKeepTheirMeaningWhateverTheirExtendedCode)
{
    FILE_RUN_ONLY("a file's sequence store and write lock: the server keeps its own, tested in the server connection's tests");
    QTemporaryDir dir;
    auto a = newFile(dir);
    auto b = db::Connection::Open(a->Location(), QStringLiteral("bia"));
    // With a time-out of 0 a busy answer comes back at once.
    Waits waits(0);
    a->Begin();
    // A reader whose snapshot went stale cannot write: SQLite answers with
    // an extended busy code, still a busy for the user.
    b->ExecuteScript(QStringLiteral("BEGIN DEFERRED"));
    // A deferred transaction takes its snapshot at the first read. The commit of a that follows
    // makes this snapshot out of date.
    b->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.FORNECEDOR\""));
    a->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.FORNECEDOR\"(CODIGO, NOME) VALUES (43, 'x')"));
    a->Commit();
    // Waiting could not help, as b's snapshot will not become current again within this
    // transaction.
    const QString error = errorOf([&] { b->Execute(QStringLiteral("DELETE FROM \"TOLVA_FIN.FORNECEDOR\" WHERE CODIGO = 43")); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-00054: O registro está em uso por outra sessão"))) << error.toStdString();
    b->Rollback();
}
