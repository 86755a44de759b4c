// Auto-map over a real binder: what it adds, what it leaves, what it logs
// and tells, and Remove undoing it.
#include "common/binder/automap.h"

#include <gtest/gtest.h>

#include "common/binder/bindings.h"
#include "common/binder/datasetguards.h"
#include "common/binder/textautomapper.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/binder/binderfixture.h"
#include "tests/common/logging/recordingsink.h"

namespace tai {
namespace {

class AutoMapTest : public ::testing::Test {
 protected:
  // Drops the one message that does not come from Auto-map, so that tests can compare the rest as
  // a complete list.
  std::vector<std::string> LoggedLines() const {
    std::vector<std::string> lines;
    for (const TLogMessage& message : sink->Messages())
      if (message.Text != "Exception logger created") lines.push_back(message.Text);
    return lines;
  }

  // Must stay declared before the keeper: members are initialized in order of declaration, and the
  // keeper is constructed with this sink.
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper keeper{sink};
  TTextAutoMapper mapper;
};

TEST_F(AutoMapTest, AddsEveryClearSuggestionLeavesTheRestAndRemoveUndoesOne) {
  TDataSet aloha, eds;
  test::MakeAlohaFields(aloha);
  test::MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION",
                      {{"E01", "Regular"}, {"E02", "Overtime"}, {"E07", "Declared Tips"}, {"E08", "Cash Tips"},
                       {"E10", "Charge Tips"}, {"D05", "Uniform"}});
  // The right source is passed before the left one, here and to the binder. Both are plain data
  // sets, so swapping them would still compile.
  auto matches = std::make_shared<TMatchTableKeeper>(EDCodeBinding, TDataSetFlavour::ClientDataSet, "", eds, aloha);
  TBinder binder(EDCodeBinding, TDataSetFlavour::ClientDataSet, matches, eds, aloha);
  binder.AddMatch(12, "E01");  // mapped by hand before: left alone

  // One of the six Aloha fields is matched already, so five are open: four find a code and Sales
  // stays. The hand-made match is neither counted nor logged.
  const TAutoMapOutcome outcome = AutoMap(keeper.Logger(), binder, mapper);
  EXPECT_EQ(outcome.Added, 4);
  EXPECT_EQ(outcome.Left, 1);  // Sales: the company has no such E/D
  EXPECT_EQ(test::Column(binder.GetLeftTable(), "DESCRIPTION"), "Sales");
  EXPECT_EQ(test::Column(binder.GetMatchTable(), "RIGHT_CUSTOM_E_D_CODE_NUMBER"), "E01,E02,E07,E08,E10");
  EXPECT_EQ(LoggedLines(), (std::vector<std::string>{
                               "\"Overtime Hours\" matched to \"E02 Overtime\" (equal)",
                               "\"Declared Tips\" matched to \"E07 Declared Tips\" (equal)",
                               "\"Cash Tips\" matched to \"E08 Cash Tips\" (equal)",
                               "\"Credit Card Tips\" matched to \"E10 Charge Tips\" (synonym)",
                               "Auto-map added 4 matches; 1 code is left to map by hand.",
                           }));

  // RemoveMatch works on the current row of the match table, so the cursor has to be moved to the
  // match that is to go, here the one with E10.
  binder.GetMatchTable().Last();
  binder.RemoveMatch();  // Credit Card Tips is back on the left
  EXPECT_EQ(binder.GetLeftTable().RecordCount(), 2);
  EXPECT_TRUE(binder.GetLeftTable().Locate("DESCRIPTION", "Credit Card Tips"));

  // A second run looks only at what is still open. It adds Credit Card Tips again and counts Sales
  // as left; the matches that stayed are not added twice.
  const TAutoMapOutcome again = AutoMap(keeper.Logger(), binder, mapper);
  EXPECT_EQ(again.Added, 1);
  EXPECT_EQ(again.Left, 1);
}

TEST_F(AutoMapTest, ARightRowSeveralLeftRowsWantGoesToTheClearlyStrongestOrToNoneWhenTheRightSideIsUnique) {
  TDataSet batchIds, divisions;
  // "NORTH" reads as "North" itself, "NRTH" only as its abbreviation: North
  // is NORTH's. "SOUTH" and "South" read the same: South is for the operator.
  test::MakeCodes(batchIds, {"NORTH", "NRTH", "SOUTH", "South", "99"});
  test::MakeCodeTable(divisions, "CUSTOM_DIVISION_NUMBER", "DIVISION_NAME",
                      {{"D1", "North"}, {"D2", "South"}, {"D3", "East"}});
  // Taken at level 1, whose right side is unique: a division can be given to one left code only,
  // which is what makes the five codes compete.
  const TBindingDesc desc = DBDTBindingAtLevel(DBDTBinding, 1);
  auto matches = std::make_shared<TMatchTableKeeper>(desc, TDataSetFlavour::ClientDataSet, "", divisions, batchIds);
  TBinder binder(desc, TDataSetFlavour::ClientDataSet, matches, divisions, batchIds);

  // NORTH gets D1. NRTH loses to it, SOUTH and South block each other over D2, and 99 resembles
  // nothing, which makes four left. D1 then disappears from the right table, because a unique side
  // hides its matched rows.
  const TAutoMapOutcome outcome = AutoMap(keeper.Logger(), binder, mapper);
  EXPECT_EQ(outcome.Added, 1);
  EXPECT_EQ(outcome.Left, 4);
  EXPECT_EQ(test::Column(binder.GetMatchTable(), "LEFT_CODE"), "NORTH");
  EXPECT_EQ(test::Column(binder.GetRightTable(), "CUSTOM_DIVISION_NUMBER"), "D2,D3");
}

TEST(AutoMapMessage, SaysWhatWasAddedAndWhatIsLeft) {
  // Each count picks its own singular or plural, so {2, 1} mixes "matches" with "code is". Nothing
  // added has two wordings, depending on whether codes are left.
  const std::tuple<int, int, const char*> cases[] = {
      {0, 0, "Every code is matched already."},
      {1, 0, "Auto-map added 1 match."},
      {2, 1, "Auto-map added 2 matches; 1 code is left to map by hand."},
      {0, 3, "Auto-map found no clear match; 3 codes are left to map by hand."},
  };
  for (const auto& [added, left, text] : cases) EXPECT_EQ(AutoMapMessage({added, left}), text);
}

}  // namespace
}  // namespace tai
