#include "module/ModuleFixture.h"

#include "frame/Library.h"
#include "platform/db/Routines.h"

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
    LibExit();
    frame::RegistraTelaContratoCambio(nullptr);
    db::SetServerClock(nullptr);
    host.reset();
}

QString ModuleTest::SessionRows(db::Connection &c)
{
    return c.SelectValue(QStringLiteral("SELECT group_concat(NAME || '=' || C_VALUE, ';') FROM "
                                        "(SELECT * FROM \"TOLVA.TOLVA_SESSION\" ORDER BY N_VALUE)"))
        .toString();
}

} // namespace frametest
