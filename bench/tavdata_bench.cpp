// FindEmployee over 50,000 employees, once per timeclock line.
#include <benchmark/benchmark.h>

#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/tavdata.h"

namespace {

// Stays within five digits, so the padding to nine characters below cannot underflow.
constexpr int kEmployees = 50000;

// A connection that answers the employee query with a list of its own.
class EmployeeListConnection : public tai::ITavAPIConnection {
 public:
  void OpenClient(int32_t) override {}
  std::unique_ptr<tai::TDataSet> RunQBQuery(const std::string&, const std::shared_ptr<tai::IRpcStruct>&) override {
    auto ds = std::make_unique<tai::TDataSet>(tai::TDataSetFlavour::MemTable);
    ds->AddFieldDef("CUSTOM_EMPLOYEE_NUMBER", tai::TFieldType::ftString, 9);
    ds->AddFieldDef("LAST_NAME", tai::TFieldType::ftString, 30);
    ds->CreateDataSet();
    for (int i = 0; i < kEmployees; ++i) {
      ds->Append();
      ds->Fields(0).SetValue(std::string(9 - std::to_string(i).size(), ' ') + std::to_string(i));
      ds->Fields(1).SetValue("Name " + std::to_string(i));
      ds->Post();
    }
    return ds;
  }
  std::string RunReport(const tai::TTavReportDef&) override { return {}; }
  bool IsTaskFinished(const std::string&) override { return true; }
  void DeleteTask(const std::string&) override {}
  std::string GetReport(const std::string&) override { return {}; }
  tai::TTCImportResult TCImport(const tai::TTavPayrollBatchDef&, const tai::TTimeClockImportData&) override { return {}; }
  std::shared_ptr<tai::IRpcStruct> PostTableChanges(int32_t, const std::shared_ptr<tai::IRpcStruct>&) override {
    return nullptr;
  }
  std::string TavXImport(const tai::TTavXImportInputFiles&, const std::string&) override { return {}; }
  tai::TTavXImportResults GetTavXImportResults(const std::string&) override { return {}; }
  void Disconnect() override {}
  bool CallOut() const override { return false; }
};

// 100,000 lookups (one per timeclock line), the first one building the
// lookup over the list.
void BM_FindEmployee(benchmark::State& state) {
  tai::TCommonLoggerKeeper keeper;
  tai::TTavCompanyDef company;
  for (auto _ : state) {
    state.PauseTiming();
    // A new object in each iteration, so that none starts with the lookup already built.
    tai::TTavEEData employees(std::make_shared<EmployeeListConnection>(), company, keeper.LoggerPtr(), "");
    state.ResumeTiming();
    int found = 0;
    for (int line = 0; line < 100000; ++line) found += employees.FindEmployee(std::to_string(line * 7 % kEmployees)) ? 1 : 0;
    if (found != 100000) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_FindEmployee)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
