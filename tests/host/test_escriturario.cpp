// A clerk's day on the module, logged in as a clerk: on a server, a login
// role of its own holding only the clerks' rights the tool grants; on the
// file, a user the tool made. The screens do what a clerk does with them;
// what they wrote is read back by the DBA's connection. On a server the
// clerk then tries to lift its own restrictions and to create objects, and
// the rights the tool grants are compared with the module's own statements.
#include "contracts/U_ContratoCambio.h"
#include "contracts/U_ContratoCambioDetalhe.h"
#include "frame/Library.h"
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "support/Teclado.h"
#include "payables/sessao/Balcao.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Escriturario : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostdb::Install();
        dba = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
        server = dba->Kind() != db::Engine::Sqlite;
        QString location = dba->Location();
        if (server) {
            papel = QStringLiteral("escriturario_%1").arg(QCoreApplication::applicationPid());
            dba->ExecuteNative(QStringLiteral("DROP ROLE IF EXISTS %1").arg(papel));
            dba->ExecuteNative(QStringLiteral("CREATE ROLE %1 LOGIN").arg(papel));
            hostdb::GrantClerkRole(location, papel);
            location += QStringLiteral(" user=") + papel;
        } else {
            papel = QStringLiteral("escriturario");
        }
        hostdb::AddModuleUser(*dba, papel, Direitos());
        clerk = db::Connection::Open(location, papel.toUpper());
        ASSERT_TRUE(frame::ProcedimentoPrincipal());
        ASSERT_EQ(DBSync(nullptr, clerk.get(), nullptr), frame::EntradaOk);
        db::TQuery empresa(QStringLiteral("Data_Base"));
        empresa.SQL().SetText(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
        empresa.ExecSQL();
        script = std::make_unique<ui::ScriptedInteraction>();
    }
    void TearDown() override
    {
        if (titulos)
            titulos->Free();
        script.reset();
        LibExit();
        clerk.reset();
        dba.reset();
        if (server) {
            // The database went with the DBA's connection, and the role's
            // rights with it.
            const auto server = db::Connection::Open(hostdb::TestServer(), QStringLiteral("TOLVA"));
            for (const QString &role : {papel, QStringLiteral("aprovador_%1").arg(QCoreApplication::applicationPid())})
                server->ExecuteNative(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        }
    }
    // The clerk's rights as the tool gives them.
    virtual hostdb::ModuleUserRights Direitos() const
    {
        hostdb::ModuleUserRights rights;
        rights.insert = rights.update = rights.remove = true;
        return rights;
    }
    void DiaDeTrabalho(balcao::TituloGravado &novo);
    QVariant Valor(const QString &sql, const QVariantList &binds = {}) { return dba->SelectValue(sql, binds); }
    // The clerk types the contract's total over what it held, and leaves with Tab.
    static void DigitaValorTotal(TF_ContratoCambioDetalhe &d, const QString &texto)
    {
        d.PageControl1->SetActivePage(d.TabGeral);
        d.SetActiveControl(d.DBEditVALOR_TOTAL);
        d.DBEditVALOR_TOTAL->selectAll();
        testsupport::Digita(d.DBEditVALOR_TOTAL, texto);
        testsupport::Tecla(d.DBEditVALOR_TOTAL, Qt::Key_Tab);
    }
    // The messages the screens showed: a refusal of the server would be one.
    QStringList Mensagens() const
    {
        QStringList r;
        for (const ui::ShownDialog &d : script->Shown())
            if (d.kind == ui::DialogKind::MessageDlg || d.kind == ui::DialogKind::MessageBox)
                r << d.text;
        return r;
    }

    std::unique_ptr<db::Connection> dba, clerk;
    std::unique_ptr<ui::ScriptedInteraction> script;
    TF_Titulo_Pagar *titulos = nullptr;
    QString papel;
    bool server = false;
};

