// A bureau's team at work, with the real program: eight clerks' programs
// (each with settings of its own, joined to the same team database) run the
// same manifest at the same moment against the demo payroll server: each
// file reaches the payroll server exactly once, and the programs that came
// second say who imported it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/team/teamjournal.h"
#include "app/team/teamschema.h"
#include "common/base/childprocess.h"
#include "tests/app/team/testdatabase.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/demoserver.h"

namespace tai {
namespace {

std::string Sample(const std::string& name) { return std::string(TAI_SOURCE_DIR) + "/samples/" + name; }

class TeamImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAI_LINUX_ONLY("the programs run through a POSIX shell");
    {
      TPgConnection admin(database.Admin());
      SetUpTeamSchema(admin);
    }
    clerks = {database.AddClerk("clerk_a"), database.AddClerk("clerk_b")};
    passFile = home.Write("pgpass", "*:*:*:clerk_a:pw-clerk_a\n*:*:*:clerk_b:pw-clerk_b\n");
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    work = home / "work";
    std::filesystem::create_directories(work);
    std::ofstream(work + "/tavlora-aloha-import.red")
        << "[Directories]\nQueries=" << test::DemoServer::QueriesDir() << "\n[Filenames]\nLog=" << work
        << "/user.log\nCertificate=\nTrustedRoots=" << server.CaFile << "\n";
    for (const char* file : {"extpay.101", "extpay2.101"})
      std::filesystem::copy_file(Sample(file), work + "/" + file);
    std::ofstream(work + "/week.csv") << "client,company,batch,files\nHERON,101,2,extpay.101\nHERON,101,3,extpay2.101\n";
  }

  // The program as clerk `n` runs it: settings and data of its own.
  TProcessResult Clerk(int n, const std::string& arguments, const std::string& input = "") {
    const std::string script = "exec \"$1\" " + arguments;
    return RunProcess("env",
                      {"XDG_CONFIG_HOME=" + home / ("clerk" + std::to_string(n) + "/config"),
                       "XDG_DATA_HOME=" + home / ("clerk" + std::to_string(n) + "/data"),
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus", "PGPASSFILE=" + passFile, "setsid",
                       "-w", "sh", "-c", script, "sh", TAI_PROGRAM},
                      input, work);
  }

  test::DemoServer server;
  test::TestDatabase database;
  test::TempFolder home;
  std::vector<TPgAddress> clerks;
  std::string passFile, work;
};

TEST_F(TeamImportTest, EightProgramsRunningTheSameManifestAtOnceSendEachFileOnce) {
  constexpr int kClerks = 8;
  const std::string address = "127.0.0.1:" + std::to_string(server.Port);
  for (int n = 0; n < kClerks; ++n) {
    const TProcessResult setup = Clerk(n,
                                       "demo-setup --server " + address +
                                           " --user demo --password-stdin --client HERON --company 101 extpay.101 "
                                           "extpay2.101",
                                       "demo\n");
    ASSERT_EQ(setup.ExitCode, 0) << setup.Output;
    const TProcessResult joined = Clerk(n, "team join --database " + clerks[n % 2].Uri);
    ASSERT_EQ(joined.ExitCode, 0) << joined.Output;
    // Once joined, the mappings are the team's: the first clerk's are
    // copied, the others' are the same.
    const TProcessResult shared = Clerk(n, "team share");
    ASSERT_EQ(shared.ExitCode, 0) << shared.Output;
  }
  server.Reset();
  // Every query takes a moment: all eight have checked their lines, and
  // looked the files up, before any sends.
  server.SetDelay("tav.runQBQuery", 0.3);
  std::string script;
  for (int n = 0; n < kClerks; ++n) {
    const std::string clerk = "clerk" + std::to_string(n);
    script += "(echo demo | env XDG_CONFIG_HOME=\"$HOME_DIR/" + clerk + "/config\" XDG_DATA_HOME=\"$HOME_DIR/" +
              clerk + "/data\" \"$1\" import-all week.csv --yes --password-stdin > " + clerk +
              ".out 2>&1; echo \"status $?\" >> " + clerk + ".out) &\n";
  }
  script += "wait\n";
  const TProcessResult all = RunProcess(
      "env",
      {"HOME_DIR=" + std::string(home / ""), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus",
       "PGPASSFILE=" + passFile, "setsid", "-w", "sh", "-c", script, "sh", TAI_PROGRAM},
      "", work);
  server.SetDelay("tav.runQBQuery", 0);
  ASSERT_EQ(all.ExitCode, 0) << all.Output;

  std::string outputs;
  int imported = 0, refused = 0;
  for (int n = 0; n < kClerks; ++n) {
    std::ifstream in(work + "/clerk" + std::to_string(n) + ".out");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    outputs += "--- clerk " + std::to_string(n) + "\n" + text;
    for (size_t at = text.find("imported: "); at != std::string::npos; at = text.find("imported: ", at + 1)) ++imported;
    for (size_t at = text.find("(database role clerk_"); at != std::string::npos;
         at = text.find("(database role clerk_", at + 1))
      ++refused;
  }
  // Each file exactly once, into its batch.
  auto imports = server.Imports();
  ASSERT_EQ(imports->Count(), 2) << outputs;
  std::set<int64_t> batches;
  for (int i = 0; i < imports->Count(); ++i) batches.insert(imports->Items(i)->AsStruct()->Keys("PrBatchNbr")->AsInteger());
  EXPECT_EQ(batches, (std::set<int64_t>{2, 3})) << outputs;
  EXPECT_EQ(imported, 2) << outputs;
  // The others were refused, naming who imported each line's file.
  EXPECT_EQ(refused, 2 * (kClerks - 1)) << outputs;
  // The team's journal holds the two imports, answered.
  const TJournalContents journal = TTeamImportJournal(clerks[0]).Read();
  ASSERT_EQ(journal.Entries.size(), 2u);
  for (const TJournalEntry& entry : journal.Entries) EXPECT_EQ(entry.State, TJournalState::Answered);
}

}  // namespace
}  // namespace tai
