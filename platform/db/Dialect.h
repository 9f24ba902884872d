#pragma once
// The Oracle dialect: turns a statement text written for Oracle into what
// SQLite or PostgreSQL runs. Works on tokens; results are cached per target
// and statement text.
#include "platform/db/Engine.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlStatement.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;

// Raised for a construct the dialect does not cover; the text names it.
class EDialectError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Deepest nesting of parentheses a statement text may have: the
// translation recurses per level, and no statement of the module comes near.
constexpr int kMaxNesting = 200;

// The parameters of a statement text: names in order of first occurrence,
// spelled as first written, never taken from literals or comments.
QStringList ParseParamNames(const QString &oracleText);
// Nothing but comments and blanks.
bool IsEmptyStatement(const QString &oracleText);
// Result columns built as RPAD(expr, n) / LPAD(expr, n): alias (upper case) -> n.
QHash<QString, int> PaddedColumnSizes(const QString &oracleText);

struct Step {
    enum Kind { Sql, Call, Assign, Commit, Rollback, Nothing };
    Kind kind = Sql;
    QString sql;                 // Sql: the statement; Assign/Call: "SELECT <expressions>"
    QString routine;             // Call: full upper-case name
    int arity = 0;
    std::vector<QString> outParams;  // Call: per argument the bind receiving an OUT value, or empty
    QString target;              // Assign: the bind parameter receiving the value
    bool returnsRows = false;    // Sql: a SELECT (or WITH) read as a result set
    // Postgres: the upper-case parameter name behind each placeholder, so
    // $k binds bindNames[k - 1]; a name used twice has a placeholder per
    // use. SQLite's steps keep named binds (:NAME) and leave this empty.
    // The placeholders carry no type of their own: the engine binds text
    // untyped (so the place decides, as Oracle converts text), numbers as
    // numeric, dates as timestamp, and Null and the empty text as an untyped
    // NULL. A Call step's sql is "SELECT * FROM schema.package__routine(...)"
    // over the IN and IN OUT arguments; its result columns are the OUT values,
    // in the order of the non-empty outParams.
    QStringList bindNames;
    // What the statement is, for the connection (SqlStatement::kind): the
    // step of a call or an assignment is a query of its one row.
    StatementKind statementKind = StatementKind::Change;
    SqlStatement Statement() const { return {sql, bindNames, statementKind}; }
};

struct Translation {
    std::vector<Step> steps;
    QStringList params;
    bool isBlock = false;
    bool swallowErrors = false;  // EXCEPTION WHEN OTHERS THEN NULL
    QString error;               // set when a construct is not covered
    Engine target = Engine::Sqlite;
};

// Cached; never throws: an uncovered construct leaves Translation::error.
std::shared_ptr<const Translation> Translate(const QString &oracleText, Engine target = Engine::Sqlite);
// A routine registered later may turn a cached name into a call.
void ClearTranslationCache();
// Without the cache (benchmarks and tests of the cache itself).
std::shared_ptr<const Translation> TranslateUncached(const QString &oracleText, Engine target = Engine::Sqlite);

// The stand-in's plain SQLite statements (quoted "SCHEMA.OBJ" names, ?N
// binds) as PostgreSQL text with $N binds, for the callers of
// Connection::Execute/SelectValue/SelectRows on a server. Throws
// EDialectError for what it does not cover.
QString TranslatePlainSqlite(const QString &sqliteText);

// SQL creating on a PostgreSQL database what the translations rely on (the
// schema oracompat); the search path each connection must set, and the
// session settings it reads, are described beside it.
QString PostgresSupportScript();

bool IsKnownSchema(const QString &upperName);

// Runs every step in order on the connection. get() reads a bind value by
// name (upper case); set() receives OUT values and assignments.
struct Binds {
    std::function<QVariant(const QString &upperName)> get;
    std::function<void(const QString &upperName, const QVariant &value)> set;
};
// Returns the rows affected by the last DML step, -1 when none ran.
int ExecuteTranslation(Connection &connection, const Translation &translation, const Binds &binds);

// `forget` runs after each statement of this program's texts that may have
// written the table ("SCHEMA.TABLE"): one that is no read and names it, on
// any connection. A caller keeping what it read of the table's rows drops
// it then; writes that reach the database by other paths (another
// program, a DBA's tool) it learns of only by reading again.
void WhenWritten(const QString &table, std::function<void()> forget);

} // namespace db