// Tables written by the module's statements: the screens' datasets and
// update objects, the host's hand-over, the routines and the triggers.
QSet<QString> TabelasGravadas()
{
    // A write, then what may stand before its table: comments, the words of
    // the statement, the quotes and the joins of a text built in pieces.
    static const QRegularExpression write(
        QStringLiteral("\\b(?:INSERT|UPDATE|DELETE|MERGE)\\b(?:\\s|/\\*.*?\\*/|\"\\s*\\+?\\s*\"|\\bINTO\\b|\\bFROM\\b)*\\\\?\"?(TOLVA[A-Z_]*\\.[A-Z_0-9]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The tables handed to the update objects' builder by name.
    static const QRegularExpression built(QStringLiteral("MontaAtualizacao\\(\\s*\\w+\\s*,\\s*QStringLiteral\\(\"(TOLVA[A-Z_]*\\.[A-Z_0-9]+)\""));
    QSet<QString> tables;
    for (const char *folder : {"contracts", "payables", "modality", "banks", "boleto", "frame", "host", "hostdb/sql"}) {
        QDirIterator it(QStringLiteral(MODULE_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h", "*.sql"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The grants, and what the server writes itself as the owner
            // (the approval, the traces) or when it grants.
            if (path.endsWith(QLatin1String("/demo.sql")) || path.endsWith(QLatin1String("/grants.pg.sql"))
                || path.endsWith(QLatin1String("/policies.pg.sql")) || path.endsWith(QLatin1String("/audit.pg.sql")))
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(f.readAll());
            for (const QRegularExpression *pattern : {&write, &built})
                for (const QRegularExpressionMatch &m : pattern->globalMatch(text))
                    tables << hostdb::ServerName(m.captured(1).toUpper());
        }
    }
    return tables;
}

} // namespace

// A contract changed, a title with two payment instructions and an
// attachment, each through its screen; what they wrote read back.
void Escriturario::DiaDeTrabalho(balcao::TituloGravado &novo)
{
    // The contracts of the session's company, as the host's request opens them.
    ASSERT_EQ(Ex_F_ContratoCambio(nullptr, false), frame::EntradaOk);
    auto *browse = dynamic_cast<TF_ContratoCambio *>(frame::F_ContratoCambio);
    ASSERT_NE(browse, nullptr);
    EXPECT_GT(browse->MainTable->RecordCount(), 0);
    ASSERT_TRUE(browse->MainTable->Locate(QStringLiteral("ID_CONTRATO_CAMBIO"), 5.0));
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        DigitaValorTotal(d, QStringLiteral("77.000,50"));
        EXPECT_TRUE(ui::Application()->Dispatch(nullptr, [&] { d.B_GravaClick(nullptr); }));
        if (f.Visible())
            f.SetModalResult(ui::mrOk);
    });
    browse->B_Altera->Click();
    EXPECT_EQ(Mensagens(), QStringList());
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_TOTAL FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 5")).toDouble(),
                     77000.50);

    // A title with two payment instructions, each saved by itself.
    novo = balcao::NovoTitulo(titulos, QStringLiteral("ESC-1"), 500, 2, 250);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1 AND "
                                   "NUMERO_TITULO = 'ESC-1' AND VALOR = 500"), {novo.titulo}).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR_MODALIDADE\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1 "
                                   "AND VALOR = 250"), {novo.titulo}).toInt(), 2);

    // An attachment on it, the file chosen in the dialog.
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(QStringLiteral("recibo.pdf"));
    {
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 recibo");
    }
    db::TQuery &t = balcao::AbreTitulos(titulos, novo.titulo);
    t.Edit();
    TTituloPagarAnexos &anexos = *F_Titulo_Pagar_Detalhe->Anexos;
    anexos.Abre();
    anexos.tabAnexosShow(nullptr);
    script->OnModal([&](ui::TForm &f) {
        auto &e = static_cast<TF_Titulo_Pagar_Detalhe_Anexos &>(f);
        script->AnswerFile(origem);
        e.B_AnexoClick(nullptr);
        e.MainTable->FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("RECIBO"));
        e.B_GravaClick(nullptr);
        if (e.Visible())
            e.Close();
    });
    anexos.B_AdicionaAnexosClick(nullptr);
    EXPECT_EQ(Mensagens(), QStringList());
    EXPECT_EQ(Valor(QStringLiteral("SELECT ARQUIVO FROM \"TOLVA_FIN.TITULO_PAGAR_ANEXOS\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1 "
                                   "AND DESCRICAO = 'RECIBO'"), {novo.titulo}).toByteArray(),
              QByteArray("%PDF-1.4 recibo"));
    t.Cancel();
}

