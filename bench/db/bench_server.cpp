// 100,000 rows through TQuery on a PostgreSQL server against a bare libpq
// loop running the same translated statement in single-row mode and reading
// the same columns as C types, in the same run. The server is given by
// MODULE_BENCH_SERVER (libpq parameters of a maintenance database, e.g.
// "host=/tmp/pg user=postgres dbname=postgres"); the bench makes a database
// of its own there.
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <libpq-fe.h>

namespace {

const char *const kOracle = "select sequencial, numero_titulo, valor, data_vencimento, observacao "
                            "from tolva_fin.titulo_pagar where sequencial <= %1 order by sequencial";

QString server()
{
    return qEnvironmentVariable("MODULE_BENCH_SERVER");
}

db::Connection *host()
{
    static std::unique_ptr<db::Connection> c = []() -> std::unique_ptr<db::Connection> {
        if (server().isEmpty())
            return nullptr;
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

QString oracle(int rows)
{
    return QString::fromLatin1(kOracle).arg(rows);
}

double walkQuery(db::TDatabase &database, int rows)
{
    db::TQuery q;
    q.Database = &database;
    q.SQL().SetText(oracle(rows));
    q.Open();
    double sum = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        sum += double(q.FieldByName(QStringLiteral("SEQUENCIAL")).AsInteger());
        sum += q.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString().size();
        sum += q.FieldByName(QStringLiteral("VALOR")).AsFloat();
        sum += q.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDateTime();
        const db::TField &observacao = q.FieldByName(QStringLiteral("OBSERVACAO"));
        if (!observacao.IsNull())
            sum += observacao.AsString().size();
    }
    return sum;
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

void BM_ServerTQueryVersusBareLibpq(benchmark::State &state)
{
    db::Connection *c = host();
    if (!c) {
        state.SkipWithError("MODULE_BENCH_SERVER names no server");
        return;
    }
    db::TDatabase database(QStringLiteral("BenchServer"));
    database.SetHandle(c);
    const int rows = int(state.range(0));
    const std::string sql = db::Translate(oracle(rows), db::Engine::Postgres)->steps[0].sql.toStdString();
    PGconn *bare = PQconnectdb((server() + QStringLiteral(" dbname=bench_cambio")).toUtf8().constData());
    double query = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(walkQuery(database, rows));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(walkBare(bare, sql));
        auto t2 = std::chrono::steady_clock::now();
        query += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    PQfinish(bare);
    state.counters["tquery_ms"] = 1000 * query / double(state.iterations());
    state.counters["libpq_ms"] = 1000 * plain / double(state.iterations());
    state.counters["ratio"] = query / plain;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ServerTQueryVersusBareLibpq)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
