// The import journal in the program's window, offscreen, against the demo
// payroll server: files already imported into the batch are named before
// they are sent again, No (and Enter) sends nothing, Yes imports, and the
// Log page shows the journal's record of each import.
#include "app/journal/importjournal.h"
#include "common/base/sha256.h"
#include "common/gui/qtdialogs.h"
#include "tests/app/gui/mainfmfixture.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/base/systemtext.h"

namespace tai {
namespace {

using test::Sample;
using test::Settle;

class MainFmJournalTest : public test::MainFmFixture {
 protected:
  // The two 101 samples mapped, batch 2 of payroll 1 chosen.
  std::unique_ptr<TMainFm> ReadyToImport() { return MappedAndReadyToImport(1, 2); }
  std::vector<TJournalEntry> Entries() const {
    return TImportJournal(TImportJournal::UserJournalPath()).Read().Entries;
  }
  // The Log page's messages (text and details) that start with `start`.
  static std::vector<TLogMessage> LogMessages(TMainFm& window, const std::string& start) {
    TLogMessageModel& log = window.LogView()->LoggerRichView()->Model();
    log.ShowNewRows();
    std::vector<TLogMessage> found;
    for (int row = 0; row < log.rowCount(); ++row) {
      const TLogState state = log.StateAt(row);
      if (state.Blocks.empty() || state.Blocks.back().Messages.empty()) continue;
      const TLogMessage& message = state.Blocks.back().Messages.back();
      if (message.Text.rfind(start, 0) == 0) found.push_back(message);
    }
    return found;
  }
};

TEST_F(MainFmJournalTest, TheSameFilesIntoTheSameBatchAreNamedFirstNoSendsNothingYesImports) {
  auto window = ReadyToImport();
  PressImport(*window);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(server.Imports()->Count(), 1);
  ASSERT_EQ(dialogs->shown.size(), 1u);  // no question the first time
  const std::vector<TJournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const TJournalEntry& first = entries[0];
  EXPECT_EQ(first.State, TJournalState::Answered);
  EXPECT_EQ(first.Batch, 2);
  EXPECT_EQ(first.CompanyName, "Heron Grill");

  // The Log page shows the journal's record: the files with their SHA-256
  // and the answer.
  const std::vector<TLogMessage> completed = LogMessages(*window, "Import journal: entry " + first.Id + " completed");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].Text, "Import journal: entry " + first.Id + " completed: " +
                                   std::to_string(first.Accepted) + " check lines accepted");
  for (const std::string name : {"extpay.101", "extpay2.101"}) {
    const std::string hash = Sha256Hex(ReadFileToString(Sample(name)));
    EXPECT_NE(completed[0].Details.find("File: " + test::Native(Sample(name)) + "\r\n  SHA-256: " + hash), std::string::npos)
        << completed[0].Details;
  }
  EXPECT_EQ(LogMessages(*window, "Import journal: entry " + first.Id + " written before sending").size(), 1u);

  // Again: the question names both files, No by default; No sends nothing.
  const std::string question = "extpay.101 and extpay2.101 were imported into batch 2 on " + first.When.substr(0, 10) +
                               " at " + first.When.substr(11, 5) + ": " + std::to_string(first.Accepted) +
                               " check lines accepted. Import them again?";
  dialogs->shown.clear();
  dialogs->answers = {false};
  PressImport(*window);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TScriptedDialogs::Shown::Question);
  EXPECT_EQ(dialogs->shown[0].text, question);
  EXPECT_EQ(dialogs->shown[0].defaultAnswer, TDefaultAnswer::No);
  EXPECT_EQ(server.Imports()->Count(), 1);
  EXPECT_EQ(Entries().size(), 1u);

  // "Import timeclock data" in the check dialog asks the same.
  TImportCheckDlg* check = PressCheck(*window);
  ASSERT_NE(check, nullptr);
  dialogs->shown.clear();
  dialogs->answers = {false};
  ASSERT_TRUE(check->ImportButton()->isEnabled());
  QTest::mouseClick(check->ImportButton(), Qt::LeftButton);
  Settle();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, question);
  EXPECT_EQ(server.Imports()->Count(), 1);

  // Enter in the real message box answers No too.
  SetDialogs(std::make_shared<TQtDialogs>());
  {
    test::EnterOnMessageBoxes enter;
    PressImport(*window);
    SetDialogs(dialogs);
    ASSERT_EQ(enter.answered.size(), 1u);
    EXPECT_EQ(enter.answered[0].text, question);
    EXPECT_EQ(enter.answered[0].button, QMessageBox::No);
  }
  EXPECT_EQ(server.Imports()->Count(), 1);

  // Yes imports them again, and the journal records that import too.
  dialogs->shown.clear();
  dialogs->answers = {true};
  PressImport(*window);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(server.Imports()->Count(), 2);
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[0].text, question);
  EXPECT_EQ(dialogs->shown[1].kind, TScriptedDialogs::Shown::Information);
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Entries()[1].State, TJournalState::Answered);
}

