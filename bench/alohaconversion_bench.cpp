// Converting Aloha records into the timeclock import file: 20,000 and
// 40,000 records, 50,000 employees, with the E/D, job and D/B/D/T mappings.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "app/aloha/alohaconversion.h"
#include "bench/allocationfloor.h"
#include "common/base/memorytuning.h"
#include "common/base/strutils.h"
#include "common/binder/bindings.h"
#include "common/binder/matcher.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/binder/matchtable.h"

namespace {

using namespace tai;

// Measures ConvertAlohaBatch twice over: once as it runs, and once as nothing but the allocations
// it made, replayed through malloc and free. Both runs build ConversionInputs before their timed
// loop, so making the employees, matchers and batch costs the result nothing. Keep the record
// counts of the two registrations equal, since the second time is read as a share of the first.
constexpr int kEmployees = 50000;

using test::MatcherOf;

// Employees with their home D/B/D/T, found by number.
class EmployeeTable : public IEmployeeDBDTs {
 public:
  EmployeeTable() {
    // Keys are plain numbers without padding, "0" to "49999". Odd employees get "A" as the fourth
    // value and even ones "B"; the other three are the same for everyone.
    for (int i = 0; i < kEmployees; ++i) byNumber_[std::to_string(i)] = {"1", "10", "100", i % 2 ? "A" : "B"};
  }
  std::optional<TEmployeeDBDT> Find(const std::string& eeCode) override {
    // The keys hold no blanks, so a code that arrives padded must be trimmed before it can match.
    auto it = byNumber_.find(Trim(eeCode));
    if (it == byNumber_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::unordered_map<std::string, TEmployeeDBDT> byNumber_;
};

TAlohaBatch MakeBatch(int records) {
  TAlohaBatch batch;
  batch.CompanyCode = "101";
  batch.BatchID = "01";
  for (int i = 0; i < records; ++i) {
    TAlohaDataItem item;
    // 7 and 50,000 share no factor, so no employee repeats within the first 50,000 records; record
    // 7143 gives 50001 % 50000, employee "1".
    item.EECode = std::to_string(i * 7 % kEmployees);
    // Gives "10" to "50" in turn, the five codes ConversionInputs maps to jobs: record 7 gets 10 *
    // (1 + 2), "30".
    item.JobCode = std::to_string(10 * (1 + i % 5));
    item.PayRate = "00021300";
    item.RegularHours = "00003250";
    // Every third record, from record 0, has overtime; the others carry an empty Variant, so both
    // cases are converted.
    item.OvertimeHours = i % 3 ? Variant() : Variant("00000250");
    item.DeclaredTips = i % 2 ? Variant("00021000") : Variant();
    item.Sales = i % 2 ? Variant("00312055") : Variant();
    batch.Items.push_back(item);
  }
  return batch;
}

// The conversion's inputs: the demo company's mappings and options, and a
// batch of `records` records.
struct ConversionInputs {
  explicit ConversionInputs(int records) : batch(MakeBatch(records)) {
    matchers.EDCodes = MatcherOf(EDCodeBinding, TFieldType::ftInteger,
                                 {{12, "E01"}, {13, "E02"}, {20, "E07"}, {21, "E08"}, {28, "E09"}, {29, "E10"}});
    matchers.Jobs = MatcherOf(JobsBinding, TFieldType::ftString,
                              {{"10", "SERVER"}, {"20", "BARTENDER"}, {"30", "COOK"}, {"40", "HOST"}, {"50", "DISH"}});
    // Bound at level 2, so the match holds two values; its key "01" is the BatchID that MakeBatch
    // sets.
    matchers.BatchIDToDBDT = MatcherOf(DBDTBindingAtLevel(DBDTBinding, 2), TFieldType::ftString,
                                       {{"01", Variant::Array({"1", "10"})}});
    options.ImportJobCodes = true;
    options.Summarize = true;
  }
  TTimeClockImportData Convert() { return ConvertAlohaBatch(keeper.Logger(), batch, options, matchers, employees); }

  TCommonLoggerKeeper keeper;
  EmployeeTable employees;
  TAlohaMatchers matchers;
  TAlohaImportOptions options;
  const TAlohaBatch batch;
};

void BM_ConvertAlohaBatch(benchmark::State& state) {
  ConversionInputs inputs(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    TTimeClockImportData data = inputs.Convert();
    // Overwritten on each pass, so the counter shows the size of the last file made.
    bytes = data.FileText.size();
    benchmark::DoNotOptimize(data);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ConvertAlohaBatch)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The allocator's part of the same conversion.
void BM_ConvertAlohaBatchAllocatorFloor(benchmark::State& state) {
  ConversionInputs inputs(static_cast<int>(state.range(0)));
  // Recorded once, outside the timing. The result dies inside the lambda, so its releases are
  // recorded along with its allocations.
  const std::vector<int64_t> recorded = tai::bench::RecordAllocations([&] {
    TTimeClockImportData data = inputs.Convert();
    benchmark::DoNotOptimize(data);
  });
  tai::bench::RunAllocationFloor(state, recorded);
}
BENCHMARK(BM_ConvertAlohaBatchAllocatorFloor)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
