#pragma once
// The host database on a PostgreSQL server, built from the same SQLite
// scripts as the embedded file: each "SCHEMA.OBJECT" becomes schema.object,
// the SQLite types the server's (DATE a date-time to the second, NUMBER an
// exact numeric), references are added once every table exists, and the
// session-private tables become per-session objects under the same names.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace hostdb {

// A column as the SQLite script declares it ("NUMBER", "DATE",
// "VARCHAR2(30)", "BLOB", "CLOB").
struct ScriptColumn {
    QString name;   // upper case, as declared
    QString type;   // upper case, as declared
};

// The PostgreSQL text of a set of SQLite scripts, kept in the order the
// server needs: tables before the references, indexes and views that use
// them, whatever the order of the scripts.
class PostgresScript {
public:
    // A schema script (tables, indexes, views, triggers, sequences).
    void AddSchema(const QString &sqliteScript);
    // The connection-private tables: each becomes a view of this session's
    // own rows under the table's name.
    void AddSessionObjects(const QString &sqliteScript);
    // Data statements (INSERT, WITH ... INSERT) against the tables added
    // before; "$HOJE" (or `dayMarker`) is the day `today`. A number written
    // into a DATE column is a day number (days since 1899-12-30).
    QString Data(const QString &sqliteScript, const QDate &today, const QString &dayMarker = QStringLiteral("$HOJE")) const;

    // Schemas, tables, sequences, references and indexes; then, once the
    // routines they call exist, the session objects, and the views and
    // triggers.
    QString Ddl() const;
    QString SessionDdl() const;
    QString ViewDdl() const;

    const QHash<QString, std::vector<ScriptColumn>> &Tables() const { return m_columns; }   // "TOLVA_FIN.TITULO_PAGAR"
    const QStringList &Views() const { return m_views; }
    const QStringList &Sequences() const { return m_sequences; }   // "TOLVA_FIN.SQ_TITULO_PAGAR"
    const QStringList &SessionTables() const { return m_sessionTables; }

private:
    QStringList m_schemas, m_tables, m_sequenceDdl, m_references, m_indexes, m_viewDdl, m_triggers, m_session;
    QHash<QString, std::vector<ScriptColumn>> m_columns;
    QStringList m_tableOrder, m_views, m_sequences, m_sessionTables;
    friend class ScriptTranslator;
};

// The server's name of a SQLite object name: "TOLVA_FIN.TITULO_PAGAR" ->
// tolva_fin.titulo_pagar, "TOLVA.PKG_TOLVA.GET_EMPRESA" ->
// tolva.pkg_tolva__get_empresa.
QString ServerName(const QString &sqliteName);
// The server's type of a column type of the scripts.
QString ServerType(const QString &sqliteType);

// The whole creation script of a server database: the platform's support
// script, the schema, the routines, and optionally the demo data of `today`.
QString ServerCreationScript(bool withDemoData, const QDate &today);
// The same, one statement at a time.
QStringList ServerCreationStatements(bool withDemoData, const QDate &today);
// The statements of a server script: split at the semicolons outside texts,
// quoted names, comments and dollar-quoted bodies.
QStringList SplitServerScript(const QString &text);

// The server routines (hostdb/sql/routines.pg.sql).
QString ServerRoutinesScript();

// The clerks' rights (hostdb/sql/grants.pg.sql), its names still to fill.
QString ServerGrantsSource();
// Who may connect to the module's database, and the time-outs of its
// sessions (hostdb/sql/database.pg.sql); run with the clerks' rights.
QString ServerDatabaseSource();
// The same for one role: what the module's screens read and write, nothing
// else; the tables of users' rights and company access read-only; the
// row-level security of the module's tables, the approval locks and the
// audit trail. Sessions of `clockRole` (none when empty; never one of
// `role`'s members) may fix the server's clock and the module's user, as
// tests do. Raises rtl::Exception for a name that is no plain role name.
QString ServerGrantScript(const QString &role, const QString &clockRole = QString());
// Gives `role` exactly those rights on the server database at `location`,
// in one transaction, connected as a DBA who may grant them. Refuses (before
// writing) a database without the module's schema, a role that does not
// exist, and a superuser or owner, for whom rights restrict nothing.
void GrantClerkRole(const QString &location, const QString &role, const QString &clockRole = QString());

// Keeps every sequence at or above the largest key it fills (server form of
// AlignSequences).
QString ServerAlignSequencesScript();

// Runs one statement of the server's own SQL; gives the first value of its
// first row (invalid when it returns none) and raises on an error.
using ServerStatement = std::function<QVariant(const QString &serverSql)>;

// Creates the schema (and demo data) on an empty server database, within the
// caller's transaction. Refuses (rtl::Exception, before writing anything) a
// database that already holds tables, views or sequences other than an
// extension's.
void CreateServerSchema(const ServerStatement &run, bool withDemoData);

// Runs statements of the server's own SQL on an open server connection.
ServerStatement ServerRunner(db::Connection &connection);
// The first value of a statement of the server's own SQL, its $1..$n bound
// to `binds`; invalid when it gives no row.
QVariant ServerValue(db::Connection &connection, const QString &serverSql, const QVariantList &binds = {});
// Its rows (at most maxRows of them when that is not negative).
QList<QVariantList> ServerRows(db::Connection &connection, const QString &serverSql, const QVariantList &binds = {},
                               int maxRows = -1);

// The objects of the module missing on the server database of an open
// connection (schemas, tables, views, sequences, the routines the host calls
// and the platform's support schema), by their server names; empty when the
// schema is complete. Only reads.
QStringList ServerSchemaProblems(db::Connection &connection);

// The checks before a schema is created, each a query of the server giving
// the reason for the user or nothing (the text ordering the database was
// created with, the role, what it already holds); the creation script
// raises them at its head too.
QString CollationProblemSql();
QString SuperuserProblemSql();
QString TablesProblemSql();

// Opens the database at `location` for the database tool, as the DBA the
// location names; a failure to connect raises rtl::Exception worded for the
// user, without any password.
std::unique_ptr<db::Connection> OpenForTool(const QString &location);

// Connects to the server database at `location` (the password from libpq's
// own sources; one written into the location is refused) and creates the
// schema there in one transaction. Raises rtl::Exception with a message for
// the user, which never shows a password.
void CreateServerDatabase(const QString &location, bool withDemoData);

} // namespace hostdb
