// Loading an Aloha export file with the program's normal logger wiring: a
// developer log writer over a memory stream and a user log writer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/alohaparser.h"
#include "bench/programlogging.h"

namespace {

std::string Pad(std::string s) { return s + std::string(80 - s.size(), ' '); }

// A file of `records` one-line data records (employee, SSN, job, rate,
// hours and declared tips): about 1.6 MB for 20,000 records.
std::string MakeExportText(int records) {
  std::string text = Pad("A001101002 1z") + "\r\n";
  char buf[128];
  for (int i = 0; i < records; ++i) {
    std::snprintf(buf, sizeof buf, "B003%06d005    900-11-%04d008%06d011%08d012%08d020 T%08dz", i % 50000,
                  i % 10000, i % 7 * 10, 21300 + i % 500, 3250 + i % 100, 21000 + i % 3000);
    text += Pad(buf) + "\r\n";
  }
  text += Pad("Cz") + "\r\n";
  return text;
}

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
