/*
 * Runs a binding keeper through its setters in many orders and checks what a page would see of it:
 * the view's bind and unbind history, the match table text and the matcher's answers. Data sets
 * alone give a match table; a binder reaches the view once data sets, a view and opened tables
 * have all been set. Edits made through the binder land in the match table, and reading that table
 * as text counts as saving, so the modified flag has to be checked first. The last two tests leave
 * this path to check the refusal of incomplete descriptions and the adapter's own assertions.
 */
#include "common/binder/bindingkeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/common/binder/binderfixture.h"
#include "common/binder/bindings.h"
#include "common/recomp/datasethelpers.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::MessageOf;

using test::Column;
using test::Show;
using test::TRecordingView;

// A view that was never called gives an empty string. Otherwise the whole history is compared, so
// "bind unbind bind" also proves that no further relink took place.
std::string Calls(const TRecordingView& view) {
  std::string result;
  for (const std::string& call : view.calls) result += (result.empty() ? "" : " ") + call;
  return result;
}

// The rows of a match-table text.
std::string Rows(const std::string& text) {
  // The text goes into a table of its own, so the check covers what would be stored and leaves the
  // keeper's live table and its cursor alone.
  TDataSet table;
  table.LoadFromString(text);
  // The columns are joined separately, so rows pair up by position: "12,13 | E1,E1" means 12 to E1
  // and 13 to E1.
  return test::FieldNames(table) + " | " + Column(table, "LEFT_CODE") + " | " +
         Column(table, "RIGHT_CUSTOM_E_D_CODE_NUMBER");
}

// Six Aloha fields against company codes E1 to E4. The stored text matches 12, 13, 20 and 28, the
// last with E10, which the company table lacks, so 21 and 29 are left over for the tests to match.
// Googletest builds a new fixture for each test, so edits do not carry over.
class EDKeeper : public ::testing::Test {
 protected:
  EDKeeper() {
    test::MakeAlohaFields(aloha);
    test::MakeCompanyEDs(eds);
  }
  // What the page and the import can see of a binding.
  std::string State(IBindingKeeper& keeper) {
    std::string state = keeper.HasMatchTable() ? "table" : "no table";
    if (std::shared_ptr<IBinder> binder = view->GetBinder()) {
      state += " | left " + Column(binder->GetLeftTable(), "CODE");
      // MATCHED reads True for a right row in use and is blank for the others: with E1 and E3
      // matched, the four rows give "True,,True,".
      state += " | right " + Column(binder->GetRightTable(), "MATCHED");
    } else {
      state += " | no binder";
    }
    // Without a match table this call would assert, hence the condition. It also clears the
    // modified flag, so a test that cares about the flag must look at it before asking for the
    // state.
    if (keeper.HasMatchTable()) state += " | " + Rows(keeper.GetMatchTableData());
    return state;
  }

  test::TDialogsInstalled dialogs;
  TDataSet aloha;
  TDataSet eds;
  std::shared_ptr<TRecordingView> view = std::make_shared<TRecordingView>();
  const std::string stored = test::ReadPacket("edcodes.xml");
};

