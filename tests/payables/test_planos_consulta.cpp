// The statements the browses and details run, as SQLite and the server plan
// them: none may read a whole table once per row of another (a join or a
// correlated subquery that finds no index, or a routine called per row that
// reads a table whole), so the screens keep their pace as the company's
// tables grow.
#include "contracts/ContratosFixture.h"
#include "contracts/U_ContratoCambioDetalhe.h"
#include "hostdb/ServerSchema.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/PageControl.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace {

// One row of EXPLAIN QUERY PLAN.
struct Passo {
    int id, pai;
    QString texto;
};

QList<Passo> Plano(sqlite3 *db, const QString &sql, QString *erro = nullptr)
{
    QList<Passo> r;
    sqlite3_stmt *st = nullptr;
    const QByteArray texto = QByteArrayLiteral("EXPLAIN QUERY PLAN ") + sql.toUtf8();
    if (sqlite3_prepare_v2(db, texto.constData(), int(texto.size()), &st, nullptr) != SQLITE_OK) {
        if (erro)
            *erro = QString::fromUtf8(sqlite3_errmsg(db));
        return r;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        r.append({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                  QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)))});
    sqlite3_finalize(st);
    return r;
}

// The tables each alias of a translated statement names ("SCHEMA.TABLE" A),
// and the tables named without an alias under their own name.
QHash<QString, QSet<QString>> Apelidos(const QString &sql)
{
    static const QRegularExpression nome(QStringLiteral("\"([A-Z_]+\\.[A-Z0-9_]+)\"(?:\\s+(?:AS\\s+)?([A-Z][A-Z0-9_]*))?"));
    QHash<QString, QSet<QString>> r;
    for (auto it = nome.globalMatch(sql.toUpper()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString tabela = m.captured(1);
        QString apelido = m.captured(2);
        static const QSet<QString> palavras = {"WHERE", "ON", "JOIN", "LEFT", "INNER", "CROSS", "SET", "VALUES", "GROUP", "ORDER", "UNION", "AND", "OR"};
        if (apelido.isEmpty() || palavras.contains(apelido))
            apelido = tabela;
        r[apelido].insert(tabela);
    }
    return r;
}

// Tables that hold one row by design (the installation's settings): a scan
// of them is a read of that row.
bool TabelaDeUmaLinha(const QString &tabela)
{
    return tabela == QLatin1String("TOLVA.CONFIG_TOLVA") || tabela == QLatin1String("SYS.DUAL");
}

// The steps of a plan that read a whole table more than once per opening:
// any scan after the first loop of its query (the inner side of a join), any
// scan inside a correlated subquery or beneath one, and any index SQLite
// has to build itself on a table. Scans of subquery results (materialised or
// co-routines) and of the constant row are not table reads.
QStringList VarredurasPorLinha(const QList<Passo> &plano, const QHash<QString, QSet<QString>> &apelidos = {})
{
    QSet<QString> subconsultas;
    for (const Passo &p : plano)
        for (const char *prefixo : {"MATERIALIZE ", "CO-ROUTINE "})
            if (p.texto.startsWith(QLatin1String(prefixo)))
                subconsultas.insert(p.texto.mid(int(qstrlen(prefixo))));
    QHash<int, const Passo *> porId;
    for (const Passo &p : plano)
        porId.insert(p.id, &p);
    auto porLinha = [&](int pai) {
        for (; pai != 0; pai = porId.contains(pai) ? porId[pai]->pai : 0)
            if (porId.contains(pai) && porId[pai]->texto.startsWith(QLatin1String("CORRELATED ")))
                return true;
        return false;
    };
    QSet<int> comLaco;   // queries (by parent) whose first loop was seen
    QStringList r;
    for (const Passo &p : plano) {
        const bool scan = p.texto.startsWith(QLatin1String("SCAN "));
        const bool search = p.texto.startsWith(QLatin1String("SEARCH "));
        if (!scan && !search)
            continue;
        const bool primeiro = !comLaco.contains(p.pai);
        comLaco.insert(p.pai);
        const QString alvo = p.texto.section(QLatin1Char(' '), 1, 1);
        const bool tabela = alvo != QLatin1String("CONSTANT") && !alvo.startsWith(QLatin1Char('(')) && !subconsultas.contains(alvo);
        if (!tabela)
            continue;
        const QSet<QString> tabelas = apelidos.value(alvo);
        if (!tabelas.isEmpty() && std::all_of(tabelas.begin(), tabelas.end(), TabelaDeUmaLinha))
            continue;
        if (p.texto.contains(QLatin1String("AUTOMATIC")) || (scan && (!primeiro || porLinha(p.pai))))
            r << (tabelas.isEmpty() ? p.texto : p.texto + QStringLiteral(" (") + QStringList(tabelas.begin(), tabelas.end()).join(QLatin1Char('|')) + QLatin1Char(')'));
    }
    return r;
}

// The server's side. A plan as auto_explain gives it (JSON): the nodes that
// read a table whole where that happens once per row of another. A node
// reads a table whole when it is a sequential scan, or an index scan with
// no condition on the index (with sequential scans off, the planner walks
// an index instead where it has nothing better). It does so per row beneath
// a SubPlan (a correlated subquery) or on the inner side of a nested loop
// (unless materialised there, read once and kept);
// a statement run inside a routine runs per call, so all of it counts.
void VarredurasServidor(const QJsonObject &no, bool porLinha, QStringList &r, const QString &pai = QString())
{
    const QString tipo = no.value(QLatin1String("Node Type")).toString();
    const QString tabela = no.value(QLatin1String("Relation Name")).toString();
    const bool inteira = tipo == QLatin1String("Seq Scan")
                         || ((tipo == QLatin1String("Index Scan") || tipo == QLatin1String("Index Only Scan"))
                             && !no.contains(QLatin1String("Index Cond")));
    if (inteira && porLinha && tabela != QLatin1String("config_tolva") && tabela != QLatin1String("dual"))
        r << QStringLiteral("%1 %2 %3 (%4) under %5").arg(tipo, tabela, no.value(QLatin1String("Index Name")).toString(),
                                                        no.value(QLatin1String("Filter")).toString(), pai);
    const QString aqui = tipo + QLatin1Char(' ') + no.value(QLatin1String("Join Filter")).toString();
    for (const QJsonValue &f : no.value(QLatin1String("Plans")).toArray()) {
        const QJsonObject filho = f.toObject();
        const QString relacao = filho.value(QLatin1String("Parent Relationship")).toString();
        // A table materialised on the inner side is read once, then kept.
        const bool repete = relacao == QLatin1String("SubPlan")
                            || (relacao == QLatin1String("Inner") && tipo == QLatin1String("Nested Loop")
                                && filho.value(QLatin1String("Node Type")).toString() != QLatin1String("Materialize"));
        VarredurasServidor(filho, porLinha || repete, r, aqui);
    }
}

// The plans the server makes for one statement and for every statement the
// routines it calls run, each as auto_explain reports it to the client.
class PlanosServidor {
public:
    explicit PlanosServidor(const QString &local) : m_conn(PQconnectdb(local.toUtf8().constData()))
    {
        PQsetNoticeReceiver(m_conn, &PlanosServidor::Aviso, this);
    }
    ~PlanosServidor() { PQfinish(m_conn); }
    bool Ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString Executa(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        const QString erro = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK
                                 ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return erro;
    }
    // Runs `sql` in a transaction undone afterwards, sequential scans off;
    // the plan of the statement comes first, then those of the routines.
    QList<QJsonObject> Planos(const QByteArray &sql, const std::vector<std::optional<QByteArray>> &valores, QString *erro)
    {
        m_planos.clear();
        Executa("BEGIN");
        Executa("SET LOCAL enable_seqscan = off");
        // Every cost is then beyond the threshold of compiling the
        // statement: compiling each would take most of the test's time.
        Executa("SET LOCAL jit = off");
        std::vector<const char *> v;
        for (const auto &p : valores)
            v.push_back(p ? p->constData() : nullptr);
        PGresult *r = PQexecParams(m_conn, sql.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            *erro = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        Executa("ROLLBACK");
        // auto_explain reports a statement when it ends: the routines' first.
        QList<QJsonObject> ordem;
        for (const QJsonObject &p : m_planos) {
            if (p.value(QLatin1String("Query Text")).toString().toUtf8() == sql)
                ordem.prepend(p);
            else
                ordem.append(p);
        }
        return ordem;
    }

private:
    static void Aviso(void *contexto, const PGresult *r)
    {
        const QByteArray texto = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const qsizetype json = texto.indexOf('{');
        if (texto.startsWith("duration:") && json > 0)
            static_cast<PlanosServidor *>(contexto)->m_planos << QJsonDocument::fromJson(texto.mid(json)).object();
    }
    PGconn *m_conn;
    QList<QJsonObject> m_planos;
};

// Every statement prepared on a connection while it is watched.
class Observador {
public:
    explicit Observador(sqlite3 *db) : m_db(db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Observador::Passou, this); }
    ~Observador() { Para(); }
    void Para() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    const QStringList &Textos() const { return m_textos; }

private:
    static int Passou(unsigned, void *contexto, void *stmt, void *)
    {
        auto *self = static_cast<Observador *>(contexto);
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt))).trimmed();
        // Trigger bodies report as comments; their statements report too.
        if (!sql.isEmpty() && !sql.startsWith(QLatin1String("--")) && !self->m_vistos.contains(sql)) {
            self->m_vistos.insert(sql);
            self->m_textos << sql;
        }
        return 0;
    }
    sqlite3 *m_db;
    QSet<QString> m_vistos;
    QStringList m_textos;
};

