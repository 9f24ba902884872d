// The browses as a company's database grows: databases made by copying the
// demo titles (or contracts) with their child rows, as many times as the
// size asks, then the payable title browse and the contract browse shown and
// painted once, a search and a title detail at the largest size, and every
// row of the title browse walked. The floor of each is the same statement,
// as the dialect translated it and with the values it was opened with,
// stepped by a bare loop to the rows of the first screen (every column read),
// in the same run. Beside them, for the reader, a plain QTableView over a
// QSqlQueryModel of the titles joined to species and supplier on the same file.
// The same screens on a private PostgreSQL server holding the same grown
// data, each paired in one iteration with the file and with its own floor.
// Last, a contract's "Títulos a Pagar" tab holding 40,000 titles against the
// same tab holding 2,000, on the file and on the server.
#include "bench/db/Escriturario.h"
#include "bench/db/PrivateServer.h"
#include "contracts/U_ContratoCambio.h"
#include "contracts/U_ContratoCambioDetalhe.h"
#include "contracts/U_ContratoCambioDetalheAbas.h"
#include "frame/Library.h"
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Interaction.h"
#include "tests/support/TelaNotebook.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <stdexcept>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// Rows the first screen of `tela` shows: those of its tallest grid (a
// screen without one shows the rows of its statement's first screen).
int LinhasNaTela(const QWidget *tela)
{
    int linhas = 0;
    if (tela)
        for (const ui::TCustomGrid *g : tela->findChildren<ui::TCustomGrid *>())
            if (g->isVisible()) linhas = std::max(linhas, g->VisibleRowCount());
    return linhas > 0 ? linhas : 1;
}
constexpr qint64 kPasso = 1000;   // key offset of each copy; the demo keys stay below it

QTemporaryDir &Pasta()
{
    static QTemporaryDir pasta;
    return pasta;
}

QStringList Colunas(sqlite3 *db, const QString &tabela)
{
    QStringList r;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "PRAGMA table_info(\"" + tabela.toUtf8() + "\")";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return r;
}

// (column, referenced table) of each reference of a table.
std::vector<std::pair<QString, QString>> Referencias(sqlite3 *db, const QString &tabela)
{
    std::vector<std::pair<QString, QString>> r;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "PRAGMA foreign_key_list(\"" + tabela.toUtf8() + "\")";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        r.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))),
                       QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
    sqlite3_finalize(st);
    return r;
}

QString ChaveSimples(sqlite3 *db, const QString &tabela)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "PRAGMA table_info(\"" + tabela.toUtf8() + "\")";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    QStringList pk;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_int(st, 5) > 0) pk << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return pk.size() == 1 ? pk[0] : QString();
}

// The floors step the file with SQLite itself, below every layer of ours.
sqlite3 *Nativo(db::Connection &c)
{
    auto *s = dynamic_cast<db::SqliteConnection *>(&c);
    if (!s) throw std::runtime_error("o banco de crescimento é um arquivo SQLite");
    return s->Handle();
}

// Copies the rows of `raiz` and of every table that refers to it (but those
// in `fora`) `copias` times, each copy's keys and references among them
// moved by kPasso: the database a company reaches after years of the same
// business.
void Multiplica(db::Connection &c, const QString &raiz, const QSet<QString> &fora, int copias)
{
    sqlite3 *db = Nativo(c);
    QStringList tabelas{raiz};
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (t == raiz || fora.contains(t)) continue;
        for (const auto &[coluna, alvo] : Referencias(db, t))
            if (alvo == raiz) {
                tabelas << t;
                break;
            }
    }
    sqlite3_finalize(st);
    const QSet<QString> copiadas(tabelas.begin(), tabelas.end());
    c.Begin();
    c.Execute(QStringLiteral("CREATE TEMP TABLE COPIA (K INTEGER PRIMARY KEY)"));
    c.Execute(QStringLiteral("WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < ?1) "
                             "INSERT INTO COPIA SELECT K FROM N"),
              {copias});
    for (const QString &t : tabelas) {
        QSet<QString> mover;
        if (const QString k = ChaveSimples(db, t); !k.isEmpty()) mover << k;
        for (const auto &[coluna, alvo] : Referencias(db, t))
            if (copiadas.contains(alvo)) mover << coluna;
        QStringList exprs;
        const QStringList colunas = Colunas(db, t);
        for (const QString &col : colunas)
            exprs << (mover.contains(col) ? QStringLiteral("X.%1 + COPIA.K * %2").arg(col).arg(kPasso) : QStringLiteral("X.") + col);
        c.Execute(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" X, COPIA")
                      .arg(t, colunas.join(QLatin1Char(',')), exprs.join(QLatin1Char(','))));
    }
    c.Execute(QStringLiteral("DROP TABLE COPIA"));
    c.Commit();
}

// A database file of the demo grown to about `titulos` titles and
// `contratos` contracts, made once per run.
QString Banco(int titulos, int contratos)
{
    static std::map<std::pair<int, int>, QString> feitos;
    auto it = feitos.find({titulos, contratos});
    if (it != feitos.end()) return it->second;
    hostdb::Install();
    const QString caminho = Pasta().filePath(QStringLiteral("tolva_%1_%2.db").arg(titulos).arg(contratos));
    hostdb::CreateDatabaseFile(caminho, true);
    {
        auto c = db::Connection::Open(caminho, QStringLiteral("TOLVA"));
        const int demoTitulos = c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toInt();
        const int demoContratos = c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\"")).toInt();
        if (titulos > demoTitulos)
            Multiplica(*c, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"), {QStringLiteral("TOLVA_FIN.CONTRATO_CAMBIO")},
                       (titulos + demoTitulos - 1) / demoTitulos - 1);
        if (contratos > demoContratos)
            Multiplica(*c, QStringLiteral("TOLVA_FIN.CONTRATO_CAMBIO"), {QStringLiteral("TOLVA_FIN.TITULO_PAGAR")},
                       (contratos + demoContratos - 1) / demoContratos - 1);
        hostdb::AlignSequences(*c);
        c->Execute(QStringLiteral("ANALYZE"));
    }
    feitos[{titulos, contratos}] = caminho;
    return caminho;
}

