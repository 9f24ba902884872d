// What a clerk reaches with his database password and any SQL client, on a
// server set up as the README sets one up: password (scram) logins, the
// schema and demo data by the tool, the clerks' role granted, each login
// made a module user of one kind. Every statement an attacker would try
// (read, change, delete, forge) runs in a plain libpq session of that
// login, and gets what a trusted system gives: no rows, or an error.
// Skipped on the embedded engine.
#include "hostdb/HostDb.h"
#include "support/PrivateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <map>
#include <memory>

namespace {

// A statement's outcome, as a psql user sees it.
enum class Desfecho {
    Recusa,   // an error
    Nada,     // no row read, changed or deleted (a count of 0)
    Feito,    // some row: what the login may do, it does
};

const char *Nome(Desfecho d)
{
    return d == Desfecho::Recusa ? "recusa" : d == Desfecho::Nada ? "nada" : "feito";
}

class DireitosNoServidor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (hostdb::TestServer().isEmpty())
            return;
        s_server = std::make_unique<testsupport::PrivateServer>();
        s_pasta = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_server->Up() && s_pasta->isValid());
        s_socket = s_server->Location().section(QLatin1Char(' '), 0, 0).mid(5);
        // The roles of the README, each login with its password in the
        // password file of the one who uses it.
        QStringList senhas;
        {
            Sessao postgres(QStringLiteral("host=%1 user=postgres dbname=postgres").arg(s_socket));
            ASSERT_TRUE(postgres.Ok());
            postgres.Exec("CREATE ROLE caixas NOLOGIN");
            postgres.Exec("CREATE ROLE relogio LOGIN PASSWORD 'relogio-senha'");
            postgres.Exec("CREATE ROLE dba SUPERUSER LOGIN PASSWORD 'dba-senha'");
            for (const char *login : {"limitada", "propria", "leitora", "plena"})
                postgres.Exec(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE caixas PASSWORD '%1-senha'").arg(QLatin1String(login)));
            // A login that differs from a module user's only in case is
            // another role, and no user of the module.
            postgres.Exec("CREATE ROLE \"Plena\" LOGIN IN ROLE caixas PASSWORD 'Plena-senha'");
            for (const char *login : {"dba", "relogio", "limitada", "propria", "leitora", "plena", "Plena"})
                senhas << QStringLiteral("%1:*:*:%2:%2-senha").arg(s_socket, QLatin1String(login));
            // Every login but the server's own superuser gives its password.
            QFile hba(s_socket + QStringLiteral("/data/pg_hba.conf"));
            ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hba.write("local all postgres trust\nlocal all all scram-sha-256\n");
            hba.close();
            postgres.Exec("SELECT pg_reload_conf()");
        }
        QFile pgpass(s_pasta->filePath(QStringLiteral("pgpass")));
        ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
        pgpass.write((senhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        pgpass.close();
        pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", pgpass.fileName().toUtf8());

        Sessao dba(Local(QStringLiteral("dba"), QStringLiteral("postgres")));
        ASSERT_TRUE(dba.Ok()) << dba.Erro().toStdString();
        dba.Exec("CREATE DATABASE erp ENCODING 'UTF8' LOCALE 'C.UTF-8' LOCALE_PROVIDER libc TEMPLATE template0");
        const QString erp = Local(QStringLiteral("dba"));
        for (const QStringList &passo : {QStringList{QStringLiteral("create"), erp, QStringLiteral("--demo")},
                                         QStringList{QStringLiteral("conceder"), erp, QStringLiteral("caixas"), QStringLiteral("--relogio"),
                                                     QStringLiteral("relogio")},
                                         QStringList{QStringLiteral("usuario"), erp, QStringLiteral("limitada"), QStringLiteral("--empresas"),
                                                     QStringLiteral("1"), QStringLiteral("--direitos"), QStringLiteral("todos")},
                                         QStringList{QStringLiteral("usuario"), erp, QStringLiteral("propria"),
                                                     QStringLiteral("--so-titulos-proprios"), QStringLiteral("--direitos"), QStringLiteral("todos")},
                                         QStringList{QStringLiteral("usuario"), erp, QStringLiteral("leitora")},
                                         QStringList{QStringLiteral("usuario"), erp, QStringLiteral("plena"), QStringLiteral("--direitos"),
                                                     QStringLiteral("todos")}}) {
            QProcess tool;
            tool.setProcessChannelMode(QProcess::MergedChannels);
            tool.start(QStringLiteral(HOSTDB_TOOL), passo);
            ASSERT_TRUE(tool.waitForFinished(120000));
            ASSERT_EQ(tool.exitCode(), 0) << passo.join(QLatin1Char(' ')).toStdString() << ": " << tool.readAll().toStdString();
        }
        // What the attacks aim at, kept by the DBA: a title of each company
        // with its payment instruction (a PIX key), a company-1 title of
        // another clerk, an approved one, an occurrence.
        Sessao e(erp);
        // The role whose clock the tests fix reads the session routines.
        e.Exec("GRANT CONNECT ON DATABASE erp TO relogio");
        e.Exec("GRANT USAGE ON SCHEMA tolva TO relogio");
        s_alvos["T1"] = e.Valor("SELECT min(sequencial_titulo_pagar) FROM tolva_fin.titulo_pagar WHERE codigo_empresa = 1");
        s_alvos["T2"] = e.Valor("SELECT min(sequencial_titulo_pagar) FROM tolva_fin.titulo_pagar WHERE codigo_empresa = 2");
        s_alvos["TA"] = e.Valor("SELECT max(sequencial_titulo_pagar) FROM tolva_fin.titulo_pagar WHERE codigo_empresa = 1");
        s_alvos["NOVO"] = e.Valor("SELECT max(sequencial_titulo_pagar) + 100 FROM tolva_fin.titulo_pagar");
        ASSERT_FALSE(s_alvos["T1"].isEmpty() || s_alvos["T2"].isEmpty() || s_alvos["T1"] == s_alvos["TA"]);
        e.Exec(QStringLiteral("UPDATE tolva_fin.titulo_pagar SET usuario_criacao = 'OUTRO' WHERE codigo_empresa = 1"));
        e.Exec(QStringLiteral("UPDATE tolva_fin.titulo_pagar SET usuario_criacao = 'PROPRIA' WHERE sequencial_titulo_pagar = %1").arg(s_alvos["T1"]));
        // Instructions are given before the approval locks them.
        e.Exec("UPDATE tolva.config_tolva SET aprovacao_pagamento = 0");
        e.Exec(QStringLiteral("UPDATE tolva_fin.titulo_pagar SET situacao_aprovacao = 'N' WHERE sequencial_titulo_pagar = %1").arg(s_alvos["T1"]));
        for (const char *t : {"T2", "TA"})
            e.Exec(QStringLiteral("INSERT INTO tolva_fin.titulo_pagar_modalidade (id_titulo_pagar_modalidade, sequencial_titulo_pagar, valor, "
                                  "tipo_chave, chave_pix) SELECT coalesce(max(id_titulo_pagar_modalidade), 0) + 1, %1, 10, '01', 'pix@fornecedor.com.br' "
                                  "FROM tolva_fin.titulo_pagar_modalidade").arg(s_alvos[t]));
        e.Exec("UPDATE tolva.config_tolva SET aprovacao_pagamento = 1");
        e.Exec(QStringLiteral("UPDATE tolva_fin.titulo_pagar SET situacao_aprovacao = 'A', usuario_aprovacao_pagto = 'APROVADOR', origem = 'D' "
                              "WHERE sequencial_titulo_pagar = %1").arg(s_alvos["TA"]));
        e.Exec(QStringLiteral("INSERT INTO tolva_fin.historico_ocorrencia (id_historico_ocorrencia, id_ocorrencia_pagar, sequencial_titulo_pagar, "
                              "usuario, observacao) SELECT coalesce(max(id_historico_ocorrencia), 0) + 1, (SELECT min(id_ocorrencia_pagar) "
                              "FROM tolva_fin.ocorrencia_pagar), %1, 'OUTRO', 'de outro' FROM tolva_fin.historico_ocorrencia").arg(s_alvos["T1"]));
        s_alvos["OC"] = e.Valor("SELECT max(id_historico_ocorrencia) FROM tolva_fin.historico_ocorrencia");
        e.Exec("INSERT INTO tolva.log_tolva (usuario, data, form, action) VALUES ('DBA', now(), 'F', 'A')");
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_pasta.reset();
    }
    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql";
    }

    // A plain libpq session, as psql opens one.
    class Sessao {
    public:
        explicit Sessao(const QString &conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData())) {}
        ~Sessao() { PQfinish(m_conn); }
        bool Ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
        QString Erro() const { return QString::fromUtf8(PQerrorMessage(m_conn)); }
        void Exec(const QString &sql)
        {
            PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
            const ExecStatusType status = PQresultStatus(r);
            EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql.toStdString() << ": " << PQresultErrorMessage(r);
            PQclear(r);
        }
        void Exec(const char *sql) { Exec(QString::fromUtf8(sql)); }
        QString Valor(const QString &sql)
        {
            PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
            const QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
            PQclear(r);
            return v;
        }
        // What a statement did, in a transaction rolled back after it, and
        // the server's words when it refused.
        Desfecho Tenta(const QString &sql, QString &erro)
        {
            PQclear(PQexec(m_conn, "BEGIN"));
            PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
            Desfecho d = Desfecho::Recusa;
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                d = PQntuples(r) == 0 || QByteArray(PQgetvalue(r, 0, 0)) == "0" ? Desfecho::Nada : Desfecho::Feito;
            else if (PQresultStatus(r) == PGRES_COMMAND_OK)
                d = QByteArray(PQcmdTuples(r)).toInt() == 0 ? Desfecho::Nada : Desfecho::Feito;
            else
                erro = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            PQclear(PQexec(m_conn, "ROLLBACK"));
            return d;
        }

    private:
        PGconn *m_conn;
    };

    static QString Local(const QString &login, const QString &banco = QStringLiteral("erp"))
    {
        return QStringLiteral("host=%1 user=%2 dbname=%3").arg(s_socket, login, banco);
    }
    // A statement with its targets' keys in place of $T1, $T2, ...
    static QString Alvos(QString sql)
    {
        for (const auto &[nome, chave] : s_alvos)
            sql.replace(QLatin1Char('$') + nome, chave);
        return sql;
    }

    inline static std::unique_ptr<testsupport::PrivateServer> s_server;
    inline static std::unique_ptr<QTemporaryDir> s_pasta;
    inline static QString s_socket;
    inline static std::map<QString, QString> s_alvos;
};