// Makes every page of every page control of a form current in turn, so the
// queries that open with a tab open too.
void PercorreAbas(ui::TForm &f)
{
    for (ui::TPageControl *pc : f.findChildren<ui::TPageControl *>())
        for (int i = 0; i < pc->PageCount(); ++i)
            pc->SetActivePageIndex(i);
}

TEST(PlanosConsulta, VarreduraPorLinhaEReconhecida)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE P (ID INTEGER PRIMARY KEY, NOME TEXT);"
                 "CREATE TABLE C (ID INTEGER PRIMARY KEY, ID_P NUMBER, TIPO TEXT, VALOR NUMBER);"
                 "CREATE TABLE D (ID INTEGER PRIMARY KEY, ID_P NUMBER);"
                 "CREATE INDEX D_P ON D (ID_P);",
                 nullptr, nullptr, nullptr);
    struct Caso {
        const char *sql;
        bool falha;
    } casos[] = {
        {"SELECT * FROM P WHERE NOME = 'x'", false},                                        // the driving table
        {"SELECT P.*, (SELECT COUNT(*) FROM D WHERE D.ID_P = P.ID) FROM P", false},        // indexed child
        {"SELECT P.*, (SELECT SUM(VALOR) FROM C WHERE C.ID_P = P.ID) FROM P", true},       // unindexed child
        {"SELECT * FROM P WHERE EXISTS (SELECT 1 FROM C WHERE C.ID_P = P.ID AND C.TIPO = 'A')", true},
        {"SELECT * FROM P LEFT JOIN C ON C.ID_P = P.ID", true},                            // join: automatic index or scan
        {"SELECT * FROM P LEFT JOIN D ON D.ID_P = P.ID", false},
        {"SELECT * FROM P LEFT JOIN (SELECT ID_P, SUM(VALOR) S FROM C GROUP BY ID_P) X ON X.ID_P = P.ID", false},
        {"SELECT * FROM P, C WHERE C.VALOR = P.ID + 1", true},
    };
    for (const Caso &c : casos) {
        QString erro;
        const QList<Passo> plano = Plano(db, QString::fromLatin1(c.sql), &erro);
        ASSERT_TRUE(erro.isEmpty()) << c.sql << ": " << erro.toStdString();
        EXPECT_EQ(!VarredurasPorLinha(plano).isEmpty(), c.falha) << c.sql;
    }
    sqlite3_close(db);
}

