// The import command and the import journal against the demo payroll
// server: every import recorded before it is sent and completed after the
// answer, a lost answer, the refusal of a second import and --again, and a
// journal that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <sstream>
#include <thread>

#include "app/commands/commandsupport.h"
#include "app/commands/demosetupcommand.h"
#include "app/commands/importcommand.h"
#include "app/journal/importjournal.h"
#include "common/base/childprocess.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/sha256.h"
#include "common/base/commonfunctions.h"
#include "common/base/strutils.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/base/systemtext.h"
#include "tests/common/base/tempfolder.h"
#include "tests/app/commands/storedemocompany.h"
#include "tests/common/demoserver.h"

namespace tai {
namespace {

std::string Sample(const std::string& name) { return std::string(TAI_SOURCE_DIR) + "/samples/" + name; }

// The sample's week into batch 2 of company 101 (HERON), with the demo
// company's stored settings and mappings; the journal in a folder of the
// test's own.
class ImportCommandJournalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::DemoServer();
    SetUserSettingsDirectory(server->Dir + "/config");
    // The demo setup keeps the password where the import finds it.
    SetCommandSecretStore(std::make_shared<TMemorySecretStore>());
  }
  static void TearDownTestSuite() {
    SetCommandSecretStore(nullptr);
    delete server;
    server = nullptr;
  }
  void SetUp() override { SetUpServer(*server); }
  void SetUpServer(test::DemoServer& demo) {
    settings = NewUserSettings("Quenvale", "tavlora-aloha-import-journal-test");
    redirection = demo.Redirection();
    ASSERT_TRUE(test::StoreDemoCompany(demo, *settings, redirection, "HERON", "101", Sample("extpay.101")));
    demo.Reset();
  }
  int Import(std::vector<std::string> args) {
    std::ostringstream o, e;
    std::istringstream in("demo\n");
    args.insert(args.begin(), {"--client", "HERON", "--company", "101", "--batch", "2", "--password-stdin"});
    const int status = RunImportCommand(args, in, o, e, *settings, redirection);
    out = o.str();
    err = e.str();
    return status;
  }
  TJournalContents Journal() const { return TImportJournal(TImportJournal::UserJournalPath()).Read(); }
  static std::string Week() { return Sha256Hex(ReadFileToString(Sample("extpay.101"))); }
  static int ImportsReceived(const test::DemoServer& demo) { return demo.Imports()->Count(); }

  // The real program in a work folder of the test's own, with its settings
  // and journal in the test's folder and no secret store: a shell script
  // with the program as $1, the sample week as $2, the demo server as $3 and
  // the journal as $4.
  TProcessResult Program(const std::string& script) const {
    const std::vector<std::string> args = {
        "XDG_CONFIG_HOME=" + home / "config", "XDG_DATA_HOME=" + home / "data",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus", "sh", "-c", script, "sh", TAI_PROGRAM,
        Sample("extpay.101"), "127.0.0.1:" + std::to_string(server->Port),
        home / "data/tavlora-aloha-import/imports.journal"};
    return RunProcess("env", args, "", home / "work");
  }
  // The work folder with its redirection file, and the demo company stored
  // by the program's demo-setup.
  bool SetUpTheProgram() const {
    const std::string work = home / "work";
    std::filesystem::create_directories(work);
    std::ofstream(work + "/tavlora-aloha-import.red")
        << "[Directories]\nQueries=" << test::DemoServer::QueriesDir() << "\n[Filenames]\nLog=" << work
        << "/user.log\nCertificate=\nTrustedRoots=" << server->CaFile << "\n";
    const TProcessResult setup = Program(
        "echo demo | \"$1\" demo-setup --server \"$3\" --user demo --password-stdin --client HERON --company 101 "
        "\"$2\"");
    EXPECT_EQ(setup.ExitCode, 0) << setup.Output;
    return setup.ExitCode == 0;
  }

  static test::DemoServer* server;
  test::TempFolder home;
  test::ScopedEnv dataHome{test::kDataHomeVariable, home / "data"};
  IkwSettingsPtr settings;
  TRedirectionProvider redirection;
  std::string out, err;
};

