// A bureau's week of 20 companies of 4 clients (restaurant groups of five)
// against the demo payroll server (real TLS on loopback): one import-all run
// of a 20-line manifest beside 20 separate import commands of the same
// lines, measured in the same run, twice: as the program run from a script
// (one process beside 20, the target: at most half their time), and as the
// commands called in this process (what is left without the program's start:
// the login, the lists and each client's data). The run logs in once and
// fetches each client's data once; each command logs in, fetches the lists
// and its client's data. Every import is sent again (--again --yes), so that
// every round sends the same 20 files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/commands/commandsupport.h"
#include "app/commands/demosetupcommand.h"
#include "app/commands/importallcommand.h"
#include "app/commands/importcommand.h"
#include "common/base/childprocess.h"
#include "common/base/kwsettingsqt.h"
#include "common/tavapi/secretstore.h"
#include "app/team/teamschema.h"
#include "app/team/teamsettings.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/app/team/testdatabase.h"
#include "tests/common/demoserver.h"

namespace {

constexpr int kCompanies = 20;

// The demo server with 20 bureau companies, each company's week written and
// its mappings stored in the settings the program reads; the program's
// redirection file in the folder it is run in.
struct Bureau {
  std::unique_ptr<tai::test::DemoServer> server;
  std::string dir, manifest;
  tai::IkwSettingsPtr settings;
  tai::TRedirectionProvider redirection;
  std::vector<std::array<std::string, 4>> lines;  // client, company, batch, file

  Bureau() {
    server = std::make_unique<tai::test::DemoServer>(std::vector<std::string>{"--bureau", std::to_string(kCompanies)});
    dir = server->Dir + "/bureau";
    std::filesystem::create_directories(dir);
    // The program run from here finds the same settings, journal and
    // redirection, and no desktop secret store: the password comes on its
    // standard input.
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bench-has-no-session-bus", 1);
    tai::SetUserSettingsDirectory(dir + "/config");
    tai::SetCommandSecretStore(std::make_shared<tai::TMemorySecretStore>());
    settings = tai::NewUserSettings("Quenvale", "tavlora-aloha-import");
    const std::string red = server->WriteRedirection(true, "", "Log=" + dir + "/user.log\n");
    std::filesystem::copy_file(red, dir + "/tavlora-aloha-import.red");
    redirection = [red] { return std::make_shared<tai::TRedirectionFile>(red); };

    std::ifstream sample(std::string(TAI_SOURCE_DIR) + "/samples/extpay.401", std::ios::binary);
    std::ostringstream text;
    text << sample.rdbuf();
    std::ofstream csv(dir + "/week.csv");
    csv << "client,company,batch,files\n";
    for (int i = 1; i <= kCompanies; ++i) {
      // Five companies to a client, company k of its client with batch k.
      char client[8], company[8], batch[4];
      std::snprintf(client, sizeof client, "KOA%02d", (i - 1) / 5 + 1);
      std::snprintf(company, sizeof company, "4%02d", i);
      std::snprintf(batch, sizeof batch, "%d", (i - 1) % 5 + 1);
      std::string week = text.str();
      week.replace(week.find("A001401"), 7, std::string("A001") + company);
      const std::string file = dir + "/extpay." + company;
      std::ofstream(file, std::ios::binary) << week;
      lines.push_back({client, company, batch, file});
      csv << client << "," << company << "," << batch << ",extpay." << company << "\n";
      std::istringstream in("demo\n");
      std::ostringstream out, err;
      if (tai::RunDemoSetupCommand({"--server", "127.0.0.1:" + std::to_string(server->Port), "--user", "demo",
                                    "--password-stdin", "--client", client, "--company", company, file},
                                   in, out, err, *settings, redirection) != 0)
        throw std::runtime_error("demo setup failed: " + err.str());
    }
    manifest = dir + "/week.csv";
  }
};

Bureau& TheBureau() {
  static Bureau bureau;
  return bureau;
}

// Every line of the manifest sent again (lines 2 to 21, after the header).
std::string EveryLine() {
  std::string lines;
  for (int line = 2; line <= kCompanies + 1; ++line) lines += (lines.empty() ? "" : ",") + std::to_string(line);
  return lines;
}

std::vector<std::string> ImportArgs(const std::array<std::string, 4>& line) {
  return {"--client", line[0], "--company", line[1], "--batch", line[2], "--again", "--yes", "--password-stdin", line[3]};
}

void BM_ImportAllProgram(benchmark::State& state) {
  Bureau& b = TheBureau();
  for (auto _ : state) {
    const tai::TProcessResult r = tai::RunProcess(TAI_PROGRAM, {"import-all", b.manifest, "--again", EveryLine(), "--yes", "--password-stdin"},
                                                  "demo\n", b.dir);
    if (r.ExitCode != 0) state.SkipWithError(("import-all failed: " + r.Output).c_str());
  }
}

void BM_ImportProgram20Times(benchmark::State& state) {
  Bureau& b = TheBureau();
  for (auto _ : state) {
    for (const auto& line : b.lines) {
      std::vector<std::string> args = ImportArgs(line);
      args.insert(args.begin(), "import");
      const tai::TProcessResult r = tai::RunProcess(TAI_PROGRAM, args, "demo\n", b.dir);
      if (r.ExitCode != 0) state.SkipWithError(("import failed: " + r.Output).c_str());
    }
  }
}

void BM_ImportAllInProcess(benchmark::State& state) {
  Bureau& b = TheBureau();
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = tai::RunImportAllCommand({b.manifest, "--again", EveryLine(), "--yes"}, in, out, err, *b.settings, b.redirection);
    if (status != 0) state.SkipWithError(("import-all failed: " + err.str()).c_str());
  }
}

