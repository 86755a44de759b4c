// "tavlora-aloha-import journal" on a real journal file.
#include "app/commands/journalcommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/journal/importjournalrecord.h"
#include "common/base/sha256.h"
#include "common/base/strutils.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

// Checks the journal command's listing, filters and exit codes against a journal written through
// TImportJournal itself. The test records batch 2 as begun and completed, batch 3 as begun only,
// then appends a torn line by hand. It runs the command in process with captured streams: without
// arguments, with filters, then with bad arguments. The last step puts a directory in the
// journal's place, so checks that need the entries must come before it.
TTavPayrollBatchDef Batch(int32_t prBatchNbr) {
  TTavPayrollBatchDef batch;
  batch.ClNbr = 7;
  batch.CustomClNbr = "HERON";
  batch.CoNbr = 11;
  batch.CustomCoNbr = "101";
  batch.CoName = "Heron Grill";
  batch.PrBatchNbr = prBatchNbr;
  return batch;
}

void AppendRaw(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

class JournalCommandTest : public ::testing::Test {
 protected:
  // Members initialise in this order: path needs dir, and journal needs path.
  test::TempFolder dir;
  std::string path = dir / "data/tavlora-aloha-import/imports.journal";
  TImportJournal journal{path};
  const std::string server = "127.0.0.1:9943";
  // The test never creates this file, so a filter can find its entry only by name.
  const TJournalFile other = {"/home/clerk/aloha/extpay2.101", Sha256Hex("other records\r\n")};
};

TEST_F(JournalCommandTest, ListsEntriesByBatchAndFileAndReportsDamagedLines) {
  TAI_LINUX_ONLY("the program run through a POSIX shell");
  const std::string weekFile = dir.Write("files/extpay.101", "the week's records\r\n");
  const TJournalEntry first = journal.Begin(server, Batch(2), {{weekFile, Sha256Hex("the week's records\r\n")}}, 47);
  journal.Complete(first, 47, 0);
  // No Complete follows, so this entry must be listed as "may have been received".
  journal.Begin(server, Batch(3), {other}, 8);
  AppendRaw(path, "TAIJ1 answer id=");  // a torn last line

  // Each run overwrites out and err, so the checks see the latest run only.
  auto run = [&](const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int status = RunJournalCommand(args, o, e, journal);
    out = o.str();
    err = e.str();
    return status;
  };
  std::string out, err;
  ASSERT_EQ(run({}, out, err), 0);
  const std::vector<std::string> lines = SplitLines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0], first.When + "  127.0.0.1:9943  batch 2  client HERON company 101 (Heron Grill)  " + weekFile +
                          " (" + Sha256Hex("the week's records\r\n").substr(0, 12) + ")  47 lines  47 check lines accepted");
  EXPECT_NE(lines[1].find("batch 3"), std::string::npos);
  EXPECT_NE(lines[1].find("extpay2.101"), std::string::npos);
  EXPECT_NE(lines[1].find("8 lines  may have been received"), std::string::npos) << lines[1];
  EXPECT_EQ(err, path + ", line 4: skipped, it is incomplete or damaged (its check sum does not match)\n");

  struct Case {
    std::vector<std::string> args;
    std::string batches;  // of the lines listed
  };
  for (const Case& c : std::vector<Case>{{{"--batch", "3"}, "3"},
                                         {{"--file", "extpay2.101"}, "3"},      // by name alone
                                         {{"--file", other.Name}, "3"},         // as imported
                                         {{"--file", weekFile}, "2"},           // as imported, and by content
                                         {{"--file", dir.Write("copy", "the week's records\r\n")}, "2"},  // content
                                         {{"--batch", "2", "--file", "extpay2.101"}, ""},
                                         {{"--batch", "9"}, ""}}) {
    // A filter that matches nothing still exits with 0.
    ASSERT_EQ(run(c.args, out, err), 0);
    std::string batches;
    // Takes the one character after "batch " (6 long), so the batch numbers here must stay single
    // digits.
    for (const std::string& line : SplitLines(out)) batches += line.substr(line.find("batch ") + 6, 1);
    EXPECT_EQ(batches, c.batches) << c.args[0] << " " << c.args[1];
  }
  // Bad arguments give 2, an unreadable journal gives 1.
  EXPECT_EQ(run({"--batch", "x"}, out, err), 2);
  EXPECT_NE(err.find("usage: tavlora-aloha-import journal"), std::string::npos);
  EXPECT_EQ(run({"--what"}, out, err), 2);
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  EXPECT_EQ(run({}, out, err), 1);
  EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
}

// A damaged line an import was allowed past is still reported, and says so.
TEST_F(JournalCommandTest, ADamagedLineThatWasAllowedSaysSo) {
  journal.Begin(server, Batch(3), {other}, 8);
  const std::string torn = "TAIJ1 answer id=";
  AppendRaw(path, torn);  // line 2, torn
  TJournalRecord allowed{"allowed", {}};
  allowed.Add("when", "2026-12-16 10:42:05");
  allowed.Add("line", "2");
  allowed.Add("sha256", Sha256Hex(torn));
  AppendRaw(path, "\n" + EncodeJournalRecord(allowed) + "\n" + torn);  // line 4, damaged later

  std::ostringstream out, err;
  EXPECT_EQ(RunJournalCommand({}, out, err, journal), 0);
  EXPECT_EQ(SplitLines(out.str()).size(), 1u) << out.str();
  EXPECT_EQ(err.str(), path + ", line 2: skipped, it is incomplete or damaged (its check sum does not match); "
                              "allowed on 2026-12-16 10:42:05, so it no longer stops an import\n" +
                          path + ", line 4: skipped, it is incomplete or damaged (its check sum does not match)\n");
}

// A record of the team's journal says who recorded it, on which PC and as
// which database role; a PC's own journal names no one.
TEST(JournalEntryLineTest, TheTeamsRecordsNameWhoRecordedThem) {
  TJournalEntry entry;
  entry.When = "2026-12-16 10:42:07";
  entry.Server = "payroll.example.com:9943";
  entry.Batch = 9101;
  entry.ClientNumber = "C200";
  entry.CompanyNumber = "101";
  entry.CompanyName = "Heron Grill";
  entry.Files = {{"extpay.123", std::string(64, 'a')}};
  entry.Lines = 11;
  entry.State = TJournalState::Answered;
  entry.Accepted = 11;
  entry.OsUser = "anna";
  entry.Computer = "PC-7";
  const std::string local =
      "2026-12-16 10:42:07  payroll.example.com:9943  batch 9101  client C200 company 101 (Heron Grill)  "
      "extpay.123 (aaaaaaaaaaaa)  11 lines  11 check lines accepted";
  EXPECT_EQ(JournalEntryLine(entry), local);
  entry.DatabaseRole = "anna";
  EXPECT_EQ(JournalEntryLine(entry), local + "  by anna on PC-7 (database role anna)");
}

}  // namespace
}  // namespace tai
