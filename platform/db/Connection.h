#pragma once
// The connection to the host's database, on either engine.
#include "platform/db/Engine.h"
#include "platform/db/Errors.h"
#include "platform/db/FieldType.h"
#include "platform/db/SqlStatement.h"
#include "platform/rtl/ActionValue.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

struct RawValue;

// A statement prepared on one connection, its result read row by row.
class Statement {
public:
    virtual ~Statement() = default;
    // Runs it afresh with the value of each bind, asked for by name (upper
    // case, without the colon); a result is then read with Next.
    virtual void Execute(const std::function<QVariant(const QString &upperName)> &value) = 0;
    // The next row: one raw value per column, valid until the next call.
    // False at the end; a failure raises EDatabaseError.
    virtual bool Next(RawValue *row) = 0;
    // Ends the reading of the result (its snapshot, its server cursor).
    virtual void Reset() = 0;
    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;   // as the database reports it
    // The column's declared type in SQL words ("VARCHAR2(20)", "DATE",
    // "NUMBER"...), empty for an expression whose type the database cannot tell.
    virtual QByteArray ColumnDeclaration(int column) const = 0;
    // The table column the result column reads ("SCHEMA.TABLE.COLUMN"),
    // empty for an expression or where the engine does not tell.
    virtual QString ColumnOrigin(int) const { return QString(); }
    // The value Next last gave for the column is a date held as days.
    virtual bool IsDateValue(int column) const = 0;
    // Rows written by the last Execute.
    virtual int RowsAffected() const = 0;

    // A reader that leaves its result half read between calls sets this: it
    // runs before another statement of the connection would make the rest
    // unreachable, for the reader to take the rows it still wants.
    std::function<void()> OnInterrupt;
    // The rows the reader takes first (a grid's, as many as it shows): a
    // server computes and sends no more in its first batch. 0: no hint.
    int FirstRows = 0;
    // The rows the reader takes next, when fewer than a batch (what a grid
    // grown to show more uncovers): a server asks no more, and one. 0: as
    // many as a walk goes on with.
    int NextRows = 0;
};

// One open connection of the host's database, with the per-connection
// state that Oracle keeps per session: user name and id, package state
// (session company, rights, formats) and the server clock. The engine
// behind it is an embedded SQLite file or a PostgreSQL server.
class Connection {
public:
    // location: a PostgreSQL connection ("postgresql://...", "postgres://..."
    // or libpq "key=value" words such as "service=erp"), or else an SQLite
    // file path or URI ("file:..."); MemoryLocation(name) gives an in-memory
    // SQLite database that every connection of this process opening the
    // same name shares. Runs the registered setup hooks.
    static std::unique_ptr<Connection> Open(const QString &location, const QString &userName);
    static bool IsServerLocation(const QString &location);
    static QString MemoryLocation(const QString &name);
    // For tests whose second connection must read while the first writes
    // (the in-memory form serialises them): a WAL file in a folder of this
    // process, removed at exit, written without waiting for the disk. The
    // folder exists only once a location in it was asked for.
    static QString TemporaryFileLocation(const QString &name);
    // Where the sequences of the SQLite database at `location` live: a
    // database of their own beside it ("<file>-sequences"), so that NEXTVAL
    // commits on its own, outside the caller's transaction and its lock.
    static QString SequenceLocation(const QString &location);
    // Opens a new SQLite database: base objects (DUAL, the sequence table)
    // plus every registered schema script.
    static std::unique_ptr<Connection> Create(const QString &location, const QString &userName);

    virtual ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    virtual Engine Kind() const = 0;
    // What it was opened from; for a server, without any password.
    const QString &Location() const { return m_location; }
    const QString &UserName() const { return m_userName; }   // upper case
    qint64 UserId() const { return m_userId; }
    void SetUserId(qint64 id) { m_userId = id; }

    // Package state of the session ("EMPRESA", "NO_INSERT", ...).
    QVariant State(const QString &key) const { return m_state.value(key); }
    // A change of the state changes what the values kept for the current
    // action would read (the user's rights, the company).
    void SetState(const QString &key, const QVariant &value)
    {
        rtl::ForgetActionValues();
        m_state.insert(key, value);
    }
    QHash<QString, QVariant> &StateMap()
    {
        rtl::ForgetActionValues();
        return m_state;
    }