TEST_F(Escriturario, UmDiaDeTrabalhoGravaPelasTelas)
{
    balcao::TituloGravado novo;
    ASSERT_NO_FATAL_FAILURE(DiaDeTrabalho(novo));
    if (!server)
        return;

    // What the clerk's own connection cannot do, whatever it types in psql.
    auto direitos = [this] {
        return hostdb::ServerValue(*dba, QStringLiteral(
            "SELECT concat_ws('|', (SELECT string_agg(concat_ws(',', usuario, no_insert, no_update, no_delete), ';' ORDER BY usuario) "
            "                         FROM tolva.direito_usuario), "
            "       (SELECT string_agg(usuario || codigo_empresa, ';' ORDER BY 1) FROM tolva.empresa_usuario), "
            "       (SELECT string_agg(concat_ws(',', username, visualizar_titulo_pagar, alterar_distribuicao, permite_excluir_ocorrencia), "
            "                          ';' ORDER BY 1) FROM tolva_rh.funcionario), "
            "       (SELECT count(*) FROM tolva_fin.especie_titulo_usuario))")).toString();
    };
    const QString antes = direitos();
    const char *const proibidos[] = {
        "UPDATE tolva.direito_usuario SET no_insert = 0, no_update = 0, no_delete = 0",
        "INSERT INTO tolva.empresa_usuario (usuario, codigo_empresa) VALUES ('CONSULTA', 1)",
        "DELETE FROM tolva.empresa_usuario",
        "UPDATE tolva_rh.funcionario SET visualizar_titulo_pagar = 1, alterar_distribuicao = 1, permite_excluir_ocorrencia = 1",
        "INSERT INTO tolva_fin.especie_titulo_usuario (id_especie_titulo, usuario) VALUES (4, 'CONSULTA')",
        "CREATE TABLE public.minha (a int)",
        "CREATE TABLE tolva_fin.minha (a int)",
        "CREATE VIEW tolva.direitos AS SELECT 1 AS a",
        "CREATE FUNCTION tolva.pkg_tolva__get_no_update() RETURNS numeric LANGUAGE sql AS 'SELECT 0::numeric'",
        "CREATE SCHEMA meu",
        "TRUNCATE tolva.direito_usuario",
        "ALTER ROLE CURRENT_USER SUPERUSER",
    };
    for (const char *sql : proibidos) {
        SCOPED_TRACE(sql);
        QString erro;
        try {
            clerk->ExecuteNative(QString::fromUtf8(sql));
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(erro.contains(QStringLiteral("permission denied")) || erro.contains(QStringLiteral("must be owner"))
                    || erro.contains(QStringLiteral("must be superuser"))
                    || erro.contains(QStringLiteral("insufficient privileges")))
            << erro.toStdString();
    }
    EXPECT_EQ(direitos(), antes);
}

// The clerks' rights are the module's statements: every table one of them
// writes is writable, and no other; the tables of users' rights and company
// access never. A role that had more before ends with exactly these.
TEST_F(Escriturario, OsDireitosConcedidosSaoOsQueOModuloUsa)
{
    if (!server)
        GTEST_SKIP() << "rights of roles exist only on a server";
    dba->ExecuteNative(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA tolva, tolva_rh TO %1").arg(papel));
    dba->ExecuteNative(QStringLiteral("GRANT CREATE ON SCHEMA tolva TO %1").arg(papel));
    hostdb::GrantClerkRole(dba->Location(), papel);

    QSet<QString> esperadas = TabelasGravadas();
    hostdb::PostgresScript sessao;
    sessao.AddSessionObjects(hostdb::ServerSessionScript());
    for (const QString &table : sessao.SessionTables())
        esperadas << hostdb::ServerName(table);
    QSet<QString> gravaveis;
    for (const QVariantList &l : hostdb::ServerRows(*dba, QStringLiteral(
             "SELECT n.nspname || '.' || k.relname FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
             " WHERE k.relkind IN ('r', 'v') AND (n.nspname LIKE 'tolva%' OR n.nspname IN ('public', 'oracompat')) "
             "   AND has_table_privilege($1, k.oid, 'INSERT')"), {papel}))
        gravaveis << l.value(0).toString();
    auto fora = [](QSet<QString> a, const QSet<QString> &b) {
        QStringList l = a.subtract(b).values();
        l.sort();
        return l.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(fora(gravaveis, esperadas), "") << "writable, yet written by no statement of the module";
    EXPECT_EQ(fora(esperadas, gravaveis), "") << "written by a statement of the module, yet not writable";
    for (const char *direitos : {"tolva.direito_usuario", "tolva.empresa_usuario", "tolva_rh.funcionario", "tolva_fin.especie_titulo_usuario",
                                 "tolva_fin.ocorrencia_pagar_usuario", "tolva_ger.objeto_custo_funcionario"})
        for (const char *escrita : {"INSERT", "UPDATE", "DELETE", "TRUNCATE"})
            EXPECT_EQ(hostdb::ServerValue(*dba, QStringLiteral("SELECT has_table_privilege($1, $2, $3)"),
                                          {papel, QLatin1String(direitos), QLatin1String(escrita)}).toBool(), false)
                << direitos << " " << escrita;
    // Every table read, every sequence drawn, no object created anywhere.
    EXPECT_EQ(hostdb::ServerValue(*dba, QStringLiteral(
        "SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
        " WHERE n.nspname LIKE 'tolva%' AND ((k.relkind IN ('r', 'v') AND NOT has_table_privilege($1, k.oid, 'SELECT')) "
        "    OR (k.relkind = 'S' AND NOT has_sequence_privilege($1, k.oid, 'USAGE')))"), {papel}).toLongLong(), 0);
    EXPECT_EQ(hostdb::ServerValue(*dba, QStringLiteral(
        "SELECT string_agg(nspname, ',') FROM pg_namespace WHERE has_schema_privilege($1, oid, 'CREATE')"), {papel}).toString(),
              QString());
    EXPECT_FALSE(hostdb::ServerValue(*dba, QStringLiteral("SELECT has_database_privilege($1, current_database(), 'CREATE')"), {papel}).toBool());
}

// The tool grants to a clerks' role only: a superuser or an unknown role is
// refused by name, and so is a name that could break out of the grants.
TEST_F(Escriturario, ConcederRecusaUmPapelQueNaoSeRestringe)
{
    if (!server)
        GTEST_SKIP() << "rights of roles exist only on a server";
    const QString superuser = hostdb::ServerValue(*dba, QStringLiteral("SELECT current_user::text")).toString();
    const struct {
        QString role;
        const char *message;
    } casos[] = {
        {superuser, "é superusuário ou dono do esquema"},
        {QStringLiteral("ninguem_%1").arg(QCoreApplication::applicationPid()), "não existe no servidor"},
        {QStringLiteral("x\" TO PUBLIC; --"), "Nome de papel inválido"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.role.toStdString());
        QString erro;
        try {
            hostdb::GrantClerkRole(dba->Location(), c.role);
        } catch (const rtl::Exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.message)) && erro.contains(QStringLiteral("Nada foi alterado"))) << erro.toStdString();
    }
}

// An amount the clerk types that is no amount is refused in the window of
// every other refusal, not in the one of a failure: the focus stays, the
// corrected amount is saved.
TEST_F(Escriturario, UmValorRecusadoVemNaJanelaDasOutrasRecusas)
{
    ASSERT_EQ(Ex_F_ContratoCambio(nullptr, false), frame::EntradaOk);
    auto *browse = dynamic_cast<TF_ContratoCambio *>(frame::F_ContratoCambio);
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(browse->MainTable->Locate(QStringLiteral("ID_CONTRATO_CAMBIO"), 5.0));
    QList<ui::ShownDialog> recusa;
    bool ficou = false;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        DigitaValorTotal(d, QStringLiteral("77.000.5"));
        recusa = script->Take();
        ficou = d.ActiveControl() == d.DBEditVALOR_TOTAL;
        DigitaValorTotal(d, QStringLiteral("77.000,50"));
        EXPECT_TRUE(ui::Application()->Dispatch(nullptr, [&] { d.B_GravaClick(nullptr); }));
        if (f.Visible())
            f.SetModalResult(ui::mrOk);
    });
    browse->B_Altera->Click();
    recusa.removeIf([](const ui::ShownDialog &d) { return d.kind == ui::DialogKind::ModalForm && d.value == QLatin1String("F_ContratoCambioDetalhe"); });
    ASSERT_EQ(recusa.size(), 1) << recusa.last().value.toStdString();
    EXPECT_EQ(recusa[0].kind, ui::DialogKind::MessageDlg);
    EXPECT_EQ(recusa[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(recusa[0].text, QStringLiteral("'77.000.5' não é um número válido: o ponto separa os milhares em grupos de três "
                                             "algarismos e a vírgula, os decimais (1.234,56)."));
    EXPECT_TRUE(ficou);
    EXPECT_EQ(Mensagens(), QStringList());
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_TOTAL FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 5")).toDouble(),
                     77000.50);
}