TEST_F(MainFmJournalTest, AJournalThatCannotBeWrittenStopsTheImportWithAnErrorAndSendsNothing) {
  auto window = ReadyToImport();
  const std::string file = dir.Write("not-a-folder", "x");
  test::ScopedEnv blocked(test::kDataHomeVariable, file);
  PressImport(*window);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "The import journal \"" + test::In(file, "tavlora-aloha-import/imports.journal") +
                             "\" cannot be written: " + test::FileInTheWayText(file) + ". Nothing was sent.");
  EXPECT_EQ(server.Imports()->Count(), 0);
  for (const std::string& method : server.CalledMethods()) EXPECT_NE(method, "tav.sb.TCImport");
}

// The same files into another batch of the same payroll would pay the week
// twice, and a damaged line of the journal may be the record that says so:
// both are asked first, No by default, and No sends nothing.
TEST_F(MainFmJournalTest, AnotherBatchOfThePayrollAndADamagedJournalAreAskedFirstNoByDefault) {
  auto window = ReadyToImport();
  PressImport(*window);
  ASSERT_EQ(server.Imports()->Count(), 1);
  const TJournalEntry first = Entries().at(0);

  ChooseBatch(*window, 1, 1);
  dialogs->shown.clear();
  dialogs->answers = {false};
  PressImport(*window);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, "extpay.101 and extpay2.101 were imported into batch 2 on " +
                                        first.When.substr(0, 10) + " at " + first.When.substr(11, 5) + ": " +
                                        std::to_string(first.Accepted) +
                                        " check lines accepted. Import them into batch 1 as well?");
  EXPECT_EQ(dialogs->shown[0].defaultAnswer, TDefaultAnswer::No);
  EXPECT_EQ(server.Imports()->Count(), 1);

  const std::string path = TImportJournal::UserJournalPath();
  std::ofstream(path, std::ios::app) << "TAIJ1 begin id=0123 when=2026-12-16%2010:42:00 sum=00\n";
  dialogs->shown.clear();
  dialogs->answers = {false};
  PressImport(*window);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text.rfind("The import journal \"" + path + "\" has a damaged line (line 3: ", 0), 0u)
      << dialogs->shown[0].text;
  EXPECT_NE(dialogs->shown[0].text.find("Import all the same?"), std::string::npos);
  EXPECT_EQ(dialogs->shown[0].defaultAnswer, TDefaultAnswer::No);
  EXPECT_EQ(server.Imports()->Count(), 1);
  EXPECT_TRUE(Errors().empty()) << Errors().front();

  // Yes to both passes the journal (the demo's batch 1 then refuses the
  // import for a reason of its own: it has no checks).
  dialogs->shown.clear();
  dialogs->answers = {true, true};
  PressImport(*window);
  ASSERT_GE(dialogs->shown.size(), 2u);
  EXPECT_NE(dialogs->shown[1].text.find("Import them into batch 1 as well?"), std::string::npos);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "This payroll batch doesn't have auto-created checks");

  // The journal recorded that the damaged line was allowed: it is not asked
  // about again.
  dialogs->shown.clear();
  dialogs->answers = {false};
  PressImport(*window);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_NE(dialogs->shown[0].text.find("Import them into batch 1 as well?"), std::string::npos)
      << dialogs->shown[0].text;
}

}  // namespace
}  // namespace tai
