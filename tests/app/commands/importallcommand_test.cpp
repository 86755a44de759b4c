#include "app/commands/importallcommand.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/commands/commandsupport.h"
#include "app/commands/demosetupcommand.h"
#include "app/commands/importcommand.h"
#include "app/commands/importmanifest.h"
#include "app/journal/importjournal.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "tests/common/base/tempfolder.h"
#include "tests/app/commands/storedemocompany.h"
#include "tests/common/demoserver.h"

namespace tai {
namespace {

std::string Sample(const std::string& name) { return std::string(TAI_SOURCE_DIR) + "/samples/" + name; }

// Reads in binary mode, so CR LF stays visible to the comparisons. A file that cannot be opened
// reads as an empty text.
std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::ostringstream text;
  text << f.rdbuf();
  return text.str();
}

// Replaces an earlier file of the same name. The stream is closed on return, so the command run
// next sees the complete text.
void WriteFile(const std::string& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary);
  f << text;
}

int CountOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The manifest as a spreadsheet saves it: a byte order mark, CR LF, quoted
// values, the columns in another order, blank lines; patterns sorted, each
// file once.
TEST(ImportManifest, ReadsTheCsvAsSpreadsheetsSaveIt) {
  test::TempFolder folder;
  const std::string dir = folder.Path();
  std::filesystem::create_directories(dir + "/week50");
  for (const char* name : {"extpay.101", "extpay2.101", "extpay.202"}) WriteFile(dir + "/week50/" + name, "x");
  WriteFile(dir + "/m.csv",
            "\xEF\xBB\xBF" "Batch,Client,Company,Files\r\n"
            "2,HERON,101,\"week50/extpay2.101  week50/extpay*.101\"\r\n"
            "\r\n"
            ",,,\r\n"
            "\"4\",\"HERON\",\"202\",week5?/extpay.202\r\n");
  const TImportManifest manifest = ReadImportManifest(dir + "/m.csv");
  EXPECT_TRUE(manifest.Problems.empty()) << ManifestProblemText(manifest.Problems.front());
  ASSERT_EQ(manifest.Lines.size(), 2u);
  EXPECT_EQ(manifest.Lines[0].Line, 2);
  EXPECT_EQ(manifest.Lines[0].Batch, 2);
  // The pattern extpay*.101 matches both files, but extpay2.101 was already named before it. It
  // keeps its first place and is not added again, which leaves extpay2.101 and then extpay.101.
  ASSERT_EQ(manifest.Lines[0].Files.size(), 2u);
  EXPECT_EQ(std::filesystem::path(manifest.Lines[0].Files[0]).filename(), "extpay2.101");
  EXPECT_EQ(std::filesystem::path(manifest.Lines[0].Files[1]).filename(), "extpay.101");
  EXPECT_EQ(manifest.Lines[1].Line, 5);
  EXPECT_EQ(manifest.Lines[1].Company, "202");
  EXPECT_EQ(manifest.Lines[1].Batch, 4);
  // The wildcard here is in the folder part: week5? matches week50.
  ASSERT_EQ(manifest.Lines[1].Files.size(), 1u);
}

// Saved by a spreadsheet in the ANSI code page (Windows-1252): the folder
// "Café" is found under the UTF-8 name the file system has.
TEST(ImportManifest, ReadsACsvSavedInTheAnsiCodePage) {
  test::TempFolder dir;
  const std::string file = dir.Write("Caf\xC3\xA9/extpay.101", "x");
  // The byte E9 followed by a slash is not valid UTF-8, so the text has to be read as
  // Windows-1252, where it is the letter é.
  WriteFile(dir / "m.csv", "Batch,Client,Company,Files\r\n2,HERON,101,Caf\xE9/extpay.101\r\n");
  const TImportManifest manifest = ReadImportManifest(dir / "m.csv");
  EXPECT_TRUE(manifest.Problems.empty()) << ManifestProblemText(manifest.Problems.front());
  ASSERT_EQ(manifest.Lines.size(), 1u);
  ASSERT_EQ(manifest.Lines[0].Files.size(), 1u);
  // Both paths are normalized first, because the manifest's way of writing the folder may differ
  // from that of the test.
  EXPECT_EQ(std::filesystem::weakly_canonical(PathFromUtf8(manifest.Lines[0].Files[0])),
            std::filesystem::weakly_canonical(PathFromUtf8(file)));
}

