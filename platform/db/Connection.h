#pragma once
// One open SQLite connection of the host's database, with the per-connection
// state that Oracle keeps per session: user name and id, package state
// (session company, rights, formats) and the server clock.
#include "platform/db/Errors.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Connection {
public:
    // location: a file path, or a URI ("file:..."); MemoryLocation(name)
    // gives an in-memory database that every connection of this process
    // opening the same name shares. Runs the registered setup hooks.
    static std::unique_ptr<Connection> Open(const QString &location, const QString &userName);
    static QString MemoryLocation(const QString &name);
    // For tests whose second connection must read while the first writes
    // (the in-memory form serialises them): a WAL file in a folder of this
    // process, removed at exit, written without waiting for the disk. The
    // folder exists only once a location in it was asked for.
    static QString TemporaryFileLocation(const QString &name);
    // Where the sequences of the database at `location` live: a database of
    // their own beside it ("<file>-sequences"), so that NEXTVAL commits on
    // its own, outside the caller's transaction and its lock.
    static QString SequenceLocation(const QString &location);
    // Opens a new database: base objects (DUAL, the sequence table) plus
    // every registered schema script.
    static std::unique_ptr<Connection> Create(const QString &location, const QString &userName);

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *Handle() const { return m_db; }
    const QString &Location() const { return m_location; }
    const QString &UserName() const { return m_userName; }   // upper case
    qint64 UserId() const { return m_userId; }
    void SetUserId(qint64 id) { m_userId = id; }

    // Package state of the session ("EMPRESA", "NO_INSERT", ...).
    QVariant State(const QString &key) const { return m_state.value(key); }
    void SetState(const QString &key, const QVariant &value) { m_state.insert(key, value); }
    QHash<QString, QVariant> &StateMap() { return m_state; }

    double ServerNow() const;   // SYSDATE, days since 1899-12-30

    // Plain SQLite (no dialect translation). Values bind by position;
    // the empty text binds NULL. Errors raise EDatabaseError with
    // Oracle-style text.
    void ExecuteScript(const QString &sqliteText);
    int Execute(const QString &sqliteSql, const QVariantList &binds = {});
    QVariant SelectValue(const QString &sqliteSql, const QVariantList &binds = {});
    QList<QVariantList> SelectRows(const QString &sqliteSql, const QVariantList &binds = {});

    // seq.NEXTVAL: the name schema-qualified or alone, any case. The value
    // is spent at once, whatever becomes of the caller's transaction.
    qint64 NextSequenceValue(const QString &sequence);
    // The connection of the sequence store, opened on first use; statements
    // of this connection reach its rows as "SYS.SEQUENCES".
    Connection &Sequences();

    bool InTransaction() const;
    // A write transaction: it takes the write lock at once, waiting up to
    // the busy time-out for another session's, so it never fails half-way
    // on a lock that a read of the same transaction could not upgrade.
    void Begin();
    void Commit();
    void Rollback();

    // Makes the database routines and Oracle functions callable on this
    // connection; done by Open, exposed for routines registered later.
    void RegisterFunctions();

private:
    Connection() = default;
    static std::unique_ptr<Connection> OpenBare(const QString &location, const QString &userName, bool sequenceStore = false);
    static int WaitForLock(void *connection, int attempt);
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Connection> m_sequences;
    int m_busyTimeout = 0;
    qint64 m_busySince = 0;
    QString m_location;
    QString m_userName;
    qint64 m_userId = 0;
    QHash<QString, QVariant> m_state;
};

// Oracle converts text written into DATE and NUMBER columns under the
// session's formats ('15/03/2024', '1,5'), and refuses text that is no
// number (ORA-01722). Temporary triggers of this connection do the same for
// the columns of table declared DATE or NUMBER/NUMERIC.
void InstallImplicitConversions(Connection &connection, const QString &table);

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
