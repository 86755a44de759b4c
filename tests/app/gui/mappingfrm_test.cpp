// The four mapping page frames offscreen, over the core's page logic: the
// E/D and job pages with their binder view, and the D/B/D/T pages with
// their level strip, used through the widgets.
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "app/gui/dbdtfrm.h"
#include "app/gui/edcodefrm.h"
#include "common/gui/binderfrm.h"
#include "common/gui/redbgrid.h"
#include "common/recomp/datasethelpers.h"
#include "tests/app/gui/bindersteps.h"
#include "tests/app/mappingfixture.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

using test::Batch;
using test::MakeDBDTs;

// Clicks and focus need a window that is really up, so this waits for its exposure. A timeout
// counts as a failure, but the test goes on.
void Show(QWidget& page) {
  page.resize(800, 600);
  page.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
}

using test::Cell;
using test::ClickRow;

// Rows are counted in the grids as they stand at the call. A matched code leaves the left grid, so
// the rows below it move up before the next Add.
void Add(TCustomBinderBaseFrm& page, int leftRow, int rightRow) { test::AddMatch(page, leftRow, rightRow); }

TEST(MappingFrames, TheEDPageMapsAlohaFieldsToTheCompanysCodes) {
  test::GuiFixture::ScopedDialogs dialogs;
  TDataSet eds;
  test::MakeEDCodes(eds);
  TEDCodeFrm page;
  Show(page);
  // Until Bind there is no match table, and asking for its text throws instead of returning an
  // empty one: callers check HasMatchTable first.
  EXPECT_FALSE(page.HasMatchTable());
  EXPECT_THROW(page.GetMatchTableData(), EAssertionFailed);

  page.Bind("", eds);
  TBinderFrm* view = page.BinderFrm1();
  EXPECT_EQ(view->findChild<QLabel*>("lblBottom")->text(), "Aloha field names mapped to Tavlora E/D Codes");
  EXPECT_EQ(view->RightGrid()->model()->headerData(0, Qt::Horizontal).toString(), "E/D Code");
  EXPECT_EQ(Cell(view->LeftGrid(), 0, 0), "Regular Hours");
  Add(page, 0, 0);  // Regular Hours -> E01
  Add(page, 2, 1);  // Cash Tips (the third of the five left) -> E07
  EXPECT_EQ(Cell(view->MatchGrid(), 1, 0), "Cash Tips");
  // The matcher is asked by the field's number, not by the name the grid shows: 12 finds the match
  // made for Regular Hours, 21 the one for Cash Tips. A field without a match gives Null, not an
  // error.
  auto matcher = page.CreateMatcher();
  EXPECT_EQ(matcher->LeftToRight(12).AsString(), "E01");
  EXPECT_EQ(matcher->LeftToRight(21).AsString(), "E07");
  EXPECT_TRUE(matcher->LeftToRight(13).IsNull());

  // Bound again from its text, the page shows the same matches.
  const std::string text = page.GetMatchTableData();
  // Unbind empties the match grid, so the two matches seen after the next Bind can only come from
  // the text. Of the six fields, four are then left to map.
  page.Unbind();
  EXPECT_EQ(view->MatchGrid()->model()->rowCount(), 0);
  page.Bind(text, eds);
  EXPECT_EQ(view->MatchGrid()->model()->rowCount(), 2);
  EXPECT_EQ(view->LeftGrid()->model()->rowCount(), 4);
}

TEST(MappingFrames, TheJobPageListsEachJobCodeOfTheFilesOnce) {
  test::GuiFixture::ScopedDialogs dialogs;
  TDataSet jobs;
  jobs.AddFieldDef("DESCRIPTION", TFieldType::ftString, 20);
  jobs.AddFieldDef("TRUE_DESCRIPTION", TFieldType::ftString, 40);
  jobs.CreateDataSet();
  AppendValues(jobs, "DESCRIPTION;TRUE_DESCRIPTION", Variant::Array({"SERVER", "Server"}));
  TJobsFrm page;
  Show(page);
  // The codes of both files are merged, sorted and stripped of blanks and repeats: 30, 10, blank,
  // 10 and 20, 30 become 10, 20, 30. Row 1, matched below, is therefore job 20.
  page.Bind("", jobs, {Batch("01", {"30", "10", " ", "10"}), Batch("02", {"20", "30"})});
  TReDBGrid* left = page.BinderFrm1()->LeftGrid();
  ASSERT_EQ(left->model()->rowCount(), 3);
  EXPECT_EQ(Cell(left, 0, 0), "10");
  EXPECT_EQ(Cell(left, 2, 0), "30");
  EXPECT_EQ(page.BinderFrm1()->RightGrid()->model()->headerData(1, Qt::Horizontal).toString(), "Description");
  Add(page, 1, 0);
  EXPECT_EQ(page.CreateMatcher()->LeftToRight("20").AsString(), "SERVER");
}