// A bureau's run against the demo payroll server with two bureau companies
// of client KOA01: HERON's company 101 and KOA01's company 401 mapped by the
// demo setup, KOA01's company 402 never mapped (but for the E/D codes, which
// are the client's). Each test has a folder of its own with
// the Aloha files and the manifest, and a journal of its own.
class ImportAllCommandTest : public ::testing::Test {
 protected:
  // One secret store in memory serves the whole suite, so the commands don't use the user's own
  // store; it is taken away again after the last test.
  static void SetUpTestSuite() { SetCommandSecretStore(std::make_shared<TMemorySecretStore>()); }
  static void TearDownTestSuite() { SetCommandSecretStore(nullptr); }

  // The order matters: the data folder and the settings directory are set before the settings are
  // opened, and the companies are mapped through the running server.
  void SetUp() override {
    server = std::make_unique<test::DemoServer>(std::vector<std::string>{"--bureau", "2"});
    dir = server->Dir;
    std::filesystem::create_directories(dir + "/week");
    // The import journal is kept under this data folder, so one test's imports cannot cause
    // refusals in another.
    test::SetEnv(test::kDataHomeVariable, dir + "/data");
    SetUserSettingsDirectory(dir + "/config");
    settings = NewUserSettings("Quenvale", "tavlora-aloha-import-test");
    redirection = server->Redirection();
    for (const auto& [client, company, file] : {std::tuple{"HERON", "101", "extpay.101"}, {"KOA01", "401", "extpay.401"}})
      ASSERT_TRUE(test::StoreDemoCompany(*server, *settings, redirection, client, company, Sample(file)));
    for (const char* name : {"extpay.101", "extpay2.101", "extpay.202", "extpay.401"})
      std::filesystem::copy_file(Sample(name), dir + "/week/" + name);
    // Company 402's week: company 401's records under its own company code.
    std::string koa02 = ReadFile(Sample("extpay.401"));
    // Changes the company code in the header record. The replacement has the same seven
    // characters, so the lines keep their length of 80.
    koa02.replace(koa02.find("A001401"), 7, "A001402");
    WriteFile(dir + "/week/extpay.402", koa02);
    // Mapping the companies has called the server too. Clearing its record here lets the tests
    // count logins and imports from zero.
    server->Reset();
  }
  // The settings are released before the server, since they lie in the server's folder.
  void TearDown() override {
    test::SetEnv(test::kDataHomeVariable, std::nullopt);
    settings.reset();
    server.reset();
  }

  std::string Manifest(const std::string& lines) {
    const std::string name = dir + "/week/bureau.csv";
    WriteFile(name, "client,company,batch,files\n" + lines);
    return name;
  }
  // Clears both streams first, so what a test reads is the output of its latest run. The password
  // is supplied anew each time because a run uses up its input.
  int ImportAll(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.push_back("--password-stdin");
    std::istringstream in("demo\n");
    return RunImportAllCommand(args, in, out, err, *settings, redirection);
  }
  // The timeclock import files the server received, in order.
  std::vector<std::string> ReceivedFiles() const {
    std::vector<std::string> files;
    auto imports = server->Imports();
    for (int i = 0; i < imports->Count(); ++i) files.push_back(imports->Items(i)->AsStruct()->Keys("File")->AsBase64());
    return files;
  }
  std::unique_ptr<test::DemoServer> server;
  IkwSettingsPtr settings;
  TRedirectionProvider redirection;
  std::string dir;
  std::ostringstream out, err;
};

