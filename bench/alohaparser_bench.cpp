// Loading an Aloha export file with the program's normal logger wiring: a
// developer log writer over a memory stream and a user log writer.
#include <benchmark/benchmark.h>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/aloha/alohaparser.h"
#include "bench/allocationfloor.h"
#include "bench/alohasample.h"
#include "bench/programlogging.h"

namespace {

using tai::bench::MakeExportText;

// Measures LoadAlohaExportFile on a generated sample file, and then the allocations of one such
// load replayed alone. Each benchmark writes its sample to the temporary directory before timing
// and removes it once no more loads need it. The load run also reports the size of the file and of
// the developer log, and the peak memory of the process.
long PeakRssMb() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  // The peak covers the whole life of the process and never falls, so a later run also shows what
  // an earlier one reached.
  return static_cast<long>(counters.PeakWorkingSetSize / (1024 * 1024));
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes, so one division makes megabytes.
  return usage.ru_maxrss / 1024;
#endif
}

// A name of this run's own for the sample file.
std::string SampleFileName() {
#ifdef _WIN32
  const unsigned long id = ::GetCurrentProcessId();
#else
  const unsigned long id = static_cast<unsigned long>(getpid());
#endif
  // The process ID keeps two runs at the same time from writing or removing each other's file.
  return (std::filesystem::temp_directory_path() / ("bench-extpay-" + std::to_string(id) + ".101")).string();
}

void BM_LoadAlohaExportFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string file = SampleFileName();
  // Binary mode keeps Windows from turning each "\r\n" into "\r\r\n". The temporary stream closes
  // at the end of this statement, so the file is complete before its size is taken.
  std::ofstream(file, std::ios::binary) << MakeExportText(records);
  const auto bytes = std::filesystem::file_size(file);

  for (auto _ : state) {
    // New for each pass, so the developer log starts empty; setting it up and tearing it down is
    // part of the time.
    tai::bench::ProgramLogging logging;
    tai::TAlohaBatch batch = tai::LoadAlohaExportFile(logging.Logger(), file);
    if (batch.Items.size() != static_cast<size_t>(records)) state.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(batch);
    // Read here because the stream ends with the pass; the last pass's value stays.
    state.counters["dev_log_MB"] = static_cast<double>(logging.devStream.Size()) / 1e6;
  }
  std::filesystem::remove(file);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(PeakRssMb());
}
BENCHMARK(BM_LoadAlohaExportFile)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The allocator's part of the same load.
void BM_LoadAlohaExportFileAllocatorFloor(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string file = SampleFileName();
  std::ofstream(file, std::ios::binary) << MakeExportText(records);
  // The logging is made inside the lambda, as in the timed loop above, so that both cover the same
  // allocations.
  const std::vector<int64_t> recorded = tai::bench::RecordAllocations([&] {
    tai::bench::ProgramLogging logging;
    tai::TAlohaBatch batch = tai::LoadAlohaExportFile(logging.Logger(), file);
    benchmark::DoNotOptimize(batch);
  });
  // The replay needs only the recorded sizes, so the file can go before it starts.
  std::filesystem::remove(file);
  tai::bench::RunAllocationFloor(state, recorded);
}
BENCHMARK(BM_LoadAlohaExportFileAllocatorFloor)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