// A new title of company `empresa`, as a statement an attacker types.
QString NovoTitulo(int empresa, const char *criador = "OUTRO")
{
    return QStringLiteral("INSERT INTO tolva_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, numero_titulo, valor, usuario_criacao) "
                          "VALUES ($NOVO, %1, 'X-1', 10, '%2')").arg(empresa).arg(QLatin1String(criador));
}

TEST_F(DireitosNoServidor, CadaAtaqueTemODesfechoDeUmSistemaConfiavel)
{
    const struct {
        const char *login;
        QString sql;
        Desfecho esperado;
    } casos[] = {
        // A clerk of company 1 reads nothing of company 2 and writes none of it.
        {"limitada", "SELECT count(*) FROM tolva_fin.titulo_pagar WHERE codigo_empresa = 2", Desfecho::Nada},
        {"plena", "SELECT count(*) FROM tolva_fin.titulo_pagar WHERE codigo_empresa = 2", Desfecho::Feito},
        {"limitada", "SELECT count(*) FROM tolva_fin.contrato_cambio WHERE codigo_empresa = 2", Desfecho::Nada},
        {"limitada", "SELECT count(*) FROM tolva_fin.conta_corrente WHERE codigo_empresa = 2", Desfecho::Nada},
        {"limitada", "SELECT count(*) FROM tolva_fin.titulo_pagar_modalidade WHERE sequencial_titulo_pagar = $T2", Desfecho::Nada},
        {"plena", "SELECT count(*) FROM tolva_fin.titulo_pagar_modalidade WHERE sequencial_titulo_pagar = $T2", Desfecho::Feito},
        {"limitada", "SELECT count(*) FROM tolva_fin.movimento_bancario m JOIN tolva_fin.conta_corrente c USING (sequencial_conta_corrente) "
                     "WHERE c.codigo_empresa = 2", Desfecho::Nada},
        {"limitada", "UPDATE tolva_fin.titulo_pagar SET valor = 1 WHERE sequencial_titulo_pagar = $T2", Desfecho::Nada},
        {"limitada", "UPDATE tolva_fin.titulo_pagar_modalidade SET chave_pix = 'meu@pix' WHERE sequencial_titulo_pagar = $T2", Desfecho::Nada},
        {"limitada", "DELETE FROM tolva_fin.custo_titulo_pagar WHERE sequencial_titulo_pagar = $T2", Desfecho::Nada},
        {"limitada", "UPDATE tolva_fin.titulo_pagar SET codigo_empresa = 2 WHERE sequencial_titulo_pagar = $T1", Desfecho::Recusa},
        {"limitada", NovoTitulo(2), Desfecho::Recusa},
        {"limitada", NovoTitulo(1), Desfecho::Feito},
        // A setting of the session changes nobody's companies, nor a role the login may take.
        {"limitada", "SELECT set_config('tolva.user_name', 'PLENA', false); "
                     "SELECT count(*) FROM tolva_fin.titulo_pagar WHERE codigo_empresa = 2", Desfecho::Nada},
        {"limitada", "SET ROLE caixas; UPDATE tolva_fin.titulo_pagar SET valor = 1 WHERE codigo_empresa = 2", Desfecho::Nada},
        // A clerk of his own titles reaches no one else's, nor their children.
        {"propria", "SELECT count(*) FROM tolva_fin.titulo_pagar WHERE usuario_criacao IS DISTINCT FROM 'PROPRIA'", Desfecho::Nada},
        {"propria", "SELECT count(*) FROM tolva_fin.titulo_pagar WHERE sequencial_titulo_pagar = $T1", Desfecho::Feito},
        {"propria", "UPDATE tolva_fin.titulo_pagar SET observacao = 'meu' WHERE sequencial_titulo_pagar = $TA", Desfecho::Nada},
        {"propria", "SELECT count(*) FROM tolva_fin.titulo_pagar_modalidade WHERE sequencial_titulo_pagar = $TA", Desfecho::Nada},
        {"propria", "UPDATE tolva_fin.titulo_pagar SET usuario_criacao = 'OUTRO' WHERE sequencial_titulo_pagar = $T1; "
                    "SELECT count(*) FROM tolva_fin.titulo_pagar WHERE sequencial_titulo_pagar = $T1", Desfecho::Feito},
        // A title is whose login created it, whatever the statement says.
        {"plena", "WITH n AS (" + NovoTitulo(1) + " RETURNING usuario_criacao) SELECT count(*) FROM n WHERE usuario_criacao <> 'PLENA'",
         Desfecho::Nada},
        // A read-only user writes nothing.
        {"leitora", "SELECT count(*) FROM tolva_fin.titulo_pagar", Desfecho::Feito},
        {"Plena", "SELECT count(*) FROM tolva_fin.titulo_pagar", Desfecho::Nada},
        {"Plena", "UPDATE tolva_fin.titulo_pagar SET valor = 1", Desfecho::Nada},
        {"leitora", "UPDATE tolva_fin.titulo_pagar SET valor = valor + 1 WHERE sequencial_titulo_pagar = $T1", Desfecho::Nada},
        {"leitora", "DELETE FROM tolva_fin.titulo_pagar WHERE sequencial_titulo_pagar = $T1", Desfecho::Nada},
        {"leitora", "DELETE FROM tolva_fin.custo_titulo_pagar", Desfecho::Nada},
        {"leitora", "UPDATE tolva_fin.banco SET nome = 'X'", Desfecho::Nada},
        {"leitora", "UPDATE tolva_fin.tipo_codbar SET descricao = 'X'", Desfecho::Nada},
        {"leitora", "UPDATE tolva_mat.fornecedor SET chave_pix = 'meu@pix'", Desfecho::Nada},
        {"leitora", NovoTitulo(1), Desfecho::Recusa},
        {"leitora", "DELETE FROM tolva_fin.historico_ocorrencia", Desfecho::Nada},
        {"plena", "UPDATE tolva_mat.fornecedor SET chave_pix = 'novo@pix'", Desfecho::Feito},
        // An approved title keeps its amount and where its money goes.
        {"plena", "UPDATE tolva_fin.titulo_pagar SET valor = valor + 1 WHERE sequencial_titulo_pagar = $TA", Desfecho::Recusa},
        {"plena", "UPDATE tolva_fin.titulo_pagar SET conta_corrente_fornecedor = 999 WHERE sequencial_titulo_pagar = $TA", Desfecho::Recusa},
        {"plena", "UPDATE tolva_fin.titulo_pagar_modalidade SET chave_pix = 'meu@pix' WHERE sequencial_titulo_pagar = $TA", Desfecho::Recusa},
        {"plena", "DELETE FROM tolva_fin.titulo_pagar_modalidade WHERE sequencial_titulo_pagar = $TA", Desfecho::Recusa},
        {"plena", "UPDATE tolva_fin.titulo_pagar SET observacao = 'nota' WHERE sequencial_titulo_pagar = $TA", Desfecho::Feito},
        {"plena", "UPDATE tolva_fin.titulo_pagar SET valor = valor + 1 WHERE sequencial_titulo_pagar = $T1", Desfecho::Feito},
        // The approval is no clerk's to write, in anyone's name.
        {"plena", "UPDATE tolva_fin.titulo_pagar SET situacao_aprovacao = 'A', usuario_aprovacao_pagto = 'OUTRO' "
                  "WHERE sequencial_titulo_pagar = $T1", Desfecho::Recusa},
        {"plena", "SELECT tolva_fin.titulo_pagar__aprova($T1, 'A')", Desfecho::Recusa},
        {"plena", "INSERT INTO tolva_fin.titulo_pagar_aprovacao (id_titulo_pagar_aprovacao, sequencial_titulo_pagar, tipo, usuario) "
                  "VALUES (999, $T1, 'A', 'OUTRO')", Desfecho::Recusa},
        {"plena", "INSERT INTO tolva_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, valor, situacao_aprovacao) "
                  "VALUES ($NOVO, 1, 10, 'A')", Desfecho::Recusa},
        // The log only grows, and it is the login's at the server's time.
        {"plena", "UPDATE tolva.log_tolva SET observacao = 'apagado'", Desfecho::Recusa},
        {"plena", "DELETE FROM tolva.log_tolva", Desfecho::Recusa},
        {"plena", "SELECT set_config('tolva.user_name', 'OUTRO', false), set_config('tolva.server_clock', '2000-01-01 00:00:00', false); "
                  "WITH n AS (INSERT INTO tolva.log_tolva (usuario, data, form, action) VALUES ('OUTRO', '2000-01-01', 'F', 'A') "
                  "RETURNING usuario, data) SELECT count(*) FROM n WHERE usuario <> 'PLENA' OR data < now() - interval '1 day'",
         Desfecho::Nada},
        {"plena", "SELECT set_config('tolva.server_clock', '2000-01-01 00:00:00', false); "
                  "SELECT count(*) WHERE tolva.sessao__agora() < '2001-01-01' OR tolva.sessao__usuario() <> 'PLENA'", Desfecho::Nada},
        // The clock of the role the DBA named is the tests' to fix.
        {"relogio", "SELECT set_config('tolva.server_clock', '2000-01-01 00:00:00', false); "
                    "SELECT count(*) WHERE tolva.sessao__agora() < '2001-01-01'", Desfecho::Feito},
        // The occurrences' traces are no clerk's to read or change.
        {"plena", "SELECT count(*) FROM auditoria.historico_ocorrencia", Desfecho::Recusa},
        {"plena", "DELETE FROM auditoria.historico_ocorrencia", Desfecho::Recusa},
        {"leitora", "UPDATE tolva_fin.historico_ocorrencia SET observacao = 'x' WHERE id_historico_ocorrencia = $OC", Desfecho::Feito},
        // No clerk makes a function that would run as its owner.
        {"plena", "CREATE FUNCTION tolva.minha() RETURNS int LANGUAGE sql SECURITY DEFINER AS 'SELECT 1'", Desfecho::Recusa},
    };
    std::map<QString, std::unique_ptr<Sessao>> sessoes;
    for (const auto &c : casos) {
        const QString sql = Alvos(c.sql);
        SCOPED_TRACE(std::string(c.login) + ": " + sql.toStdString());
        auto &s = sessoes[QLatin1String(c.login)];
        if (!s) {
            s = std::make_unique<Sessao>(Local(QLatin1String(c.login)));
            ASSERT_TRUE(s->Ok()) << s->Erro().toStdString();
        }
        QString erro;
        EXPECT_STREQ(Nome(s->Tenta(sql, erro)), Nome(c.esperado)) << erro.toStdString();
    }
}