TEST_F(ImportAllCommandTest, ImportsEveryCompanyWithOneLoginAndWritesTheReport) {
  // The second line names its file by a pattern; the report must show extpay.401, the file it
  // found.
  const std::string manifest = Manifest("HERON,101,2,extpay.101\nKOA01,401,1,extpay*.401\n");
  const std::string report = dir + "/report.csv";
  ASSERT_EQ(ImportAll({manifest, "--report", report}), 0) << err.str() << out.str();

  const std::string text = ReadFile(report);
  // The lines about the run and its manifest end with an empty line. Skipping the four characters
  // of the two line breaks leaves the table, which is the same in every run.
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4),
            "line,client,company,batch,files,records,lines,hours,amounts,result\r\n"
            "2,HERON,101,2,extpay.101,14,47,408.50,19600.45,\"imported: 47 accepted, 0 rejected\"\r\n"
            "3,KOA01,401,1,extpay.401,5,16,178.00,7446.45,\"imported: 16 accepted, 0 rejected\"\r\n");
  EXPECT_NE(out.str().find("line  client  company  batch  files       records  lines   hours    amounts  result"),
            std::string::npos)
      << out.str();
  // The printed table groups thousands, 19,600.45, while the report for a spreadsheet has
  // 19600.45. The result text is quoted in the report because it contains a comma.
  EXPECT_NE(out.str().find("19,600.45  imported: 47 accepted, 0 rejected"), std::string::npos) << out.str();

  // One login; each client's data fetched once, though each was selected
  // for the check and again for the import.
  const std::vector<std::string> methods = server->CalledMethods();
  EXPECT_EQ(CountOf(methods, "tav.sb.connect"), 1);
  auto calls = server->Calls();
  int batchQueries = 0;
  for (int i = 0; i < calls->Count(); ++i) {
    auto call = calls->Items(i)->AsStruct();
    // Other queries use the same method, so the query's name decides. Its presence is tested
    // before it is read.
    if (call->Keys("method")->AsString() == "tav.runQBQuery" && call->KeyExists("query") &&
        call->Keys("query")->AsString() == "PR_BATCH")
      ++batchQueries;
  }
  // Two clients make two batch queries; four would mean that the data was fetched again for the
  // import.
  EXPECT_EQ(batchQueries, 2);

  // Into the right batches, and the same files as one import command each sends.
  auto imports = server->Imports();
  ASSERT_EQ(imports->Count(), 2);
  // Client number 1 belongs to HERON and 201 to KOA01. The imports arrive in the order of the
  // manifest lines.
  EXPECT_EQ(imports->Items(0)->AsStruct()->Keys("ClNbr")->AsInteger(), 1);
  EXPECT_EQ(imports->Items(0)->AsStruct()->Keys("PrBatchNbr")->AsInteger(), 2);
  EXPECT_EQ(imports->Items(1)->AsStruct()->Keys("ClNbr")->AsInteger(), 201);
  EXPECT_EQ(imports->Items(1)->AsStruct()->Keys("PrBatchNbr")->AsInteger(), 1);
  // The files must be copied out before the reset clears them from the server.
  const std::vector<std::string> received = ReceivedFiles();
  server->Reset();
  for (const auto& [client, company, batch, file] :
       {std::tuple{"HERON", "101", "2", "extpay.101"}, {"KOA01", "401", "1", "extpay.401"}}) {
    std::istringstream in("demo\n");
    std::ostringstream importOut, importErr;
    // The run above has already entered these files in the journal and put earnings into the
    // batches, so the single imports need --again and --yes to get through.
    EXPECT_EQ(RunImportCommand({"--client", client, "--company", company, "--batch", batch, "--yes", "--again",
                                "--password-stdin", dir + "/week/" + file},
                               in, importOut, importErr, *settings, redirection),
              0)
        << importErr.str();
  }
  // Compares the encoded files as text, so a difference in one byte or in the order fails.
  EXPECT_EQ(ReceivedFiles(), received);
}

TEST_F(ImportAllCommandTest, ALineThatCannotBeImportedIsSkippedAndTheOthersAreImported) {
  const std::string manifest = Manifest("HERON,101,2,extpay.101\nKOA01,402,2,extpay.402\nKOA01,401,1,extpay.401\n");
  EXPECT_EQ(ImportAll({manifest}), 3) << err.str();
  ASSERT_EQ(server->Imports()->Count(), 2);
  // The second import the server got is the one for company 401, not for 402.
  EXPECT_EQ(server->Imports()->Items(1)->AsStruct()->Keys("ClNbr")->AsInteger(), 201);
  // Every problem of the unmapped company is listed, and its row says why.
  const std::string text = out.str();
  const size_t check = text.find("Line 3 (client KOA01, company 402, batch 2):\n");
  ASSERT_NE(check, std::string::npos) << text;
  EXPECT_NE(text.find("Error: ", check), std::string::npos);
  EXPECT_NE(text.find("imported: 47 accepted, 0 rejected"), std::string::npos);
  EXPECT_NE(text.find("imported: 16 accepted, 0 rejected"), std::string::npos);
  EXPECT_NE(text.find("skipped: Aloha Batch ID '01' is not mapped to an Tavlora D/B/D/T Code"), std::string::npos) << text;
}

