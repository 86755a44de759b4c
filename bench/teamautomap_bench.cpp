// Auto-map on a job page with 10,000 learned pairs (of all page kinds, the
// job page's within the limits) in this user's settings, and the same pairs
// in the team database, side by side in one run, against a PostgreSQL of the
// benchmark's own (Debian's postgresql-15) on loopback. Each pass is what
// binding a page and pressing Auto-map does: a new memory reads the job
// page's pairs (in one query in the team database) and suggests a match for
// each of the page's 300 Aloha job codes. Target: the team database at most
// 1.5 times the settings.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/team/teamlearnedpairs.h"
#include "app/team/teamschema.h"
#include "common/base/kwsettingsqt.h"
#include "common/binder/bindings.h"
#include "common/binder/matchmemory.h"
#include "common/binder/textautomapper.h"
#include "common/recomp/datasethelpers.h"
#include "tests/app/team/testdatabase.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

constexpr int kPairs = 10000;
constexpr int kCodes = 300;
const std::string kClient = "payroll.example.com:9943/7";

// The pairs: 4,000 of the job page (kept and refused), 3,000 each of the
// E/D and D/B/D/T pages; words learned at other clients, numbers here.
TLearnedPairsByKind LearnedPairs() {
  TLearnedPairsByKind pairs;
  const char* const kinds[] = {"Job", "ED", "DBDT"};
  for (int i = 0; i < kPairs; ++i) {
    const std::string kind = kinds[i < 4000 ? 0 : i < 7000 ? 1 : 2];
    TLearnedPair pair;
    pair.Left = i % 3 == 0 ? std::to_string(i) : "job " + std::to_string(i);
    pair.Right = {"J" + std::to_string(i % 500), "Job " + std::to_string(i % 500)};
    pair.Count = 1 + i % 4;
    pair.Refused = i % 2 == 1;
    pair.Stamp = 1700000000000 + i;
    pair.Client = pair.Left[0] == 'j' ? "payroll.example.com:9943/" + std::to_string(i % 40) : kClient;
    pairs[kind].push_back(std::move(pair));
  }
  return pairs;
}

void Store(ILearnedPairsHome& home, const TLearnedPairsByKind& pairs) {
  home.Change({"Job", "ED", "DBDT"}, [&](TLearnedPairsByKind& all) {
    all = pairs;
    return true;
  });
}

// The job page: Aloha job codes, some learned, and the company's jobs.
struct TJobPage {
  TJobPage() {
    left.AddFieldDef("CODE", TFieldType::ftString, 12);
    left.CreateDataSet();
    right.AddFieldDef("DESCRIPTION", TFieldType::ftString, 20);
    right.AddFieldDef("TRUE_DESCRIPTION", TFieldType::ftString, 40);
    right.CreateDataSet();
    for (int i = 0; i < kCodes; ++i) AppendValues(left, "CODE", i % 3 == 0 ? std::to_string(i) : "JOB " + std::to_string(i));
    for (int i = 0; i < 500; ++i)
      AppendValues(right, "DESCRIPTION;TRUE_DESCRIPTION",
                   Variant::Array({"J" + std::to_string(i), "Job " + std::to_string(i)}));
    left.First();
    right.First();
  }
  TDataSet left, right;
};

struct TSettingsHome {
  TSettingsHome() {
    SetUserSettingsDirectory(folder.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-bench-team-automap");
    home = std::make_shared<TSettingsLearnedPairs>(*settings);
    Store(*home, LearnedPairs());
  }
  test::TempFolder folder;
  IkwSettingsPtr settings;
  std::shared_ptr<TSettingsLearnedPairs> home;
};

struct TTeamHome {
  TTeamHome() {
    TPgConnection admin(database.Admin());
    SetUpTeamSchema(admin);
    home = std::make_shared<TTeamLearnedPairs>(std::make_shared<TTeamSession>(database.AddClerk("bench_clerk")));
    Store(*home, LearnedPairs());
    admin.ExecScript("ANALYZE");
  }
  test::TestDatabase database;
  std::shared_ptr<TTeamLearnedPairs> home;
};

// 0: the settings; 1: the team database (skipped with the reason when no
// PostgreSQL server can be started).
std::shared_ptr<ILearnedPairsHome> Home(int which, std::string& unavailable) {
  static TSettingsHome settings;
  if (which == 0) return settings.home;
  static std::optional<TTeamHome> team;
  static std::string reason;
  if (!team && reason.empty()) {
    try {
      team.emplace();
    } catch (const std::exception& e) {
      reason = std::string("needs Debian's postgresql-15 for a PostgreSQL server of its own: ") + e.what();
    }
  }
  unavailable = reason;
  return team ? team->home : nullptr;
}

void BM_AutoMapLearnedPairs(benchmark::State& state) {
  std::string unavailable;
  const std::shared_ptr<ILearnedPairsHome> home = Home(static_cast<int>(state.range(0)), unavailable);
  if (!home) {
    state.SkipWithError(unavailable.c_str());
    return;
  }
  TJobPage page;
  size_t suggested = 0;
  for (auto _ : state) {
    TTextAutoMapper mapper(std::make_shared<TMatchMemory>(home, kClient), "Job");
    suggested = mapper.SuggestMatches(page.left, JobsBinding, page.right).size();
    benchmark::DoNotOptimize(suggested);
  }
  state.counters["suggested"] = static_cast<double>(suggested);
  state.SetLabel(state.range(0) == 0 ? "in the settings" : "in the team database");
}
BENCHMARK(BM_AutoMapLearnedPairs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace tai

BENCHMARK_MAIN();