TEST_F(EDKeeper, TheStandardSequenceOfAPageBuildsStepByStep) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  EXPECT_EQ(keeper->GetName(), "EDCodeBinding");
  EXPECT_FALSE(keeper->HasMatchTable());

  keeper->SetDataSets(&aloha, &eds);  // the match table at once, empty
  ASSERT_TRUE(keeper->HasMatchTable());
  // With no rows the dump ends after the binding's name and the header. The LEFT_ and RIGHT_
  // prefixes keep the two DESCRIPTION fields apart.
  EXPECT_EQ(keeper->CreateMatcher()->Dump(),
            "EDCodeBinding\r\nLEFT_DESCRIPTION,LEFT_CODE,RIGHT_CUSTOM_E_D_CODE_NUMBER,RIGHT_DESCRIPTION\r\n");

  keeper->SetVisualBinder(view);  // the binder still lacks open tables
  EXPECT_EQ(Calls(*view), "");

  keeper->SetMatchTableData(stored);
  // The new text replaces the empty table already built, and loading it is not an edit.
  EXPECT_EQ(Show(keeper->CreateMatcher()->LeftToRight(20)), "E3");
  EXPECT_FALSE(keeper->IsModified());

  keeper->SetTablesOpened(true);
  EXPECT_EQ(Calls(*view), "bind");
  std::shared_ptr<IBinder> binder = view->GetBinder();
  ASSERT_TRUE(binder);
  // The left side is unique, so matched rows leave its table: of 12, 13, 20, 21, 28 and 29, the
  // stored matches take all but 21 and 29.
  EXPECT_EQ(Column(binder->GetLeftTable(), "CODE"), "21,29");
  // No mapper was set, yet the view receives one that suggests nothing, so it can be called
  // without a null check.
  EXPECT_EQ(Show(view->AutoMapper()->SuggestMatch(binder->GetLeftTable(), binder->GetBindingDesc(),
                                                  binder->GetRightTable())),
            "null");

  binder->AddMatch(21, "E2");
  EXPECT_TRUE(keeper->IsModified());
  EXPECT_EQ(Show(keeper->CreateMatcher()->LeftToRight(21)), "E2");
  // The new match comes last, and E1 may stand twice because the right side is not unique. Taking
  // the text resets the modified flag, which is why the flag was checked above.
  EXPECT_EQ(Rows(keeper->GetMatchTableData()),
            "LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER;RIGHT_DESCRIPTION | 12,13,20,28,21 | "
            "E1,E1,E3,E10,E2");
  EXPECT_FALSE(keeper->IsModified());

  // Releasing the keeper unlinks the view.
  binder.reset();
  keeper.reset();
  EXPECT_EQ(Calls(*view), "bind unbind");
  EXPECT_FALSE(view->GetBinder());
}

TEST_F(EDKeeper, EveryOrderOfTheSettersGivesTheSameFinalState) {
  // The loop must start from the sorted order: next_permutation returns false after the last one,
  // so all 24 orders are tried.
  std::vector<int> order = {0, 1, 2, 3};
  std::string expected;
  do {
    // Both view and keeper are new in each round; a view kept from the round before would bring
    // its old calls along.
    view = std::make_shared<TRecordingView>();
    auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
    const std::function<void()> setters[] = {
        [&] { keeper->SetDataSets(&aloha, &eds); },
        [&] { keeper->SetVisualBinder(view); },
        [&] { keeper->SetMatchTableData(stored); },
        [&] { keeper->SetTablesOpened(true); },
    };
    for (int i : order) setters[i]();
    const std::string state = State(*keeper);
    if (expected.empty()) expected = state;
    EXPECT_EQ(state, expected) << "order " << order[0] << order[1] << order[2] << order[3];
    // Orders may differ in how often they relink on the way, so only the last call is compared.
    EXPECT_EQ(view->calls.back(), "bind");
  } while (std::next_permutation(order.begin(), order.end()));
  // Inside the loop the orders are only compared with each other and could all agree on a wrong
  // state; this fixed text rules that out. The match with E10 is kept although no right row shows
  // it.
  EXPECT_EQ(expected,
            "table | left 21,29 | right True,,True, | "
            "LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER;RIGHT_DESCRIPTION | 12,13,20,28 | E1,E1,E3,E10");
}

TEST_F(EDKeeper, DataSetsChangeTearsDownEverythingBuiltOnThem) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&aloha, &eds);
  keeper->SetVisualBinder(view);
  keeper->SetMatchTableData(stored);
  keeper->SetTablesOpened(true);
  // Holding a reference keeps this binder alive, so the pointer comparison below cannot be met by
  // a new binder at the same address.
  std::shared_ptr<IBinder> binder = view->GetBinder();
  binder->AddMatch(21, "E2");

  keeper->SetDataSets(&aloha, &eds);  // the same pair: nothing happens
  EXPECT_EQ(view->GetBinder(), binder);
  EXPECT_TRUE(keeper->IsModified());

  keeper->SetDataSets(&aloha, nullptr);  // the unsaved match is lost
  EXPECT_EQ(Calls(*view), "bind unbind");
  EXPECT_FALSE(keeper->HasMatchTable());
  EXPECT_FALSE(keeper->IsModified());
  // Both calls need a match table, so a caller has to ask HasMatchTable first.
  EXPECT_EQ(MessageOf([&] { keeper->GetMatchTableData(); }), "Assertion failure");
  EXPECT_EQ(MessageOf([&] { keeper->CreateMatcher(); }), "Internal error: cannot create IMatcher");

  keeper->SetDataSets(&aloha, &eds);  // rebuilt from the stored text
  EXPECT_EQ(Calls(*view), "bind unbind bind");
  // The match of 21 was never read out as text, so the stored text used for rebuilding does not
  // have it.
  EXPECT_EQ(Show(keeper->CreateMatcher()->LeftToRight(21)), "null");
  EXPECT_EQ(Column(view->GetBinder()->GetLeftTable(), "CODE"), "21,29");
}