TEST_F(ImportAllCommandTest, TheJournalRefusesASecondRunAndAgainSendsOnlyTheLinesItNames) {
  // The first line has two files for one batch, so the refusal has to name both of them.
  const std::string manifest = Manifest("HERON,101,2,extpay.101 extpay2.101\nKOA01,401,1,extpay.401\n");
  ASSERT_EQ(ImportAll({manifest}), 0) << err.str();
  server->Reset();

  // The same files again: every line refused, nothing sent.
  EXPECT_EQ(ImportAll({manifest}), 3) << err.str();
  EXPECT_EQ(server->Imports()->Count(), 0);
  EXPECT_EQ(CountOf(server->CalledMethods(), "tav.sb.TCImport"), 0);
  EXPECT_NE(out.str().find("skipped: extpay.101 and extpay2.101 were imported into batch 2 on "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(--again 2 imports the line again)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(--again 3 imports the line again)"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("imported:"), std::string::npos) << out.str();

  // There is no form that sends every line again.
  server->Reset();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {manifest, "--again"}, {"--again", manifest}, {manifest, "--again", "all"}, {manifest, "--again", "0"}}) {
    EXPECT_EQ(ImportAll(args), 2) << args.back();
    EXPECT_NE(err.str().find("--again needs the numbers of the manifest's lines"), std::string::npos) << err.str();
  }
  EXPECT_EQ(ImportAll({manifest, "--again", "2,7"}), 2);
  EXPECT_NE(err.str().find("--again names line 7, which is not an import line of the manifest"), std::string::npos)
      << err.str();
  // Counted since the reset above: all five refused calls ended before a login.
  EXPECT_EQ(CountOf(server->CalledMethods(), "tav.sb.connect"), 0);

  // The preview names exactly the line that would be sent again, with the
  // import it follows.
  EXPECT_EQ(ImportAll({manifest, "--again", "3", "--preview"}), 4) << err.str();
  const std::string preview = out.str();
  EXPECT_NE(preview.find("ready, sent again: extpay.401 was imported into batch 1 on "), std::string::npos) << preview;
  EXPECT_NE(preview.find("skipped: extpay.101 and extpay2.101 were imported into batch 2 on "), std::string::npos)
      << preview;
  EXPECT_EQ(server->Imports()->Count(), 0);

  // --again passes the journal for its line only, not the question of a
  // batch with earnings.
  EXPECT_EQ(ImportAll({manifest, "--again", "3"}), 3) << err.str();
  EXPECT_EQ(server->Imports()->Count(), 0);
  EXPECT_NE(out.str().find("skipped: not confirmed (--yes answers Yes): "), std::string::npos) << out.str();
  EXPECT_EQ(ImportAll({manifest, "--again", "3", "--yes"}), 3) << err.str() << out.str();
  ASSERT_EQ(server->Imports()->Count(), 1);
  EXPECT_EQ(server->Imports()->Items(0)->AsStruct()->Keys("ClNbr")->AsInteger(), 201);
  EXPECT_NE(out.str().find("skipped: extpay.101 and extpay2.101 were imported into batch 2 on "), std::string::npos)
      << out.str();
}

// A torn line of the journal skips every line until it is allowed; allowed
// once, it is recorded so in the journal and skips no later run.
TEST_F(ImportAllCommandTest, ADamagedJournalLineAllowedOnceSkipsNoLaterRun) {
  const std::string journal = TImportJournal::UserJournalPath();
  std::filesystem::create_directories(std::filesystem::path(journal).parent_path());
  WriteFile(journal, "TAIJ1 begin id=0123456789abcdef when=2026-12-16%2010:42:00 serv");
  const std::string manifest = Manifest("HERON,101,2,extpay.101\n");
  EXPECT_EQ(ImportAll({manifest}), 3) << err.str();
  EXPECT_NE(out.str().find("skipped: The import journal \"" + journal + "\" has a damaged line (line 1: "),
            std::string::npos)
      << out.str();
  EXPECT_EQ(server->Imports()->Count(), 0);
  EXPECT_EQ(ImportAll({manifest, "--allow-damaged-journal"}), 0) << err.str() << out.str();
  EXPECT_EQ(server->Imports()->Count(), 1);
  EXPECT_EQ(ImportAll({Manifest("HERON,101,2,extpay2.101\n"), "--yes"}), 0) << err.str() << out.str();
  EXPECT_EQ(server->Imports()->Count(), 2);
}