// The module loaded on one database file, as the host loads it.
class Modulo {
public:
    explicit Modulo(const QString &caminho)
    {
        hostdb::Install();
        host = db::Connection::Open(caminho, QStringLiteral("TOLVA"));
        frame::ProcedimentoPrincipal();
        DBSync(nullptr, host.get(), nullptr);
        db::TQuery empresa(QStringLiteral("Data_Base"));
        empresa.SQL().SetText(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
        empresa.ExecSQL();
    }
    ~Modulo()
    {
        LibExit();
        host.reset();
    }
    int Titulos() const { return host->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toInt(); }
    int Contratos() const { return host->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\"")).toInt(); }
    std::unique_ptr<db::Connection> host;
    ui::ScriptedInteraction script;
};

// The statements run on a connection while it is watched, with the values
// they were run with; the longest is the screen's main query.
class Observador {
public:
    explicit Observador(sqlite3 *db) : m_db(db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Observador::Passou, this); }
    ~Observador() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    const std::string &Principal() const { return m_principal; }

private:
    static int Passou(unsigned, void *contexto, void *stmt, void *)
    {
        auto *self = static_cast<Observador *>(contexto);
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
        if (sql && std::strlen(sql) > self->m_principal.size() && std::strncmp(sql, "--", 2) != 0) self->m_principal = sql;
        sqlite3_free(sql);
        return 0;
    }
    sqlite3 *m_db;
    std::string m_principal;
};

// The floor: the statement prepared and stepped to `linhas` rows (0: all),
// every column of every row read.
long long PassoNu(sqlite3 *db, const std::string &sql, int linhas)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) return -1;
    long long n = 0, soma = 0;
    const int colunas = sqlite3_column_count(st);
    while ((linhas == 0 || n < linhas) && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < colunas; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: soma += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: soma += (long long)sqlite3_column_double(st, i); break;
            case SQLITE_TEXT: soma += sqlite3_column_bytes(st, i); break;
            default: break;
            }
        }
        ++n;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(soma);
    return n;
}

