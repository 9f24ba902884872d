// Hot paths of grids, reports and CNAB files: number masks, float text,
// date text and the Windows-1252 codec.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Win1252.h"
#include <benchmark/benchmark.h>

// The value moves by a cent each pass, so the mask is applied to a changing number.
static void FormatFloatThousands(benchmark::State &state)
{
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rtl::FormatFloat(QStringLiteral("#,##0.00"), v));
        v += 0.01;
    }
}
BENCHMARK(FormatFloatThousands);

// Steps of 1.0 lengthen the integer part while the long fraction stays, up to double rounding.
static void FloatToStrPlain(benchmark::State &state)
{
    double v = 0.0100000000002;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rtl::FloatToStr(v));
        v += 1.0;
    }
}
BENCHMARK(FloatToStrPlain);

// In this mask mm is the month and nn the minutes, here 3 and 7.
static void FormatDateTimeStamp(benchmark::State &state)
{
    const rtl::TDateTime t = rtl::EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    for (auto _ : state) benchmark::DoNotOptimize(rtl::FormatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss:zzz"), t));
}
BENCHMARK(FormatDateTimeStamp);

// The 16-character piece repeated 25 times makes a 400-character line; each pass times the
// encoding and the decoding together.
static void Win1252CnabLine(benchmark::State &state)
{
    const QString line = QString(QStringLiteral("AÇÃO 0123456789 ")).repeated(25);
    for (auto _ : state) benchmark::DoNotOptimize(rtl::Win1252::Decode(rtl::Win1252::Encode(line)));
}
BENCHMARK(Win1252CnabLine);

BENCHMARK_MAIN();
