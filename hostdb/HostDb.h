#pragma once
// The stand-in host database: the schema of every host schema, the database
// routines registered on every connection, the connection-private objects
// and the demo data of a new database file.
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace hostdb {

// Registers the schema scripts, the routines and the connection setup with
// the database layer. Idempotent; call before opening connections.
void Install();

// Schema sources, one per host schema, in creation order ("TOLVA", ...).
QStringList SchemaNames();
QString SchemaScript(const QString &schema);
QString SessionScript();
// The connection-private tables alone (a server database makes them per
// session from these declarations).
QString ServerSessionScript();
QString DemoScript();

// A fresh private database with the production schema, for tests: in
// memory, or on the test server when MODULE_TEST_DATABASE=postgresql (a
// database of its own, dropped when the connection closes). Every call gives
// a new, empty database unless the same name is passed.
std::unique_ptr<db::Connection> OpenTestDatabase(const QString &userName = QStringLiteral("TOLVA"),
                                                  bool withDemoData = false,
                                                  const QString &name = QString());

// The test server's libpq parameters (MODULE_TEST_SERVER) when the tests run
// on PostgreSQL (MODULE_TEST_DATABASE=postgresql), else empty.
QString TestServer();
std::unique_ptr<db::Connection> OpenServerTestDatabase(const QString &server, const QString &userName,
                                                       bool withDemoData, const QString &name);

// Loads the demo data. Refuses (db::EDatabaseError) a database that already
// holds companies, banks, currencies, titles or contracts, so it never mixes
// with real data.
void LoadDemoData(db::Connection &connection);

// Creates a new database file with the schema (and the demo data). Never
// touches an existing file: when `path` exists it raises rtl::Exception and
// leaves the file as it was.
void CreateDatabaseFile(const QString &path, bool withDemoData);

// Keeps every sequence at or above the largest key it fills: one missing
// (a database whose sequence file was lost) is recreated, one behind its
// table moves up. Never lowers a value.
void AlignSequences(db::Connection &connection);

struct CheckResult {
    bool ok = false;
    QStringList problems;   // integrity, foreign-key and missing-object findings
};
// Makes the folder `path` and those above it that are missing, each its
// owner's alone (0700), as the XDG base-directory rules ask of a data
// folder; folders that exist are left as they are. False when one cannot
// be made.
bool MakePrivateFolder(const QString &path);

// Checks an existing database file: that it is an SQLite file holding this
// module's database (a file of another program is only read), integrity,
// foreign keys, and that every object of the schema is present. Problems
// are in Portuguese, for the user.
CheckResult CheckDatabaseFile(const QString &path);

// What a module user may do. Nothing given, the user reads every title of
// its companies and writes nothing.
struct ModuleUserRights {
    bool insert = false, update = false, remove = false;   // TOLVA.DIREITO_USUARIO
    bool ownTitlesOnly = false;      // sees only the titles it created
    bool changeAllocation = false;   // changes a title's cost allocation
    bool deleteOccurrence = false;   // deletes a title's occurrences
    bool deleteAllocation = false;   // deletes cost allocation lines
    QList<int> companies;            // empty: every company of the database
};

// Makes `user` (a database login, any case) a module user, or gives an
// existing one these rights instead of its own: its company access, its
// rights, its employee row, and the title species and cost objects of the
// database. In one transaction; raises rtl::Exception (nothing written) for
// an unknown company.
void AddModuleUser(db::Connection &connection, const QString &user, const ModuleUserRights &rights);

// Why `user` cannot work on `company` of the database at `location`, for
// the user and with what to do; empty when it can. On a server the command
// it suggests connects as the DBA who owns the module's schema.
QString ModuleUserProblem(db::Connection &connection, const QString &user, int company, const QString &location);

// A module user is, on a server, the login of its name in lower case
// ("clerk" for CLERK), as createuser and unquoted SQL name a role; a login
// that differs from it in case ("Clerk") is another role, and nobody's user
// in the module. The user of `login`, or empty when it is no user's.
QString ModuleUserOfLogin(const QString &login);
// Why the server login `login` at `location` is no user of the module, or
// empty when it may be one.
QString LoginProblem(const QString &login, const QString &location);

// Session state of the host's package TOLVA.PKG_TOLVA, set by the host.
void SetSessionRights(db::Connection &connection, const QVariant &noInsert, const QVariant &noUpdate,
                      const QVariant &noDelete);

} // namespace hostdb
