// A tiny benchmark: Google Benchmark links and runs.
#include <benchmark/benchmark.h>

#include <string>

static void BM_StringAppend(benchmark::State &state)
{
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < 64; ++i)
            text += 'x';
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_StringAppend);

BENCHMARK_MAIN();
