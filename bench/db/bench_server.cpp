// On a PostgreSQL server, each against a bare libpq loop running the same
// statements in the same run: 100,000 rows through TQuery (the bare loop in
// single-row mode, reading the same columns as C types; the same walk on an
// embedded file beside them), and a title saved
// as a clerk saves it, with its instruction rows and cost lines (the bare
// loop sends the statements that save sent, one round trip each), on the
// socket and through a proxy 5 ms away each way (10 ms a round trip), which
// counts the turns each side waits for. The
// bench starts a private server of its own and makes its databases there.
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Query.h"
#include "bench/db/Escriturario.h"
#include "bench/db/PrivateServer.h"
#include "bench/db/Walk.h"
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "platform/ui/Interaction.h"
#include "sessao/Balcao.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <libpq-fe.h>

namespace {

using benchdb::oracle;
using benchdb::walkQuery;


QString server()
{
    return benchdb::PrivateServer::Get().Location();
}

db::Connection *host()
{
    static std::unique_ptr<db::Connection> c = []() -> std::unique_ptr<db::Connection> {
        {
            auto admin = db::Connection::Open(server(), QStringLiteral("bench"));
            admin->ExecuteNative(QStringLiteral("DROP DATABASE IF EXISTS bench_cambio WITH (FORCE)"));
            admin->ExecuteNative(QStringLiteral("CREATE DATABASE bench_cambio"));
        }
        auto c = db::Connection::Open(server() + QStringLiteral(" dbname=bench_cambio"), QStringLiteral("bench"));
        c->ExecuteNative(QStringLiteral(
            "CREATE SCHEMA tolva_fin; "
            "CREATE TABLE tolva_fin.titulo_pagar(sequencial numeric PRIMARY KEY, numero_titulo varchar(20), "
            "valor numeric, data_vencimento timestamp(0), observacao varchar(200)); "
            "INSERT INTO tolva_fin.titulo_pagar SELECT i, 'NF-' || i, i * 1.25, "
            "timestamp '1899-12-30' + (45000 + i % 400) * interval '1 day', "
            "CASE WHEN i % 3 = 0 THEN NULL ELSE 'observação ' || i END FROM generate_series(1, 100000) i; "
            "ANALYZE tolva_fin.titulo_pagar;"));
        return c;
    }();
    return c.get();
}

// What a C program does with libpq: the rows one by one, numbers and dates
// read from their text, texts as their bytes.
double walkBare(PGconn *conn, const std::string &sql)
{
    PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQsetSingleRowMode(conn);
    double sum = 0;
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
            sum += std::strtod(PQgetvalue(r, 0, 0), nullptr);
            sum += PQgetlength(r, 0, 1);
            sum += std::strtod(PQgetvalue(r, 0, 2), nullptr);
            const char *day = PQgetvalue(r, 0, 3);
            sum += std::atoi(day) * 365 + std::atoi(day + 5) * 31 + std::atoi(day + 8);
            if (!PQgetisnull(r, 0, 4))
                sum += PQgetlength(r, 0, 4);
        }
        PQclear(r);
    }
    return sum;
}

// The same rows in an embedded database, for the walk's third side.
db::Connection &embedded()
{
    static std::unique_ptr<db::Connection> c = [] {
        auto c = db::Connection::Open(db::Connection::MemoryLocation(QStringLiteral("walk")), QStringLiteral("bench"));
        c->ExecuteScript(QStringLiteral(
            "CREATE TABLE \"TOLVA_FIN.TITULO_PAGAR\"(SEQUENCIAL NUMERIC PRIMARY KEY, NUMERO_TITULO VARCHAR2(20), "
            "VALOR NUMERIC, DATA_VENCIMENTO DATE, OBSERVACAO VARCHAR2(200));"
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 100000) "
            "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" SELECT I, 'NF-' || I, I * 1.25, 45000 + I % 400, "
            "CASE WHEN I % 3 = 0 THEN NULL ELSE 'observação ' || I END FROM N;"));
        return c;
    }();
    return *c;
}

