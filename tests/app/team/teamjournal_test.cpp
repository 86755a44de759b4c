// The import journal in the team database, against a real PostgreSQL: what
// one clerk's program records, another's sees with who recorded it; of
// programs that record the same file into the same batch at the same moment
// exactly one may send; an import that never reached the server stops
// nothing; a database that cannot be reached lets nothing be sent.
#include "app/team/teamjournal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/team/teamschema.h"
#include "common/base/userandcomputer.h"
#include "tests/app/team/mappingsfixture.h"
#include "tests/app/team/teambatch.h"
#include "tests/app/team/testdatabase.h"

namespace tai {
namespace {

constexpr const char* kServer = test::kTeamServer;

TTavPayrollBatchDef Batch(int batch = 9101) { return test::TeamBatch(batch); }

const TJournalFile kWeek{"extpay.123", std::string(64, 'a')};
const TJournalFile kOtherWeek{"extpay.124", std::string(64, 'b')};

// The refusal a guard raises when the journal holds the files for the batch.
struct TRefused {};
void RefuseWhenImported(const TJournalContents& now, const std::vector<TJournalFile>& files) {
  if (!FindEarlierImports(now, kServer, Batch(), files).SameBatch.empty()) throw TRefused();
}

// Each case on a journal of its own: the schema made anew.
class TeamJournalTest : public test::TeamClerksTest {};

TEST_F(TeamJournalTest, WhatOneClerkRecordedAnotherSeesWithWhoRecordedItWhereAndTheAnswer) {
  TTeamImportJournal annas(*anna);
  const TJournalEntry entry = annas.Begin(kServer, Batch(), {kWeek}, 11);
  annas.Complete(entry, 11, 0);

  TTeamImportJournal bens(*ben);
  EXPECT_EQ(bens.Where(), "the team database " + DescribePgAddress(ben->Uri));
  const TEarlierImports earlier = bens.EarlierImports(kServer, Batch(), {kWeek});
  ASSERT_EQ(earlier.SameBatch.size(), 1u);
  const TJournalEntry& seen = earlier.SameBatch[0];
  EXPECT_EQ(seen.Id, entry.Id);
  EXPECT_EQ(seen.State, TJournalState::Answered);
  EXPECT_EQ(seen.DatabaseRole, "anna");
  EXPECT_EQ(seen.OsUser, OperatingSystemUser());
  EXPECT_EQ(seen.Computer, ComputerName());
  EXPECT_EQ(RepeatImportQuestion(earlier.SameBatch, {kWeek}),
            "extpay.123 was imported into batch 9101 on " + entry.When.substr(0, 10) + " at " +
                entry.When.substr(11, 5) + " by " + OperatingSystemUser() + " on " + ComputerName() +
                " (database role anna): 11 check lines accepted. Import it again?");
  // Another batch of the same payroll: the other question's entry; another
  // file: nothing.
  EXPECT_EQ(bens.EarlierImports(kServer, Batch(9102), {kWeek}).OtherBatch.size(), 1u);
  EXPECT_TRUE(bens.EarlierImports(kServer, Batch(), {kOtherWeek}).Empty());
  // The whole journal, as the journal command lists it.
  const TJournalContents all = bens.List({});
  ASSERT_EQ(all.Entries.size(), 1u);
  EXPECT_TRUE(all.Damaged.empty());
  EXPECT_EQ(bens.List({9102, ""}).Entries.size(), 0u);
}

// Eight programs look the file up, find nothing, and record it into the
// same batch at the same moment: the database lets one through.
TEST_F(TeamJournalTest, OfEightProgramsRecordingTheSameFileAtOnceExactlyOneMaySend) {
  constexpr int kPrograms = 8;
  std::atomic<int> ready{0}, recorded{0}, refused{0}, failed{0};
  std::vector<std::thread> programs;
  for (int i = 0; i < kPrograms; ++i)
    programs.emplace_back([&, i] {
      TTeamImportJournal journal(i % 2 ? *anna : *ben);
      try {
        // Every program has looked the file up, and found nothing, before
        // any records it.
        if (!journal.EarlierImports(kServer, Batch(), {kWeek}).Empty()) ++failed;
        ++ready;
        while (ready < kPrograms) std::this_thread::yield();
        journal.Begin(kServer, Batch(), {kWeek}, 11,
                      [&](const TJournalContents& now) { RefuseWhenImported(now, {kWeek}); });
        ++recorded;
      } catch (const TRefused&) {
        ++refused;
      } catch (...) {
        ++failed;
      }
    });
  for (std::thread& program : programs) program.join();
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(refused, kPrograms - 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(TTeamImportJournal(*anna).Read().Entries.size(), 1u);
}

// Two programs record the same file into two batches of the same payroll
// at the same moment, each cleared to import into its batch: the second
// sees the first's entry (which would pay the week twice) and refuses.
TEST_F(TeamJournalTest, TheSameFileIntoTwoBatchesOfThePayrollAtOnceIsRecordedOnce) {
  std::atomic<int> ready{0}, recorded{0}, refused{0};
  std::vector<std::thread> programs;
  for (int batch : {9101, 9102})
    programs.emplace_back([&, batch] {
      TTeamImportJournal journal(batch == 9101 ? *anna : *ben);
      try {
        journal.EarlierImports(kServer, Batch(batch), {kWeek});
        ++ready;
        while (ready < 2) std::this_thread::yield();
        journal.Begin(kServer, Batch(batch), {kWeek}, 11, [&](const TJournalContents& now) {
          if (!FindEarlierImports(now, kServer, Batch(batch), {kWeek}).Empty()) throw TRefused();
        });
        ++recorded;
      } catch (const TRefused&) {
        ++refused;
      }
    });
  for (std::thread& program : programs) program.join();
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(refused, 1);
}

TEST_F(TeamJournalTest, AnImportSentAgainOnPurposeIsRecordedAndOneThatNeverReachedTheServerStopsNothing) {
  TTeamImportJournal journal(*anna);
  const TJournalEntry first = journal.Begin(kServer, Batch(), {kWeek}, 11);
  journal.Fail(first, "Cannot connect to the payroll server", false);
  EXPECT_TRUE(journal.EarlierImports(kServer, Batch(), {kWeek}).Empty());
  const TJournalEntry second = journal.Begin(kServer, Batch(), {kWeek, kWeek}, 11);
  journal.Complete(second, 11, 0);
  // Again, as the operator allowed: the third send of the content.
  const TJournalEntry third = journal.Begin(kServer, Batch(), {kWeek}, 11, [](const TJournalContents&) {});
  journal.Complete(third, 0, 11);
  TPgConnection admin(database->Admin());
  EXPECT_EQ(admin.Exec("SELECT string_agg(send::text, ',' ORDER BY send) FROM tavlora.journal_file").Text(0, 0),
            "1,2,3");
  const TEarlierImports earlier = journal.EarlierImports(kServer, Batch(), {kWeek});
  ASSERT_EQ(earlier.SameBatch.size(), 2u);
  EXPECT_EQ(earlier.SameBatch[1].Rejected, 11);
}

TEST_F(TeamJournalTest, ADatabaseThatCannotBeReachedLetsNothingBeRecordedAndSaysWhy) {
  TPgAddress stopped = *anna;
  stopped.Uri = "postgresql://anna@127.0.0.1:1/tavlora?connect_timeout=2";
  TTeamImportJournal journal(stopped);
  try {
    journal.Begin(kServer, Batch(), {kWeek}, 11);
    FAIL() << "recorded without a database";
  } catch (const EImportJournalError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("The import journal in the team database postgresql://anna@127.0.0.1:1/tavlora cannot be used: "
                            "Cannot connect to the team database",
                            0),
              0u)
        << message;
    EXPECT_EQ(message.find(anna->Password), std::string::npos);
  }
  // A database without the team's schema is no journal either.
  TPgAddress empty = database->Address("postgres", "tavlora_admin", database->AdminPassword);
  EXPECT_THROW(TTeamImportJournal(empty).Read(), EImportJournalError);
}

// The team database goes away. Without the operator's word nothing is
// recorded (so nothing may be sent); with it the import is recorded on this
// PC, and once the database is back it is the team's, and the PC's file is
// gone.
TEST_F(TeamJournalTest, WhileTheDatabaseIsAwayAnImportIsRecordedOnThisPcOnlyWhenAllowedAndIsTheTeamsOnceItIsBack) {
  const std::string pending = std::filesystem::temp_directory_path().string() + "/tai-team-pending-" +
                              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".journal";
  std::filesystem::remove(pending);
  database->Stop();
  std::vector<std::string> asked;
  {
    TTeamImportJournal refused(*anna, pending, [&](const std::string& reason) {
      asked.push_back(reason);
      return false;
    });
    EXPECT_THROW(refused.EarlierImports(kServer, Batch(), {kWeek}), EImportJournalError);
    EXPECT_FALSE(std::filesystem::exists(pending));
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("cannot be used: "), std::string::npos) << asked[0];
  TJournalEntry entry;
  {
    TTeamImportJournal allowed(*anna, pending, [](const std::string&) { return true; });
    EXPECT_TRUE(allowed.EarlierImports(kServer, Batch(), {kWeek}).Empty());
    EXPECT_NE(allowed.Where().find(pending), std::string::npos);
    entry = allowed.Begin(kServer, Batch(), {kWeek}, 11);
    allowed.Complete(entry, 11, 0);
    // On this PC the next import of the file is asked about as ever.
    EXPECT_EQ(allowed.EarlierImports(kServer, Batch(), {kWeek}).SameBatch.size(), 1u);
  }
  EXPECT_TRUE(std::filesystem::exists(pending));
  database->Start();

  TTeamImportJournal back(*anna, pending);
  const TEarlierImports earlier = back.EarlierImports(kServer, Batch(), {kWeek});
  ASSERT_EQ(earlier.SameBatch.size(), 1u);
  EXPECT_EQ(earlier.SameBatch[0].Id, entry.Id);
  EXPECT_EQ(earlier.SameBatch[0].Accepted, 11);
  EXPECT_EQ(earlier.SameBatch[0].CompletedWhen.substr(0, 10), entry.When.substr(0, 10));
  EXPECT_FALSE(std::filesystem::exists(pending));
  TPgConnection admin(database->Admin());
  EXPECT_EQ(admin.Exec("SELECT from_pc_journal FROM tavlora.journal_import WHERE id = $1", {entry.Id}).Text(0, 0), "t");
  // The other clerk's program knows of it now.
  EXPECT_EQ(TTeamImportJournal(*ben).EarlierImports(kServer, Batch(), {kWeek}).SameBatch.size(), 1u);
}

}  // namespace
}  // namespace tai