TEST_F(EDKeeper, ClosingTheTablesKeepsTheMatchTableAndItsEdits) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&aloha, &eds);
  keeper->SetVisualBinder(view);
  keeper->SetTablesOpened(true);
  view->GetBinder()->AddMatch(12, "E4");
  // The binder needs open tables and goes; the match table does not depend on them and keeps the
  // edit.
  keeper->SetTablesOpened(false);
  EXPECT_FALSE(view->GetBinder());
  EXPECT_TRUE(keeper->IsModified());
  EXPECT_EQ(Rows(keeper->GetMatchTableData()),
            "LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER;RIGHT_DESCRIPTION | 12 | E4");
}

TEST_F(EDKeeper, UneditedTextComesBackWithTheSameFieldsAndRows) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  // Text given before the data sets has no table to go into yet; the keeper holds it until
  // SetDataSets builds one.
  keeper->SetMatchTableData(stored);
  keeper->SetDataSets(&aloha, &eds);
  const std::string text = keeper->GetMatchTableData();
  EXPECT_FALSE(keeper->IsModified());
  // Both texts are loaded and compared by fields and rows, so a difference in how the packet is
  // written does not count.
  TDataSet before, after;
  before.LoadFromString(stored);
  after.LoadFromString(text);
  EXPECT_EQ(test::FieldNames(after), test::FieldNames(before));
  EXPECT_EQ(DataSetToCsv(after), DataSetToCsv(before));
}

TEST_F(EDKeeper, ReloadDiscardsUnsavedEditsAndLeavesTheViewEmptyUntilTheNextSetter) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&aloha, &eds);
  keeper->SetVisualBinder(view);
  keeper->SetMatchTableData(stored);
  keeper->SetTablesOpened(true);
  view->GetBinder()->AddMatch(21, "E2");

  keeper->ReloadMatchTable();
  EXPECT_TRUE(keeper->HasMatchTable());
  EXPECT_FALSE(keeper->IsModified());
  EXPECT_EQ(Show(keeper->CreateMatcher()->LeftToRight(21)), "null");
  // Reloading rebuilds the match table but not the binder, so the view stays unbound until a
  // setter runs.
  EXPECT_FALSE(view->GetBinder());

  // Passing the same view again is enough to have the binder built.
  keeper->SetVisualBinder(view);
  ASSERT_TRUE(view->GetBinder());
  EXPECT_EQ(Column(view->GetBinder()->GetLeftTable(), "CODE"), "21,29");
}

TEST_F(EDKeeper, ANewViewOrAutoMapperOnlyRelinks) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&aloha, &eds);
  keeper->SetVisualBinder(view);
  keeper->SetTablesOpened(true);
  std::shared_ptr<IBinder> binder = view->GetBinder();
  binder->AddMatch(12, "E1");

  auto second = std::make_shared<TRecordingView>();
  keeper->SetVisualBinder(second);
  EXPECT_EQ(Calls(*view), "bind unbind");
  EXPECT_EQ(second->GetBinder(), binder);  // the same binder, edits and all

  auto mapper = std::make_shared<TNullAutoMapper>();
  keeper->SetAutoMapper(mapper);
  // The view gets its mapper only together with the binder, so a new mapper takes an unbind and a
  // bind, with the binder itself unchanged.
  EXPECT_EQ(Calls(*second), "bind unbind bind");
  EXPECT_EQ(second->GetBinder(), binder);
  EXPECT_EQ(second->AutoMapper(), mapper);

  keeper->SetVisualBinder(nullptr);
  EXPECT_EQ(Calls(*second), "bind unbind bind unbind");
  EXPECT_TRUE(keeper->IsModified());
}

