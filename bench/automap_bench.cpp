// Auto-map on a restaurant group's job codes: n Aloha job codes written the
// way Aloha sites write them (upper case, abbreviated, now and then a typo,
// some with no counterpart) against n company jobs, for n = 5,000 and
// 10,000. The ratio of the two times shows how the cost grows (target: at
// most 2.5, what n log n allows).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/binder/automap.h"
#include "common/binder/binder.h"
#include "common/binder/matchtablekeeper.h"
#include "common/binder/textautomapper.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/recomp/datasethelpers.h"

namespace {

using namespace tai;

const char* const kJobs[] = {"Server",   "Host",      "Bartender", "Line Cook", "Prep Cook", "Dishwasher",
                             "Busser",   "Expo",      "Barback",   "Cashier",   "Runner",    "Sous Chef"};
// How the Aloha sites write the same jobs.
const char* const kAlohaJobs[] = {"SERVER", "HOST",  "BARTNDR", "LINE CK", "PREP COOK", "DISHWSHR",
                                  "BUSSER", "EXPO",  "BAR BACK", "CASHR",  "RUNNER",    "SOUS CHEF"};
constexpr int kJobCount = sizeof(kJobs) / sizeof(kJobs[0]);

TBindingDesc Desc() {
  return {"JobsBench", "Mapped Job Codes", {"Aloha Job Codes", true, "CODE", "CODE"},
          {"Tavlora Company Jobs", false, "DESCRIPTION", "DESCRIPTION"}, "", "", true};
}

void MakeTable(TDataSet& ds, const char* field) {
  ds.SetLogChanges(false);
  ds.AddFieldDef(field, TFieldType::ftString, 40);
  ds.CreateDataSet();
}

struct Mapping {
  explicit Mapping(int n) {
    MakeTable(left, "CODE");
    MakeTable(right, "DESCRIPTION");
    for (int i = 0; i < n; ++i) {
      const std::string site = std::to_string(i / kJobCount + 1);
      AppendValues(right, "DESCRIPTION", std::string(kJobs[i % kJobCount]) + " " + site);
      if (i % 10 == 9)
        AppendValues(left, "CODE", "TEMP " + std::to_string(i));  // nothing like it
      else
        AppendValues(left, "CODE", std::string(kAlohaJobs[i % kJobCount]) + " " + site);
    }
    left.First();
    right.First();
  }
  TDataSet left, right;
};

void BM_AutoMap(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Mapping mapping(n);
  TCommonLoggerKeeper logging;
  TTextAutoMapper mapper;
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto keeper = std::make_shared<TMatchTableKeeper>(Desc(), TDataSetFlavour::ClientDataSet, "", mapping.right,
                                                      mapping.left);
    TBinder binder(Desc(), TDataSetFlavour::ClientDataSet, keeper, mapping.right, mapping.left);
    state.ResumeTiming();
    added = AutoMap(logging.Logger(), binder, mapper).Added;
  }
  state.counters["added"] = added;
}
BENCHMARK(BM_AutoMap)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