// Each iteration walks the rows three ways, the order turning each time so
// that none always follows another's traffic: through TQuery on the server,
// by the bare libpq loop, and through TQuery on the embedded file.
void BM_ServerTQueryVersusBareLibpq(benchmark::State &state)
{
    db::Connection *c = host();
    db::TDatabase database(QStringLiteral("BenchServer"));
    database.SetHandle(c);
    db::TDatabase file(QStringLiteral("BenchFile"));
    file.SetHandle(&embedded());
    const int rows = int(state.range(0));
    const std::string sql = db::Translate(oracle(rows), db::Engine::Postgres)->steps[0].sql.toStdString();
    PGconn *bare = PQconnectdb((server() + QStringLiteral(" dbname=bench_cambio")).toUtf8().constData());
    // The rows' pages in, for every side, and each side's sessions made and
    // warm: the module reads through a session of its own, made on its
    // first walk, as the bare loop's was made above.
    benchmark::DoNotOptimize(walkBare(bare, sql));
    benchmark::DoNotOptimize(walkQuery(database, rows));
    double query = 0, plain = 0, embeddedTime = 0;
    // The program's own time on each side, apart from its waits for the
    // server: which of the two a side's time is.
    double busy[3] = {};
    auto thread = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    std::vector<double> ratios;
    int turn = 0;
    for (auto _ : state) {
        double t[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int side = (k + turn) % 3;
            const double b0 = thread();
            auto t0 = std::chrono::steady_clock::now();
            if (side == 0)
                benchmark::DoNotOptimize(walkQuery(database, rows));
            else if (side == 1)
                benchmark::DoNotOptimize(walkBare(bare, sql));
            else
                benchmark::DoNotOptimize(walkQuery(file, rows));
            t[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            busy[side] += thread() - b0;
        }
        ++turn;
        query += t[0];
        plain += t[1];
        embeddedTime += t[2];
        ratios.push_back(t[0] / t[1]);
        state.SetIterationTime(t[0]);
    }
    PQfinish(bare);
    std::sort(ratios.begin(), ratios.end());
    state.counters["tquery_ms"] = 1000 * query / double(state.iterations());
    state.counters["libpq_ms"] = 1000 * plain / double(state.iterations());
    state.counters["file_ms"] = 1000 * embeddedTime / double(state.iterations());
    state.counters["ratio"] = query / plain;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    state.counters["ratio_file"] = query / embeddedTime;
    state.counters["tquery_cpu_ms"] = 1000 * busy[0] / double(state.iterations());
    state.counters["libpq_cpu_ms"] = 1000 * busy[1] / double(state.iterations());
    state.counters["file_cpu_ms"] = 1000 * busy[2] / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ServerTQueryVersusBareLibpq)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// What one save sent: each statement with its parameters as they travelled.
struct Sent {
    QByteArray sql;
    std::vector<std::optional<QByteArray>> params;
};

// The statements of one save sent again by a bare libpq program, one round
// trip each; the keys that save drew are replaced by those its own
// sequence calls draw, in the same order.
// `prepared` holds the statements prepared on `conn` so far, by text: a C
// program keeps its statements.
void replay(PGconn *conn, const std::vector<Sent> &save, const QList<QByteArray> &keys, QHash<QByteArray, QByteArray> &prepared)
{
    QHash<QByteArray, QByteArray> fresh;
    qsizetype drawn = 0;
    for (const Sent &s : save) {
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (const auto &p : s.params)
            texts.push_back(p ? fresh.value(*p, *p) : QByteArray());
        for (size_t i = 0; i < s.params.size(); ++i)
            values.push_back(s.params[i] ? texts[i].constData() : nullptr);
        PGresult *r;
        if (s.params.empty() && !s.sql.startsWith("SELECT")) {
            r = PQexec(conn, s.sql.constData());
        } else {
            auto it = prepared.find(s.sql);
            if (it == prepared.end()) {
                const QByteArray name = "bare" + QByteArray::number(prepared.size());
                PQclear(PQprepare(conn, name.constData(), s.sql.constData(), 0, nullptr));
                it = prepared.insert(s.sql, name);
            }
            r = PQexecPrepared(conn, it->constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
        }
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "bare save: %s\n%s\n", PQresultErrorMessage(r), s.sql.constData());
            std::abort();
        }
        if (s.sql.contains("nextval(") && PQntuples(r) == 1 && drawn < keys.size())
            fresh.insert(keys[drawn++], PQgetvalue(r, 0, 0));
        PQclear(r);
    }
}

QByteArray keyText(double key)
{
    return QByteArray::number(qint64(key));
}

