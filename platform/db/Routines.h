#pragma once
// Registry of the database routines (packages and stand-alone functions of
// the host database), schema scripts, connection setup hooks and the server
// clock. Process-wide: register before opening connections.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace db {

class Connection;

enum class ParamMode { In, Out, InOut };

// args holds one value per parameter; a procedure writes its OUT/IN OUT
// values back into args. A function returns its value; a procedure's
// return value is ignored. Raise db::EDatabaseError (e.g. "ORA-20001: ...")
// to fail the calling statement with that text.
using RoutineBody = std::function<QVariant(Connection &, QVariantList &args)>;

struct Routine {
    QString name;                   // "SCHEMA.PACKAGE.ROUTINE" or "SCHEMA.ROUTINE", any case
    bool isFunction = true;
    std::vector<ParamMode> params;  // arity = params.size(); overloads differ by arity
    RoutineBody body;
};

// Replaces a routine of the same name and arity.
void RegisterRoutine(Routine routine);
void RegisterFunction(const QString &name, int arity, RoutineBody body);
void RegisterProcedure(const QString &name, std::vector<ParamMode> params, RoutineBody body);

// nullptr when unknown; arity -1 finds any overload.
const Routine *FindRoutine(const QString &name, int arity = -1);
bool IsRoutineName(const QString &upperName);
std::vector<const Routine *> AllRoutines();

// Run on every new connection, after the routines are made callable (the
// host creates TEMP session tables and TEMP views such as ALL_TAB_COLUMNS).
void RegisterConnectionSetup(std::function<void(Connection &)> hook);
const std::vector<std::function<void(Connection &)>> &ConnectionSetups();

// Plain SQLite DDL per schema, run in registration order by CreateSchema.
void RegisterSchemaScript(const QString &name, const QString &sqliteText);
// The names of the schemas registered, in registration order.
QStringList RegisteredSchemas();
void CreateSchema(Connection &connection);

// Sequences: rows of "SYS.SEQUENCES"(NAME, VALUE) in the sequence store of
// the connection (Connection::Sequences), which CreateSchema makes and the
// schema scripts fill (NAME upper case "SCHEMA.SEQ", VALUE the last value
// given). seq.NEXTVAL increments VALUE there and returns it; an unknown name
// fails with "ORA-02289: sequence does not exist".

// SYSDATE: days since 1899-12-30; the default is the machine's local time.
void SetServerClock(std::function<double()> clock);
double ServerClockNow();
// A clock was set (a server connection then hands it to its session).
bool ServerClockIsSet();

} // namespace db
