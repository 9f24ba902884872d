#pragma once
// One in-memory host database per test with a small table, a query over it
// in cached-update mode and a data source, for the data-aware controls.
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"

#include <gtest/gtest.h>
#include <memory>

namespace uitest {

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A query on "Data_Base", opened, in cached-update mode.
    std::unique_ptr<db::TQuery> Open(const QString &sql);
    // TITULO(CODIGO, NOME, ATIVO, VALOR, VENCIMENTO, TIPO) with `rows` rows.
    void FillTitles(int rows);

    std::unique_ptr<db::Connection> host;
    std::unique_ptr<db::TDatabase> database;
    std::unique_ptr<db::TQuery> q;
    db::TDataSource ds;
    ui::ScriptedInteraction script;
    QStringList errors;
};

} // namespace uitest