test::DemoServer* ImportCommandJournalTest::server = nullptr;

TEST_F(ImportCommandJournalTest, TheEntryIsWrittenBeforeTheImportIsSentAndCompletedAfterTheAnswer) {
  // The server takes its time over the import: meanwhile the entry is on
  // disk and reads "may have been received".
  server->SetDelay("tav.sb.TCImport", 2);
  std::atomic<bool> finished{false};
  bool runningThen = false;
  TJournalContents during;
  std::thread watcher([&] {
    for (int i = 0; i < 400 && during.Entries.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      try {
        during = Journal();
      } catch (const std::exception&) {
        break;
      }
    }
    runningThen = !finished;
    server->SetDelay("tav.sb.TCImport", 0);
  });
  const int status = Import({"--yes", Sample("extpay.101")});
  finished = true;
  watcher.join();
  ASSERT_EQ(status, 0) << err;
  EXPECT_TRUE(runningThen) << "the import ended before its entry was seen";
  ASSERT_EQ(during.Entries.size(), 1u);
  EXPECT_EQ(during.Entries[0].State, TJournalState::NoAnswer);
  EXPECT_EQ(during.Entries[0].Lines, 47);

  const TJournalContents after = Journal();
  EXPECT_TRUE(after.Damaged.empty());
  ASSERT_EQ(after.Entries.size(), 1u);
  const TJournalEntry& entry = after.Entries[0];
  EXPECT_EQ(entry.Id, during.Entries[0].Id);
  EXPECT_EQ(entry.State, TJournalState::Answered);
  EXPECT_EQ(entry.Accepted, 47);
  EXPECT_EQ(entry.Rejected, 0);
  EXPECT_EQ(entry.Server, "127.0.0.1:" + std::to_string(server->Port));
  EXPECT_EQ(entry.ClientNumber, "HERON");
  EXPECT_EQ(entry.CompanyNumber, "101");
  EXPECT_EQ(entry.Batch, 2);
  ASSERT_EQ(entry.Files.size(), 1u);
  EXPECT_EQ(entry.Files[0].Name, Sample("extpay.101"));
  EXPECT_EQ(entry.Files[0].SHA256, Week());
  EXPECT_EQ(ImportsReceived(*server), 1);
}