// A report is replaced whole or not at all, and says which run and manifest
// it is of.
TEST_F(ImportAllCommandTest, TheReportNamesItsRunAndManifestAndAnEarlierOneStaysUntilReplaced) {
  const std::string manifest = Manifest("HERON,101,2,extpay.101\n");
  const std::string report = dir + "/report.csv";
  WriteFile(report, "an earlier report\r\n");
  // Another run's temporary file, where runs once shared one.
  WriteFile(report + ".new", "another run's report\r\n");
  // A manifest that stops the run before the end leaves it as it was.
  const std::string broken = dir + "/week/broken.csv";
  WriteFile(broken, "client,company,batch,files\nHERON,101,two,extpay.101\n");
  EXPECT_EQ(ImportAll({broken, "--report", report}), 2);
  EXPECT_EQ(ReadFile(report), "an earlier report\r\n");

  ASSERT_EQ(ImportAll({manifest, "--report", report}), 0) << err.str();
  const std::string text = ReadFile(report);
  EXPECT_EQ(text.rfind("run,\"20", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nmanifest," + manifest + "\r\n\r\nline,client,company,batch,files,"), std::string::npos)
      << text;
  // Written through a temporary file of its own, which is gone.
  EXPECT_EQ(ReadFile(report + ".new"), "another run's report\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().rfind("report.csv", 0) == 0) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"report.csv", "report.csv.new"}));
}

TEST_F(ImportAllCommandTest, AMalformedManifestIsReportedLineByLineAndNothingIsSent) {
  const struct {
    std::string lines;  // after the header, unless it starts with "header:"
    std::vector<std::string> problems;
  } cases[] = {
      {"header:client,company,files\nHERON,101,extpay.101\n",
       {"line 1: the header has no column \"batch\" (it must read client,company,batch,files)"}},
      {"HERON,101,2,\nHERON,101,two,extpay.101\n",
       {"line 2: no value in the column \"files\"", "line 3: not a batch number: two"}},
      {"HERON,101,2,extpay.101 extpay.9*\n", {"line 2: no file matches extpay.9*"}},
      {"HERON,101,2,extpay.101 extpay.202\n",
       {"line 2: Files", "contain data for different companies (101 and 202)"}},
      {"HERON,101,2,extpay.101\nHERON,101,2,extpay2.101\n", {"line 3: batch 2 of client HERON is on line 2 too"}},
      {"NOPE,101,2,extpay.101\nHERON,999,2,extpay.101\nKOA01,401,1,extpay.401\nHERON,101,99,extpay.101\n",
       {"line 2: Client NOPE is not on the payroll server", "line 3: Client HERON has no company 999",
        "line 5: Company 101 has no payroll batch 99"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string name = dir + "/week/bureau.csv";
    // The prefix "header:" has seven characters. It marks a row that brings its own header, and it
    // is cut off before the text is written.
    WriteFile(name, c.lines.rfind("header:", 0) == 0 ? c.lines.substr(7) : "client,company,batch,files\n" + c.lines);
    EXPECT_EQ(ImportAll({name}), 2);
    for (const std::string& problem : c.problems) EXPECT_NE(err.str().find(problem), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(": nothing was sent."), std::string::npos);
    // The problems go to the error stream alone; a refused manifest produces no table.
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_EQ(CountOf(server->CalledMethods(), "tav.sb.TCImport"), 0);
  // Problems that need no server stop the run before it logs in.
  server->Reset();
  WriteFile(dir + "/week/bureau.csv", "client,company,batch,files\nHERON,101,2,missing.101\n");
  // No file matches the name, which can be found out on the disk, so the server must not see a
  // single call.
  EXPECT_EQ(ImportAll({dir + "/week/bureau.csv"}), 2);
  EXPECT_TRUE(server->CalledMethods().empty());
  // Usage.
  EXPECT_EQ(ImportAll({}), 2);
  EXPECT_EQ(ImportAll({dir + "/week/bureau.csv", "--bogus"}), 2);
  // A manifest that cannot be read gives the same status as wrong arguments.
  EXPECT_EQ(ImportAll({dir + "/missing.csv"}), 2);
  EXPECT_NE(err.str().find("Cannot read the manifest"), std::string::npos) << err.str();
}

TEST_F(ImportAllCommandTest, PreviewChecksEveryLineAndSendsNothing) {
  // Both lines are ready, so the status is 0. A line that would be skipped turns it into 4, as the
  // second preview shows.
  EXPECT_EQ(ImportAll({Manifest("HERON,101,2,extpay.101\nKOA01,401,1,extpay.401\n"), "--preview"}), 0) << err.str();
  EXPECT_NE(out.str().find("Line 2 (client HERON, company 101, batch 2):\nFiles checked:\n"
                           "  extpay.101: 14 records, 47 lines, 408.50 hours, amounts 19,600.45\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("Line 3 (client KOA01, company 401, batch 1):\n"), std::string::npos);
  EXPECT_NE(out.str().find("  ready\n"), std::string::npos) << out.str();

  EXPECT_EQ(ImportAll({Manifest("HERON,101,2,extpay.101\nKOA01,402,2,extpay.402\n"), "--preview"}), 4) << err.str();
  EXPECT_NE(out.str().find("Line 3 (client KOA01, company 402, batch 2):\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("skipped: "), std::string::npos);
  // There is no reset between the two previews, so this count covers both.
  EXPECT_EQ(CountOf(server->CalledMethods(), "tav.sb.TCImport"), 0);
  EXPECT_EQ(server->Imports()->Count(), 0);
}

TEST_F(ImportAllCommandTest, AJournalThatCannotBeWrittenStopsTheRunAndNothingIsSent) {
  // The data folder is a file: the journal's folder cannot be made.
  WriteFile(dir + "/data", "not a folder");
  // The first line fails when the journal is needed, and the second is then not tried at all.
  // Without a journal a later run could not tell what had been sent, so the import must not go out
  // first.
  EXPECT_EQ(ImportAll({Manifest("HERON,101,2,extpay.101\nKOA01,401,1,extpay.401\n")}), 3) << err.str();
  EXPECT_EQ(CountOf(server->CalledMethods(), "tav.sb.TCImport"), 0);
  EXPECT_NE(out.str().find("failed: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("not run: the import journal cannot be used: "), std::string::npos) << out.str();
}

// The payroll server carries out every import and then drops the connection
// before it answers.
TEST_F(ImportAllCommandTest, AnImportWhoseAnswerIsLostFailsAndTheRunGoesOnWithANewLogin) {
  // Only the import call is dropped, so logging in and mapping the companies work as usual on this
  // server.
  test::DemoServer dropping({"--bureau", "1", "--drop", "tav.sb.TCImport"});
  SetUserSettingsDirectory(dir + "/dropping");
  // ImportAll uses these two members, so replacing them sends its runs to the dropping server. The
  // settings get a directory of their own because the companies are mapped anew.
  settings = NewUserSettings("Quenvale", "tavlora-aloha-import-test");
  redirection = dropping.Redirection();
  for (const auto& [client, company, file] : {std::tuple{"HERON", "101", "extpay.101"}, {"KOA01", "401", "extpay.401"}})
    ASSERT_TRUE(test::StoreDemoCompany(dropping, *settings, redirection, client, company, Sample(file)));
  // Clears the logins made while mapping, so that the count below belongs to the run.
  dropping.Reset();
  const std::string manifest = Manifest("HERON,101,2,extpay.101\nKOA01,401,1,extpay.401\n");
  EXPECT_EQ(ImportAll({manifest}), 3);
  // Both were received and both say that they may have been; the second
  // was sent after a new login.
  EXPECT_EQ(dropping.Imports()->Count(), 2);
  // One login starts the run and one follows the first lost answer. After the second loss no line
  // is left, so there is no third.
  EXPECT_EQ(CountOf(dropping.CalledMethods(), "tav.sb.connect"), 2);
  const std::string text = out.str();
  const size_t first = text.find("failed: The payroll server may have received the import");
  ASSERT_NE(first, std::string::npos) << text << err.str();
  // The search resumes one character after the first match, so it finds the message of the other
  // line.
  EXPECT_NE(text.find("failed: The payroll server may have received the import", first + 1), std::string::npos);
  // The journal took them as perhaps received: the next run refuses them.
  dropping.Reset();
  // An import whose answer was lost may have been booked, so sending it again could pay people
  // twice. The journal therefore refuses it just like one that was confirmed.
  EXPECT_EQ(ImportAll({manifest}), 3);
  EXPECT_EQ(CountOf(dropping.CalledMethods(), "tav.sb.TCImport"), 0);
  EXPECT_NE(out.str().find("skipped: extpay.101 "), std::string::npos) << out.str();
}

// Standard error that runs an action once the text it waits for is written.
class TWatchedStream : public std::stringbuf {
 public:
  TWatchedStream(std::string text, std::function<void()> action) : text_(std::move(text)), action_(std::move(action)) {}

 protected:
  // Writes first and then searches all the text so far, because the awaited message may arrive in
  // several pieces. The action is taken out of the member before it runs, so it runs once, even if
  // it or the code after it writes to this stream again.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize written = std::stringbuf::xsputn(s, n);
    if (action_ && str().find(text_) != std::string::npos) std::exchange(action_, nullptr)();
    return written;
  }

 private:
  std::string text_;
  // Empty once the action has run, which also ends the searching.
  std::function<void()> action_;
};

TEST_F(ImportAllCommandTest, AConnectionThatCannotBeReestablishedEndsTheRunWithTheLinesNotRun) {
  // The server drops the connection after the first import and is gone
  // when the run connects again.
  auto dropping = std::make_unique<test::DemoServer>(std::vector<std::string>{"--bureau", "1", "--drop", "tav.sb.TCImport"});
  SetUserSettingsDirectory(dir + "/dropping");
  settings = NewUserSettings("Quenvale", "tavlora-aloha-import-test");
  redirection = dropping->Redirection();
  ASSERT_TRUE(test::StoreDemoCompany(*dropping, *settings, redirection, "HERON", "101", Sample("extpay.101")));
  // The command prints this message before it connects again, so the server is gone by the time of
  // the new login.
  TWatchedStream watched("The connection to the payroll server was lost", [&] { dropping.reset(); });
  std::ostream watchedErr(&watched);
  std::istringstream in("demo\n");
  // Called directly rather than through ImportAll, which would pass its own error stream instead
  // of the watched one.
  EXPECT_EQ(RunImportAllCommand({Manifest("HERON,101,2,extpay.101\nHERON,101,3,extpay2.101\nHERON,101,1,extpay.101\n"),
                                 "--password-stdin", "--yes"},
                                in, out, watchedErr, *settings, redirection),
            3)
      << watched.str();
  // Shows that the message was seen and the action ran; otherwise the server would still be there.
  EXPECT_EQ(dropping, nullptr);
  const std::string text = out.str();
  EXPECT_NE(text.find("failed: The payroll server may have received the import"), std::string::npos) << text;
  const size_t notRun = text.find("not run: the connection to the payroll server could not be re-established: ");
  ASSERT_NE(notRun, std::string::npos) << text << watched.str();
  EXPECT_NE(text.find("not run: the connection to the payroll server could not be re-established: ", notRun + 1),
            std::string::npos);
}

// A report that is a folder, or that has no folder it can be written in, is
// refused before the login, as a usage error; nothing is sent.
TEST_F(ImportAllCommandTest, AReportThatCannotBeWrittenThereIsRefusedBeforeAnythingIsSent) {
  const std::string manifest = Manifest("HERON,101,2,extpay.101\n");
  std::filesystem::create_directories(dir + "/reports");
  const struct {
    std::string report, reason;
  } cases[] = {
      {dir + "/reports", ": it is a folder"},
      {dir + "/reports/", ": it is a folder"},
      {dir + "/missing/report.csv", ": there is no folder " + dir + "/missing"},
      {dir + "/week/extpay.101/report.csv", ": there is no folder " + dir + "/week/extpay.101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EQ(ImportAll({manifest, "--report", c.report}), 2);
    EXPECT_EQ(err.str(), "tavlora-aloha-import import-all: cannot write the report " + c.report + c.reason + "\n");
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_TRUE(server->CalledMethods().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/reports"));
}

// The report's folder is gone when the run ends (on Windows the same comes
// of a report open in a spreadsheet): the summary still prints, the exit
// status says that the report is not this run's, and the earlier report is
// as it was.
TEST_F(ImportAllCommandTest, AReportThatCannotBeWrittenAtTheEndHasAnExitStatusOfItsOwn) {
  std::filesystem::create_directories(dir + "/reports");
  const std::string report = dir + "/reports/report.csv";
  WriteFile(report, "an earlier report\r\n");
  TWatchedStream watched("Importing 1 of 1", [&] {
    std::filesystem::rename(dir + "/reports", dir + "/moved");
    WriteFile(dir + "/reports", "a file where the folder was");
  });
  std::ostream watchedErr(&watched);
  std::istringstream in("demo\n");
  EXPECT_EQ(RunImportAllCommand({Manifest("HERON,101,2,extpay.101\n"), "--password-stdin", "--report", report}, in, out,
                                watchedErr, *settings, redirection),
            5)
      << watched.str();
  EXPECT_EQ(server->Imports()->Count(), 1);
  EXPECT_NE(out.str().find("imported: 47 accepted, 0 rejected"), std::string::npos) << out.str();
  EXPECT_NE(watched.str().find("error: the report was not written: Cannot write the file \"" + report + "\": "),
            std::string::npos)
      << watched.str();
  EXPECT_EQ(ReadFile(dir + "/moved/report.csv"), "an earlier report\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/moved"), std::filesystem::directory_iterator()), 1);
}

// The user's settings as they are, but that every read of a path under
// `Failing`, once it is set, raises an internal error (a fault of the
// program, not of a line).
class TFailingSettings : public IkwSettings {
 public:
  explicit TFailingSettings(IkwSettings& settings) : settings_(settings) {}
  std::string Failing;

  std::string GetRootPath() const override { return settings_.GetRootPath(); }
  void SetValue(const std::string& path, const Variant& value) override { settings_.SetValue(path, value); }
  Variant GetValue(const std::string& path, const Variant& defaultValue) override {
    return Check(path).GetValue(path, defaultValue);
  }
  void SetAsString(const std::string& path, const std::string& value) override { settings_.SetAsString(path, value); }
  std::string GetAsString(const std::string& path) override { return Check(path).GetAsString(path); }
  void SetAsInteger(const std::string& path, int32_t value) override { settings_.SetAsInteger(path, value); }
  int32_t GetAsInteger(const std::string& path) override { return Check(path).GetAsInteger(path); }
  void SetAsFloat(const std::string& path, double value) override { settings_.SetAsFloat(path, value); }
  double GetAsFloat(const std::string& path) override { return Check(path).GetAsFloat(path); }
  void SetAsBoolean(const std::string& path, bool value) override { settings_.SetAsBoolean(path, value); }
  bool GetAsBoolean(const std::string& path) override { return Check(path).GetAsBoolean(path); }
  std::shared_ptr<IkwStringListReader> GetValueNames(const std::string& keyPath) override {
    return Check(keyPath).GetValueNames(keyPath);
  }
  std::shared_ptr<IkwStringListReader> GetChildNames(const std::string& keyPath) override {
    return Check(keyPath).GetChildNames(keyPath);
  }
  void DeleteNode(const std::string& keyPath) override { settings_.DeleteNode(keyPath); }
  void DeleteValue(const std::string& path) override { settings_.DeleteValue(path); }

 private:
  // The store to read the path in, unless that read is to fail.
  IkwSettings& Check(const std::string& path) {
    if (!Failing.empty() && path.rfind(Failing, 0) == 0) throw EAssertionFailed("the settings store failed");
    return settings_;
  }
  IkwSettings& settings_;
};

// An error that is not the line's own ends the run in the middle: nothing
// more is sent, the summary and the report say what became of every line,
// the lines after it not run, and the exit status is not 0.
TEST_F(ImportAllCommandTest, ARunStoppedInTheMiddleStillSaysWhatBecameOfEveryLine) {
  // Client HERON's settings fail from its second import on; KOA01's do not.
  TFailingSettings failing(*settings);
  TWatchedStream watched("Importing 2 of 3", [&] { failing.Failing = ClientSettingsPath(1) + "\\"; });
  std::ostream watchedErr(&watched);
  std::istringstream in("demo\n");
  const std::string report = dir + "/report.csv";
  EXPECT_EQ(RunImportAllCommand({Manifest("HERON,101,2,extpay.101\nHERON,101,3,extpay2.101\nKOA01,401,1,extpay.401\n"),
                                 "--password-stdin", "--yes", "--report", report},
                                in, out, watchedErr, failing, redirection),
            3)
      << watched.str();
  ASSERT_EQ(server->Imports()->Count(), 1) << out.str();
  const std::string text = ReadFile(report);
  EXPECT_NE(text.find("\r\n2,HERON,101,2,extpay.101,14,47,408.50,19600.45,\"imported: 47 accepted, 0 rejected\"\r\n"
                      "3,HERON,101,3,extpay2.101,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(",\"failed: the settings store failed\"\r\n4,KOA01,401,1,extpay.401,5,16,178.00,7446.45,"
                      "\"not run: the run stopped at line 3: the settings store failed\"\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(out.str().find("not run: the run stopped at line 3: the settings store failed"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace tai
