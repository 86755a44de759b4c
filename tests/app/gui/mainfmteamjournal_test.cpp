// The window of a clerk whose computer joined a team database (a real
// PostgreSQL of the test's own), offscreen, against the demo payroll
// server: while the team database is away, an import asks first, No by
// default, and No sends nothing; Yes imports and records it on this PC; once
// the database is back the import is the team's, and importing the same
// files again is asked about as ever.
#include <filesystem>

#include "app/team/journalhome.h"
#include "app/team/teamjournal.h"
#include "app/team/teamschema.h"
#include "app/team/teamsettings.h"
#include "tests/app/gui/mainfmteamfixture.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

using test::Sample;

class MainFmTeamJournalTest : public test::MainFmTeamFixture {
 protected:
  // The two 101 samples mapped, batch 2 of payroll 1 chosen.
  std::unique_ptr<TMainFm> ReadyToImport() { return MappedAndReadyToImport(1, 2); }
};

TEST_F(MainFmTeamJournalTest, WhileTheTeamDatabaseIsAwayTheImportAsksFirstAndIsTheTeamsOnceTheDatabaseIsBack) {
  test::ScopedEnv pass("PGPASSFILE", passFile);
  auto window = ReadyToImport();
  database.Stop();

  dialogs->answers = {false};
  PressImport(*window);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text.rfind("The import journal in the team database " + DescribePgAddress(clerk.Uri) +
                                             " cannot be used: ",
                                         0),
            0u)
      << dialogs->shown[0].text;
  EXPECT_NE(dialogs->shown[0].text.find("Import all the same?"), std::string::npos);
  EXPECT_EQ(dialogs->shown[0].defaultAnswer, TDefaultAnswer::No);
  EXPECT_EQ(server.Imports()->Count(), 0);

  dialogs->shown.clear();
  dialogs->answers = {true};
  PressImport(*window);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(server.Imports()->Count(), 1);
  ASSERT_TRUE(std::filesystem::exists(PathFromUtf8(PendingTeamJournalPath())));
  EXPECT_EQ(TImportJournal(PendingTeamJournalPath()).Read().Entries.size(), 1u);

  // The database is back: the import is the team's, and the same files
  // again are named first (No sends nothing).
  database.Start();
  dialogs->shown.clear();
  dialogs->answers = {false};
  PressImport(*window);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_NE(dialogs->shown[0].text.find("were imported into batch 2"), std::string::npos) << dialogs->shown[0].text;
  EXPECT_NE(dialogs->shown[0].text.find("(database role window_clerk)"), std::string::npos) << dialogs->shown[0].text;
  EXPECT_EQ(server.Imports()->Count(), 1);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(PendingTeamJournalPath())));
  EXPECT_EQ(TTeamImportJournal(clerk).Read().Entries.size(), 1u);
}

}  // namespace
}  // namespace tai
