// The team journal's guard on an import (the look before, and the entry
// recorded under the database's promise) with 1,000 and with 1,000,000
// imports in the team database, in one run, against a PostgreSQL of the
// benchmark's own (Debian's postgresql-15). Target: with a million records
// at most twice the time with a thousand; the look and the entry touch only
// the imports that hold one of the files (an index on the files' SHA-256).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "app/team/teamjournal.h"
#include "app/team/teamschema.h"
#include "common/base/sha256.h"
#include "tests/app/team/teambatch.h"
#include "tests/app/team/testdatabase.h"

namespace tai {
namespace {

constexpr const char* kServer = test::kTeamServer;

TTavPayrollBatchDef Batch(int batch) { return test::TeamBatch(batch); }

test::TestDatabase& Database() {
  static test::TestDatabase database;
  return database;
}

// A database of its own holding `imports` earlier imports of other files
// (of other companies and payrolls too), each with its file and its answer.
TPgAddress JournalWith(int imports) {
  test::TestDatabase& database = Database();
  const std::string name = "journal_" + std::to_string(imports);
  {
    TPgConnection admin(database.Address("postgres", "tavlora_admin", database.AdminPassword));
    if (admin.Exec("SELECT 1 FROM pg_database WHERE datname = $1", {name}).Rows() == 0)
      admin.ExecScript("CREATE DATABASE " + name);
  }
  TPgAddress address = database.Address(name, "tavlora_admin", database.AdminPassword);
  TPgConnection admin(address, 10, 3600);
  SetUpTeamSchema(admin);
  admin.Exec(
      "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, record) "
      "SELECT 'old' || g, $1, g % 50, g % 400, g % 1000, g % 5000, 'anna', 'PC-7', "
      "'TAIJ1 begin id=old' || g || ' sum=0000000000000000' FROM generate_series(1, $2::integer) g",
      {kServer, std::to_string(imports)});
  admin.Exec(
      "INSERT INTO tavlora.journal_file (import_id, server, co_nbr, pr_nbr, batch, sha256, send) "
      "SELECT 'old' || g, $1, g % 400, g % 1000, g % 5000, encode(sha256(('file' || g)::bytea), 'hex'), 1 "
      "FROM generate_series(1, $2::integer) g",
      {kServer, std::to_string(imports)});
  admin.Exec(
      "INSERT INTO tavlora.journal_outcome (import_id, os_user, pc, record) "
      "SELECT 'old' || g, 'anna', 'PC-7', 'TAIJ1 answer id=old' || g || ' sum=0000000000000000' "
      "FROM generate_series(1, $1::integer) g",
      {std::to_string(imports)});
  admin.ExecScript("ANALYZE");
  return address;
}

void BM_JournalGuard(benchmark::State& state) {
  static std::map<int, TPgAddress> journals;
  const int imports = static_cast<int>(state.range(0));
  if (!journals.count(imports)) journals.emplace(imports, JournalWith(imports));
  TTeamImportJournal journal(journals.at(imports));
  std::mt19937 random(imports);
  int batch = 1;
  for (auto _ : state) {
    // A week's file never imported before, into a batch of its own.
    const TJournalFile file{"extpay.101", Sha256Hex("week " + std::to_string(random()))};
    const TTavPayrollBatchDef into = Batch(100000 + batch++);
    const TEarlierImports earlier = journal.EarlierImports(kServer, into, {file});
    benchmark::DoNotOptimize(earlier);
    const TJournalEntry entry = journal.Begin(kServer, into, {file}, 11, [&](const TJournalContents& now) {
      if (!FindEarlierImports(now, kServer, into, {file}).Empty()) state.SkipWithError("an earlier import?");
    });
    journal.Complete(entry, 11, 0);
  }
}

BENCHMARK(BM_JournalGuard)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
}  // namespace tai

BENCHMARK_MAIN();