    virtual double ServerNow() = 0;   // SYSDATE, days since 1899-12-30

    // Plain SQLite text (no dialect translation; a server connection has
    // it translated to its own SQL). Values bind by position; the empty text
    // binds NULL. Errors raise EDatabaseError with Oracle-style text.
    virtual void ExecuteScript(const QString &sqliteText) = 0;
    // Statements in the engine's own SQL, run as they are (a server's DDL).
    virtual void ExecuteNative(const QString &engineText) { ExecuteScript(engineText); }
    virtual int Execute(const QString &sqliteSql, const QVariantList &binds = {}) = 0;
    virtual QVariant SelectValue(const QString &sqliteSql, const QVariantList &binds = {}) = 0;
    virtual QList<QVariantList> SelectRows(const QString &sqliteSql, const QVariantList &binds = {}) = 0;

    // A statement of the engine's own SQL, with what it is (see
    // SqlStatement). A persistent statement is kept for many runs.
    virtual std::unique_ptr<Statement> Prepare(const SqlStatement &statement, bool persistent = false) = 0;
    // The same for a text that did not come through the translation: what
    // it is is read off its tokens.
    std::unique_ptr<Statement> Prepare(const QString &sql, const QStringList &bindNames, bool persistent = false)
    {
        return Prepare(SqlStatement{sql, bindNames, ClassifyStatement(sql)}, persistent);
    }

    // Statements of this connection about to run in the current action, each
    // with its values: an engine for which every statement costs a round
    // trip sends them together now, and a later Execute of one of them with
    // the same values takes the answer that came, as long as nothing else
    // went to the database in between and the action goes on; otherwise it
    // runs as it always does. For reads without side effects only: a
    // statement sent ahead may never be asked for.
    using Ahead = std::vector<std::pair<Statement *, std::function<QVariant(const QString &upperName)>>>;
    virtual void SendAhead(const Ahead &) {}
    // Whether reads sent ahead travel at all: an engine without round trips
    // runs each as it is opened, and preparing them first only costs time.
    virtual bool TakesReadsAhead() const { return false; }
    // A dataset's query (persistent) made to be sent ahead: an engine with
    // more than one session may leave the learning of its columns to the
    // one it travels on, instead of asking the one that would read it.
    virtual std::unique_ptr<Statement> PrepareAhead(const SqlStatement &statement) { return Prepare(statement, true); }
    // Reads the caller makes right after its transaction commits, within
    // the same action: on the server they go with the COMMIT.
    virtual void SendAfterCommit(const Ahead &) {}
    // Reads of the row a write of the transaction open now is about to
    // change, in this action: the engine sends them ahead of the next
    // statement, in its round trip, and they read what was there before it
    // ran; the caller opens them after it. False when the engine takes no
    // such reads: the caller opens them first, as always.
    virtual bool SendBeforeNext(const Ahead &) { return false; }
    // The next write of the transaction open now needs no answer before
    // the commit but that it changed exactly one row: the engine may keep
    // it back to travel with the COMMIT, where changing any other number
    // of rows fails the write (with `countFailure`, its %1 the count), and
    // with it the commit. Empty: writes run at once again. False when the
    // engine runs it at once, as always.
    virtual bool HoldNextWrite(const QString &) { return false; }

    // The values of a statement's binds as this engine takes them. typeOf
    // tells the type of the value bound to a name; an engine that needs no
    // types never asks it.
    using BindValues = std::function<QVariant(const QString &upperName)>;
    using BindTypes = std::function<TFieldType(const QString &upperName)>;
    virtual BindValues TypedBinds(BindValues value, BindTypes typeOf) const;

    // seq.NEXTVAL: the name schema-qualified or alone, any case. The value
    // is spent at once, whatever becomes of the caller's transaction.
    virtual qint64 NextSequenceValue(const QString &sequence) = 0;
    // SQLite: the connection of the sequence store, opened on first use;
    // statements of this connection reach its rows as "SYS.SEQUENCES".
    // A server keeps its sequences itself and has no such store.
    virtual Connection &Sequences() = 0;

    virtual bool InTransaction() const = 0;
    // A write transaction: on SQLite it takes the write lock at once,
    // waiting up to the busy time-out for another session's, so it never
    // fails half-way on a lock that a read of the same transaction could not
    // upgrade; a server locks row by row, waiting as long for each.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    // Never fails for a connection that was lost: nothing of the
    // transaction remains on the server then either.
    virtual void Rollback() = 0;