namespace {

// A clerk of company 1 who sees only his own titles, with the rights of
// the cost lines and of the occurrences.
class EscriturarioLimitado : public Escriturario {
protected:
    hostdb::ModuleUserRights Direitos() const override
    {
        hostdb::ModuleUserRights rights = Escriturario::Direitos();
        rights.companies = {1};
        rights.ownTitlesOnly = true;
        rights.changeAllocation = rights.deleteOccurrence = rights.deleteAllocation = true;
        return rights;
    }
};

} // namespace

// The server's policies leave a limited clerk's day as the screens make it:
// his contract and his new title saved; approved by an approver, the title
// keeps its notes his to change; an occurrence he adds and deletes in the
// occurrence tab is gone, and on a server its trace stays.
TEST_F(EscriturarioLimitado, ODiaAAprovacaoEAsOcorrenciasPassamPelasTelas)
{
    balcao::TituloGravado novo;
    ASSERT_NO_FATAL_FAILURE(DiaDeTrabalho(novo));
    EXPECT_EQ(Valor(QStringLiteral("SELECT UPPER(USUARIO_CRIACAO) FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1"),
                    {novo.titulo}).toString(), papel.toUpper());

    std::unique_ptr<db::Connection> aprovador;
    const QString nomeAprovador = QStringLiteral("aprovador_%1").arg(QCoreApplication::applicationPid());
    if (server) {
        // The approval, by the one function that writes it, as an approver's program calls it.
        dba->ExecuteNative(QStringLiteral("DROP ROLE IF EXISTS %1").arg(nomeAprovador));
        dba->ExecuteNative(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(nomeAprovador, papel));
        dba->ExecuteNative(QStringLiteral("GRANT EXECUTE ON FUNCTION tolva_fin.titulo_pagar__aprova(numeric, text) TO %1").arg(nomeAprovador));
        hostdb::AddModuleUser(*dba, nomeAprovador, Escriturario::Direitos());
        aprovador = db::Connection::Open(dba->Location() + QStringLiteral(" user=") + nomeAprovador, nomeAprovador.toUpper());
        hostdb::ServerValue(*aprovador, QStringLiteral("SELECT tolva_fin.titulo_pagar__aprova($1, 'A')::text"), {novo.titulo});
        EXPECT_EQ(hostdb::ServerValue(*dba, QStringLiteral("SELECT concat_ws(' ', t.situacao_aprovacao, t.usuario_aprovacao_pagto, "
                                                           "(SELECT string_agg(a.tipo || a.usuario, ',') FROM tolva_fin.titulo_pagar_aprovacao a "
                                                           "  WHERE a.sequencial_titulo_pagar = t.sequencial_titulo_pagar)) "
                                                           "FROM tolva_fin.titulo_pagar t WHERE t.sequencial_titulo_pagar = $1"), {novo.titulo})
                      .toString(),
                  QStringLiteral("A %1 A%1").arg(nomeAprovador.toUpper()));
    } else {
        dba->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET SITUACAO_APROVACAO = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = ?1"),
                     {novo.titulo});
    }
    dba->Execute(QStringLiteral("UPDATE \"TOLVA.CONFIG_TOLVA\" SET APROVACAO_PAGAMENTO = 1"));

    // The approved title's notes, typed into the detail and saved.
    db::TQuery &t = balcao::AbreTitulos(titulos, novo.titulo);
    ASSERT_FALSE(t.IsEmpty());
    t.Edit();
    TF_Titulo_Pagar_Detalhe &detalhe = *F_Titulo_Pagar_Detalhe;
    detalhe.SetActiveControl(detalhe.edmObservacao);
    testsupport::Digita(detalhe.edmObservacao, QStringLiteral("PAGAR NA SEXTA"));
    testsupport::Tecla(detalhe.edmObservacao, Qt::Key_Tab);
    detalhe.Grava();
    EXPECT_EQ(Mensagens(), QStringList());
    EXPECT_EQ(Valor(QStringLiteral("SELECT OBSERVACAO || ' ' || VALOR FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1"),
                    {novo.titulo}).toString(), QStringLiteral("PAGAR NA SEXTA 500"));

    // An occurrence added in its editor, then deleted from the tab.
    if (t.State() == db::dsBrowse)
        t.Edit();
    TTituloPagarOcorrencias &ocorrencias = *detalhe.Ocorrencias;
    ocorrencias.Abre();
    script->OnModal([&](ui::TForm &f) {
        auto &e = static_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia &>(f);
        e.SetActiveControl(e.DBEdit1);
        testsupport::Digita(e.DBEdit1, QStringLiteral("4"));
        testsupport::Tecla(e.DBEdit1, Qt::Key_Tab);
        e.SetActiveControl(e.DBMemo1);
        testsupport::Digita(e.DBMemo1, QStringLiteral("LIGOU O FORNECEDOR"));
        e.B_GravaClick(nullptr);
        if (e.Visible())
            e.Close();
    });
    ocorrencias.b_add_ocorrenciaClick(nullptr);
    const QString contaOcorrencias = QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.HISTORICO_OCORRENCIA\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1 "
                                                    "AND OBSERVACAO = 'LIGOU O FORNECEDOR'");
    ASSERT_EQ(Valor(contaOcorrencias, {novo.titulo}).toInt(), 1) << Mensagens().join(QLatin1Char('|')).toStdString();
    ocorrencias.Abre();
    ASSERT_TRUE(ocorrencias.Q_HistoricoOcorrencia.Locate(QStringLiteral("OBSERVACAO"), QStringLiteral("LIGOU O FORNECEDOR")));
    script->Answer(ui::mrYes);
    ocorrencias.b_del_ocorrenciaClick(nullptr);
    EXPECT_EQ(Valor(contaOcorrencias, {novo.titulo}).toInt(), 0) << Mensagens().join(QLatin1Char('|')).toStdString();
    if (t.State() != db::dsBrowse)
        t.Cancel();
    if (!server)
        return;
    EXPECT_EQ(hostdb::ServerValue(*dba, QStringLiteral("SELECT string_agg(operacao || ' ' || usuario, ',') FROM auditoria.historico_ocorrencia "
                                                       "WHERE antes->>'observacao' = 'LIGOU O FORNECEDOR' "
                                                       "AND (antes->>'sequencial_titulo_pagar')::numeric = $1"), {novo.titulo}).toString(),
              QStringLiteral("DELETE %1").arg(papel));
    aprovador.reset();
    dba->ExecuteNative(QStringLiteral("REVOKE ALL ON FUNCTION tolva_fin.titulo_pagar__aprova(numeric, text) FROM %1").arg(nomeAprovador));
}
