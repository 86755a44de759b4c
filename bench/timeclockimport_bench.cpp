// Summarizing and writing the timeclock import file for a large import:
// about 50,000 employees, a few E/D codes and jobs, and shifts of the same
// employee that merge. Generation runs with the program's normal logger
// wiring (developer and user log writers), as an import does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "bench/programlogging.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/timeclock/timeclockimport.h"

namespace {

constexpr int kEmployees = 50000;

// The prefix followed by the number (appended: GCC 12 warns falsely on
// "text" + std::string).
std::string Numbered(const char* prefix, int number) {
  std::string text = prefix;
  return text += std::to_string(number);
}

// Line i belongs to employee i % 50,000, whose job and rate are fixed; its
// E/D code changes every second shift, so that pairs of shifts merge.
// Every tenth line is a tips line with an amount instead of hours.
tai::TTimeClockRecs MakeRecs(int lines) {
  static const char* const kJobs[] = {"COOK", "BAR", "SERVER", "HOST", "DISH", "PREP"};
  static const char* const kHourCodes[] = {"E01", "E02", "E03"};
  static const char* const kDepartments[] = {"100", "200", "300", "400"};
  tai::TTimeClockRecs recs(lines);
  for (int i = 0; i < lines; ++i) {
    const int employee = i % kEmployees;
    const int shift = i / kEmployees;
    tai::TTimeClockRec& r = recs[i];
    r.EECode = std::to_string(10000 + employee);
    r.SSN = Numbered("900-11-", 1000 + employee % 9000);
    r.NamePart1 = Numbered("First", employee % 977);
    r.NamePart2 = Numbered("Last", employee % 1231);
    r.Job = kJobs[employee % 6];
    r.Department = kDepartments[employee % 4];
    r.Division = std::string("1");  // not from a char pointer: GCC 12 warns falsely on that one
    r.Branch = "01";
    if (i % 10 == 9) {
      r.EDCode = "E07";
      r.Amount = 12.5 + (i % 300) * 0.05;
    } else {
      r.EDCode = kHourCodes[(employee + shift / 2) % 3];
      r.Rate = 8.0 + (employee % 40) * 0.25;
      r.Hours = 3.25 + (i % 23) * 0.25;
    }
  }
  return recs;
}

void BM_SummarizeTimeClockRecs(benchmark::State& state) {
  const tai::TTimeClockRecs recs = MakeRecs(static_cast<int>(state.range(0)));
  tai::TCommonLoggerKeeper keeper;
  size_t merged = 0;
  for (auto _ : state) {
    tai::TTimeClockRecs out = tai::SummarizeTimeClockRecs(recs, keeper.Logger());
    merged = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["lines_out"] = static_cast<double>(merged);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SummarizeTimeClockRecs)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BuildTimeClockImportData(benchmark::State& state) {
  const tai::TTimeClockRecs recs = MakeRecs(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    tai::bench::ProgramLogging logging;
    tai::TTimeClockImportData data = tai::BuildTimeClockImportData(recs, false, logging.Logger());
    bytes = data.FileText.size();
    benchmark::DoNotOptimize(data);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildTimeClockImportData)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

// What an import with "summarize" does: merge, then write the file.
void BM_SummarizeAndBuild(benchmark::State& state) {
  const tai::TTimeClockRecs recs = MakeRecs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tai::bench::ProgramLogging logging;
    tai::TTimeClockRecs merged = tai::SummarizeTimeClockRecs(recs, logging.Logger());
    tai::TTimeClockImportData data = tai::BuildTimeClockImportData(merged, false, logging.Logger());
    benchmark::DoNotOptimize(data);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SummarizeAndBuild)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// The results of 200,000 lines pass glibc's 32 MiB limit for reusing heap
// memory: each iteration would get fresh pages from the kernel and pay their
// faults, while the 100,000-line results reuse the heap. Keeping every block
// on the heap measures both sizes alike.
int main(int argc, char** argv) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
