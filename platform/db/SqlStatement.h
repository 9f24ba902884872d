#pragma once
// A statement in the engine's own SQL as the dialect hands it to a
// connection: the text, the name behind each placeholder, and what the
// statement is, so that no connection has to guess it from the text.
#include <QString>
#include <QStringList>

namespace db {

enum class StatementKind {
    Change,         // no result: DML, DDL, a routine's work
    Query,          // SELECT / WITH: rows, which a server may read in batches
    RowLock,        // SELECT ... FOR UPDATE [NOWAIT]: rows, all locked as it runs
    SessionUser,    // SELECT USER FROM DUAL: the session's user name, known to the connection
    SessionUserId,  // SELECT UID FROM DUAL: the session's user id, likewise
    Begin,          // BEGIN [TRANSACTION]
    Savepoint,      // SAVEPOINT name, RELEASE [SAVEPOINT] name
    TransactionEnd, // COMMIT, END, ROLLBACK (also ROLLBACK TO a savepoint)
};

inline bool ReturnsRows(StatementKind kind)
{
    return kind == StatementKind::Query || kind == StatementKind::RowLock || kind == StatementKind::SessionUser
           || kind == StatementKind::SessionUserId;
}

struct SqlStatement {
    QString sql;
    // The value of each placeholder in order where the engine's placeholders
    // carry no name (PostgreSQL's $n); empty for named binds (SQLite's :NAME).
    QStringList bindNames;
    StatementKind kind = StatementKind::Change;
};

// What a statement text is, read from its tokens (comments and literals
// never count): for texts that did not come through the translation, such
// as plain SQLite statements and a server's native ones. A read of the
// session's user only comes out of the translation, which sees Oracle's
// USER / UID before they become an engine's function.
StatementKind ClassifyStatement(const QString &sql);
// The text holds a change of the schema (CREATE, ALTER, DROP, TRUNCATE,
// LOCK ...), which waits for every lock on the tables it touches.
bool ChangesSchema(const QString &sql);
// The server's text does nothing but draw from sequences, one row of
// numbers (SELECT nextval('seq') [[AS] name], ... [FROM oracompat.dual]):
// it changes no row any other statement reads, and a number drawn and not
// used is only a gap in the keys, as sequences are not transactional.
bool DrawsOnlyFromSequences(const QString &sql);

} // namespace db