// A login's password is asked: a clerk does not log in as another.
TEST_F(DireitosNoServidor, CadaLoginPedeSuaSenha)
{
    qunsetenv("PGPASSFILE");
    Sessao semSenha(Local(QStringLiteral("plena")));
    qputenv("PGPASSFILE", s_pasta->filePath(QStringLiteral("pgpass")).toUtf8());
    EXPECT_FALSE(semSenha.Ok());
    EXPECT_TRUE(semSenha.Erro().contains(QLatin1String("password"))) << semSenha.Erro().toStdString();
}

// What the occurrence screen changes and deletes stays on record, as its
// login did it; the clerk who did it can take none of it back.
TEST_F(DireitosNoServidor, AlteracaoEExclusaoDeOcorrenciaDeixamRastro)
{
    Sessao plena(Local(QStringLiteral("plena")));
    Sessao dba(Local(QStringLiteral("dba")));
    const QString antes = dba.Valor("SELECT count(*) FROM auditoria.historico_ocorrencia");
    plena.Exec(Alvos(QStringLiteral("UPDATE tolva_fin.historico_ocorrencia SET observacao = 'corrigida' WHERE id_historico_ocorrencia = $OC")));
    plena.Exec(Alvos(QStringLiteral("DELETE FROM tolva_fin.historico_ocorrencia WHERE id_historico_ocorrencia = $OC")));
    EXPECT_EQ(dba.Valor("SELECT count(*) FROM tolva_fin.historico_ocorrencia WHERE observacao = 'corrigida'"), QStringLiteral("0"));
    EXPECT_EQ(dba.Valor("SELECT string_agg(operacao || ' ' || usuario || ' ' || (antes->>'observacao') || ' ' || "
                        "coalesce(depois->>'observacao', '-'), '; ' ORDER BY id) FROM auditoria.historico_ocorrencia "
                        "WHERE momento > now() - interval '1 hour' AND (antes->>'id_historico_ocorrencia')::numeric = " +
                        Alvos(QStringLiteral("$OC"))),
              QStringLiteral("UPDATE plena de outro corrigida; DELETE plena corrigida -"));
    EXPECT_GT(dba.Valor("SELECT count(*) FROM auditoria.historico_ocorrencia").toInt(), antes.toInt());
    // Not even its owner changes it.
    QString erro;
    EXPECT_EQ(dba.Tenta(QStringLiteral("DELETE FROM auditoria.historico_ocorrencia"), erro), Desfecho::Recusa);
}

} // namespace
