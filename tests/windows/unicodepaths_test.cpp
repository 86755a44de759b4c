// Paths are Unicode end to end on Windows: Aloha files in a folder named
// "Café Nord" open, are recorded in the journal and logged, and the program
// takes such a path on its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/aloha/alohafiles.h"
#include "app/journal/importjournal.h"
#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/redirection.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

// Google Test builds the fixture anew for each case, so every case gets its own temporary folder
// and its own copy of the sample.
class UnicodePathsTest : public ::testing::Test {
 protected:
  UnicodePathsTest() {
    // The copy has the real sample's content; company 101 and the 14 records expected below come
    // from it.
    const std::string sample = ReadFileToString(std::string(TAI_SOURCE_DIR) + "/samples/extpay.101");
    week = dir.Write("Café Nord/extpay.101", sample);
  }
  test::TempFolder dir;
  std::string week;  // UTF-8
};

TEST_F(UnicodePathsTest, AlohaFilesInAFolderWithAnAccentOpenAndAreJournaled) {
  // If the accent were already lost in the path, the rest of the case would prove nothing about
  // Unicode.
  EXPECT_NE(week.find("Café Nord"), std::string::npos);
  TCommonLoggerKeeper keeper;
  const std::vector<TAlohaBatch> batches = LoadAlohaFileSelection(keeper.Logger(), {week});
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].CompanyCode, "101");
  EXPECT_EQ(FileSHA256(week).size(), 64u);

  // The journal's own path has an accent too, apart from the one in the recorded name.
  TImportJournal journal(dir / "Données/imports.journal");
  TTavPayrollBatchDef batch;
  batch.PrBatchNbr = 2;
  journal.Begin("127.0.0.1:9943", batch, {{week, FileSHA256(week)}}, 47);
  const TJournalContents read = journal.Read();
  ASSERT_EQ(read.Entries.size(), 1u);
  // The whole path has to come back byte for byte after being written and read again.
  EXPECT_EQ(read.Entries[0].Files.at(0).Name, week);
}

TEST_F(UnicodePathsTest, ARedirectionFileAndItsPathsWithAnAccentRead) {
  // Log has no "Café Nord" in its own text, so finding it below shows that %ThisDir% became the
  // folder of this file.
  const std::string red = dir.Write("Café Nord/tavlora-aloha-import.red",
                                    "[Directories]\r\nLogArchives=%ThisDir%\\Archivés\r\n[Filenames]\r\n"
                                    "Log=%ThisDir%\\journal é.log\r\n");
  TRedirectionFile redirection(red);
  EXPECT_NE(redirection.GetFileName("Log").find("Café Nord"), std::string::npos) << redirection.GetFileName("Log");
  EXPECT_NE(redirection.GetDirectory("LogArchives").find("Archivés"), std::string::npos);
  WriteFileReplacing(dir / "Café Nord/report é.csv", "a,b\r\n");
  EXPECT_EQ(ReadFileToString(dir / "Café Nord/report é.csv"), "a,b\r\n");
}

TEST_F(UnicodePathsTest, TheProgramTakesSuchAPathOnItsCommandLine) {
  // The accent has to survive both ways: in the argument to the child process and in its captured
  // output.
  const TProcessResult checked = RunProcess(TAI_PROGRAM, {"check", week});
  EXPECT_EQ(checked.ExitCode, 0) << checked.Output;
  EXPECT_NE(checked.Output.find("Café Nord"), std::string::npos) << checked.Output;
  EXPECT_NE(checked.Output.find("extpay.101: company \"101\", batch \"01\", 14 records"), std::string::npos)
      << checked.Output;
}

}  // namespace
}  // namespace tai