TEST_F(ImportCommandJournalTest, ASecondImportOfTheSameContentIsSentOnlyWithAgain) {
  ASSERT_EQ(Import({"--yes", Sample("extpay.101")}), 0) << err;
  const TJournalEntry first = Journal().Entries.at(0);
  const std::string question = "extpay.101 was imported into batch 2 on " + first.When.substr(0, 10) + " at " +
                               first.When.substr(11, 5) + ": 47 check lines accepted. Import it again?";

  // Under another name, and with --yes, which answers the other questions.
  const std::string copy = home.Write("week/renamed.101", ReadFileToString(Sample("extpay.101")));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {Sample("extpay.101")}, {copy}, {"--yes", Sample("extpay.101")}}) {
    EXPECT_EQ(Import(args), 5) << args.back();
    EXPECT_NE(err.find(question + " [No: answer with --again to import again]\nStopped: nothing was sent.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(ImportsReceived(*server), 1);
  EXPECT_EQ(Journal().Entries.size(), 1u);

  // --again answers the journal's question, not the question before a
  // second import into a batch with earnings (it has some now).
  EXPECT_EQ(Import({"--again", copy}), 1);
  EXPECT_NE(err.find("This payroll batch already has checks with earnings."), std::string::npos) << err;
  EXPECT_EQ(ImportsReceived(*server), 1);
  EXPECT_EQ(Import({"--again", "--yes", copy}), 0) << err;
  EXPECT_EQ(ImportsReceived(*server), 2);
  const TJournalContents journal = Journal();
  ASSERT_EQ(journal.Entries.size(), 2u);
  EXPECT_EQ(journal.Entries[1].Files.at(0).Name, copy);
  EXPECT_EQ(journal.Entries[1].State, TJournalState::Answered);
}

TEST_F(ImportCommandJournalTest, AnImportWhoseAnswerWasLostMayHaveBeenReceivedAndIsNotSentAgain) {
  // The server carries out the import, then the connection drops.
  test::DemoServer dropping({"--drop", "tav.sb.TCImport"});
  SetUpServer(dropping);
  EXPECT_EQ(Import({Sample("extpay.101")}), 1);
  EXPECT_NE(err.find("may have received the import"), std::string::npos) << err;
  EXPECT_EQ(ImportsReceived(dropping), 1);
  TJournalContents journal = Journal();
  ASSERT_EQ(journal.Entries.size(), 1u);
  EXPECT_EQ(journal.Entries[0].State, TJournalState::Failed);
  EXPECT_TRUE(journal.Entries[0].MayHaveBeenReceived());
  EXPECT_NE(journal.Entries[0].Error.find("may have received the import"), std::string::npos);

  EXPECT_EQ(Import({Sample("extpay.101")}), 5);
  EXPECT_NE(err.find("extpay.101 was sent to batch 2 on "), std::string::npos) << err;
  EXPECT_NE(err.find("and the server may have received it. Import it again?"), std::string::npos) << err;
  EXPECT_EQ(ImportsReceived(dropping), 1);
}

// The real program, killed while the server works on its import: the entry
// it wrote before sending stays, reads "may have been received", and the next
// import of the file is refused.
TEST_F(ImportCommandJournalTest, AProgramKilledWhileTheServerImportsLeavesAnEntryThatRefusesTheNextImport) {
  TAI_LINUX_ONLY("the program run through a POSIX shell");
  ASSERT_TRUE(SetUpTheProgram());
  server->SetDelay("tav.sb.TCImport", 30);
  const TProcessResult killed = Program(
      "echo demo | \"$1\" import --password-stdin --yes --client HERON --company 101 --batch 2 \"$2\" >/dev/null 2>&1 &\n"
      "pid=$!\n"
      "for i in $(seq 1 400); do grep -q '^TAIJ1 begin ' \"$4\" 2>/dev/null && break; sleep 0.05; done\n"
      "kill -KILL $pid; wait $pid; echo \"status $?\"\n");
  server->SetDelay("tav.sb.TCImport", 0);
  EXPECT_NE(killed.Output.find("status 137"), std::string::npos) << killed.Output;  // killed, not ended by itself
  const TJournalContents journal = Journal();
  EXPECT_TRUE(journal.Damaged.empty());
  ASSERT_EQ(journal.Entries.size(), 1u);
  EXPECT_EQ(journal.Entries[0].State, TJournalState::NoAnswer);
  EXPECT_EQ(journal.Entries[0].Files.at(0).SHA256, Week());

  const TProcessResult again =
      Program("echo demo | \"$1\" import --password-stdin --yes --client HERON --company 101 --batch 2 \"$2\"");
  EXPECT_EQ(again.ExitCode, 5) << again.Output;
  EXPECT_NE(again.Output.find("extpay.101 was sent to batch 2 on " + journal.Entries[0].When.substr(0, 10) + " at " +
                              journal.Entries[0].When.substr(11, 5) +
                              ": no answer was recorded, so the server may have received it. Import it again?"),
            std::string::npos)
      << again.Output;
  const TProcessResult listed = Program("\"$1\" journal --batch 2");
  EXPECT_EQ(listed.ExitCode, 0);
  EXPECT_NE(listed.Output.find("batch 2  client HERON company 101 (Heron Grill)"), std::string::npos) << listed.Output;
  EXPECT_NE(listed.Output.find("may have been received"), std::string::npos) << listed.Output;
}

TEST_F(ImportCommandJournalTest, AJournalThatCannotBeWrittenOrReadStopsTheImportBeforeAnythingIsSent) {
  {
    // The data folder is a file: the entry cannot be written.
    const std::string file = home.Write("not-a-folder", "x");
    test::ScopedEnv blocked(test::kDataHomeVariable, file);
    EXPECT_EQ(Import({"--yes", Sample("extpay.101")}), 1);
    EXPECT_NE(err.find("error: The import journal \"" + test::In(file, "tavlora-aloha-import/imports.journal") +
                       "\" cannot be written: " + test::FileInTheWayText(file) + ". Nothing was sent."),
              std::string::npos)
        << err;
  }
  {
    // The journal is a folder: it cannot be read.
    std::filesystem::create_directories(home / "data/tavlora-aloha-import/imports.journal");
    EXPECT_EQ(Import({"--yes", Sample("extpay.101")}), 1);
    EXPECT_NE(err.find("error: The import journal \"" + test::In(home / "data", "tavlora-aloha-import/imports.journal") +
                       "\" cannot be read: " + test::IsAFolderText() + ". Nothing was sent."),
              std::string::npos)
        << err;
  }
  EXPECT_EQ(ImportsReceived(*server), 0);
  for (const std::string& method : server->CalledMethods()) EXPECT_NE(method, "tav.sb.TCImport");
}

// The same week into another batch of the same payroll is a second pay of
// it: refused without --again, naming the earlier batch, its date and answer.
TEST_F(ImportCommandJournalTest, TheSameContentIntoAnotherBatchOfThePayrollIsSentOnlyWithAgain) {
  ASSERT_EQ(Import({"--yes", Sample("extpay.101")}), 0) << err;  // batch 2 of payroll 1
  const TJournalEntry first = Journal().Entries.at(0);
  EXPECT_EQ(Import({"--yes", "--batch", "1", Sample("extpay.101")}), 5);
  EXPECT_NE(err.find("extpay.101 was imported into batch 2 on " + first.When.substr(0, 10) + " at " +
                     first.When.substr(11, 5) +
                     ": 47 check lines accepted. Import it into batch 1 as well? [No: answer with --again to import "
                     "again]\nStopped: nothing was sent.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(ImportsReceived(*server), 1);
  // --again passes the journal (the demo's batch 1 then stops the import
  // for a reason of its own: it has no checks).
  EXPECT_EQ(Import({"--yes", "--again", "--batch", "1", Sample("extpay.101")}), 1);
  EXPECT_NE(err.find("error: This payroll batch doesn't have auto-created checks"), std::string::npos) << err;
  // Another payroll's batch is no second pay of this one.
  EXPECT_EQ(Import({"--yes", "--batch", "3", Sample("extpay.101")}), 0) << err;
  EXPECT_EQ(ImportsReceived(*server), 2);
}

// A damaged line may be the record that would refuse the import: the import
// stops unless the damaged journal is allowed.
TEST_F(ImportCommandJournalTest, AJournalWithADamagedLineStopsTheImportUnlessAllowed) {
  ASSERT_EQ(Import({"--yes", Sample("extpay2.101")}), 0) << err;
  const std::string path = TImportJournal::UserJournalPath();
  std::ofstream(path, std::ios::app) << "TAIJ1 begin id=0123 when=2026-12-16%2010:42:00 server=x sum=00\n";
  EXPECT_EQ(Import({"--yes", Sample("extpay.101")}), 5);
  EXPECT_NE(err.find("The import journal \"" + path + "\" has a damaged line (line 3: "), std::string::npos) << err;
  EXPECT_NE(err.find("which may be the record of an earlier import of these files. Import all the same? [No: answer "
                     "with --allow-damaged-journal to import all the same]\nStopped: nothing was sent."),
            std::string::npos)
      << err;
  EXPECT_EQ(ImportsReceived(*server), 1);
  EXPECT_EQ(Import({"--yes", "--allow-damaged-journal", Sample("extpay.101")}), 0) << err;
  EXPECT_EQ(ImportsReceived(*server), 2);
}

// A crash while a record was written leaves a torn last line, which never
// leaves the file. Once allowed, the journal records the allowance, so that
// the same line stops no later import; a line damaged later still does.
TEST_F(ImportCommandJournalTest, AnAllowedTornLineIsRecordedAndStopsNothingAgainWhileANewDamagedLineDoes) {
  ASSERT_EQ(Import({"--yes", Sample("extpay2.101")}), 0) << err;
  const std::string path = TImportJournal::UserJournalPath();
  const std::string torn = "TAIJ1 begin id=0123456789abcdef when=2026-12-16%2010:42:00 server=127.0.0.1:99";
  std::ofstream(path, std::ios::binary | std::ios::app) << torn;  // line 3, without its line break

  EXPECT_EQ(Import({"--yes", Sample("extpay.101")}), 5);
  EXPECT_NE(err.find("The import journal \"" + path + "\" has a damaged line (line 3: "), std::string::npos) << err;
  EXPECT_EQ(ImportsReceived(*server), 1);

  EXPECT_EQ(Import({"--yes", "--allow-damaged-journal", Sample("extpay.101")}), 0) << err;
  EXPECT_EQ(ImportsReceived(*server), 2);
  // The torn line stays as it was; the allowance is a record of its own
  // after it, naming it by its number and the SHA-256 of its bytes.
  std::vector<std::string> lines = SplitLines(ReadFileToString(path));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], torn);
  EXPECT_EQ(lines[3].rfind("TAIJ1 allowed ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find(" line=3 "), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find(" sha256=" + Sha256Hex(torn) + " "), std::string::npos) << lines[3];
  ASSERT_EQ(Journal().Entries.size(), 2u);
  EXPECT_EQ(Journal().Entries[1].State, TJournalState::Answered);

  // Without the allowance the next import is not stopped by that line (into
  // batch 3, of another payroll, which the week was not imported into).
  EXPECT_EQ(Import({"--yes", "--batch", "3", Sample("extpay.101")}), 0) << err;
  EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
  EXPECT_EQ(ImportsReceived(*server), 3);

  // A line damaged later stops the import again, and names only itself.
  const size_t count = SplitLines(ReadFileToString(path)).size();
  std::ofstream(path, std::ios::binary | std::ios::app) << "TAIJ1 answer id=";
  EXPECT_EQ(Import({"--yes", "--batch", "3", Sample("extpay2.101")}), 5);
  EXPECT_NE(err.find("has a damaged line (line " + std::to_string(count + 1) + ": "), std::string::npos) << err;
  EXPECT_EQ(ImportsReceived(*server), 3);
}

// Two programs (a scheduled run and the window, say) import the same files
// into the same batch at the same moment; each looked the files up before
// the other wrote its entry. The look inside the lock that writes the entry
// lets one send and makes the other refuse.
TEST_F(ImportCommandJournalTest, OfTwoProgramsImportingTheSameFilesAtOnceOneSendsAndTheOtherRefuses) {
  TAI_LINUX_ONLY("the program run through a POSIX shell");
  ASSERT_TRUE(SetUpTheProgram());

  // Every query takes a second: both programs have looked the files up long
  // before either writes its entry.
  server->SetDelay("tav.runQBQuery", 1);
  const TProcessResult both = Program(
      "import() { echo demo | \"$1\" import --password-stdin --yes --client HERON --company 101 --batch 2 \"$2\" "
      ">\"$3.$4.out\" 2>&1; echo \"status $?\" >>\"$3.$4.out\"; }\n"
      "import \"$1\" \"$2\" out a & import \"$1\" \"$2\" out b & wait\n"
      "cat out.a.out out.b.out\n");
  server->SetDelay("tav.runQBQuery", 0);
  EXPECT_EQ(ImportsReceived(*server), 1) << both.Output;
  EXPECT_NE(both.Output.find("status 0"), std::string::npos) << both.Output;
  EXPECT_NE(both.Output.find("status 5"), std::string::npos) << both.Output;
  EXPECT_NE(both.Output.find("Another import recorded it while this one was being prepared, so nothing was sent."),
            std::string::npos)
      << both.Output;
  const TJournalContents journal = Journal();
  EXPECT_TRUE(journal.Damaged.empty());
  ASSERT_EQ(journal.Entries.size(), 1u);
  EXPECT_EQ(journal.Entries[0].State, TJournalState::Answered);
}

}  // namespace
}  // namespace tai
