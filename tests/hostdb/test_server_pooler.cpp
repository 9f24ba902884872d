// Sessions through a pooler in session mode that hands a server session,
// with everything a program left in it, to the next program: its reset
// off, as a pooler may be set. Skipped on the embedded engine.
#include "platform/db/Connection.h"
#include "support/SessionPooler.h"
#include "NativeStatements.h"
#include "OrdersOnOwnServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ServerPooler : public OrdersOnOwnServer {};

// What a clerk's session runs on its first day: reads and writes with
// values, statements prepared on their first use, a transaction.
void Day(db::Connection &c, const QString &clerk)
{
    Native n{c};
    n.Run(QStringLiteral("INSERT INTO tst.pedido VALUES (nextval('tst.sq_pedido'), $1)"), {clerk});
    n.Value(QStringLiteral("SELECT count(*) FROM tst.pedido WHERE balconista = $1"), {clerk});
    n.Rows(QStringLiteral("SELECT id, balconista FROM tst.pedido ORDER BY id"));
    c.Begin();
    n.Run(QStringLiteral("INSERT INTO tst.item SELECT id, 1 FROM tst.pedido WHERE balconista = $1"), {clerk});
    c.Commit();
}

// A second program meets the server sessions the first one left, its
// statements still prepared there under the names that program gave them:
// its own statements, named as it names them, go on beside them; and
// then a third, after two.
TEST_F(ServerPooler, AProgramOnSessionsAnotherLeftRunsItsOwnStatementsBesideThoseFound)
{
    if (!ServerUp())
        return;
    testsupport::SessionPooler pool(s_server->Socket());
    ASSERT_NE(pool.Port(), 0);
    const QString location = pool.Location(QStringLiteral("user=postgres dbname=postgres"));
    int opened = 0;
    qint64 prepared = 0;
    for (const QString &clerk : {QStringLiteral("ana"), QStringLiteral("bia"), QStringLiteral("caio")}) {
        SCOPED_TRACE(clerk.toStdString());
        {
            auto session = db::Connection::Open(location, QStringLiteral("TOLVA"));
            EXPECT_EQ(errorOf([&] { Day(*session, clerk); }), QString());
            // Each program's statements stay beside those it found.
            const qint64 now = Native{*session}.Value(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")).toLongLong();
            EXPECT_GT(now, prepared);
            prepared = now;
        }
        // The program's sessions back in the pool before the next starts.
        for (int wait = 0; wait < 200 && pool.Idle() < pool.Opened(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (opened == 0)
            opened = pool.Opened();
        // No program after the first had a server session of its own.
        EXPECT_EQ(pool.Opened(), opened);
    }
    EXPECT_GT(pool.Reused(), 0);
    EXPECT_EQ(Native{*c}.Value(QStringLiteral("SELECT count(*) FROM tst.item")).toLongLong(), 3);
}

} // namespace
