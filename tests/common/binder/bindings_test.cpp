/*
 * Checks the fixed binding descriptions and the level table as plain data, then puts one
 * description to work in a keeper. The D/B/D/T descriptions are incomplete by themselves:
 * DBDTBindingAtLevel returns a copy with the right side's caption, keys and display fields filled
 * in for a level from 1 to 4. The last test takes such a copy through the keeper's setters, a
 * match and the matcher's answer.
 */
#include "common/binder/bindings.h"

#include <gtest/gtest.h>

#include "tests/common/binder/binderfixture.h"
#include "common/binder/dbdtmetadata.h"

namespace tai {
namespace {

TEST(Bindings, TheFixedDescriptions) {
  for (const TBindingDesc* desc : {&EDCodeBinding, &JobsBinding, &DBDTBinding, &JobToDBDTBinding}) {
    // Unique on the left means that a code is matched once at most. The name is printed because
    // the loop would not otherwise tell which description failed.
    EXPECT_TRUE(desc->Left.Unique) << desc->Name;
    EXPECT_EQ(desc->Left.KeyFields, "CODE") << desc->Name;
    EXPECT_TRUE(desc->ExtraFields.empty());
    EXPECT_TRUE(desc->FlagField.empty());
    EXPECT_TRUE(desc->HideKeyColumns);
  }
  EXPECT_EQ(EDCodeBinding.Name, "EDCodeBinding");
  EXPECT_EQ(EDCodeBinding.Caption, "Aloha field names mapped to Tavlora E/D Codes");
  EXPECT_EQ(EDCodeBinding.Left.DisplayFields, "DESCRIPTION");
  // Several Aloha fields may go to the same E/D code, such as regular and overtime hours both to
  // E1.
  EXPECT_FALSE(EDCodeBinding.Right.Unique);
  EXPECT_EQ(EDCodeBinding.Right.Caption, "Tavlora company E/Ds");
  EXPECT_EQ(EDCodeBinding.Right.DisplayFields, "CUSTOM_E_D_CODE_NUMBER;DESCRIPTION");
  EXPECT_EQ(JobsBinding.Name, "JobsBinding");
  EXPECT_EQ(JobsBinding.Caption, "Mapped Job Codes");
  EXPECT_EQ(JobsBinding.Left.Caption, "Aloha Job Codes");
  // For jobs, DESCRIPTION holds the code, such as SERVER, and TRUE_DESCRIPTION the readable text,
  // so the key is DESCRIPTION.
  EXPECT_EQ(JobsBinding.Right.KeyFields, "DESCRIPTION");
  EXPECT_EQ(JobsBinding.Right.DisplayFields, "DESCRIPTION;TRUE_DESCRIPTION");
  EXPECT_EQ(DBDTBinding.Left.Caption, "Aloha Batch IDs");
  EXPECT_EQ(JobToDBDTBinding.Left.Caption, "Aloha jobs");
}

TEST(Bindings, DBDTDescriptionsFollowTheLevel) {
  const struct {
    const TBindingDesc* base;
    // A level has as many key fields as its number, since the keys of the levels above are
    // included. Branch B1 can exist in both D1 and D2, so a branch number alone would not identify
    // a row.
    int level;
    const char* caption;
    const char* rightCaption;
    const char* keys;
    const char* display;
  } cases[] = {
      {&DBDTBinding, 1, "Aloha Batch IDs mapped to Tavlora Divisions", "Tavlora Divisions", "CUSTOM_DIVISION_NUMBER",
       "CUSTOM_DIVISION_NUMBER;DIVISION_NAME"},
      {&DBDTBinding, 2, "Aloha Batch IDs mapped to Tavlora Branches", "Tavlora Branches",
       "CUSTOM_DIVISION_NUMBER;CUSTOM_BRANCH_NUMBER",
       "CUSTOM_DIVISION_NUMBER;DIVISION_NAME;CUSTOM_BRANCH_NUMBER;BRANCH_NAME"},
      {&JobToDBDTBinding, 3, "Aloha jobs mapped to Tavlora departments", "Tavlora Departments",
       "CUSTOM_DIVISION_NUMBER;CUSTOM_BRANCH_NUMBER;CUSTOM_DEPARTMENT_NUMBER",
       "CUSTOM_DIVISION_NUMBER;DIVISION_NAME;CUSTOM_BRANCH_NUMBER;BRANCH_NAME;CUSTOM_DEPARTMENT_NUMBER;"
       "DEPARTMENT_NAME"},
      {&JobToDBDTBinding, 4, "Aloha jobs mapped to Tavlora teams", "Tavlora Teams",
       "CUSTOM_DIVISION_NUMBER;CUSTOM_BRANCH_NUMBER;CUSTOM_DEPARTMENT_NUMBER;CUSTOM_TEAM_NUMBER",
       "CUSTOM_DIVISION_NUMBER;DIVISION_NAME;CUSTOM_BRANCH_NUMBER;BRANCH_NAME;CUSTOM_DEPARTMENT_NUMBER;"
       "DEPARTMENT_NAME;CUSTOM_TEAM_NUMBER;TEAM_NAME"},
  };
  for (const auto& c : cases) {
    const TBindingDesc desc = DBDTBindingAtLevel(*c.base, c.level);
    // The name stays that of the base while the caption changes with the level.
    EXPECT_EQ(desc.Name, c.base->Name);
    EXPECT_EQ(desc.Caption, c.caption);
    EXPECT_EQ(desc.Right.Caption, c.rightCaption);
    EXPECT_EQ(desc.Right.KeyFields, c.keys);
    EXPECT_EQ(desc.Right.DisplayFields, c.display);
    // The reverse of the E/D binding: a division or team that is matched cannot be matched again.
    EXPECT_TRUE(desc.Right.Unique);
    EXPECT_EQ(desc.Left.Caption, c.base->Left.Caption);
  }
  // Level 0 has an entry in the level table but cannot be mapped to, and 5 is past the last level.
  // A base that is not a D/B/D/T binding is refused even at a valid level.
  EXPECT_THROW(DBDTBindingAtLevel(DBDTBinding, 0), EAssertionFailed);
  EXPECT_THROW(DBDTBindingAtLevel(DBDTBinding, 5), EAssertionFailed);
  EXPECT_THROW(DBDTBindingAtLevel(JobsBinding, 1), EAssertionFailed);
}

TEST(Bindings, DBDTLevelTable) {
  // The index is the level: 0 is the company, which has no print field, and 4 the team.
  EXPECT_EQ(DBDTMetadata[0].TableName, "CO");
  EXPECT_EQ(DBDTMetadata[0].PrintField, "");
  EXPECT_EQ(DBDTMetadata[3].LevelCaption, "Department");
  EXPECT_EQ(DBDTMetadata[4].NumberField, "CUSTOM_TEAM_NUMBER");
  EXPECT_EQ(DBDTMetadata[4].NameField, "TEAM_NAME");
  EXPECT_EQ(DBDTMetadata[4].PrintField, "PRINT_TEAM");
}

// A D/B/D/T page at level 1 lists each division once and maps batch IDs
// to division numbers.
TEST(Bindings, ADBDTBindingAtLevelOneAnswersWithDivisionNumbers) {
  test::TDialogsInstalled dialogs;
  TDataSet batchIds, dbdts;
  test::MakeCodes(batchIds, {"B01", "B02"});
  test::MakeDivisionsAndBranches(dbdts);
  // Three rows become two, D1 with B1 and D2 with B1. At level 1 the division number is the whole
  // key, so D1 must not appear twice.
  dbdts.Locate("CUSTOM_BRANCH_NUMBER", "B2");
  dbdts.Delete();  // a division with one branch left: one row per division
  auto view = std::make_shared<test::TRecordingView>();
  auto keeper = CreateBindingKeeper(DBDTBindingAtLevel(DBDTBinding, 1), TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&batchIds, &dbdts);
  keeper->SetVisualBinder(view);
  keeper->SetMatchTableData("");
  keeper->SetTablesOpened(true);
  std::shared_ptr<IBinder> binder = view->GetBinder();
  ASSERT_TRUE(binder);
  // The branch fields of the source are not taken over at level 1, and CODE appears once on the
  // left, with no description beside it.
  EXPECT_EQ(test::FieldNames(binder->GetMatchTable()),
            "LEFT_CODE;RIGHT_CUSTOM_DIVISION_NUMBER;RIGHT_DIVISION_NAME");
  binder->AddMatch("B02", "D2");
  EXPECT_EQ(test::Column(binder->GetRightTable(), "CUSTOM_DIVISION_NUMBER"), "D1");  // unique: D2 hidden
  auto matcher = keeper->CreateMatcher();
  // A key of one field comes back as a plain value; an array would show as "[D2]".
  EXPECT_EQ(test::Show(matcher->LeftToRight("B02")), "D2");
  EXPECT_EQ(test::Show(matcher->LeftToRight("B01")), "null");
}

}  // namespace
}  // namespace tai
