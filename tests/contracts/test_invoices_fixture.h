/*
 * Gives each test a freshly opened demo database and a contract record that behaves as it does
 * inside the contract detail. SetUp registers the connection under the database name that
 * AbreContrato's query uses, so it has to run before that query opens. Edits stay cached in the
 * record until GravaContrato posts and applies them, while Valor and Executa run SQL directly and
 * do not go through the record.
 */
#pragma once
// The stand-in host database with demo data attached to "Data_Base", the
// session company 1 and a dialog script; the contract record of a contract
// as the contract detail holds it.
#include "hostdb/HostDb.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Interaction.h"
#include "support/SqlTeste.h"

#include <gtest/gtest.h>
#include <QDir>
#include <memory>
#include "support/TestDir.h"

namespace abascontratotest {

class AbasContratoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostdb::Install();
        conn = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
        base = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
        base->SetHandle(conn.get());
        Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
        script = std::make_unique<ui::ScriptedInteraction>();
    }
    void TearDown() override
    {
        // The order follows the raw pointers: the contract query works on the database object,
        // which holds conn.get(), so the connection goes last.
        script.reset();
        contrato.reset();
        base.reset();
        conn.reset();
    }
    // The arguments are denials: 1 withholds the right, 0 leaves it.
    void Direitos(int noInsert, int noUpdate, int noDelete) { hostdb::SetSessionRights(*conn, noInsert, noUpdate, noDelete); }
    // One value through the dialect, as the module's statements run.
    QVariant Valor(const QString &sql, const QVariantMap &binds = {}) { return sqlteste::Valor(sql, binds); }
    void Executa(const QString &sql, const QVariantMap &binds = {}) { sqlteste::Executa(sql, binds); }
    // The contract record, open on one contract, cached, with a save step.
    db::TQuery &AbreContrato(int id)
    {
        // A second call in the same test destroys the earlier query, so a reference returned
        // before it is dead.
        contrato = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
        contrato->SQL().SetText(QStringLiteral(
            "SELECT C.*, I.CIFRA, P.DESCRICAO PRODUTO_FINANCEIRO FROM TOLVA_FIN.CONTRATO_CAMBIO C"
            "  LEFT JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = C.MOEDA"
            "  LEFT JOIN TOLVA_FIN.PRODUTO_FINANCEIRO P ON P.ID_PRODUTO_FINANCEIRO = C.ID_PRODUTO_FINANCEIRO"
            " WHERE C.ID_CONTRATO_CAMBIO = :ID"));
        contrato->ParamByName(QStringLiteral("ID")).SetAsFloat(id);
        // VALOR_DESAGIO and OBSERVACAO are the columns written back; an edit to another contract
        // field does not reach the table.
        updContrato.ModifySQL.SetText(QStringLiteral(
            "UPDATE TOLVA_FIN.CONTRATO_CAMBIO SET VALOR_DESAGIO = :VALOR_DESAGIO, OBSERVACAO = :OBSERVACAO "
            "WHERE ID_CONTRATO_CAMBIO = :OLD_ID_CONTRATO_CAMBIO"));
        contrato->SetCachedUpdates(true);
        contrato->UpdateObject = &updContrato;
        contrato->Open();
        return *contrato;
    }
    void GravaContrato()
    {
        // Counts calls, even when nothing was being edited.
        ++gravacoes;
        if (contrato->State() == db::dsEdit || contrato->State() == db::dsInsert)
            contrato->Post();
        base->ApplyUpdates({contrato.get()});
    }
    QStringList Textos() const { return script->Texts(); }
    static QString DirPng()
    {
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        return dir;
    }

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::TDatabase> base;
    std::unique_ptr<ui::ScriptedInteraction> script;
    std::unique_ptr<db::TQuery> contrato;
    db::TUpdateSQL updContrato;
    int gravacoes = 0;
};

} // namespace abascontratotest
