// Loading an Aloha export file with the program's normal logger wiring: a
// developer log writer over a memory stream and a user log writer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/aloha/alohaparser.h"
#include "bench/alohasample.h"
#include "bench/programlogging.h"

namespace {

using tai::bench::MakeExportText;

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void BM_LoadAlohaExportFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string file =
      (std::filesystem::temp_directory_path() / ("bench-extpay-" + std::to_string(getpid()) + ".101")).string();
  std::ofstream(file, std::ios::binary) << MakeExportText(records);
  const auto bytes = std::filesystem::file_size(file);

  for (auto _ : state) {
    tai::bench::ProgramLogging logging;
    tai::TAlohaBatch batch = tai::LoadAlohaExportFile(logging.Logger(), file);
    if (batch.Items.size() != static_cast<size_t>(records)) state.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(batch);
    state.counters["dev_log_MB"] = static_cast<double>(logging.devStream.Size()) / 1e6;
  }
  std::filesystem::remove(file);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(PeakRssMb());
}
BENCHMARK(BM_LoadAlohaExportFile)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