// The company has two divisions, four branches and five teams, so the right grid's row count tells
// which level is shown. The page is declared after the dataset and so is destroyed before it.
class DBDTFrameTest : public ::testing::Test {
 protected:
  DBDTFrameTest() {
    MakeDBDTs(dbdts, {"1/10/100/A", "1/10/100/B", "1/11/110/A", "2/20/200/A", "2/21/210/A"}, "4");
    Show(page);
  }
  QComboBox* Level() const { return page.LevelBox(); }
  // The combo box signals only a change of index: choosing the level already shown would do
  // nothing.
  void ChooseLevel(int level) {
    Level()->setFocus();
    Level()->setCurrentIndex(level);
  }
  // Only the first letter counts: l is the left grid, r the right, and any other the match grid.
  TReDBGrid* Grid(const char* which) {
    TBinderFrm* view = page.BinderFrm1();
    return which[0] == 'l' ? view->LeftGrid() : which[0] == 'r' ? view->RightGrid() : view->MatchGrid();
  }

  test::GuiFixture::ScopedDialogs dialogs;
  TDataSet dbdts;
  TDBDTFrm page;
};

TEST_F(DBDTFrameTest, TheStripTellsWhatIsMappedAndOffersTheCompanysLevels) {
  EXPECT_EQ(page.findChild<QLabel*>("lblBefore")->text(), "Map Batch ID field from Aloha file header to");
  EXPECT_EQ(page.findChild<QLabel*>("lblAfter")->text(), "code");
  EXPECT_TRUE(page.findChild<QLabel*>("lblNote")->wordWrap());
  EXPECT_TRUE(page.findChild<QLabel*>("lblNote")->text().startsWith("NOTE: If Aloha Batch ID is not mapped"));
  EXPECT_EQ(Level()->count(), 1);
  EXPECT_EQ(Level()->currentText(), "(None)");

  // Batch 02 comes twice but is listed once, hence two rows on the left.
  page.Bind("", dbdts, {Batch("02", {}), Batch("01", {}), Batch("02", {})});
  ASSERT_EQ(Level()->count(), 5);
  EXPECT_EQ(Level()->itemText(1), "division");
  EXPECT_EQ(Level()->itemText(4), "team");
  EXPECT_EQ(Level()->currentIndex(), 4);  // first use: the deepest level
  EXPECT_EQ(Grid("left")->model()->rowCount(), 2);
  EXPECT_EQ(Grid("right")->model()->rowCount(), 5);
  EXPECT_EQ(page.findChild<QLabel*>("lblBottom")->text(), "Aloha Batch IDs mapped to Tavlora Teams");

  ChooseLevel(1);
  EXPECT_EQ(Grid("right")->model()->rowCount(), 2);  // each division once
  EXPECT_EQ(Grid("right")->model()->headerData(0, Qt::Horizontal).toString(), "Division Code");

  // "(None)" is a choice with a text of its own, NONE, though the page then has no match table and
  // lists no batches.
  ChooseLevel(0);
  EXPECT_FALSE(page.HasMatchTable());
  EXPECT_EQ(page.GetMappingText(), "NONE");
  EXPECT_EQ(Grid("left")->model()->rowCount(), 0);

  page.ClearPage();
  EXPECT_EQ(Level()->count(), 1);
  EXPECT_FALSE(page.HasDBDTData());
}

// Each level has its own matches and its own list of unmatched batches, so batch 01 can be matched
// at level 2 and again at level 3.
TEST_F(DBDTFrameTest, SwitchingLevelsKeepsEachLevelsMatches) {
  page.Bind("", dbdts, {Batch("01", {}), Batch("02", {})});
  ChooseLevel(2);
  // At level 2 the right rows are 1/10, 1/11, 2/20 and 2/21, so row 1 is branch 11.
  Add(page, 0, 1);  // batch 01 -> division 1, branch 11
  ASSERT_EQ(Grid("match")->model()->rowCount(), 1);
  ChooseLevel(3);
  EXPECT_EQ(Grid("match")->model()->rowCount(), 0);
  Add(page, 0, 0);
  ChooseLevel(2);
  ASSERT_EQ(Grid("match")->model()->rowCount(), 1);
  // The match yields one value for each level from the division down to the chosen one, here 1 and
  // 11.
  EXPECT_EQ(page.CreateMatcher()->LeftToRight("01").Items().size(), 2u);
  EXPECT_EQ(page.CreateMatcher()->LeftToRight("01").Items()[1].AsString(), "11");
  ChooseLevel(3);
  EXPECT_EQ(Grid("match")->model()->rowCount(), 1);
  // The text stored is the level shown.
  const std::string text = page.GetMappingText();
  // The stored level wins over the first-use default: the page opens at 3, not at the deepest
  // level, 4.
  page.Bind(text, dbdts, {Batch("01", {}), Batch("02", {})});
  EXPECT_EQ(Level()->currentIndex(), 3);
  EXPECT_EQ(Grid("match")->model()->rowCount(), 1);
}

TEST(MappingFrames, TheJobToDBDTPageHasItsOwnTexts) {
  TJobToDBDTFrm page;
  Show(page);
  EXPECT_EQ(page.findChild<QLabel*>("lblBefore")->text(), "Map Aloha jobs to");
  EXPECT_EQ(page.findChild<QLabel*>("lblAfter")->text(), "codes");
  EXPECT_TRUE(page.findChild<QLabel*>("lblNote")->text().startsWith("If Aloha jobs are not mapped"));
  TDataSet empty;
  MakeDBDTs(empty, {}, "0");
  page.Bind("", empty, {Batch("01", {"10"})});
  EXPECT_EQ(page.LevelBox()->count(), 1);  // a company without D/B/D/Ts: only "(None)"
  EXPECT_FALSE(page.HasMatchTable());
}

}  // namespace
}  // namespace tai
