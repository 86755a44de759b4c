/*
 * Checks pages that match Aloha codes to payroll codes, driving them through the binder they give
 * their view. Bind takes stored text and a data set of right-hand codes; matches are added through
 * the binder, read back through CreateMatcher and saved as text that another page can bind again.
 * The D/B/D/T tests also switch levels, since that page holds separate matches for each level and
 * saves the selected one.
 */
#include "app/mappingpages.h"

#include <gtest/gtest.h>

#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/binder/dbdtmetadata.h"
#include "tests/app/mappingfixture.h"

namespace tai {
namespace {

using test::Batch;
using test::Column;
using test::Lines;
using test::MakeDBDTs;

// A view that only keeps the binder it is given.
class TKeepingView : public IVisualBinder {
 public:
  // Keeps the page's binder so that a test can add matches as an operator would, and ignores the
  // auto-mapper.
  void SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper>) override { binder_ = std::move(binder); }
  std::shared_ptr<IBinder> GetBinder() const override { return binder_; }

 private:
  std::shared_ptr<IBinder> binder_;
};

TEST(MappingPages, TheEDPageMapsAlohaFieldsAndKeepsItsText) {
  TDataSet eds;
  test::MakeEDCodes(eds);

  auto view = std::make_shared<TKeepingView>();
  TEDCodePage page(view);
  // The left table is filled by the constructor, so it can be read before Bind.
  EXPECT_EQ(Column(page.LeftTable(), "DESCRIPTION"),
            (Lines{"Regular Hours", "Overtime Hours", "Declared Tips", "Cash Tips", "Sales", "Credit Card Tips"}));
  EXPECT_FALSE(page.HasMatchTable());
  // There is no match table until Bind, so asking for a matcher raises instead of giving an empty
  // one.
  EXPECT_THROW(page.CreateMatcher(), Exception);

  page.Bind("", eds);
  ASSERT_TRUE(page.HasMatchTable());
  EXPECT_EQ(eds.FieldByName("CUSTOM_E_D_CODE_NUMBER").DisplayLabel(), "E/D Code");
  // A code without a match gives a null Variant, not an error.
  EXPECT_TRUE(page.CreateMatcher()->LeftToRight(12).IsNull());
  ASSERT_TRUE(view->GetBinder());
  view->GetBinder()->AddMatch(12, "E01");
  view->GetBinder()->AddMatch(20, "E07");
  const std::string text = page.GetMatchTableData();

  // This page has no view and gets nothing but the saved text, so the matches below must come from
  // that text.
  TEDCodePage again;
  again.Bind(text, eds);
  auto matcher = again.CreateMatcher();
  EXPECT_EQ(matcher->LeftToRight(12).AsString(), "E01");
  EXPECT_EQ(matcher->LeftToRight(20).AsString(), "E07");
  EXPECT_TRUE(matcher->LeftToRight(13).IsNull());
}

TEST(MappingPages, LeftTablesListEachCodeOfTheFilesOnceInOrder) {
  // Blank codes are dropped, repeats merged and the rest sorted: 30, 10, "", 10 and "  ", 20, 30
  // give 10, 20, 30. The batch IDs 02, 01, "  ", 02 give 01, 02.
  const std::vector<TAlohaBatch> batches = {Batch("02", {"30", "10", "", "10"}), Batch("01", {"  ", "20", "30"}),
                                            Batch("  ", {}), Batch("02", {})};
  TDataSet jobs, ids;
  jobs.AddFieldDef("CODE", TFieldType::ftString, 6);
  ids.AddFieldDef("CODE", TFieldType::ftString, 6);
  FillAlohaJobCodes(jobs, batches);
  FillAlohaBatchIDs(ids, batches);
  EXPECT_EQ(Column(jobs, "CODE"), (Lines{"10", "20", "30"}));
  EXPECT_EQ(Column(ids, "CODE"), (Lines{"01", "02"}));
}

TEST(MappingPages, StoredTextsHaveTheLevelOfTheirDeepestField) {
  // "NONE" is a stored choice of level 0, while empty or unreadable text gives nullopt, so the two
  // can be told apart.
  EXPECT_EQ(DBDTLevelOfText("NONE"), 0);
  EXPECT_EQ(DBDTLevelOfText(""), std::nullopt);
  EXPECT_EQ(DBDTLevelOfText("<not a packet"), std::nullopt);
}

class DBDTPageTest : public ::testing::Test {
 protected:
  DBDTPageTest() {
    // Five teams lie under two divisions and four branches, so each level has its own number of
    // distinct rows.
    MakeDBDTs(dbdts, {"1/10/100/A", "1/10/100/B", "1/11/110/A", "2/20/200/A", "2/21/210/A"}, "4");
  }
  TDataSet dbdts;
  // Must stay above page, whose initializer uses it: members are built in declaration order.
  std::shared_ptr<TKeepingView> view = std::make_shared<TKeepingView>();
  TDBDTPage page{true, view};
  std::vector<TAlohaBatch> batches = {Batch("01", {"10"}), Batch("02", {"20"})};
};

TEST_F(DBDTPageTest, FirstUseStartsAtTheDeepestLevelAndLevelsKeepTheirMatches) {
  page.Bind("", dbdts, batches);
  EXPECT_EQ(page.LevelItems(), (Lines{"(None)", "division", "branch", "department", "team"}));
  EXPECT_EQ(page.SelectedLevel(), 4);
  EXPECT_TRUE(page.HasMatchTable());
  EXPECT_TRUE(page.HasDBDTData());
  EXPECT_EQ(dbdts.FieldByName("CUSTOM_TEAM_NUMBER").DisplayLabel(), "Team Code");

  page.SelectLevel(1);
  EXPECT_EQ(Column(view->GetBinder()->GetRightTable(), "CUSTOM_DIVISION_NUMBER"), (Lines{"1", "2"}));
  page.SelectLevel(2);
  // Selecting a level reduces the bound data set itself: branch 10 has two teams but is listed
  // once.
  EXPECT_EQ(Column(dbdts, "CUSTOM_BRANCH_NUMBER"), (Lines{"10", "11", "20", "21"}));
  // A match at level 2 holds one value per level, here division 1 and branch 11.
  view->GetBinder()->AddMatch("01", Variant::Array({"1", "11"}));
  EXPECT_EQ(page.CreateMatcher()->LeftToRight("01").Items().size(), 2u);
  // Level 3 has its own matches, so the one made at level 2 is not seen here and is back when
  // level 2 is selected again.
  page.SelectLevel(3);
  EXPECT_TRUE(page.CreateMatcher()->LeftToRight("01").IsNull());
  page.SelectLevel(2);
  EXPECT_EQ(page.CreateMatcher()->LeftToRight("01").Items()[1].AsString(), "11");
  const std::string text = page.GetMappingText();
  EXPECT_EQ(DBDTLevelOfText(text), 2);

  // The text binds at its level again; a company now only one level deep
  // drops it.
  TDBDTPage other(true);
  other.Bind(text, dbdts, batches);
  EXPECT_EQ(other.SelectedLevel(), 2);
  EXPECT_FALSE(other.CreateMatcher()->LeftToRight("01").IsNull());
  TDataSet shallow;
  MakeDBDTs(shallow, {"1", "2"}, "1");
  other.Bind(text, shallow, batches);
  EXPECT_EQ(other.SelectedLevel(), 1);
  EXPECT_EQ(other.LevelItems(), (Lines{"(None)", "division"}));
  EXPECT_TRUE(other.CreateMatcher()->LeftToRight("01").IsNull());

  page.SelectLevel(0);
  EXPECT_FALSE(page.HasMatchTable());
  EXPECT_EQ(page.GetMappingText(), "NONE");
}

TEST_F(DBDTPageTest, NoneStoredAndEmptyCompaniesAndClearing) {
  page.Bind("NONE", dbdts, batches);
  EXPECT_EQ(page.SelectedLevel(), 0);
  EXPECT_FALSE(page.HasMatchTable());
  EXPECT_EQ(page.GetMappingText(), "NONE");

  TDataSet empty;
  // With no levels in the company, empty text cannot start at a deepest level, and "(None)" is the
  // one choice left.
  MakeDBDTs(empty, {}, "0");
  page.Bind("", empty, batches);
  EXPECT_EQ(page.LevelItems(), (Lines{"(None)"}));
  EXPECT_FALSE(page.HasMatchTable());

  page.ClearPage();
  EXPECT_FALSE(page.HasDBDTData());
  EXPECT_EQ(page.LevelItems(), (Lines{"(None)"}));
}

}  // namespace
}  // namespace tai