void BM_ImportInProcess20Times(benchmark::State& state) {
  Bureau& b = TheBureau();
  for (auto _ : state) {
    for (const auto& line : b.lines) {
      std::istringstream in;
      std::ostringstream out, err;
      if (tai::RunImportCommand(ImportArgs(line), in, out, err, *b.settings, b.redirection) != 0)
        state.SkipWithError(("import failed: " + err.str()).c_str());
    }
  }
}

// The same run with the computer joined to a team database (a PostgreSQL
// of the benchmark's own on loopback): the team's journal instead of the
// user's journal file.
void BM_ImportAllInProcessTeamJournal(benchmark::State& state) {
  Bureau& b = TheBureau();
  static tai::test::TestDatabase database;
  static const tai::TPgAddress clerk = [] {
    tai::TPgConnection admin(database.Admin());
    tai::SetUpTeamSchema(admin);
    return database.AddClerk("bench_clerk");
  }();
  tai::TCommonLoggerKeeper keeper;
  const tai::ISecretStorePtr store = tai::CommandSecretStore(keeper.Logger());
  tai::SaveTeamDatabase(*b.settings, *store, clerk);
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = tai::RunImportAllCommand({b.manifest, "--again", EveryLine(), "--yes"}, in, out, err, *b.settings, b.redirection);
    if (status != 0) state.SkipWithError(("import-all with the team journal failed: " + err.str()).c_str());
  }
  tai::ForgetTeamDatabase(*b.settings, *store);
}

// Seconds per iteration of each benchmark, for the ratios printed at the end.
std::map<std::string, double> seconds;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      seconds[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime() / 1000.0;  // from milliseconds
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRatio(const char* what, const std::string& all, const std::string& separate) {
  if (seconds[all] > 0 && seconds[separate] > 0)
    std::printf("%s: import-all of %d lines %.3f s, %d import commands %.3f s, ratio %.2f\n", what, kCompanies,
                seconds[all], kCompanies, seconds[separate], seconds[all] / seconds[separate]);
}

BENCHMARK(BM_ImportAllProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportProgram20Times)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportAllInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportInProcess20Times)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportAllInProcessTeamJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheBureau();  // the server and the companies' mappings, before any timing
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio("The program (target: ratio at most 0.50)", "BM_ImportAllProgram", "BM_ImportProgram20Times");
  PrintRatio("In this process", "BM_ImportAllInProcess", "BM_ImportInProcess20Times");
  if (seconds["BM_ImportAllInProcess"] > 0 && seconds["BM_ImportAllInProcessTeamJournal"] > 0)
    std::printf("The team journal (target: ratio at most 1.20): import-all of %d lines %.3f s with the team database, "
                "%.3f s with the local journal, ratio %.2f\n",
                kCompanies, seconds["BM_ImportAllInProcessTeamJournal"], seconds["BM_ImportAllInProcess"],
                seconds["BM_ImportAllInProcessTeamJournal"] / seconds["BM_ImportAllInProcess"]);
  benchmark::Shutdown();
  return 0;
}
