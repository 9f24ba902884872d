#pragma once
// The module loaded as the host loads it, on the stand-in database with its
// demo contracts, the session company 1, and a dialog script; plus the
// contract browse the host's request opens.
#include "contracts/U_ContratoCambio.h"
#include "contracts/U_ContratoCambioDetalhe.h"

#include "hostdb/HostDb.h"
#include "platform/db/Connection.h"
#include "platform/ui/Interaction.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace contratostest {

class ContratosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the browse as the host's modeless request does, with the company chosen.
    TF_ContratoCambio *AbreBrowse(int empresa = 1);
    TF_ContratoCambioDetalhe &Detalhe() { return browse->Detalhe(); }
    // Runs a handler as the screens do: a refusal ends it quietly. False when it ended so.
    static bool Executa(const std::function<void()> &handler);
    QVariant Valor(const QString &sqliteSql, const QVariantList &binds = {}) { return host->SelectValue(sqliteSql, binds); }
    void Executa(const QString &sqliteSql, const QVariantList &binds = {}) { host->Execute(sqliteSql, binds); }
    // One field of every row of the browse's main query, in contract order.
    QStringList Coluna(const QString &campo);
    // Texts shown since the script had shown `desde` dialogs (a modal form's
    // own entry must stay in the script while it is open, so no Take there).
    QStringList TextosDesde(qsizetype desde) const
    {
        QStringList r;
        for (qsizetype i = desde; i < script->Shown().size(); ++i)
            if (script->Shown()[i].kind != ui::DialogKind::ModalForm)
                r << script->Shown()[i].text;
        return r;
    }
    // Positions the browse on a contract.
    void VaiPara(double idContrato);

    std::unique_ptr<db::Connection> host;
    std::unique_ptr<ui::ScriptedInteraction> script;
    TF_ContratoCambio *browse = nullptr;
};

} // namespace contratostest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &s, std::ostream *os) { *os << s.join(QLatin1Char('|')).toStdString(); }
QT_END_NAMESPACE
