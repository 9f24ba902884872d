/*
 * Holds what the program registers for its databases in one static registry: routines, setup
 * hooks, schema scripts and a clock. Names are matched without regard to case, and registering one
 * again replaces the entry where it stands. Schema scripts and the clock are copied under the lock
 * and run after it is released.
 */
#include "platform/db/Routines.h"
#include "platform/rtl/ActionValue.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QDateTime>
#include <mutex>

namespace db {
namespace {

struct Registry {
    std::mutex mutex;
    // Each routine has its own heap block, so the pointers that FindRoutine and AllRoutines hand
    // out stay valid when the vector grows.
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::function<void(Connection &)>> setups;
    std::vector<std::pair<QString, QString>> scripts;
    std::function<double()> clock;
};

Registry &registry()
{
    // Built on the first call, so registering from the constructors of static objects works
    // whatever order those run in.
    static Registry r;
    return r;
}

double localNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    // Whole days plus the fraction of the day: 1900-01-01 06:00 gives 2 + 21600000 / 86400000 =
    // 2.25.
    return double(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

void RegisterRoutine(Routine routine)
{
    routine.name = routine.name.toUpper();
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (auto &existing : r.routines) {
        // Overloads are told apart by the count of parameters, not by their modes.
        if (existing->name == routine.name && existing->params.size() == routine.params.size()) {
            *existing = std::move(routine);
            return;
        }
    }
    r.routines.push_back(std::make_unique<Routine>(std::move(routine)));
    ClearTranslationCache();
}

void RegisterFunction(const QString &name, int arity, RoutineBody body)
{
    // arity must not be negative: the cast would turn -1 into a huge vector size.
    RegisterRoutine({name, true, std::vector<ParamMode>(size_t(arity), ParamMode::In), std::move(body)});
}

void RegisterProcedure(const QString &name, std::vector<ParamMode> params, RoutineBody body)
{
    RegisterRoutine({name, false, std::move(params), std::move(body)});
}

const Routine *FindRoutine(const QString &name, int arity)
{
    const QString upper = name.toUpper();
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const Routine *any = nullptr;
    for (auto &routine : r.routines) {
        if (routine->name != upper)
            continue;
        // With overloads of one and three parameters, arity 3 passes over the first, arity 2 ends
        // in nullptr, and a negative arity takes whichever was registered first.
        if (arity < 0 || int(routine->params.size()) == arity)
            return routine.get();
        if (!any)
            any = routine.get();
    }
    return arity < 0 ? any : nullptr;
}

bool IsRoutineName(const QString &upperName)
{
    return FindRoutine(upperName) != nullptr;
}

std::vector<const Routine *> AllRoutines()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const Routine *> all;
    for (auto &routine : r.routines)
        all.push_back(routine.get());
    return all;
}

void RegisterConnectionSetup(std::function<void(Connection &)> hook)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.setups.push_back(std::move(hook));
}

const std::vector<std::function<void(Connection &)>> &ConnectionSetups()
{
    return registry().setups;
}

void RegisterSchemaScript(const QString &name, const QString &sqliteText)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (auto &script : r.scripts) {
        // A script registered again keeps its place and its first spelling, so the order in which
        // CreateSchema runs the scripts does not change.
        if (script.first.compare(name, Qt::CaseInsensitive) == 0) {
            script.second = sqliteText;
            return;
        }
    }
    r.scripts.emplace_back(name, sqliteText);
}

QStringList RegisteredSchemas()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    QStringList names;
    for (const auto &script : r.scripts)
        names << script.first;
    return names;
}

void CreateSchema(Connection &connection)
{
    std::vector<std::pair<QString, QString>> scripts;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        scripts = r.scripts;
    }
    connection.ExecuteScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS DUAL(DUMMY VARCHAR2(1));"
        "INSERT INTO DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM DUAL);"));
    // Called for its effect: the sequence store has to exist before the scripts below fill it.
    connection.Sequences();
    for (const auto &script : scripts)
        connection.ExecuteScript(script.second);
}

void SetServerClock(std::function<double()> clock)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // An empty function brings back the machine's local time.
    r.clock = std::move(clock);
    rtl::ForgetActionValues();
}

double ServerClockNow()
{
    // Called on a copy outside the lock, as the mutex is not recursive and a clock that used the
    // registry would deadlock.
    std::function<double()> clock;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        clock = r.clock;
    }
    return clock ? clock() : localNow();
}

bool ServerClockIsSet()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return bool(r.clock);
}

} // namespace db
