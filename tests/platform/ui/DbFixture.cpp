/*
 * Gives each test its own in-memory database, reached by queries through the "Data_Base" name, and
 * collects application exceptions in a list. Teardown releases the users of the connection before
 * the connection itself.
 */
#include "DbFixture.h"

#include "platform/ui/Application.h"

#include <atomic>

namespace uitest {

void DbFixture::SetUp()
{
    // The counter makes every location different (uitest1, uitest2), so one test does not see
    // another's tables.
    static std::atomic<int> counter{0};
    const QString location = db::Connection::MemoryLocation(QStringLiteral("uitest%1").arg(++counter));
    host = db::Connection::Create(location, QStringLiteral("ana"));
    database = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
    database->SetParams({QStringLiteral("SERVER NAME=") + location, QStringLiteral("USER NAME=ana")});
    database->SetHandle(host.get());
    host->ExecuteScript(
        "create table TITULO (CODIGO INTEGER, NOME TEXT, ATIVO INTEGER, VALOR REAL, VENCIMENTO DATE, TIPO TEXT);"
        "create table BANCO (CODIGO_BANCO INTEGER, NOME TEXT);"
        "insert into BANCO values (1, 'Banco do Brasil'), (237, 'Bradesco'), (341, 'Itaú');");
    ui::Application()->OnException = [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); };
}

void DbFixture::TearDown()
{
    // The handler captures this fixture, so it must be gone before the fixture is.
    ui::Application()->OnException = nullptr;
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    ds.SetDataSet(nullptr);
    q.reset();
    database.reset();
    host.reset();
}

void DbFixture::FillTitles(int rows)
{
    // Row 1 becomes 'Título 1', 1, 1.5, 45001, 'T'. The first row is selected unconditionally, so
    // even 0 yields one row.
    host->Execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "insert into TITULO select i, 'Título ' || i, i % 2, i * 1.5, 45000 + i % 400, "
        "case i % 3 when 0 then 'M' when 1 then 'T' else 'A' end from n").arg(rows));
}

std::unique_ptr<db::TQuery> DbFixture::Open(const QString &sql)
{
    auto query = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
    query->Name = QStringLiteral("Q");
    query->SQL().SetText(sql);
    query->SetCachedUpdates(true);
    query->Open();
    return query;
}

} // namespace uitest