// The module as the host loads it on the demo database, with the title
// browse beside the contract browse.
class PlanosTelas : public contratostest::ContratosTest {
protected:
    void TearDown() override
    {
        if (titulos)
            titulos->Free();
        ContratosTest::TearDown();
    }
    // Runs a screen step; a refusal ends it as on screen.
    static void Tenta(const std::function<void()> &passo)
    {
        try {
            passo();
        } catch (const rtl::EAbort &) {
        }
    }
    // Every browse, search, detail and tab of the contracts and the titles,
    // as a clerk goes through them.
    void PercorreTelas()
    {
        // The contract browse as the host's request opens it, every company's
        // contracts by issue and by due date, and the detail of each contract
        // with each of its tabs.
        TF_ContratoCambio *contratos = AbreBrowse();
        ASSERT_NE(contratos, nullptr);
        contratos->DBLookupComboBox1->SetKeyValue(0);
        contratos->edtDataInicial->SetDate(contratos->edtDataInicial->Date() - 3650);
        for (int tipo : {1, 0}) {
            contratos->cbxTipoPeriodo->SetItemIndex(tipo);
            contratos->B_Localiza->Click();
        }
        ASSERT_GT(contratos->MainTable->RecordCount(), 0);
        script->OnModal([](ui::TForm &f) {
            Tenta([&f] { PercorreAbas(f); });
            if (f.Visible())
                f.Close();
        });
        for (contratos->MainTable->First(); !contratos->MainTable->Eof(); contratos->MainTable->Next()) {
            const db::TBookmark b = contratos->MainTable->GetBookmark();
            Tenta([&] { contratos->B_Altera->Click(); });
            if (contratos->MainTable->State() != db::dsBrowse)
                contratos->MainTable->Cancel();
            contratos->MainTable->GotoBookmark(b);
        }

        // The title browse shown, searched on every field, and the detail of
        // each title with each of its tabs.
        titulos = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
        Tenta([&] { titulos->Show(); });
        for (int campo = 0; campo < titulos->ComboBox1->Items().size(); ++campo) {
            titulos->ComboBox1->SetItemIndex(campo);
            titulos->ComboBox1Change(nullptr);
            const bool data = campo >= 6 && campo <= 8, numero = campo == 1 || campo == 9;
            titulos->Word_Search->SetText(data ? QStringLiteral("01/01/2025") : numero ? QStringLiteral("1") : QStringLiteral("A"));
            Tenta([&] { titulos->B_PesquisaClick(nullptr); });
        }
        titulos->Word_Search->SetText(QString());
        titulos->CheckBox4->SetChecked(true);
        Tenta([&] { titulos->B_PesquisaClick(nullptr); });
        titulos->CheckBox4->SetChecked(false);
        titulos->CheckBox2->SetChecked(true);
        Tenta([&] { titulos->B_PesquisaClick(nullptr); });
        db::TQuery &t = titulos->Q_TituloPagar;
        ASSERT_GT(t.RecordCount(), 0);
        QList<QVariant> chaves;
        for (t.First(); !t.Eof(); t.Next())
            chaves << t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
        for (const QVariant &chave : chaves) {
            t.Close();
            t.ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
            t.Open();
            Tenta([] { F_Titulo_Pagar_Detalhe->ShowModal(); });
            if (t.State() != db::dsBrowse)
                t.Cancel();
        }

        // The title query as stored, every criteria section on at once.
        db::TQuery todas(QStringLiteral("Data_Base"));
        todas.SQL().SetText(titulos->sql_titulo_pagar);
        todas.Open();
    }
    TF_Titulo_Pagar *titulos = nullptr;
};

