/*
 * Runs the import command in-process against a demo payroll server and checks three things: its
 * exit status, what it prints, and how many imports the server received. One server serves the
 * whole suite, while each test stores the demo company again and then resets the server. Tests go
 * through the fixture's Import, which passes arguments and captures both output streams. The count
 * on the server is the proof that a preview or a refused question sent nothing.
 */
#include "app/commands/importcommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/commands/commandsupport.h"
#include "app/commands/demosetupcommand.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "tests/common/base/tempfolder.h"
#include "tests/app/commands/storedemocompany.h"
#include "tests/common/demoserver.h"

namespace tai {
namespace {

// The main job from a terminal: settings and mappings stored by the demo
// setup, then imports of the sample files into the demo server's batches.
class ImportCommandTest : public ::testing::Test {
 protected:
  // The server has to exist first, because the settings directory lies inside its folder.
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
  // The server outlives each test and the tests compare absolute import counts, so Reset comes
  // last, after the setup has made its own use of the server. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    settings = NewUserSettings("Quenvale", "tavlora-aloha-import-test");
    redirection = server->Redirection();
    ASSERT_TRUE(test::StoreDemoCompany(*server, *settings, redirection, "HERON", "101", Sample("extpay.101")));
    server->Reset();
  }
  static std::string Sample(const std::string& name) { return std::string(TAI_SOURCE_DIR) + "/samples/" + name; }
  // Returns the command's exit status. Both streams are emptied first, so out and err hold only
  // the latest run. The input is empty, so a question that reads it meets end of input instead of
  // a yes.
  int Import(std::vector<std::string> args) {
    out.str("");
    err.str("");
    std::istringstream in;
    return RunImportCommand(args, in, out, err, *settings, redirection);
  }

  static test::DemoServer* server;
  test::TempFolder home;
  // Must stay below home: members are initialized in declaration order and this path is built from
  // it.
  test::ScopedEnv dataHome{test::kDataHomeVariable, home / "data"};  // the import journal of the test's own
  IkwSettingsPtr settings;
  TRedirectionProvider redirection;
  std::ostringstream out, err;
};

test::DemoServer* ImportCommandTest::server = nullptr;

TEST_F(ImportCommandTest, ImportsWithTheStoredSettingsAndMappings) {
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "2", Sample("extpay.101")}), 0) << err.str();
  EXPECT_NE(out.str().find("Accepted 47, rejected 0 of 47 lines."), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Lines read: 47, accepted: 47, rejected: 0"), std::string::npos);
  EXPECT_NE(err.str().find("Importing timeclock data..."), std::string::npos);
  // The 47 lines count as one import on the server, not as 47.
  ASSERT_EQ(server->Imports()->Count(), 1);
}

TEST_F(ImportCommandTest, PreviewChecksTheFilesPrintsTheFileAndSendsNothing) {
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "2", "--preview", Sample("extpay.101")}), 0)
      << err.str();
  const std::string text = out.str();
  const size_t file = text.find("\nTimeclock import file:\n");
  // Fatal on purpose, since the position is used as an offset below.
  ASSERT_NE(file, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, file),
            "Files checked:\n"
            "  extpay.101: 14 records, 47 lines, 408.50 hours, amounts 19,600.45\n"
            "  All files: 14 records, 47 lines, 408.50 hours, amounts 19,600.45\n"
            "No problems found.\n");
  // 24 is the length of the heading with its two line breaks, so the rest starts at the first
  // import line.
  const std::string lines = text.substr(file + 24);
  // Searching backwards from position 0 can match only at the start, which makes this a
  // starts-with check.
  EXPECT_EQ(lines.rfind("101,\"\",100,\"\",\"\",E,01,2.13,32.5,", 0), 0u) << lines;
  EXPECT_EQ(SplitLines(lines).size(), 47u);
  EXPECT_EQ(server->Imports()->Count(), 0);
}

// Unknown employees are warnings, so the status stays 0 and the file is still printed. The
// warnings add up to the totals: 35.00 + 43.00 + 28.00 = 106.00 hours, with all 3,290.00 of the
// amounts under employee 201.
TEST_F(ImportCommandTest, PreviewWarnsOfEveryEmployeeTheCompanyLacks) {
  // Another company's file: the mappings fit, the employees are not there.
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "2", "--preview", Sample("extpay.202")}), 0)
      << err.str();
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find("\nTimeclock import file:\n")),
            "Files checked:\n"
            "  extpay.202: 3 records, 8 lines, 106.00 hours, amounts 3,290.00\n"
            "  All files: 3 records, 8 lines, 106.00 hours, amounts 3,290.00\n"
            "3 problems:\n"
            "  Warning: Employee '201' is not in the company: the server will reject the lines "
            "(1 record in extpay.202; 35.00 hours; amounts 3,290.00)\n"
            "  Warning: Employee '202' is not in the company: the server will reject the lines "
            "(1 record in extpay.202; 43.00 hours)\n"
            "  Warning: Employee '203' is not in the company: the server will reject the lines "
            "(1 record in extpay.202; 28.00 hours)\n");
  EXPECT_EQ(SplitLines(text.substr(text.find("\nTimeclock import file:\n") + 24)).size(), 8u);
  EXPECT_EQ(server->Imports()->Count(), 0);
}

TEST_F(ImportCommandTest, QuestionsAreAnsweredYesOnlyWithYes) {
  // Another Aloha company's file: the company-code question.
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "2", Sample("extpay.202")}), 1);
  EXPECT_NE(err.str().find("You are about to import timeclock information from \"202\" company into \"Heron Grill\" "
                           "(101) company. Do you want to proceed?"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("Stopped: nothing was sent."), std::string::npos);
  EXPECT_EQ(server->Imports()->Count(), 0);
  // With --yes it goes on; the other company's employees are rejected.
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "2", "--yes", Sample("extpay.202")}), 3);
  // The refused run above left the count at 0, so this one import comes from the --yes run. Its
  // status 3 tells rejected lines apart from a stop, which gives 1.
  EXPECT_EQ(server->Imports()->Count(), 1);
}

// Status 1 stands for an import stopped by its data, such as an unknown batch or files of two
// companies; status 2 for arguments the command does not take as given.
TEST_F(ImportCommandTest, ErrorsAndUsage) {
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "99", Sample("extpay.101")}), 1);
  EXPECT_NE(err.str().find("error: Company 101 has no payroll batch 99"), std::string::npos) << err.str();
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", "--batch", "2", Sample("extpay.101"), Sample("extpay.202")}), 1);
  EXPECT_NE(err.str().find("contain data for different companies (101 and 202)"), std::string::npos) << err.str();
  // The batch is left out here.
  EXPECT_EQ(Import({"--client", "HERON", "--company", "101", Sample("extpay.101")}), 2);
  EXPECT_EQ(Import({"--password", "x", "--client", "HERON", "--company", "101", "--batch", "2", "f"}), 2);
}

}  // namespace
}  // namespace tai