    // Makes the database routines and Oracle functions callable on this
    // connection; done by Open, exposed for routines registered later. A
    // server has them as its own functions.
    virtual void RegisterFunctions() {}

    // Runs once the connection has closed (a test database is dropped so).
    void WhenClosed(std::function<void()> hook) { m_whenClosed.push_back(std::move(hook)); }

protected:
    Connection() = default;
    static std::unique_ptr<Connection> OpenServer(const QString &location, const QString &userName);
    QString m_location;
    QString m_userName;
    qint64 m_userId = 0;
    QHash<QString, QVariant> m_state;
    std::vector<std::function<void()>> m_whenClosed;
};

// The statements of an SQLite connection whose result is half read.
struct ReadingStatements;

class SqliteConnection final : public Connection {
public:
    ~SqliteConnection() override;
    Engine Kind() const override { return Engine::Sqlite; }
    sqlite3 *Handle() const { return m_db; }
    double ServerNow() override;
    void ExecuteScript(const QString &sqliteText) override;
    int Execute(const QString &sqliteSql, const QVariantList &binds = {}) override;
    QVariant SelectValue(const QString &sqliteSql, const QVariantList &binds = {}) override;
    QList<QVariantList> SelectRows(const QString &sqliteSql, const QVariantList &binds = {}) override;
    using Connection::Prepare;
    std::unique_ptr<Statement> Prepare(const SqlStatement &statement, bool persistent = false) override;
    qint64 NextSequenceValue(const QString &sequence) override;
    Connection &Sequences() override;
    bool InTransaction() const override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void RegisterFunctions() override;

private:
    friend class Connection;
    SqliteConnection() = default;
    static std::unique_ptr<SqliteConnection> OpenBare(const QString &location, const QString &userName,
                                                      bool sequenceStore = false);
    static int WaitForLock(void *connection, int attempt);
    // Before a statement that changes the database or ends a transaction.
    void BeforeChange(sqlite3_stmt *stmt);
    struct StatementCache;
    class Leased;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
    std::shared_ptr<ReadingStatements> m_reading;
    std::unique_ptr<SqliteConnection> m_sequences;
    int m_busyTimeout = 0;
    qint64 m_busySince = 0;
};

// Bind values behind the checks that hold for every engine: a text holding
// a NUL character is refused (EDatabaseError) before any engine sees it. The
// translation's runs and the datasets' queries bind through it.
Connection::BindValues CheckedValues(Connection::BindValues value);

// The SQLite handle of a connection; raises EDatabaseError for a server's.
sqlite3 *SqliteHandle(Connection &connection);

// The search_path of every server connection: the schema of the Oracle
// compatibility functions ahead of the catalogue's own.
QString PostgresSearchPath();

// The planner's settings of every server session, as SET commands.
QString PostgresPlannerSettings();

// How long a connection of a file database waits for another session's
// lock before failing with ORA-00054 (milliseconds; default 10000). Applies
// to connections opened afterwards.
void SetBusyTimeout(int milliseconds);
int BusyTimeout();
// Test hook: runs each time a connection finds the lock taken and waits.
void SetBusyWaitHook(std::function<void()> hook);

// The host's open connection object as handed to a TDatabase.
using HostConnection = Connection;

// Oracle-style message for the current error of a connection.
QString OracleErrorText(sqlite3 *db, int rc, const QString &statement = {});
// Binds a value (Null and '' as NULL; dates as REAL days).
void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value);
QVariant ColumnValue(sqlite3_stmt *stmt, int index);

// A column value as SQLite holds it, before any conversion. Text and blob
// bytes point into the statement (valid until its next step) or into a
// store that copied them.
struct RawValue {
    enum Kind : quint8 { Null, Integer, Real, Text, Blob };
    union {
        qint64 integer;
        double real;
        const char *bytes;
    };
    quint32 size;
    Kind kind;
    // Null, and the empty text, which Oracle takes for Null.
    bool IsNull() const { return kind == Null || (kind == Text && size == 0); }
    QVariant ToVariant() const;
    // The same into an existing variant, reusing its storage when it holds
    // a value of the same type.
    void AssignTo(QVariant &target) const;
};
RawValue ColumnRawValue(sqlite3_stmt *stmt, int index);

} // namespace db
