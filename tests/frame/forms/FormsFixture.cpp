/*
 * Gives the form tests a known starting state and takes it apart again. SetUp opens a host
 * connection, attaches "Data_Base" to it, grants the session rights and stores three banks;
 * Application exceptions are gathered in errors instead of being displayed. Tests work through the
 * query from QueryBancos, while Bancos reads the table on the host connection. TearDown also fails
 * a test whose dialog script reports problems or still has entries pending.
 */
#include "FormsFixture.h"

#include "hostdb/HostDb.h"
#include "platform/ui/Application.h"


namespace formstest {

void FormsTest::SetUp()
{
    hostdb::Install();
    conn = hostdb::OpenTestDatabase();
    base = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
    base->SetHandle(conn.get());
    Direitos(0, 0, 0);
    conn->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.BANCO\" (CODIGO_BANCO, NOME, HOME_PAGE) VALUES "
                                 "(1, 'Banco do Brasil', 'bb.com.br'), (237, 'Bradesco', NULL), (341, 'Itau', NULL)"));
    script = std::make_unique<ui::ScriptedInteraction>();
    ui::Application()->OnException = [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    upd.ModifySQL.SetText(QStringLiteral("update tolva_fin.banco set nome = :NOME, home_page = :HOME_PAGE "
                                         "where codigo_banco = :OLD_CODIGO_BANCO"));
    upd.InsertSQL.SetText(QStringLiteral("insert into tolva_fin.banco (codigo_banco, nome, home_page) "
                                         "values (:CODIGO_BANCO, :NOME, :HOME_PAGE)"));
    upd.DeleteSQL.SetText(QStringLiteral("delete tolva_fin.banco where codigo_banco = :OLD_CODIGO_BANCO"));
}

void FormsTest::TearDown()
{
    // The handler captures this fixture, so it must not outlive it.
    ui::Application()->OnException = nullptr;
    // Translators set the dialog texts of the whole program.
    frame::DispatcherPrincipal().SetActiveLanguage(1);
    ui::MessageDialogTexts() = ui::DialogTexts{};
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("; ").toStdString();
    EXPECT_EQ(script->Pending(), 0);
    // base holds the raw handle of conn, so conn is released last.
    script.reset();
    base.reset();
    conn.reset();
}

// The arguments are denials: 0 grants the operation, 1 refuses it.
void FormsTest::Direitos(int noInsert, int noUpdate, int noDelete)
{
    hostdb::SetSessionRights(*conn, noInsert, noUpdate, noDelete);
}

// Reads past the query's cached updates, so a change shows up here once it has been applied.
QString FormsTest::Bancos()
{
    QStringList out;
    for (const QVariantList &r : conn->SelectRows(QStringLiteral(
             "SELECT CODIGO_BANCO, NOME FROM \"TOLVA_FIN.BANCO\" ORDER BY CODIGO_BANCO")))
        out << r[0].toString() + "|" + r[1].toString();
    return out.join(';');
}

// The query keeps a pointer to upd, a fixture member, and must be destroyed before the fixture.
std::unique_ptr<db::TQuery> FormsTest::QueryBancos()
{
    auto q = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
    q->Name = QStringLiteral("Q_Banco");
    q->SQL().SetText(QStringLiteral("select codigo_banco, nome, home_page from tolva_fin.banco order by codigo_banco"));
    q->UpdateObject = &upd;
    q->SetCachedUpdates(true);
    q->Open();
    return q;
}

} // namespace formstest