TEST_F(PlanosTelas, NenhumaTelaVarreTabelaPorLinha)
{
    if (host->Kind() != db::Engine::Sqlite)
        GTEST_SKIP() << "reads the plans of the embedded engine (EXPLAIN QUERY PLAN)";
    Observador observador(db::SqliteHandle(*host));
    ASSERT_NO_FATAL_FAILURE(PercorreTelas());
    observador.Para();
    ASSERT_GT(observador.Textos().size(), 50);
    QStringList falhas;
    for (const QString &sql : observador.Textos()) {
        QString erro;
        const QStringList varreduras = VarredurasPorLinha(Plano(db::SqliteHandle(*host), sql, &erro), Apelidos(sql));
        if (!erro.isEmpty())
            continue;   // a statement of a temporary object since dropped
        if (!varreduras.isEmpty())
            falhas << varreduras.join(QStringLiteral("; ")) + QStringLiteral("\n    in: ") + sql.simplified().left(300);
    }
    EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " statements:\n" << falhas.join(QStringLiteral("\n")).toStdString();
}

TEST(PlanosConsulta, VarreduraPorLinhaNoServidorEReconhecida)
{
    auto no = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    struct Caso {
        const char *plano;
        bool aninhado, falha;
    } casos[] = {
        {R"J({"Node Type": "Seq Scan", "Schema": "s", "Relation Name": "p"})J", false, false},   // the driving table
        {R"J({"Node Type": "Seq Scan", "Schema": "s", "Relation Name": "p"})J", true, true},     // inside a routine
        {R"J({"Node Type": "Seq Scan", "Relation Name": "config_tolva"})J", true, false},
        {R"J({"Node Type": "Index Scan", "Schema": "s", "Relation Name": "p", "Index Cond": "(id = $1)"})J", true, false},
        {R"J({"Node Type": "Index Scan", "Schema": "s", "Relation Name": "p", "Filter": "(x = $1)"})J", true, true},
        {R"J({"Node Type": "Nested Loop", "Plans": [
              {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "p"},
              {"Node Type": "Index Scan", "Parent Relationship": "Inner", "Schema": "s", "Relation Name": "c", "Index Cond": "(c.p = p.id)"}]})J",
         false, false},
        {R"J({"Node Type": "Nested Loop", "Plans": [
              {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "p"},
              {"Node Type": "Materialize", "Parent Relationship": "Inner", "Plans": [
                {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "c"}]}]})J",
         false, false},
        {R"J({"Node Type": "Nested Loop", "Plans": [
              {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "p"},
              {"Node Type": "Index Scan", "Parent Relationship": "Inner", "Schema": "s", "Relation Name": "c", "Index Name": "c_pkey"}]})J",
         false, true},
        {R"J({"Node Type": "Hash Join", "Plans": [
              {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "p"},
              {"Node Type": "Hash", "Parent Relationship": "Inner", "Plans": [
                {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "c"}]}]})J",
         false, false},
        {R"J({"Node Type": "Seq Scan", "Schema": "s", "Relation Name": "p", "Plans": [
              {"Node Type": "Aggregate", "Parent Relationship": "SubPlan", "Plans": [
                {"Node Type": "Seq Scan", "Parent Relationship": "Outer", "Schema": "s", "Relation Name": "c"}]}]})J",
         false, true},
        {R"J({"Node Type": "Seq Scan", "Schema": "s", "Relation Name": "p", "Plans": [
              {"Node Type": "Seq Scan", "Parent Relationship": "InitPlan", "Schema": "s", "Relation Name": "c"}]})J",
         false, false},
    };
    for (const Caso &c : casos) {
        QStringList r;
        VarredurasServidor(no(c.plano), c.aninhado, r);
        EXPECT_EQ(!r.isEmpty(), c.falha) << c.plano;
    }
}

