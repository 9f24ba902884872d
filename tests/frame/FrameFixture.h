#pragma once
// The stand-in host database with demo data, attached to "Data_Base" as the
// host hands its connection over.
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <memory>

namespace frametest {

class HostDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostdb::Install();
        host = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
        database = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
        database->SetHandle(host.get());
    }
    void TearDown() override
    {
        database.reset();
        host.reset();
    }
    QVariant Value(const QString &sql) { return host->SelectValue(sql); }

    std::unique_ptr<db::Connection> host;
    std::unique_ptr<db::TDatabase> database;
};

} // namespace frametest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