void BM_ServerTitleSaveVersusBareLibpq(benchmark::State &state)
{
    hostdb::Install();
    // The clerk's session and the bare program both reach the server through
    // the proxy when the run asks for a delay.
    std::unique_ptr<benchdb::DelayProxy> proxy;
    if (state.range(2) > 0)
        proxy = std::make_unique<benchdb::DelayProxy>(benchdb::PrivateServer::Get().Socket(), std::chrono::milliseconds(state.range(2)));
    auto conn = hostdb::OpenServerTestDatabase(proxy ? proxy->Location() : server(), QStringLiteral("TOLVA"), true, QString());
    // Keys far above every other number the save sends, a range for each
    // sequence, so that the bare loop tells them apart.
    int base = 0;
    for (const char *sequence : {"tolva_fin.sq_titulo_pagar", "tolva_fin.sq_titulo_pagar_modalidade",
                                 "tolva_fin.sq_custo_titulo_pagar"})
        hostdb::ServerValue(*conn, QStringLiteral("SELECT setval('%1', %2)").arg(QLatin1String(sequence)).arg(++base * 10000000));
    // The database lives as long as the connection that made it.
    std::unique_ptr<db::Connection> owner;
    if (const QString clerk = benchdb::ClerkLocation(*conn, conn->Location()); clerk != conn->Location()) {
        owner = std::move(conn);
        conn = db::Connection::Open(clerk, benchdb::ClerkUser(QStringLiteral("TOLVA")));
    }
    db::TDatabase database(QStringLiteral("Data_Base"));
    database.SetHandle(conn.get());
    ui::ScriptedInteraction script;
    {
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
        q.ExecSQL();
    }
    TF_Titulo_Pagar *browse = nullptr;
    const int instrucoes = int(state.range(0)), custos = int(state.range(1));
    auto save = [&](int n) {
        // Each of the clerk's actions ends in the event loop, as on screen.
        balcao::TituloGravado g = balcao::NovoTitulo(browse, QStringLiteral("BENCH-%1").arg(n), 1000, instrucoes, 100, custos, 50,
                                                     [] { QCoreApplication::sendPostedEvents(); });
        QList<QByteArray> keys{keyText(g.titulo)};
        for (double k : g.instrucoes)
            keys << keyText(k);
        for (double k : g.custos)
            keys << keyText(k);
        return keys;
    };
    balcao::AbreTitulos(browse, -1);
    // Costs to the unified chart of accounts, as the demo company keeps them.
    F_Titulo_Pagar_Detalhe->plano_contas_unificado = 1;
    PGconn *bare = PQconnectdb(conn->Location().toUtf8().constData());
    // Through the proxy, the bare program's connection is the last one made.
    const size_t bareIndex = proxy ? proxy->TurnsPerConnection().size() - 1 : 0;
    QHash<QByteArray, QByteArray> prepared;
    // A first save of each side prepares the statements the others reuse.
    {
        std::vector<Sent> sent;
        db::SetServerStatementHook([&sent](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &params) {
            sent.push_back({sql, params});
        });
        const QList<QByteArray> keys = save(0);
        db::SetServerStatementHook(nullptr);
        if (qEnvironmentVariableIsSet("BENCH_SHOW_STATEMENTS"))
            for (const Sent &s : sent)
            {
                QByteArrayList params;
                for (const auto &p : s.params)
                    params << (p ? *p : QByteArray("NULL"));
                std::fprintf(stderr, "%s  [%s]\n", s.sql.simplified().left(160).constData(), params.join(',').left(200).constData());
            }
        replay(bare, sent, keys, prepared);
    }
    double module = 0, plain = 0, moduleBusy = 0;
    // Counted where they travel, so only when the proxy stands between; by
    // connection, so that what the clerk's sessions send after a save
    // returned is still theirs.
    long long moduleTurns = 0, plainTurns = 0;
    auto bareTurns = [&] { return proxy ? proxy->TurnsPerConnection().at(bareIndex) : 0; };
    const long long turnsBefore = proxy ? proxy->Turns() - bareTurns() : 0;
    auto thread = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    int n = 0;
    for (auto _ : state) {
        std::vector<Sent> sent;
        const bool show = n == 0 && qEnvironmentVariableIsSet("BENCH_SHOW_STATEMENTS");
        db::SetServerStatementHook([&sent, show](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &params) {
            sent.push_back({sql, params});
            if (show)
                std::fprintf(stderr, "%s\n", sql.simplified().left(150).constData());
        });
        const long long bare0 = bareTurns();
        const double b0 = thread();
        auto t0 = std::chrono::steady_clock::now();
        const QList<QByteArray> keys = save(++n);
        auto t1 = std::chrono::steady_clock::now();
        moduleBusy += thread() - b0;
        db::SetServerStatementHook(nullptr);
        replay(bare, sent, keys, prepared);
        auto t2 = std::chrono::steady_clock::now();
        plainTurns += bareTurns() - bare0;
        module += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        if (!script.Texts().isEmpty()) {
            const std::string shown = script.Texts().join(QLatin1Char('|')).toStdString();
            state.SkipWithError(shown.c_str());
            break;
        }
    }
    if (proxy)
        moduleTurns = proxy->Turns() - bareTurns() - turnsBefore;
    PQfinish(bare);
    if (browse)
        browse->Free();
    const double saves = double(std::max<qint64>(1, state.iterations()));
    state.counters["module_ms"] = 1000 * module / saves;
    state.counters["module_cpu_ms"] = 1000 * moduleBusy / saves;
    state.counters["libpq_ms"] = 1000 * plain / saves;
    state.counters["ratio"] = module / plain;
    if (proxy) {
        state.counters["turns"] = double(moduleTurns) / saves;
        state.counters["libpq_turns"] = double(plainTurns) / saves;
    }
}
// Two instructions and two cost lines; on the socket, then 5 ms away each way.
BENCHMARK(BM_ServerTitleSaveVersusBareLibpq)->Args({2, 2, 0})->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ServerTitleSaveVersusBareLibpq)->Args({2, 2, 5})->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// The screens the save runs through want an application object.
int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
