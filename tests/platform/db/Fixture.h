#pragma once
// A small host database: a few tables of two schemas, a sequence, session
// tables and routines, enough to exercise the database layer.
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <memory>

namespace dbtest {

// Fixed server clock: 2024-03-15 14:30:00.
double ServerNow();
void RegisterFixture();
// The fixture's tables and rows, as the plain SQLite script it registers.
const char *SchemaScript();
// TOLVA.PKG_TESTE.PASSO counts its calls and answers 0 on call FailAtStep.
extern int StepCount;
extern int FailAtStep;

// Rows of a result as "a|b;c|d"; Null as "~".
QString Rows(db::TQuery &q);
QString ValueText(const QVariant &v);

// The suite runs a second time for the server (--module-test-server=).
bool OnServerRun();
// A test of the file alone (or of no engine) skips that run, saying why.
#define FILE_RUN_ONLY(why) \
    do { \
        if (::dbtest::OnServerRun()) \
            GTEST_SKIP() << "file-only: " << (why); \
    } while (0)

class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    // A fixture that also works on the server says so.
    virtual bool ServerSide() const { return false; }
    void TearDown() override;
    // A query on "Data_Base" with the given text.
    std::unique_ptr<db::TQuery> Query(const QString &sql);
    QString Select(const QString &sql);
    void Exec(const QString &sql);

    QString location;
    std::unique_ptr<db::Connection> host;  // the host's connection, attached
    std::unique_ptr<db::TDatabase> database;
};

} // namespace dbtest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &s, std::ostream *os) { *os << s.join(QLatin1Char(',')).toStdString(); }
QT_END_NAMESPACE
