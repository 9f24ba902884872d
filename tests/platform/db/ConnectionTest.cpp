/*
 * Checks that a routine registered under a lower-case dotted name is called in SQL by its quoted
 * upper-case name, and that a new connection has DUAL and an upper-case user name.
 */
#include "platform/db/Connection.h"
#include "platform/db/Routines.h"

#include <gtest/gtest.h>

using namespace db;

TEST(Connection, RoutinesAreCallableByTheirQuotedName)
{
    RegisterFunction(QStringLiteral("tolva.pkg_teste.dobro"), 1,
                     [](Connection &, QVariantList &args) { return QVariant(args[0].toLongLong() * 2); });
    auto c = Connection::Create(Connection::MemoryLocation(QStringLiteral("conn1")), QStringLiteral("ana"));
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT \"TOLVA.PKG_TESTE.DOBRO\"(21)")).toLongLong(), 42);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT DUMMY FROM DUAL")).toString(), QStringLiteral("X"));
    EXPECT_EQ(c->UserName(), QStringLiteral("ANA"));
}