TEST_F(PlanosTelas, NenhumaTelaVarreTabelaPorLinhaNoServidor)
{
    if (host->Kind() != db::Engine::Postgres)
        GTEST_SKIP() << "reads the plans of the server (auto_explain)";
    QList<QByteArray> textos;
    QHash<QByteArray, std::vector<std::optional<QByteArray>>> valores;
    db::SetServerStatementHook([&](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &params) {
        const QByteArray inicio = sql.trimmed().left(6).toUpper();
        if ((inicio == "SELECT" || inicio.startsWith("WITH")) && !valores.contains(sql)) {
            textos << sql;
            valores.insert(sql, params);
        }
    });
    PercorreTelas();
    db::SetServerStatementHook(nullptr);
    if (HasFatalFailure())
        return;
    ASSERT_GT(textos.size(), 50);

    // A connection of its own to the same database, with the session's
    // settings (its company, user and clock, and what it set for the
    // planner), reporting every plan.
    PlanosServidor planos(host->Location());
    ASSERT_TRUE(planos.Ok());
    for (const QVariantList &linha : hostdb::ServerRows(*host, QStringLiteral(
             "SELECT name, setting FROM pg_settings WHERE (name LIKE 'tolva.%' AND setting <> '') "
             "OR (source = 'session' AND name NOT IN ('client_min_messages', 'lock_timeout'))")))
        planos.Executa(QStringLiteral("SELECT set_config('%1', '%2', false)")
                           .arg(linha[0].toString(), linha[1].toString().replace(QLatin1Char('\''), QStringLiteral("''")))
                           .toUtf8());
    for (const char *comando : {"LOAD 'auto_explain'", "SET auto_explain.log_min_duration = 0",
                                "SET auto_explain.log_nested_statements = on", "SET auto_explain.log_format = json",
                                "SET auto_explain.log_level = notice"})
        ASSERT_EQ(planos.Executa(comando), QString()) << comando;
    QStringList falhas;
    for (const QByteArray &sql : textos) {
        QString erro;
        const QList<QJsonObject> todos = planos.Planos(sql, valores.value(sql), &erro);
        if (!erro.isEmpty())
            continue;   // a statement of a temporary object since dropped
        QStringList varreduras;
        for (qsizetype i = 0; i < todos.size(); ++i) {
            QStringList daqui;
            VarredurasServidor(todos[i].value(QLatin1String("Plan")).toObject(), i > 0, daqui);
            for (const QString &v : daqui)
                varreduras << (i > 0 ? v + QStringLiteral(" in a routine: ") + todos[i].value(QLatin1String("Query Text")).toString().simplified().left(160) : v);
        }
        varreduras.removeDuplicates();
        if (!varreduras.isEmpty())
            falhas << varreduras.join(QStringLiteral("\n    ")) + QStringLiteral("\n    in: ") + QString::fromUtf8(sql).simplified().left(300);
    }
    EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " statements:\n" << falhas.join(QStringLiteral("\n")).toStdString();
}

} // namespace

