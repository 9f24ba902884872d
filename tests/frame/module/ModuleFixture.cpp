/*
 * Runs the module's whole life around each test: open a test database, run the main procedure,
 * hand over the connection, and undo it all afterwards.
 */
#include "module/ModuleFixture.h"

#include "frame/Library.h"
#include "platform/db/Routines.h"
#include "support/SqlTeste.h"

namespace frametest {

void ModuleTest::SetUp()
{
    hostdb::Install();
    host = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
    ASSERT_TRUE(frame::ProcedimentoPrincipal());
    ASSERT_EQ(DBSync(nullptr, host.get(), nullptr), frame::EntradaOk);
}

void ModuleTest::TearDown()
{
    // Comes before host.reset(), because the module was given a raw pointer to that connection.
    LibExit();
    frame::RegistraTelaContratoCambio(nullptr);
    db::SetServerClock(nullptr);
    host.reset();
}

QString ModuleTest::SessionRows(db::Connection &c)
{
    return sqlteste::Lista(c, QStringLiteral("SELECT NAME || '=' || C_VALUE FROM \"TOLVA.TOLVA_SESSION\" ORDER BY N_VALUE"),
                           QStringLiteral(";"));
}

} // namespace frametest
