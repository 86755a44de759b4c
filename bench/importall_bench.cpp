// A bureau's week of 20 companies against the demo payroll server (real TLS
// on loopback): one import-all run of a 20-line manifest beside 20 separate
// import commands of the same lines, measured in the same run. The run logs
// in once and fetches each client's data once; the commands log in and
// fetch the lists once each. Every import is sent again (--again --yes), so
// that every round sends the same 20 files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/commands/commandsupport.h"
#include "app/commands/demosetupcommand.h"
#include "app/commands/importallcommand.h"
#include "app/commands/importcommand.h"
#include "common/base/commonfunctions.h"
#include "common/base/kwsettingsqt.h"
#include "common/tavapi/secretstore.h"
#include "tests/common/demoserver.h"

namespace {

constexpr int kCompanies = 20;

// The demo server with 20 bureau clients, each company's week written and
// its mappings stored.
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
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    tai::SetUserSettingsDirectory(dir + "/config");
    tai::SetCommandSecretStore(std::make_shared<tai::TMemorySecretStore>());
    settings = tai::NewUserSettings("Quenvale", "tavlora-aloha-import-bench");
    redirection = server->Redirection();

    std::ifstream sample(std::string(TAI_SOURCE_DIR) + "/samples/extpay.401", std::ios::binary);
    std::ostringstream text;
    text << sample.rdbuf();
    std::ofstream csv(dir + "/week.csv");
    csv << "client,company,batch,files\n";
    for (int i = 1; i <= kCompanies; ++i) {
      char client[8], company[8];
      std::snprintf(client, sizeof client, "KOA%02d", i);
      std::snprintf(company, sizeof company, "4%02d", i);
      std::string week = text.str();
      week.replace(week.find("A001401"), 7, std::string("A001") + company);
      const std::string file = dir + "/extpay." + company;
      std::ofstream(file, std::ios::binary) << week;
      lines.push_back({client, company, "1", file});
      csv << client << "," << company << ",1,extpay." << company << "\n";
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

double importAllSeconds = 0, separateSeconds = 0;

void BM_ImportAll(benchmark::State& state) {
  Bureau& b = TheBureau();
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = tai::RunImportAllCommand({b.manifest, "--again", "--yes"}, in, out, err, *b.settings, b.redirection);
    if (status != 0) state.SkipWithError(("import-all failed: " + err.str()).c_str());
  }
}

void BM_SeparateImports(benchmark::State& state) {
  Bureau& b = TheBureau();
  for (auto _ : state) {
    for (const auto& [client, company, batch, file] : b.lines) {
      std::istringstream in;
      std::ostringstream out, err;
      const int status = tai::RunImportCommand({"--client", client, "--company", company, "--batch", batch, "--again",
                                                "--yes", file},
                                               in, out, err, *b.settings, b.redirection);
      if (status != 0) state.SkipWithError(("import failed: " + err.str()).c_str());
    }
  }
}

// Seconds per iteration of each side, for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double seconds = run.GetAdjustedRealTime() / 1000.0;  // in milliseconds
      if (run.benchmark_name().find("BM_ImportAll") == 0) importAllSeconds = seconds;
      if (run.benchmark_name().find("BM_SeparateImports") == 0) separateSeconds = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK(BM_ImportAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SeparateImports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheBureau();  // the server and the companies' mappings, before any timing
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (importAllSeconds > 0 && separateSeconds > 0)
    std::printf("import-all of %d lines: %.3f s; %d import commands: %.3f s; ratio %.2f (target at most 0.50)\n",
                kCompanies, importAllSeconds, kCompanies, separateSeconds, importAllSeconds / separateSeconds);
  benchmark::Shutdown();
  return 0;
}