using Relogio = std::chrono::steady_clock;
double Ms(Relogio::time_point a, Relogio::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Times `tela` (show and first paint) and, in the same iteration, the floor
// of the statement it opened, stepped to the rows the screen `forma` shows;
// reports both and their ratio.
void TelaContraPiso(benchmark::State &state, sqlite3 *db, const std::function<void()> &tela, const std::function<void()> &depois,
                    const std::function<QWidget *()> &forma)
{
    double telaMs = 0, pisoMs = 0;
    for (auto _ : state) {
        std::string principal;
        auto a = Relogio::now();
        {
            Observador obs(db);
            tela();
            principal = obs.Principal();
        }
        auto b = Relogio::now();
        const int linhas = LinhasNaTela(forma());
        depois();
        auto c = Relogio::now();
        const long long n = PassoNu(db, principal, linhas);
        state.counters["linhas_tela"] = linhas;
        auto d = Relogio::now();
        if (n < 0) state.SkipWithError("floor statement did not prepare");
        telaMs += Ms(a, b);
        pisoMs += Ms(c, d);
        state.SetIterationTime(Ms(a, b) / 1000);
    }
    state.counters["tela_ms"] = telaMs / double(state.iterations());
    state.counters["piso_ms"] = pisoMs / double(state.iterations());
    state.counters["razao"] = telaMs / pisoMs;
}

// The detail of the title `chave`, opened as the browse opens it for one
// title, shown and painted.
void MostraDetalhe(db::TQuery &t, double chave)
{
    t.Close();
    t.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    t.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(0);
    t.ParamByName(QStringLiteral("USUARIO")).SetAsString(QStringLiteral("TOLVA"));
    for (const char *p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) t.ParamByName(QLatin1String(p)).SetAsString(QStringLiteral("S"));
    t.Open();
    F_Titulo_Pagar_Detalhe->resize(1366, 768);
    F_Titulo_Pagar_Detalhe->Show();
    benchmark::DoNotOptimize(F_Titulo_Pagar_Detalhe->grab());
}

// A search on the title number, "Contendo", painted.
void Pesquisa(TF_Titulo_Pagar *browse, const QString &numero)
{
    browse->ComboBox1->SetItemIndex(0);
    browse->ComboBox1Change(nullptr);
    browse->Word_Search->SetText(numero);
    browse->B_PesquisaClick(nullptr);
    benchmark::DoNotOptimize(browse->grab());
}

void BM_BrowseTitulos(benchmark::State &state)
{
    Modulo m(Banco(int(state.range(0)), 6));
    state.counters["titulos"] = m.Titulos();
    TF_Titulo_Pagar *browse = nullptr;
    TelaContraPiso(
        state, Nativo(*m.host),
        [&] {
            browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
            browse->resize(1366, 768);
            browse->Show();
            benchmark::DoNotOptimize(browse->grab());
        },
        [&] {
            browse->Free();
            browse = nullptr;
        },
        [&] { return browse; });
}
BENCHMARK(BM_BrowseTitulos)->Arg(2000)->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A search on the title number, "Contendo", at the largest size.
void BM_PesquisaTitulos(benchmark::State &state)
{
    Modulo m(Banco(200000, 6));
    state.counters["titulos"] = m.Titulos();
    TF_Titulo_Pagar *browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    browse->resize(1366, 768);
    browse->Show();
    TelaContraPiso(
        state, Nativo(*m.host),
        [&] { Pesquisa(browse, QStringLiteral("3090")); },
        [] {}, [&] { return browse; });
    browse->Free();
}
BENCHMARK(BM_PesquisaTitulos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The detail of one title shown, at the largest size.
void BM_DetalheTitulo(benchmark::State &state)
{
    Modulo m(Banco(200000, 6));
    TF_Titulo_Pagar *browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    db::TQuery &t = browse->Q_TituloPagar;
    TelaContraPiso(
        state, Nativo(*m.host),
        [&] { MostraDetalhe(t, double(kPasso) * 100 + 8); },
        [&] {
            if (t.State() != db::dsBrowse) t.Cancel();
            F_Titulo_Pagar_Detalhe->Close();
        },
        [] { return static_cast<QWidget *>(nullptr); });
    browse->Free();
}
BENCHMARK(BM_DetalheTitulo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BrowseContratos(benchmark::State &state)
{
    Modulo m(Banco(9, int(state.range(0))));
    state.counters["contratos"] = m.Contratos();
    TelaContraPiso(
        state, Nativo(*m.host),
        [&] {
            if (Ex_F_ContratoCambio(nullptr, false) != frame::EntradaOk || !frame::F_ContratoCambio) {
                state.SkipWithError("the contracts screen did not open");
                return;
            }
            frame::F_ContratoCambio->resize(1366, 768);
            benchmark::DoNotOptimize(frame::F_ContratoCambio->grab());
        },
        [&] {
            if (frame::F_ContratoCambio) frame::F_ContratoCambio->Close();
        },
        [] { return static_cast<QWidget *>(frame::F_ContratoCambio); });
}
BENCHMARK(BM_BrowseContratos)->Arg(2000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Every row of the title browse walked through its query, against the bare
// loop stepping every row of the same statement.
void BM_PercorreTitulos(benchmark::State &state)
{
    Modulo m(Banco(int(state.range(0)), 6));
    TF_Titulo_Pagar *browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    db::TQuery &t = browse->Q_TituloPagar;
    double consultaMs = 0, pisoMs = 0;
    for (auto _ : state) {
        std::string principal;
        auto a = Relogio::now();
        {
            Observador obs(Nativo(*m.host));
            t.Close();
            t.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(0);
            t.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(0);
            t.ParamByName(QStringLiteral("USUARIO")).SetAsString(QStringLiteral("TOLVA"));
            for (const char *p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) t.ParamByName(QLatin1String(p)).SetAsString(QStringLiteral("S"));
            t.Open();
            principal = obs.Principal();
        }
        double soma = 0;
        const int campos = t.FieldCount();
        for (t.First(); !t.Eof(); t.Next())
            for (int i = 0; i < campos; ++i) soma += t.Fields(i).AsString().size();
        benchmark::DoNotOptimize(soma);
        auto b = Relogio::now();
        const long long n = PassoNu(Nativo(*m.host), principal, 0);
        auto c = Relogio::now();
        if (n != t.RecordCount()) state.SkipWithError("the bare loop saw other rows");
        consultaMs += Ms(a, b);
        pisoMs += Ms(b, c);
        state.SetIterationTime(Ms(a, b) / 1000);
    }
    state.counters["linhas"] = t.RecordCount();
    state.counters["consulta_ms"] = consultaMs / double(state.iterations());
    state.counters["piso_ms"] = pisoMs / double(state.iterations());
    state.counters["razao"] = consultaMs / pisoMs;
    browse->Free();
}
BENCHMARK(BM_PercorreTitulos)->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Peak memory of a process that loads the module on one file, shows the
// title browse and paints it once; reports it (VmHWM, KiB) and the rows the
// browse's query holds.
int PicoDoBrowse(const QString &caminho)
{
    Modulo m(caminho);
    TF_Titulo_Pagar *browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    browse->resize(1366, 768);
    browse->Show();
    benchmark::DoNotOptimize(browse->grab());
    long pico = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &linha : status.readAll().split('\n'))
            if (linha.startsWith("VmHWM:")) pico = linha.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("pico_kib=%ld linhas=%d\n", pico, browse->Q_TituloPagar.FetchedCount());
    std::fflush(stdout);
    browse->Free();
    return pico > 0 ? 0 : 1;
}

// The title browse's peak memory after its first paint at a grown size
// against the demo database's, each in a fresh process of its own (this one
// holds the databases it made).
void BM_PicoBrowseTitulos(benchmark::State &state)
{
    const QString demo = Banco(0, 0), grande = Banco(int(state.range(0)), 6);
    auto medir = [&](const QString &caminho, double &kib, double &linhas) {
        QProcess filho;
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--pico-browse"), caminho});
        if (!filho.waitForFinished(600000) || filho.exitCode() != 0) return false;
        const QByteArray saida = filho.readAllStandardOutput();
        const int p = int(saida.indexOf("pico_kib=")), l = int(saida.indexOf("linhas="));
        if (p < 0 || l < 0) return false;
        kib = saida.mid(p + 9).split(' ').value(0).toDouble();
        linhas = saida.mid(l + 7).trimmed().toDouble();
        return true;
    };
    double demoKib = 0, grandeKib = 0, demoLinhas = 0, grandeLinhas = 0;
    for (auto _ : state) {
        if (!medir(demo, demoKib, demoLinhas) || !medir(grande, grandeKib, grandeLinhas)) {
            state.SkipWithError("the measuring process failed");
            return;
        }
    }
    state.counters["pico_demo_mib"] = demoKib / 1024;
    state.counters["pico_mib"] = grandeKib / 1024;
    state.counters["razao"] = grandeKib / demoKib;
    state.counters["linhas_demo"] = demoLinhas;
    state.counters["linhas"] = grandeLinhas;
}
BENCHMARK(BM_PicoBrowseTitulos)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// For the reader: Qt's own grid over Qt's SQL model of the titles with their
// species and supplier, on the same file; "pintura_ms" is its first paint
// alone, what any screen with a grid of a screen's rows pays.
void BM_GradeQtSql(benchmark::State &state)
{
    const QString caminho = Banco(int(state.range(0)), 6);
    double pinturaMs = 0;
    for (auto _ : state) {
        bool leu = true;
        {
            QSqlDatabase banco = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grade"));
            banco.setDatabaseName(caminho);
            banco.open();
            QSqlQueryModel modelo;
            modelo.setQuery(QStringLiteral("SELECT T.*, E.CODIGO_ESPECIE, E.DESCRICAO, F.RAZAO_SOCIAL FROM \"TOLVA_FIN.TITULO_PAGAR\" T "
                                           "JOIN \"TOLVA_FIN.ESPECIE_TITULO\" E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
                                           "LEFT JOIN \"TOLVA_MAT.FORNECEDOR\" F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"),
                            banco);
            leu = !modelo.lastError().isValid() && modelo.rowCount() > 0;
            if (!leu) {
                state.SkipWithError(qPrintable(QStringLiteral("the comparison grid read no titles: ") + modelo.lastError().text()));
            } else {
                QTableView grade;
                grade.setModel(&modelo);
                grade.resize(1366, 768);
                grade.show();
                const auto a = Relogio::now();
                benchmark::DoNotOptimize(grade.grab());
                pinturaMs += Ms(a, Relogio::now());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grade"));
        if (!leu) break;
    }
    state.counters["pintura_ms"] = pinturaMs / double(state.iterations());
}
BENCHMARK(BM_GradeQtSql)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);


// The server side ------------------------------------------------------------

// The same growth on a server database: each copy of the root's rows and of
// its direct children's, keys and references among them moved by kPasso,
// made by the server itself in one statement per table.
void MultiplicaNoServidor(db::Connection &c, const QString &raiz, const QStringList &fora, int copias)
{
    hostdb::ServerValue(c, QStringLiteral(R"SQL(
DO $do$
DECLARE
  raiz regclass := %1::regclass;
  fora regclass[] := %2::regclass[];
  copiadas regclass[];
  t regclass;
  colunas text;
  exprs text;
BEGIN
  copiadas := ARRAY[raiz] || ARRAY(SELECT DISTINCT k.conrelid::regclass FROM pg_constraint k
                                    WHERE k.contype = 'f' AND k.confrelid = raiz AND k.conrelid <> raiz
                                      AND k.conrelid <> ALL (fora));
  FOREACH t IN ARRAY copiadas LOOP
    SELECT string_agg(quote_ident(a.attname), ',' ORDER BY a.attnum),
           string_agg(CASE WHEN a.attnum = ANY (SELECT p.conkey[1] FROM pg_constraint p
                                                 WHERE p.conrelid = t AND p.contype = 'p' AND array_length(p.conkey, 1) = 1)
                             OR a.attnum = ANY (SELECT f.conkey[1] FROM pg_constraint f
                                                 WHERE f.conrelid = t AND f.contype = 'f' AND array_length(f.conkey, 1) = 1
                                                   AND f.confrelid = ANY (copiadas))
                           THEN format('x.%I + k * %3', a.attname) ELSE format('x.%I', a.attname) END, ',' ORDER BY a.attnum)
      INTO colunas, exprs
      FROM pg_attribute a WHERE a.attrelid = t AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated = '';
    EXECUTE format('INSERT INTO %s (%s) SELECT %s FROM %s x, generate_series(1, %4) k', t, colunas, exprs, t);
  END LOOP;
END
$do$)SQL")
                                        .arg(QStringLiteral("'%1'").arg(hostdb::ServerName(raiz)))
                                        .arg(QStringLiteral("ARRAY[%1]::text[]").arg([&] {
                                            QStringList n;
                                            for (const QString &f : fora) n << QStringLiteral("'%1'").arg(hostdb::ServerName(f));
                                            return n.join(QLatin1Char(','));
                                        }()))
                                        .arg(kPasso)
                                        .arg(copias));
}

// A server database of the demo grown as Banco() grows the file, made once
// per run; its location.
QString BancoServidor(int titulos, int contratos)
{
    static std::map<std::pair<int, int>, QString> feitos;
    auto it = feitos.find({titulos, contratos});
    if (it != feitos.end()) return it->second;
    hostdb::Install();
    auto c = hostdb::OpenServerTestDatabase(benchdb::PrivateServer::Get().Location(), QStringLiteral("TOLVA"), true,
                                            QStringLiteral("cresce_%1_%2").arg(titulos).arg(contratos));
    const int demoTitulos = hostdb::ServerValue(*c, QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar")).toInt();
    const int demoContratos = hostdb::ServerValue(*c, QStringLiteral("SELECT count(*) FROM tolva_fin.contrato_cambio")).toInt();
    if (titulos > demoTitulos)
        MultiplicaNoServidor(*c, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"), {QStringLiteral("TOLVA_FIN.CONTRATO_CAMBIO")},
                             (titulos + demoTitulos - 1) / demoTitulos - 1);
    if (contratos > demoContratos)
        MultiplicaNoServidor(*c, QStringLiteral("TOLVA_FIN.CONTRATO_CAMBIO"), {QStringLiteral("TOLVA_FIN.TITULO_PAGAR")},
                             (contratos + demoContratos - 1) / demoContratos - 1);
    for (const QString &s : hostdb::SplitServerScript(hostdb::ServerAlignSequencesScript()))
        if (!s.trimmed().isEmpty()) hostdb::ServerValue(*c, s);
    hostdb::ServerValue(*c, QStringLiteral("ANALYZE"));
    const QString local = benchdb::ClerkLocation(*c, c->Location());
    feitos[{titulos, contratos}] = local;
    return local;
}

// The statements a server connection sends while it is watched; the longest
// is the screen's main query, kept with the values it travelled with.
class ObservadorServidor {
public:
    ObservadorServidor()
    {
        db::SetServerStatementHook([this](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &params) {
            if (sql.size() > m_principal.size() && !sql.startsWith("FETCH") && !sql.startsWith("DECLARE")) {
                m_principal = sql;
                m_valores = params;
            }
        });
    }
    ~ObservadorServidor() { db::SetServerStatementHook(nullptr); }
    QByteArray m_principal;
    std::vector<std::optional<QByteArray>> m_valores;
};

// The server's floor: the statement opened as a bare libpq program opens a
// cursor in a read-only transaction and fetches the rows of the first
// screen (0: all), every column of every row read.
long long PassoServidor(PGconn *conn, const QByteArray &sql, const std::vector<std::optional<QByteArray>> &valores, int linhas)
{
    auto ok = [](PGresult *r) {
        const bool bom = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!bom) std::fprintf(stderr, "floor: %s", PQresultErrorMessage(r));
        return bom;
    };
    PQclear(PQexec(conn, "BEGIN READ ONLY"));
    std::vector<const char *> v;
    for (const auto &p : valores) v.push_back(p ? p->constData() : nullptr);
    const QByteArray declara = "DECLARE piso NO SCROLL CURSOR FOR " + sql;
    PGresult *r = PQexecParams(conn, declara.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    const bool declarou = ok(r);
    PQclear(r);
    long long n = -1, soma = 0;
    if (declarou) {
        const QByteArray busca = linhas > 0 ? "FETCH FORWARD " + QByteArray::number(linhas) + " FROM piso" : QByteArray("FETCH ALL FROM piso");
        r = PQexec(conn, busca.constData());
        if (ok(r)) {
            n = PQntuples(r);
            const int colunas = PQnfields(r);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < colunas; ++j) soma += PQgetlength(r, i, j) + (PQgetisnull(r, i, j) ? 0 : *PQgetvalue(r, i, j));
        }
        PQclear(r);
    }
    PQclear(PQexec(conn, "COMMIT"));
    benchmark::DoNotOptimize(soma);
    return n;
}

// The package state the program's sessions run under (its user, its
// company), as statements that give it to another session: the routines of
// a statement read it, and a session without it is refused the rows.
QByteArray EstadoDoPrograma(db::Connection &c)
{
    return hostdb::ServerValue(c, QStringLiteral("SELECT string_agg(format('SELECT set_config(%L, %L, false);', k, "
                                                 "current_setting(k)), ' ') FROM unnest(ARRAY['tolva.user_name', "
                                                 "'tolva.user_id', 'tolva.empresa', 'tolva.server_clock']) k "
                                                 "WHERE current_setting(k, true) IS NOT NULL"))
        .toString()
        .toUtf8();
}

// One side of a pair: the module loaded on `local` (a fresh session, as a
// clerk opens the program), `tela` shown and painted, and the floor of the
// statement it opened stepped to the rows the screen shows: by SQLite on the
// file, by the bare program `piso` on the server.
struct Medida {
    double tela = 0, piso = 0, pisoFrio = 0, reaberta = 0;
    int linhas = 0;
    bool pisoOk = true;
};

Medida MedeLado(const QString &local, int vez, const std::function<void(Modulo &)> &antes,
                const std::function<void(Modulo &, int)> &tela, const std::function<void()> &depois,
                const std::function<QWidget *()> &forma, PGconn *piso, const std::function<PGconn *()> &sessaoNova)
{
    Medida m;
    Modulo modulo(local);
    antes(modulo);
    std::string principal;
    QByteArray principalServidor;
    std::vector<std::optional<QByteArray>> valores;
    auto a = Relogio::now();
    if (piso) {
        ObservadorServidor obs;
        tela(modulo, vez);
        principalServidor = obs.m_principal;
        valores = obs.m_valores;
    } else {
        Observador obs(Nativo(*modulo.host));
        tela(modulo, vez);
        principal = obs.Principal();
    }
    m.tela = Ms(a, Relogio::now());
    m.linhas = LinhasNaTela(forma());
    depois();
    QByteArray estado;
    if (piso) {
        estado = EstadoDoPrograma(*modulo.host);
        PQclear(PQexec(piso, estado.constData()));
        // The floor's own session is as warm on the first pair as on the
        // next: the program's, when the screen opens again, have read the
        // catalogue already.
        if (vez == 1) PassoServidor(piso, principalServidor, valores, m.linhas);
    }
    // A floor that reads no row skipped the work the screen did.
    auto c = Relogio::now();
    m.pisoOk = (piso ? PassoServidor(piso, principalServidor, valores, m.linhas) : PassoNu(Nativo(*modulo.host), principal, m.linhas)) > 0;
    m.piso = Ms(c, Relogio::now());
    // The same statement in a session of its own, new as the program's were
    // when the screen opened: what the server alone takes for the screen's
    // main statement before its catalogue and plans are warm, the connection
    // itself not counted.
    if (piso) {
        PGconn *frio = sessaoNova();
        if (frio) PQclear(PQexec(frio, estado.constData()));
        auto f = Relogio::now();
        m.pisoOk = m.pisoOk && frio && PassoServidor(frio, principalServidor, valores, m.linhas) > 0;
        m.pisoFrio = Ms(f, Relogio::now());
        PQfinish(frio);
    }
    // The same screen again in the same program, on inputs of its own, as
    // a clerk meets it the rest of the day: the sessions' caches warm.
    antes(modulo);
    auto r = Relogio::now();
    tela(modulo, vez + 8);
    m.reaberta = Ms(r, Relogio::now());
    depois();
    return m;
}

// Each iteration shows the screen on the file and on the server (in turn
// first), each against its own floor; the manual time is the server's.
void ServidorContraArquivo(benchmark::State &state, const QString &arquivo, const QString &servidor,
                           const std::function<void(Modulo &)> &antes, const std::function<void(Modulo &, int)> &tela,
                           const std::function<void()> &depois, const std::function<QWidget *()> &forma)
{
    // The floor plans and reads the statement under the settings the
    // module's sessions have: without them the server compiles the larger
    // plans (JIT) and searches join orders, which the module never waits for.
    const QByteArray ajustes = QStringLiteral("SET search_path = %1; SET datestyle = 'ISO, DMY'; %2")
                                   .arg(db::PostgresSearchPath(), db::PostgresPlannerSettings())
                                   .toUtf8();
    auto sessaoNova = [&]() -> PGconn * {
        PGconn *c = PQconnectdb(servidor.toUtf8().constData());
        if (PQstatus(c) != CONNECTION_OK) {
            PQfinish(c);
            return nullptr;
        }
        PQclear(PQexec(c, ajustes.constData()));
        return c;
    };
    PGconn *piso = sessaoNova();
    if (!piso) {
        state.SkipWithError("the floor's connection failed");
        return;
    }
    std::vector<double> razoes, razoesPiso;
    double arquivoMs = 0, pisoArquivoMs = 0, servidorMs = 0, pisoServidorMs = 0, pisoFrioMs = 0, reabertaArquivoMs = 0,
           reabertaServidorMs = 0;
    std::vector<double> razoesReaberta, razoesPisoFrio, razoesPisoReaberta;
    int vez = 0, linhas = 0;
    for (auto _ : state) {
        ++vez;
        Medida f, s;
        auto mArquivo = [&] { f = MedeLado(arquivo, vez, antes, tela, depois, forma, nullptr, {}); };
        auto mServidor = [&] { s = MedeLado(servidor, vez, antes, tela, depois, forma, piso, sessaoNova); };
        if (vez % 2) {
            mArquivo();
            mServidor();
        } else {
            mServidor();
            mArquivo();
        }
        if (!f.pisoOk || !s.pisoOk) state.SkipWithError("a floor statement did not run");
        linhas = s.linhas;
        arquivoMs += f.tela;
        pisoArquivoMs += f.piso;
        servidorMs += s.tela;
        pisoServidorMs += s.piso;
        pisoFrioMs += s.pisoFrio;
        // How far the server alone is from the file's whole screen: its
        // main statement cold against the file's first open, warm against
        // the file's next.
        razoesPisoFrio.push_back(s.pisoFrio / f.tela);
        razoesPisoReaberta.push_back(s.piso / f.reaberta);
        reabertaArquivoMs += f.reaberta;
        reabertaServidorMs += s.reaberta;
        razoesReaberta.push_back(s.reaberta / f.reaberta);
        razoes.push_back(s.tela / f.tela);
        razoesPiso.push_back(s.tela / s.piso);
        state.SetIterationTime(s.tela / 1000);
    }
    PQfinish(piso);
    const double n = double(state.iterations());
    std::sort(razoes.begin(), razoes.end());
    std::sort(razoesPiso.begin(), razoesPiso.end());
    std::sort(razoesReaberta.begin(), razoesReaberta.end());
    std::sort(razoesPisoFrio.begin(), razoesPisoFrio.end());
    std::sort(razoesPisoReaberta.begin(), razoesPisoReaberta.end());
    state.counters["linhas_tela"] = linhas;
    state.counters["servidor_ms"] = servidorMs / n;
    state.counters["arquivo_ms"] = arquivoMs / n;
    state.counters["piso_servidor_ms"] = pisoServidorMs / n;
    state.counters["piso_frio_ms"] = pisoFrioMs / n;
    state.counters["piso_arquivo_ms"] = pisoArquivoMs / n;
    state.counters["reaberta_servidor_ms"] = reabertaServidorMs / n;
    state.counters["reaberta_arquivo_ms"] = reabertaArquivoMs / n;
    if (!razoes.empty()) {
        state.counters["x_arquivo_min"] = razoes.front();
        state.counters["x_arquivo_max"] = razoes.back();
        state.counters["x_piso_min"] = razoesPiso.front();
        state.counters["x_piso_max"] = razoesPiso.back();
        state.counters["x_reaberta_min"] = razoesReaberta.front();
        state.counters["x_reaberta_max"] = razoesReaberta.back();
        state.counters["x_piso_frio_arquivo_min"] = razoesPisoFrio.front();
        state.counters["x_piso_frio_arquivo_max"] = razoesPisoFrio.back();
        state.counters["x_piso_reaberta_arquivo_min"] = razoesPisoReaberta.front();
        state.counters["x_piso_reaberta_arquivo_max"] = razoesPisoReaberta.back();
    }
}

void AbreBrowse(Modulo &, int, TF_Titulo_Pagar *&browse)
{
    browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    browse->resize(1366, 768);
    browse->Show();
    benchmark::DoNotOptimize(browse->grab());
}

void BM_ServidorBrowseTitulos(benchmark::State &state)
{
    const int n = int(state.range(0));
    TF_Titulo_Pagar *browse = nullptr;
    ServidorContraArquivo(
        state, Banco(n, 6), BancoServidor(n, 6), [](Modulo &) {},
        [&](Modulo &m, int vez) { AbreBrowse(m, vez, browse); },
        [&] {
            browse->Free();
            browse = nullptr;
        },
        [&] { return browse; });
    state.counters["titulos"] = n;
}
BENCHMARK(BM_ServidorBrowseTitulos)->Arg(2000)->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// A search on the title number, "Contendo", at the largest size: a part of
// a number of its own each time, each found on a screenful of titles of the
// company, the browse already shown.
void BM_ServidorPesquisaTitulos(benchmark::State &state)
{
    static const char *const numeros[] = {"3090", "5120", "8812", "20001", "FR-8", "TR-", "EMB", "2002",
                                          "20002", "30001", "EMB-", "TR-5"};
    TF_Titulo_Pagar *browse = nullptr;
    ServidorContraArquivo(
        state, Banco(200000, 6), BancoServidor(200000, 6),
        [&](Modulo &m) { AbreBrowse(m, 0, browse); },
        [&](Modulo &, int vez) { Pesquisa(browse, QString::fromLatin1(numeros[(vez - 1) % std::size(numeros)])); },
        [&] {
            browse->Free();
            browse = nullptr;
        },
        [&] { return browse; });
}
BENCHMARK(BM_ServidorPesquisaTitulos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The detail of a title of its own each time, at the largest size.
void BM_ServidorDetalheTitulo(benchmark::State &state)
{
    TF_Titulo_Pagar *browse = nullptr;
    ServidorContraArquivo(
        state, Banco(200000, 6), BancoServidor(200000, 6),
        [&](Modulo &) { browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr); },
        [&](Modulo &, int vez) { MostraDetalhe(browse->Q_TituloPagar, double(kPasso) * (100 + 7 * vez) + 8); },
        [&] {
            db::TQuery &t = browse->Q_TituloPagar;
            if (t.State() != db::dsBrowse) t.Cancel();
            F_Titulo_Pagar_Detalhe->Close();
            browse->Free();
            browse = nullptr;
        },
        [] { return static_cast<QWidget *>(nullptr); });
}
BENCHMARK(BM_ServidorDetalheTitulo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ServidorBrowseContratos(benchmark::State &state)
{
    const int n = int(state.range(0));
    bool abriu = true;
    ServidorContraArquivo(
        state, Banco(9, n), BancoServidor(9, n), [](Modulo &) {},
        [&](Modulo &, int) {
            abriu = Ex_F_ContratoCambio(nullptr, false) == frame::EntradaOk && frame::F_ContratoCambio;
            if (abriu) {
                frame::F_ContratoCambio->resize(1366, 768);
                benchmark::DoNotOptimize(frame::F_ContratoCambio->grab());
            }
        },
        [&] {
            if (frame::F_ContratoCambio) frame::F_ContratoCambio->Close();
        },
        [] { return static_cast<QWidget *>(frame::F_ContratoCambio); });
    if (!abriu) state.SkipWithError("the contracts screen did not open");
    state.counters["contratos"] = n;
}
BENCHMARK(BM_ServidorBrowseContratos)->Arg(2000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The contract's "Títulos a Pagar" tab ---------------------------------------

// The titles every contract-free title of the grown demo becomes: held by
// contract 3 (ACC 260020001), beside its automatic title.
const char *const kTitulosDoContrato =
    "UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET ID_CONTRATO_CAMBIO = 3 WHERE SEQUENCIAL_TITULO_PAGAR NOT IN "
    "(SELECT SEQUENCIAL_TITULO_PAGAR FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE SEQUENCIAL_TITULO_PAGAR IS NOT NULL)";

// A file of the demo grown to about `titulos` titles, all of them contract 3's.
QString BancoAba(int titulos)
{
    static std::map<int, QString> feitos;
    if (auto it = feitos.find(titulos); it != feitos.end()) return it->second;
    hostdb::Install();
    const QString caminho = Pasta().filePath(QStringLiteral("tolva_aba_%1.db").arg(titulos));
    hostdb::CreateDatabaseFile(caminho, true);
    {
        auto c = db::Connection::Open(caminho, QStringLiteral("TOLVA"));
        const int demo = c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toInt();
        Multiplica(*c, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"), {QStringLiteral("TOLVA_FIN.CONTRATO_CAMBIO")},
                   (titulos + demo - 1) / demo - 1);
        c->Execute(QString::fromLatin1(kTitulosDoContrato));
        hostdb::AlignSequences(*c);
        c->Execute(QStringLiteral("ANALYZE"));
    }
    return feitos[titulos] = caminho;
}

// The same on the server.
QString BancoAbaServidor(int titulos)
{
    static std::map<int, QString> feitos;
    if (auto it = feitos.find(titulos); it != feitos.end()) return it->second;
    hostdb::Install();
    auto c = hostdb::OpenServerTestDatabase(benchdb::PrivateServer::Get().Location(), QStringLiteral("TOLVA"), true,
                                            QStringLiteral("aba_%1").arg(titulos));
    const int demo = hostdb::ServerValue(*c, QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar")).toInt();
    MultiplicaNoServidor(*c, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"), {QStringLiteral("TOLVA_FIN.CONTRATO_CAMBIO")},
                         (titulos + demo - 1) / demo - 1);
    c->Execute(QString::fromLatin1(kTitulosDoContrato));
    for (const QString &s : hostdb::SplitServerScript(hostdb::ServerAlignSequencesScript()))
        if (!s.trimmed().isEmpty()) hostdb::ServerValue(*c, s);
    hostdb::ServerValue(*c, QStringLiteral("ANALYZE"));
    return feitos[titulos] = c->Location();
}

// Contract 3's detail opened from the contract browse as the clerk opens it,
// then its titles tab chosen: the time from the choice to the tab's first
// paint at 1366x768, the time until its footer shows the totals (worked out
// after that paint), and the titles its query read for it.
struct Aba {
    double ms = -1, rodapeMs = -1;
    int titulos = 0, lidos = 0;
    bool todos = true;
};

Aba AbreAbaTitulos(const QString &local)
{
    Modulo m(local);
    RegistraAbasContratoCambio();
    Aba aba;
    if (Ex_F_ContratoCambio(nullptr, false) != frame::EntradaOk) return aba;
    auto *contratos = dynamic_cast<TF_ContratoCambio *>(frame::F_ContratoCambio);
    if (!contratos || !contratos->MainTable->Locate(QStringLiteral("ID_CONTRATO_CAMBIO"), 3.0)) return aba;
    m.script.OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        f.resize(1366, 768);
        const auto a = Relogio::now();
        d.PageControl1->SetActivePage(d.TabTitulosPagarDesagio);
        d.PageControl1Change(d.PageControl1);
        benchmark::DoNotOptimize(f.grab());
        aba.ms = Ms(a, Relogio::now());
        if (auto *grade = d.TabTitulosPagarDesagio->findChild<ui::TcxGridSite *>()) {
            ui::TGridColumn *valor = nullptr;
            for (ui::TGridColumn *c : grade->VisibleColumns())
                if (c->FieldName() == QLatin1String("VALOR")) valor = c;
            // A footer that never comes is no figure: it is left at -1.
            const auto limite = a + std::chrono::seconds(60);
            while (valor && grade->FooterTextShown(valor).isEmpty() && Relogio::now() < limite)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (valor && !grade->FooterTextShown(valor).isEmpty()) {
                benchmark::DoNotOptimize(f.grab());
                aba.rodapeMs = Ms(a, Relogio::now());
            }
            db::TDataSet *q = grade->DataSource()->DataSet();
            aba.lidos = q->FetchedCount();
            aba.todos = q->AllFetched();
        }
        f.Close();
    });
    contratos->B_Altera->Click();
    aba.titulos = m.host->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE ID_CONTRATO_CAMBIO = 3")).toInt();
    contratos->Close();
    return aba;
}

// The tab of a contract holding 40,000 titles against the same tab holding
// 2,000, each opened in a fresh module, in turn first; "razao" is the
// larger's time over the smaller's.
void AbaTitulos(benchmark::State &state, const std::function<QString(int)> &banco)
{
    const QString pequeno = banco(2000), grande = banco(40000);
    double pequenoMs = 0, grandeMs = 0, pequenoRodape = 0, grandeRodape = 0;
    Aba p, g;
    int vez = 0;
    for (auto _ : state) {
        if (++vez % 2) {
            p = AbreAbaTitulos(pequeno);
            g = AbreAbaTitulos(grande);
        } else {
            g = AbreAbaTitulos(grande);
            p = AbreAbaTitulos(pequeno);
        }
        if (p.ms < 0 || g.ms < 0) {
            state.SkipWithError("the contract's titles tab did not open");
            return;
        }
        if (p.rodapeMs < 0 || g.rodapeMs < 0) {
            state.SkipWithError("the titles tab's footer showed no total of VALOR");
            return;
        }
        pequenoMs += p.ms;
        grandeMs += g.ms;
        pequenoRodape += p.rodapeMs;
        grandeRodape += g.rodapeMs;
        state.SetIterationTime(g.ms / 1000);
    }
    const double n = double(state.iterations());
    state.counters["titulos_pequeno"] = p.titulos;
    state.counters["titulos_grande"] = g.titulos;
    state.counters["lidos_grande"] = g.lidos;
    state.counters["leu_todos_grande"] = g.todos;
    state.counters["aba_pequeno_ms"] = pequenoMs / n;
    state.counters["aba_grande_ms"] = grandeMs / n;
    state.counters["razao"] = grandeMs / pequenoMs;
    state.counters["rodape_pequeno_ms"] = pequenoRodape / n;
    state.counters["rodape_grande_ms"] = grandeRodape / n;
}

void BM_AbaTitulosContrato(benchmark::State &state) { AbaTitulos(state, BancoAba); }
BENCHMARK(BM_AbaTitulosContrato)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ServidorAbaTitulosContrato(benchmark::State &state) { AbaTitulos(state, BancoAbaServidor); }
BENCHMARK(BM_ServidorAbaTitulosContrato)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testsupport::UsaTelaNotebook(Pasta().path());
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--pico-browse") == 0) return PicoDoBrowse(QString::fromLocal8Bit(argv[2]));
    // The contracts screen registers itself from its own unit, which a
    // static link keeps only when something here refers to what that unit
    // defines: its type's information lives with the generated meta-object
    // code, elsewhere; its constructor lives there.
    if (argc < 0) delete new TF_ContratoCambio(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
