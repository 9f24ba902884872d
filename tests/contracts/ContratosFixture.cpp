#include "ContratosFixture.h"

#include "frame/Library.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"

#include <QMap>

namespace contratostest {

void ContratosTest::SetUp()
{
    hostdb::Install();
    host = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
    ASSERT_TRUE(frame::ProcedimentoPrincipal());
    ASSERT_EQ(DBSync(nullptr, host.get(), nullptr), frame::EntradaOk);
    db::TQuery empresa(QStringLiteral("Data_Base"));
    empresa.SQL().SetText(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
    empresa.ExecSQL();
    script = std::make_unique<ui::ScriptedInteraction>();
}

void ContratosTest::TearDown()
{
    script.reset();
    LibExit();
    host.reset();
}

TF_ContratoCambio *ContratosTest::AbreBrowse(int empresa)
{
    if (Ex_F_ContratoCambio(nullptr, false) != frame::EntradaOk)
        return nullptr;
    browse = dynamic_cast<TF_ContratoCambio *>(frame::F_ContratoCambio);
    // Company 1 is already the session's choice. For another one, the new key takes effect in the
    // list only with the search.
    if (browse && empresa != 1) {
        browse->DBLookupComboBox1->SetKeyValue(empresa);
        browse->B_Localiza->Click();
    }
    return browse;
}

bool ContratosTest::Executa(const std::function<void()> &handler)
{
    return ui::Application()->Dispatch(nullptr, handler);
}

QStringList ContratosTest::Coluna(const QString &campo)
{
    // The browse's query carries no ordering clause: the rows are read in
    // the order of their contract key, whatever order the database gave.
    QMultiMap<double, QString> porContrato;
    db::TQuery &q = *browse->MainTable;
    // Reading the rows moves the cursor, so the position is kept and restored for the test.
    const db::TBookmark b = q.GetBookmark();
    for (q.First(); !q.Eof(); q.Next())
        porContrato.insert(q.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).AsFloat(), q.FieldByName(campo).AsString());
    q.GotoBookmark(b);
    return porContrato.values();
}

void ContratosTest::VaiPara(double idContrato)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(browse->MainTable->Locate(QStringLiteral("ID_CONTRATO_CAMBIO"), idContrato)) << idContrato;
}

} // namespace contratostest
