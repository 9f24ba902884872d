// 100,000 and 1,000,000 rows through TQuery against a bare sqlite3
// prepare/step loop reading the same columns as C types, and the translation of an already-seen text.
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "bench/db/Walk.h"
#include "platform/db/Routines.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>
#include <chrono>
#include <sqlite3.h>

namespace {

using benchdb::oracle;
using benchdb::walkQuery;


db::Connection &host()
{
    static std::unique_ptr<db::Connection> c = [] {
        db::RegisterSchemaScript(QStringLiteral("BENCH"), QStringLiteral(
            "CREATE TABLE \"TOLVA_FIN.TITULO_PAGAR\"(SEQUENCIAL NUMERIC PRIMARY KEY, NUMERO_TITULO VARCHAR2(20), "
            "VALOR NUMERIC, DATA_VENCIMENTO DATE, OBSERVACAO VARCHAR2(200));"
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000000) "
            "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" SELECT I, 'NF-' || I, I * 1.25, 45000 + I % 400, "
            "CASE WHEN I % 3 = 0 THEN NULL ELSE 'observação ' || I END FROM N;"));
        return db::Connection::Create(db::Connection::MemoryLocation(QStringLiteral("bench")), QStringLiteral("bench"));
    }();
    return *c;
}

double walkBare(sqlite3 *handle, const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &stmt, nullptr);
    double sum = 0;
    const int n = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_TEXT:
                // The text as C has it: its bytes.
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                sum += sqlite3_column_bytes(stmt, i);
                break;
            case SQLITE_NULL:
                break;
            default:
                sum += sqlite3_column_double(stmt, i);
            }
        }
    sqlite3_finalize(stmt);
    return sum;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Paired runs: each iteration walks through TQuery, then the bare loop, on
// the same rows. The first pair is the cold one of this process (its
// TQuery touches fresh row memory); the medians are of every pair.
void BM_TQueryVersusBareLoop(benchmark::State &state)
{
    db::Connection &c = host();
    db::TDatabase database(QStringLiteral("Bench"));
    database.SetHandle(&c);
    const int rows = int(state.range(0));
    const std::string sql = db::Translate(oracle(rows))->steps[0].sql.toStdString();
    std::vector<double> query, bare;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(walkQuery(database, rows));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(walkBare(db::SqliteHandle(c), sql));
        auto t2 = std::chrono::steady_clock::now();
        query.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.counters["first_tquery_ms"] = query.front();
    state.counters["first_bare_ms"] = bare.front();
    state.counters["first_ratio"] = query.front() / bare.front();
    state.counters["tquery_ms"] = median(query);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(query) / median(bare);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TQueryVersusBareLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TranslateSeenText(benchmark::State &state)
{
    const QString text = QStringLiteral("SELECT NVL(tolva.pkg_tolva.get_NO_INSERT,0) NO_INSERT, NVL(tolva.pkg_tolva.get_NO_UPDATE,0) "
                                        "NO_UPDATE from DUAL where :a = DECODE(:b, NULL, 0, :b) || 'x'");
    db::Translate(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(db::Translate(text));
}
BENCHMARK(BM_TranslateSeenText);

} // namespace

BENCHMARK_MAIN();
