// What the binder view's grids list, and the pairs its "Add" matches.
#include "common/binder/bindercolumns.h"

#include <gtest/gtest.h>

#include "tests/common/binder/binderfixture.h"
#include "common/binder/bindings.h"
#include "common/binder/keypairlist.h"
#include "common/binder/matchtablekeeper.h"

namespace tai {
namespace {

// Turns each column into one tab-separated line starting with field name, width and title, so a
// whole grid can be compared at once and a mismatch prints readably.
std::vector<std::string> Lines(const std::vector<TGridColumn>& columns) {
  std::vector<std::string> lines;
  for (const TGridColumn& c : columns) lines.push_back(GridColumnLine(c));
  return lines;
}

class BinderColumns : public ::testing::Test {
 protected:
  BinderColumns() {
    test::MakeAlohaFields(aloha);
    test::MakeCompanyEDs(eds);
  }
  // Keeper and binder must get the same description, since the match table's prefixed columns are
  // built from one and used through the other.
  std::unique_ptr<TBinder> NewBinder(const TBindingDesc& desc) {
    auto keeper = std::make_shared<TMatchTableKeeper>(desc, TDataSetFlavour::ClientDataSet, "", eds, aloha);
    return std::make_unique<TBinder>(desc, TDataSetFlavour::ClientDataSet, keeper, eds, aloha);
  }
  test::TDialogsInstalled dialogs;
  TDataSet aloha, eds;
};

TEST_F(BinderColumns, EachGridListsItsDisplayFieldsTheMatchGridBothSidesPrefixed) {
  auto binder = NewBinder(EDCodeBinding);
  EXPECT_EQ(Lines(LeftGridColumns(*binder)), (std::vector<std::string>{"DESCRIPTION\t20\tAloha Field Name\tF"}));
  EXPECT_EQ(Lines(RightGridColumns(*binder)),
            (std::vector<std::string>{"CUSTOM_E_D_CODE_NUMBER\t20\tCUSTOM_E_D_CODE_NUMBER\tF",
                                      "DESCRIPTION\t30\tDESCRIPTION\tF"}));  // 40 wide, shown as 30
  // The match grid takes widths and titles from the sides, including the cut from 40 to 30.
  // LEFT_CODE is in the table but not listed, as it is only a key; the right code is listed
  // because it is a display field too.
  EXPECT_EQ(Lines(MatchGridColumns(*binder)),
            (std::vector<std::string>{"LEFT_DESCRIPTION\t20\tAloha Field Name\tF",
                                      "RIGHT_CUSTOM_E_D_CODE_NUMBER\t20\tCUSTOM_E_D_CODE_NUMBER\tF",
                                      "RIGHT_DESCRIPTION\t30\tDESCRIPTION\tF"}));
}

TEST_F(BinderColumns, WithKeyColumnsAFieldThatIsBothDisplayAndKeyAppearsOnce) {
  TBindingDesc desc = EDCodeBinding;
  // Set on a copy and before the binder is made. Showing keys adds just LEFT_CODE, since the right
  // key is already among the display fields.
  desc.HideKeyColumns = false;
  auto binder = NewBinder(desc);
  EXPECT_EQ(Lines(MatchGridColumns(*binder)),
            (std::vector<std::string>{"LEFT_DESCRIPTION\t20\tAloha Field Name\tF", "LEFT_CODE\t10\tCode\tF",
                                      "RIGHT_CUSTOM_E_D_CODE_NUMBER\t20\tCUSTOM_E_D_CODE_NUMBER\tF",
                                      "RIGHT_DESCRIPTION\t30\tDESCRIPTION\tF"}));
}

TEST_F(BinderColumns, PairsAreTheChosenLeftRowsWithTheChosenRightRowsOrTheCurrentOnes) {
  auto binder = NewBinder(EDCodeBinding);
  TDataSet& left = binder->GetLeftTable();
  TDataSet& right = binder->GetRightTable();
  left.SetRecNo(2);
  right.SetRecNo(3);
  // With no rows chosen on either side the builder falls back on the current ones. Record numbers
  // count from 1, so rows 2 and 3 are the keys 13 and E3.
  TKeyPairListBuilder current(*binder, {}, {});
  ASSERT_EQ(current.Count(), 1);
  EXPECT_EQ(test::Show(current.Key1(0)), "13");
  EXPECT_EQ(test::Show(current.Key2(0)), "E3");

  // Chosen rows go in dataset order, whatever order they were chosen in;
  // both tables return to their rows.
  TKeyPairListBuilder chosen(*binder, {left.ViewBookmark(4), left.ViewBookmark(0)},
                             {right.ViewBookmark(1), right.ViewBookmark(0)});
  // Two left rows times two right rows make four pairs, with the left key changing slowest.
  // Bookmarks count from 0, so 4 and 0 on the left are the codes 28 and 12, and 12 comes first
  // although it was chosen last.
  ASSERT_EQ(chosen.Count(), 4);
  EXPECT_EQ(test::Show(chosen.Key1(0)) + test::Show(chosen.Key2(0)), "12E1");
  EXPECT_EQ(test::Show(chosen.Key1(1)) + test::Show(chosen.Key2(1)), "12E2");
  EXPECT_EQ(test::Show(chosen.Key1(3)) + test::Show(chosen.Key2(3)), "28E2");
  // Building the pairs moves through both tables, so the rows set at the start must be current
  // again afterwards.
  EXPECT_EQ(left.RecNo(), 2);
  EXPECT_EQ(right.RecNo(), 3);
}

}  // namespace
}  // namespace tai