TEST_F(EDKeeper, StoredTextThatCannotBeLoadedIsShownAndTheBindingWorksOn) {
  auto keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&aloha, &eds);
  keeper->SetVisualBinder(view);
  keeper->SetMatchTableData("<DATAPACKET");
  keeper->SetTablesOpened(true);
  // Unreadable text is reported in a dialog instead of being thrown, and just once, although the
  // tables are opened afterwards. The assertion also guards the index below.
  ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs.dialogs->shown[0].kind, TScriptedDialogs::Shown::Error);
  view->GetBinder()->AddMatch(12, "E1");
  EXPECT_EQ(Show(keeper->CreateMatcher()->LeftToRight(12)), "E1");
}

TEST_F(EDKeeper, ErrorsWhileBuildingReachTheSetter) {
  TBindingDesc desc = EDCodeBinding;
  // The company table has no NAME field. Unlike bad stored text, a description that does not fit
  // the tables is thrown to the caller.
  desc.Right.DisplayFields = "NAME";
  auto keeper = CreateBindingKeeper(desc, TDataSetFlavour::ClientDataSet);
  keeper->SetVisualBinder(view);
  EXPECT_THROW(keeper->SetDataSets(&aloha, &eds), EDatabaseError);
  EXPECT_FALSE(keeper->HasMatchTable());
}

TEST(BindingKeeper, EveryCaptionAndFieldListMustBeGiven) {
  // Pointers to members let one loop blank each text in turn, always in a fresh copy, so every
  // refusal has a single cause: one caption plus three texts on two sides makes seven cases.
  std::string TBindingDesc::*topLevel[] = {&TBindingDesc::Caption};
  std::string TBoundTableDesc::*sideFields[] = {&TBoundTableDesc::Caption, &TBoundTableDesc::KeyFields,
                                                &TBoundTableDesc::DisplayFields};
  EXPECT_NO_THROW(CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet));
  for (auto field : topLevel) {
    TBindingDesc desc = EDCodeBinding;
    desc.*field = "";
    EXPECT_THROW(CreateBindingKeeper(desc, TDataSetFlavour::ClientDataSet), EAssertionFailed);
  }
  for (auto field : sideFields) {
    for (TBoundTableDesc TBindingDesc::*side : {&TBindingDesc::Left, &TBindingDesc::Right}) {
      TBindingDesc desc = EDCodeBinding;
      (desc.*side).*field = "";
      EXPECT_EQ(MessageOf([&] { CreateBindingKeeper(desc, TDataSetFlavour::ClientDataSet); }), "Assertion failure");
    }
  }
  // Incomplete D/B/D/T descriptions are refused too.
  EXPECT_THROW(CreateBindingKeeper(DBDTBinding, TDataSetFlavour::ClientDataSet), EAssertionFailed);
}

TEST(BindingKeeper, TheResourceAdapterChecksItsOwnConsistency) {
  TDataSet aloha, eds;
  test::MakeAlohaFields(aloha);
  test::MakeCompanyEDs(eds);
  // The concrete class is used to reach the resource methods. Declared after the tables, the
  // keeper is destroyed before them.
  TBindingKeeper keeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
  EXPECT_EQ(MessageOf([&] { keeper.ResourceExists("views"); }), "Assert(InSet(aName, roots )) failed for views");
  EXPECT_EQ(MessageOf([&] { keeper.CreateResource("views"); }), "Assert(InSet(aName, roots )) failed for views");
  EXPECT_EQ(MessageOf([&] { keeper.DestroyResource("views"); }), "Assert(InSet(aName, roots )) failed for views");
  EXPECT_TRUE(keeper.CanCreate("views"));

  EXPECT_EQ(MessageOf([&] { keeper.CreateResource("field defs"); }), "Assertion failure");  // no datasets
  EXPECT_EQ(MessageOf([&] { keeper.DestroyResource("binder"); }), "Assertion failure");    // none built
  EXPECT_TRUE(keeper.ResourceExists("auto mapper"));
  EXPECT_FALSE(keeper.ResourceExists("opened tables"));

  keeper.SetDataSets(&aloha, &eds);
  keeper.SetTablesOpened(true);
  EXPECT_TRUE(keeper.ResourceExists("binder"));
  EXPECT_EQ(MessageOf([&] { keeper.CreateResource("binder"); }), "Assertion failure");  // built already
  EXPECT_FALSE(keeper.ResourceExists("visual binder link"));                           // no view
}

}  // namespace
}  // namespace tai