// A contract's titles tab reads the titles linked to it, however many, from
// the index on the contract's titles by number, already in the contract's
// order: they are not sorted together with the automatic title before the
// first screen (only the numbers' nulls, last, are put in place among them).
TEST_F(PlanosTelas, TitulosDoContratoVemDoIndiceEmOrdem)
{
    if (host->Kind() != db::Engine::Sqlite)
        GTEST_SKIP() << "reads the plans of the embedded engine (EXPLAIN QUERY PLAN)";
    // Enough titles that a sort of them would be the cheaper plan were the
    // index not in the list's order.
    Executa(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET ID_CONTRATO_CAMBIO = 3 WHERE SEQUENCIAL_TITULO_PAGAR NOT IN "
                           "(SELECT SEQUENCIAL_TITULO_PAGAR FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE SEQUENCIAL_TITULO_PAGAR IS NOT NULL)"));
    Executa(QStringLiteral("ANALYZE"));
    TF_ContratoCambio *contratos = AbreBrowse();
    ASSERT_NE(contratos, nullptr);
    ASSERT_TRUE(contratos->MainTable->Locate(QStringLiteral("ID_CONTRATO_CAMBIO"), 3.0));
    Observador observador(db::SqliteHandle(*host));
    script->OnModal([](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        d.PageControl1->SetActivePage(d.TabTitulosPagarDesagio);
        d.PageControl1Change(d.PageControl1);
        f.Close();
    });
    contratos->B_Altera->Click();
    observador.Para();
    QString lista;
    for (const QString &sql : observador.Textos())
        if (sql.contains(QLatin1String("UNION ALL")) && sql.contains(QLatin1String("DESCRICAO_TITULO")))
            lista = sql;
    ASSERT_FALSE(lista.isEmpty()) << "the tab's list did not open: " << observador.Textos().join(QStringLiteral("\n")).left(3000).toStdString();
    const QList<Passo> plano = Plano(db::SqliteHandle(*host), lista);
    QString texto;
    for (const Passo &p : plano)
        texto += QStringLiteral("%1 %2 %3\n").arg(p.id).arg(p.pai).arg(p.texto);
    int busca = -1;
    for (const Passo &p : plano)
        if (p.texto.contains(QLatin1String("USING INDEX IX_TITULO_PAGAR_ID_CONTRATO_CAMBIO (ID_CONTRATO_CAMBIO=?)")))
            busca = p.pai;
    ASSERT_GE(busca, 0) << texto.toStdString();
    for (const Passo &p : plano)
        EXPECT_FALSE(p.pai == busca && p.texto == QLatin1String("USE TEMP B-TREE FOR ORDER BY")) << texto.toStdString();
}
