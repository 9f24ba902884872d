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
#include <ctime>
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

// Thread CPU time in milliseconds: what a walk itself cost, whatever else
// the machine ran meanwhile.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Paired runs: each iteration walks the same rows through TQuery and
// through the bare loop, the two in turn first, so that neither always
// follows the other's traffic. One bare walk before them brings the rows'
// pages in for both: the first pair then differs only in what is the
// TQuery's own, its fresh row memory (the cold one of this process). The
// ratio is the median of the pairs' own ratios, each pair's two walks run
// back to back, in elapsed time and in the thread's CPU time: a machine
// whose speed changes during a run moves both walks of a pair alike, while
// the medians of each side could come from different moments.
void BM_TQueryVersusBareLoop(benchmark::State &state)
{
    db::Connection &c = host();
    db::TDatabase database(QStringLiteral("Bench"));
    database.SetHandle(&c);
    const int rows = int(state.range(0));
    const std::string sql = db::Translate(oracle(rows))->steps[0].sql.toStdString();
    benchmark::DoNotOptimize(walkBare(db::SqliteHandle(c), sql));
    std::vector<double> query, bare, queryCpu, bareCpu;
    const auto timed = [](auto &&walk, std::vector<double> &elapsed, std::vector<double> &cpu) {
        const double c0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(walk());
        elapsed.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(cpuMs() - c0);
    };
    for (auto _ : state) {
        const auto throughQuery = [&] { return walkQuery(database, rows); };
        const auto throughBare = [&] { return walkBare(db::SqliteHandle(c), sql); };
        if (query.size() % 2 == 0) {
            timed(throughQuery, query, queryCpu);
            timed(throughBare, bare, bareCpu);
        } else {
            timed(throughBare, bare, bareCpu);
            timed(throughQuery, query, queryCpu);
        }
    }
    state.counters["first_tquery_ms"] = query.front();
    state.counters["first_bare_ms"] = bare.front();
    state.counters["first_ratio"] = query.front() / bare.front();
    state.counters["tquery_ms"] = median(query);
    state.counters["bare_ms"] = median(bare);
    const auto pairRatios = [](const std::vector<double> &a, const std::vector<double> &b) {
        std::vector<double> r;
        for (size_t i = 0; i < a.size(); ++i)
            r.push_back(a[i] / b[i]);
        return median(r);
    };
    state.counters["ratio"] = pairRatios(query, bare);
    state.counters["cpu_ratio"] = pairRatios(queryCpu, bareCpu);
    state.SetItemsProcessed(state.iterations() * rows);
}
// Odd counts: each median is one pair's figure.
BENCHMARK(BM_TQueryVersusBareLoop)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_TQueryVersusBareLoop)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(7);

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
