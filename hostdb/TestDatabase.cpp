// Test databases on a PostgreSQL server: every test gets a database of its
// own, copied from a template that the first test of the run builds with the
// schema (and another with the demo data), and dropped when it closes.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"

#include "platform/db/Errors.h"

#include "platform/db/Routines.h"

#include <QAtomicInt>
#include <QDate>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

namespace hostdb {

namespace {

QString serverWith(const QString &server, const QString &database)
{
    // In libpq's keyword form a later keyword replaces an earlier one.
    return server + QStringLiteral(" dbname=") + database;
}

std::unique_ptr<db::Connection> admin(const QString &server)
{
    return db::Connection::Open(server, QStringLiteral("TOLVA"));
}

bool exists(db::Connection &c, const QString &database)
{
    return ServerValue(c, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {database}).isValid();
}

// Made once per run: the first test process builds it, the others wait on
// the server's advisory lock and find it done. The demo data is dated from
// the session's day, which a test may have fixed: one model per day, so that
// a process gets the data it would get from the embedded engine.
QString templateDatabase(const QString &server, bool withDemoData)
{
    const QDate day = db::ServerClockIsSet() ? QDate(1899, 12, 30).addDays(qint64(std::floor(db::ServerClockNow())))
                                             : QDate::currentDate();
    const QString name = withDemoData ? QStringLiteral("modulo_modelo_demo_") + day.toString(QStringLiteral("yyyyMMdd"))
                                      : QStringLiteral("modulo_modelo");
    auto c = admin(server);
    c->ExecuteNative(QStringLiteral("SELECT pg_advisory_lock(72530)"));
    try {
        if (!exists(*c, name)) {
            const QString building = name + QStringLiteral("_montando");
            c->ExecuteNative(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(building));
            // Sorted and folded as the embedded database does, as the host
            // tool requires of a database it creates the schema in.
            c->ExecuteNative(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' "
                                            "TEMPLATE template0").arg(building));
            {
                auto target = db::Connection::Open(serverWith(server, building), QStringLiteral("TOLVA"));
                target->Begin();
                CreateServerSchema(ServerRunner(*target), withDemoData);
                target->Commit();
            }
            c->ExecuteNative(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
            c->ExecuteNative(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE true").arg(name));
        }
    } catch (...) {
        c->ExecuteNative(QStringLiteral("SELECT pg_advisory_unlock(72530)"));
        throw;
    }
    c->ExecuteNative(QStringLiteral("SELECT pg_advisory_unlock(72530)"));
    return name;
}

} // namespace

QString TestServer()
{
    const QByteArray engine = qgetenv("MODULE_TEST_DATABASE").toLower();
    if (engine != "postgresql" && engine != "postgres")
        return QString();
    const QString server = qEnvironmentVariable("MODULE_TEST_SERVER");
    if (server.isEmpty())
        throw rtl::Exception(QStringLiteral("MODULE_TEST_DATABASE=postgresql needs MODULE_TEST_SERVER "
                                            "(libpq parameters of the test server's maintenance database)"));
    return server;
}

std::unique_ptr<db::Connection> OpenServerTestDatabase(const QString &server, const QString &userName, bool withDemoData,
                                                       const QString &name)
{
    static QAtomicInt counter;
    const QString model = templateDatabase(server, withDemoData);
    QString own = name.isEmpty() ? QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1))
                                 : QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(name.toLower());
    own.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    own = own.left(63);
    {
        auto c = admin(server);
        if (name.isEmpty() || !exists(*c, own))
            c->ExecuteNative(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(own, model));
    }
    auto c = db::Connection::Open(serverWith(server, own), userName);
    // A database of one test goes with its connection; a named one may be
    // opened again by the same test and stays until the server stops.
    if (name.isEmpty())
        c->WhenClosed([server, own] {
            admin(server)->ExecuteNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(own));
        });
    return c;
}

} // namespace hostdb
