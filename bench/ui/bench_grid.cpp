// A grid over 100,000 rows opened and painted once, against opening the
// same query and walking it; the ratio is printed at the end (target: 1.5x).
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Both the filling script and the row checks of the two benchmarks use this count, so changing it
// here keeps them in step.
constexpr int kRows = 100000;

struct HostDb {
    HostDb()
    {
        // The one location string names the in-memory database twice, for Create and for the
        // SERVER NAME parameter, so both refer to the same place.
        const QString location = db::Connection::MemoryLocation("bench_ui");
        host = db::Connection::Create(location, "ana");
        database = std::make_unique<db::TDatabase>("Data_Base");
        database->SetParams({"SERVER NAME=" + location, "USER NAME=ana"});
        database->SetHandle(host.get());
        // The recursion stops once i reaches kRows, because a row is derived only from an i below
        // it. Row 3 gets VALOR 4.5, VENCIMENTO 45003 and TIPO 'M'; row 4 gets 'T' and row 5 'A'.
        host->ExecuteScript(QString(
            "create table TITULO (CODIGO INTEGER, NOME TEXT, VALOR REAL, VENCIMENTO DATE, TIPO TEXT);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into TITULO select i, 'Título ' || i, i * 1.5, 45000 + i % 400, "
            "case i % 3 when 0 then 'M' when 1 then 'T' else 'A' end from n;").arg(kRows));
    }
    // Hands out a new, still closed query per call, so an iteration pays for its own Open and
    // reuses no earlier result.
    std::unique_ptr<db::TQuery> Query() const
    {
        auto q = std::make_unique<db::TQuery>("Data_Base");
        q->SQL().SetText("select CODIGO, NOME, VALOR, VENCIMENTO, TIPO from TITULO order by CODIGO");
        return q;
    }
    // Declared before database, so it is destroyed after it: the TDatabase was given a raw pointer
    // to this connection.
    std::unique_ptr<db::Connection> host;
    std::unique_ptr<db::TDatabase> database;
};

HostDb &Db()
{
    // Built on the first call and then shared by both benchmarks, so the table is filled once per
    // process.
    static HostDb db;
    return db;
}

void BM_QueryOpenAndWalk(benchmark::State &state)
{
    for (auto _ : state) {
        auto q = Db().Query();
        q->Open();
        qint64 sum = 0;
        for (q->First(); !q->Eof(); q->Next())
            sum += q->FieldByName("CODIGO").AsInteger();
        benchmark::DoNotOptimize(sum);
        // A run marked with an error here is left out of RatioReporter's times, and the ratio is
        // then not printed.
        if (q->RecordCount() != kRows) state.SkipWithError("row count");
    }
}
BENCHMARK(BM_QueryOpenAndWalk)->Unit(benchmark::kMillisecond);

void BM_GridOpenAndPaint(benchmark::State &state)
{
    for (auto _ : state) {
        auto q = Db().Query();
        q->Open();
        db::TDataSource ds(q.get());
        ui::TForm form(nullptr, "F_Bench");
        form.resize(1024, 768);
        auto *grid = new ui::TDBGrid(&form, "DBGrid1");
        grid->SetAlign(ui::alClient);
        grid->SetDataSource(&ds);
        // grab renders the form and its children into a pixmap without showing a window, which is
        // what makes the paint part of the measured time.
        const QPixmap shot = form.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        if (grid->Model()->rowCount() != kRows) state.SkipWithError("row count");
        // Detaches the grid while ds still exists; the locals then go in reverse order: form, data
        // source, query.
        grid->SetDataSource(nullptr);
    }
}
BENCHMARK(BM_GridOpenAndPaint)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Aggregates and failed runs are skipped. Repetitions share a name, so the last one's time
        // stays in the map.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which reads the platform choice when it is constructed; a
    // value already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A name that was filtered out or failed yields 0 from the map, which the test below rejects.
    // With 20 ms for the walk and 30 ms for the grid it prints 1.50x; the target does not affect
    // the exit code.
    const double walk = reporter.times["BM_QueryOpenAndWalk"], grid = reporter.times["BM_GridOpenAndPaint"];
    if (walk > 0 && grid > 0)
        std::printf("grid open+paint / query open+walk = %.2fx (target 1.5x)\n", grid / walk);
    benchmark::Shutdown();
    return 0;
}
