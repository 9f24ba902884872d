#pragma once
// The stand-in host database with demo data on "Data_Base", session company
// 1, a dialog script, and the title browse created unseen with its detail.
#include "hostdb/HostDb.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Interaction.h"
#include "support/SqlTeste.h"
#include "sessao/Balcao.h"

#include <gtest/gtest.h>
#include <QDir>
#include <memory>
#include "support/TestDir.h"

namespace titulostest {

class TitulosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostdb::Install();
        conn = AbreBanco();
        base = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
        base->SetHandle(conn.get());
        Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
        script = std::make_unique<ui::ScriptedInteraction>();
        hoje = std::floor(conn->ServerNow());
        relogio = std::make_unique<rtl::ClockOverride>(hoje + 0.5);
    }
    void TearDown() override
    {
        if (browse)
            browse->Free();
        browse = nullptr;
        relogio.reset();
        script.reset();
        base.reset();
        conn.reset();
    }
    // The database with the demo data the test works on.
    virtual std::unique_ptr<db::Connection> AbreBanco() { return hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true); }
    QVariant Valor(const QString &sql, const QVariantMap &binds = {}) { return sqlteste::Valor(sql, binds); }
    void Executa(const QString &sql, const QVariantMap &binds = {}) { sqlteste::Executa(sql, binds); }
    // The browse as the contract detail prepares it: the title query opened
    // on a key (-1 for an empty set) with every status box ticked.
    db::TQuery &Abre(double chave, const char *aberto = "S", const char *liquidado = "S", const char *vencido = "S")
    {
        return balcao::AbreTitulos(browse, chave, aberto, liquidado, vencido);
    }
    TF_Titulo_Pagar_Detalhe &Detalhe() { return *F_Titulo_Pagar_Detalhe; }
    template <class T = QWidget>
    T *Controle(const char *nome)
    {
        return Detalhe().findChild<T *>(QString::fromLatin1(nome));
    }
    // The messages shown, without the modal screens.
    QStringList Mensagens() const
    {
        QStringList m;
        for (const ui::ShownDialog &d : script->Shown())
            if (d.kind != ui::DialogKind::ModalForm)
                m << d.text;
        return m;
    }
    void Config(const QString &coluna, const QVariant &valor)
    {
        Executa(QStringLiteral("UPDATE TOLVA.CONFIG_TOLVA SET ") + coluna + QStringLiteral(" = :V"), {{QStringLiteral("V"), valor}});
    }
    static QString DirPng()
    {
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        return dir;
    }

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::TDatabase> base;
    std::unique_ptr<ui::ScriptedInteraction> script;
    std::unique_ptr<rtl::ClockOverride> relogio;
    TF_Titulo_Pagar *browse = nullptr;
    double hoje = 0;
};

} // namespace titulostest
