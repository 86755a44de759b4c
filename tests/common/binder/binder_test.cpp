/*
 * Tests the binder together with the match table keeper, mostly on the E/D binding. The keeper
 * owns the match table and its saved form; the binder copies the rows of both sources into tables
 * of its own, adds and removes matches, and keeps the MATCHED flags in step. Since matches live in
 * the keeper, a second binder over the same keeper finds them again. The tests follow that path:
 * building the tables, matching, saving and reloading, then descriptions and fields that do not
 * fit. Tables are mostly compared as comma-joined columns, which show only the rows the current
 * filter lets through.
 */
#include "common/binder/binder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/common/binder/binderfixture.h"
#include "common/binder/bindings.h"
#include "common/binder/datasetguards.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::MessageOf;

using test::Column;
using test::FieldNames;
using test::Show;

// The E/D binding over the six Aloha fields and four company E/D codes.
class EDBinding : public ::testing::Test {
 protected:
  EDBinding() {
    test::MakeAlohaFields(aloha);
    test::MakeCompanyEDs(eds);
  }
  // An empty text gives a newly built match table, any other text is loaded as a stored one. The
  // right source goes before the left.
  std::shared_ptr<TMatchTableKeeper> NewKeeper(const std::string& text = "") {
    return std::make_shared<TMatchTableKeeper>(EDCodeBinding, TDataSetFlavour::ClientDataSet, text, eds, aloha);
  }
  // The binder shares the keeper with the test, so matches outlast the binder and can be handed to
  // the next one.
  std::unique_ptr<TBinder> NewBinder(std::shared_ptr<IMatchTableKeeper> keeper) {
    return std::make_unique<TBinder>(EDCodeBinding, TDataSetFlavour::ClientDataSet, keeper, eds, aloha);
  }
  static bool Matched(TDataSet& table, const std::string& keyField, const Variant& key) {
    // Matched rows of the unique left side are filtered out, and Locate would miss them. The guard
    // lifts the filter until the function returns, so later checks see the filtered view again.
    TFilteringOff all(table);
    EXPECT_TRUE(table.Locate(keyField, key));
    return table.FieldByName("MATCHED").AsBoolean();
  }

  test::TDialogsInstalled dialogs;
  TDataSet aloha;
  TDataSet eds;
};

TEST_F(EDBinding, MatchTableHasOneColumnPerDistinctPrefixedNameCopiedFromTheSources) {
  auto keeper = NewKeeper();
  TDataSet& table = keeper->GetMatchTable();
  // Display fields come before key fields on each side. The right code is both, yet gets one
  // column, because a name already present is not added again.
  EXPECT_EQ(FieldNames(table), "LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER;RIGHT_DESCRIPTION");
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_FALSE(keeper->IsModified());

  const TField& description = table.FieldByName("LEFT_DESCRIPTION");
  EXPECT_EQ(description.DataType(), TFieldType::ftString);
  EXPECT_EQ(description.Size(), 40);
  EXPECT_EQ(description.DisplayLabel(), "Aloha Field Name");
  EXPECT_EQ(description.DisplayWidth(), 20);
  EXPECT_EQ(table.FieldByName("LEFT_CODE").DataType(), TFieldType::ftInteger);
  // The server's wide string becomes a plain string, also when the name
  // occurs twice in the side's fields.
  const TField& code = table.FieldByName("RIGHT_CUSTOM_E_D_CODE_NUMBER");
  EXPECT_EQ(code.DataType(), TFieldType::ftString);
  EXPECT_EQ(code.Size(), 20);
  EXPECT_EQ(code.DisplayLabel(), "CUSTOM_E_D_CODE_NUMBER");
}

TEST_F(EDBinding, BoundTablesCopyTheRowsTheSourcesShowWithAMatchedColumnFirst) {
  // The binder copies what the source shows at this moment: with E2 filtered out, three of the
  // four codes arrive. The cursor is put on E3 to check that copying gives it back.
  eds.SetFilter("CUSTOM_E_D_CODE_NUMBER <> 'E2'");
  eds.SetFiltered(true);
  eds.Locate("CUSTOM_E_D_CODE_NUMBER", "E3");
  auto binder = NewBinder(NewKeeper());

  TDataSet& right = binder->GetRightTable();
  EXPECT_EQ(FieldNames(right), "MATCHED;CL_NBR;CUSTOM_E_D_CODE_NUMBER;DESCRIPTION");
  EXPECT_EQ(right.FieldByName("MATCHED").DataType(), TFieldType::ftBoolean);
  EXPECT_EQ(right.FieldByName("MATCHED").DisplayLabel(), "Matched");
  EXPECT_EQ(Column(right, "CUSTOM_E_D_CODE_NUMBER"), "E1,E3,E4");
  EXPECT_EQ(Column(right, "MATCHED"), ",,");  // null until marked
  EXPECT_EQ(eds.FieldByName("CUSTOM_E_D_CODE_NUMBER").AsString(), "E3");  // the source keeps its row

  // Later changes of the source are not seen.
  eds.SetFiltered(false);
  // Appended with the filter off, so the source now shows E2 and E9 as well, while the bound table
  // keeps its three rows.
  eds.Append();
  eds.FieldByName("CUSTOM_E_D_CODE_NUMBER").SetValue("E9");
  eds.Post();
  EXPECT_EQ(right.RecordCount(), 3);
  EXPECT_EQ(Column(binder->GetLeftTable(), "CODE"), "12,13,20,21,28,29");
}

TEST_F(EDBinding, AddAndRemoveKeepTheMatchedFlagsOfBothSides) {
  auto keeper = NewKeeper();
  auto binder = NewBinder(keeper);
  TDataSet& left = binder->GetLeftTable();
  TDataSet& right = binder->GetRightTable();
  TDataSet& matches = binder->GetMatchTable();

  // Two left codes may share E1, because only the left side is unique here. Adding a pair also
  // copies the display fields of both rows into the match table.
  binder->AddMatch(12, "E1");
  binder->AddMatch(13, "E1");
  binder->AddMatch(13, "E1");  // the same pair again: nothing
  EXPECT_EQ(matches.RecordCount(), 2);
  EXPECT_EQ(Column(matches, "LEFT_CODE"), "12,13");
  EXPECT_EQ(Column(matches, "LEFT_DESCRIPTION"), "Regular Hours,Overtime Hours");
  EXPECT_EQ(Column(matches, "RIGHT_CUSTOM_E_D_CODE_NUMBER"), "E1,E1");
  EXPECT_EQ(Column(matches, "RIGHT_DESCRIPTION"), "Earning 1,Earning 1");
  // The unique left side hides its matched rows; the right side shows them.
  EXPECT_EQ(Column(left, "CODE"), "20,21,28,29");
  EXPECT_EQ(Column(right, "CUSTOM_E_D_CODE_NUMBER"), "E1,E2,E3,E4");
  EXPECT_TRUE(Matched(right, "CUSTOM_E_D_CODE_NUMBER", "E1"));

  // A matched row of the unique side cannot be matched again.
  EXPECT_EQ(MessageOf([&] { binder->AddMatch(12, "E2"); }), "addMatch: Cannot locate");
  // Here the left row is free but E7 is not among the company codes. Both sides are looked up
  // before anything is written, so a failed call leaves the match table as it was.
  EXPECT_EQ(MessageOf([&] { binder->AddMatch(20, "E7"); }), "addMatch: Cannot locate");
  EXPECT_EQ(matches.RecordCount(), 2);

  // Removing one of E1's two matches leaves it marked; removing the other
  // clears it. The left row shows again and becomes current.
  matches.First();
  // Removes the current match, which is 12 with E1. The match of 13 still uses E1, so that flag
  // has to stay.
  binder->RemoveMatch();
  EXPECT_EQ(Column(left, "CODE"), "12,20,21,28,29");
  EXPECT_EQ(left.FieldByName("CODE").AsInteger(), 12);
  EXPECT_FALSE(Matched(left, "CODE", 12));
  EXPECT_TRUE(Matched(right, "CUSTOM_E_D_CODE_NUMBER", "E1"));
  // After the first removal the remaining match is current, so no move is needed before this call.
  // It was the last one using E1, and only now is the flag cleared.
  binder->RemoveMatch();
  EXPECT_FALSE(Matched(right, "CUSTOM_E_D_CODE_NUMBER", "E1"));
  EXPECT_EQ(Column(left, "CODE"), "12,13,20,21,28,29");
  // Without a current match there is nothing to remove, and that counts as a broken precondition,
  // not as a quiet no-op.
  EXPECT_EQ(MessageOf([&] { binder->RemoveMatch(); }), "Assertion failure");
}

TEST_F(EDBinding, RemoveAllMatchesClearsTableAndFlags) {
  auto binder = NewBinder(NewKeeper());
  binder->AddMatch(12, "E1");
  binder->AddMatch(20, "E2");
  binder->AddMatch(21, "E2");
  binder->RemoveAllMatches();
  EXPECT_TRUE(binder->GetMatchTable().IsEmpty());
  EXPECT_EQ(Column(binder->GetLeftTable(), "CODE"), "12,13,20,21,28,29");
  // E1 and E2 were marked and then cleared, so they hold False. E3 and E4 were never touched and
  // are still null, which shows as empty text.
  EXPECT_EQ(Column(binder->GetRightTable(), "MATCHED"), "False,False,,");
}

TEST_F(EDBinding, AddMatchNeedsRowsOnBothSides) {
  TDataSet noEDs;
  test::MakeCompanyEDs(noEDs, 0);
  // Only the binder gets the empty source; the keeper is built from the filled one, so the failure
  // below comes from AddMatch and not from setting up.
  TBinder binder(EDCodeBinding, TDataSetFlavour::ClientDataSet, NewKeeper(), noEDs, aloha);
  // An empty side is refused before any key is looked up, hence the assertion and not "addMatch:
  // Cannot locate".
  EXPECT_EQ(MessageOf([&] { binder.AddMatch(12, "E1"); }), "Assertion failure");
  EXPECT_TRUE(binder.GetMatchTable().IsEmpty());
}

TEST_F(EDBinding, KeysOfTheCurrentRows) {
  auto binder = NewBinder(NewKeeper());
  binder->GetLeftTable().Locate("CODE", 20);
  binder->GetRightTable().Locate("CUSTOM_E_D_CODE_NUMBER", "E3");
  EXPECT_EQ(Show(binder->GetLeftKey()), "20");
  EXPECT_EQ(Show(binder->GetRightKey()), "E3");
  // The keys come back in the form AddMatch takes, so the current rows of both sides can be
  // matched directly.
  binder->AddMatch(binder->GetLeftKey(), binder->GetRightKey());
  EXPECT_EQ(binder->GetBindingDesc().Name, "EDCodeBinding");
}

TEST_F(EDBinding, ANewBinderMarksStoredMatchesAndKeepsMatchesOfVanishedCodes) {
  auto keeper = NewKeeper();
  {
    auto binder = NewBinder(keeper);
    binder->AddMatch(12, "E1");
    binder->AddMatch(13, "E4");
  }
  // E4 is gone from the server; its match stays and marks nothing.
  eds.Locate("CUSTOM_E_D_CODE_NUMBER", "E4");
  eds.Delete();
  // This binder copies E1 to E3 only and marks from the stored matches. 13 is hidden on the left
  // although its partner E4 is gone, and on the right just E1 is marked.
  auto binder = NewBinder(keeper);
  EXPECT_EQ(binder->GetMatchTable().RecordCount(), 2);
  EXPECT_EQ(Column(binder->GetLeftTable(), "CODE"), "20,21,28,29");
  EXPECT_EQ(Column(binder->GetRightTable(), "MATCHED"), "True,,");
  // The matcher works from the match table, not from the sources, so 13 still leads to the deleted
  // E4.
  EXPECT_EQ(Show(keeper->CreateMatcher()->LeftToRight(13)), "E4");
}

TEST_F(EDBinding, SavingMergesTheChangeLog) {
  auto keeper = NewKeeper();
  auto binder = NewBinder(keeper);
  binder->AddMatch(12, "E1");
  EXPECT_TRUE(keeper->IsModified());
  // Saving does two things in a fixed order: it writes the text, then merges the change log. That
  // resets the modified state, and the second save below therefore has no row states left to
  // write.
  const std::string text = keeper->SaveToString();
  EXPECT_FALSE(keeper->IsModified());
  // Written before the merge: the new row carries its change-log markup.
  EXPECT_NE(text.find("RowState=\"4\""), std::string::npos);
  EXPECT_EQ(keeper->SaveToString().find("RowState"), std::string::npos);

  binder->AddMatch(20, "E2");
  EXPECT_TRUE(keeper->IsModified());
  const std::string file = testing::TempDir() + "/matchtable.xml";
  keeper->SaveToFile(file);
  EXPECT_FALSE(keeper->IsModified());
  TDataSet loaded;
  loaded.LoadFromFile(file);
  // The rows are in memory after loading, so the file can go before they are checked.
  std::remove(file.c_str());
  EXPECT_EQ(Column(loaded, "LEFT_CODE"), "12,20");
}

TEST_F(EDBinding, StoredTextIsLoadedAsItIsWithItsChangeLogMerged) {
  const std::string stored = test::ReadPacket("edcodes_changelog.xml");
  auto keeper = NewKeeper(stored);
  // Merging the loaded change log must leave the keeper unmodified, or stored matches would count
  // as changed as soon as they were opened.
  EXPECT_FALSE(keeper->IsModified());
  EXPECT_TRUE(dialogs.dialogs->shown.empty());
  EXPECT_EQ(Column(keeper->GetMatchTable(), "LEFT_CODE"), "12,20,13");
}

TEST_F(EDBinding, StoredTextThatIsNotAPacketIsReportedAndTheTableBuiltAnew) {
  auto keeper = NewKeeper("MappingOfSomethingElse");
  // ASSERT stops the test here when no dialog was shown; the next lines index the first entry and
  // would read past the end.
  ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs.dialogs->shown[0].kind, TScriptedDialogs::Shown::Error);
  EXPECT_FALSE(dialogs.dialogs->shown[0].text.empty());
  TDataSet& table = keeper->GetMatchTable();
  EXPECT_EQ(FieldNames(table), "LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER;RIGHT_DESCRIPTION");
  // Reporting the error is not enough: the newly built table has to accept matches as usual.
  auto binder = NewBinder(keeper);
  binder->AddMatch(12, "E1");
  EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(EDBinding, DescriptionsThatDoNotFitTheSourcesAreRefused) {
  // Changes a copy, because the other tests use the same EDCodeBinding. NAME is not a field of the
  // company codes, and building the match table already fails on it.
  TBindingDesc missing = EDCodeBinding;
  missing.Right.DisplayFields = "CUSTOM_E_D_CODE_NUMBER;NAME";
  EXPECT_THROW(TMatchTableKeeper(missing, TDataSetFlavour::ClientDataSet, "", eds, aloha), EDatabaseError);

  // The bound table's MATCHED column meets a source column of another type.
  TDataSet clash;
  clash.AddFieldDef("CUSTOM_E_D_CODE_NUMBER", TFieldType::ftString, 20);
  clash.AddFieldDef("DESCRIPTION", TFieldType::ftString, 20);
  // The binder puts its own boolean MATCHED first and then copies the source fields, so this
  // string field of the same name collides. The keeper uses the normal source and is built without
  // trouble.
  clash.AddFieldDef("MATCHED", TFieldType::ftString, 1);
  clash.CreateDataSet();
  EXPECT_EQ(MessageOf([&] { TBinder(EDCodeBinding, TDataSetFlavour::ClientDataSet, NewKeeper(), clash, aloha); }),
            "Assertion failure");

  TBindingDesc extra = EDCodeBinding;
  extra.ExtraFields = "object FLAG: TStringField end";
  EXPECT_THROW(TMatchTableKeeper(extra, TDataSetFlavour::ClientDataSet, "", eds, aloha), Exception);
}

TEST(FieldCopy, KeepsTypeDetailsAndRefusesAnotherTypeUnderTheSameName) {
  TDataSet source;
  TFieldDef& amount = source.AddFieldDef("AMOUNT", TFieldType::ftBCD, 2);
  amount.Precision = 12;
  amount.Visible = false;
  source.AddFieldDef("STATE", TFieldType::ftFixedChar, 2);
  source.AddFieldDef("NAME", TFieldType::ftWideString, 30).ReadOnly = true;
  source.AddFieldDef("ID", TFieldType::ftInteger, 0, true);
  source.CreateDataSet();

  TDataSet target;
  for (int i = 0; i < source.FieldCount(); ++i) CopyFieldDef(target, source.Fields(i), "LEFT_");
  // Copying a name that is already there with the same type adds nothing. The target therefore
  // ends with four fields after five copies.
  CopyFieldDef(target, source.FieldByName("NAME"), "LEFT_");  // the same name again: one field
  target.CreateDataSet();
  EXPECT_EQ(FieldNames(target), "LEFT_AMOUNT;LEFT_STATE;LEFT_NAME;LEFT_ID");
  EXPECT_EQ(target.FieldByName("LEFT_AMOUNT").DataType(), TFieldType::ftBCD);
  EXPECT_EQ(target.FieldByName("LEFT_AMOUNT").Precision(), 12);
  EXPECT_FALSE(target.FieldByName("LEFT_AMOUNT").Visible());
  EXPECT_EQ(target.FieldByName("LEFT_STATE").DataType(), TFieldType::ftFixedChar);
  // Not everything is carried over: precision and visibility are kept, but a wide string turns
  // into a plain one, and the read-only and required marks are dropped.
  EXPECT_EQ(target.FieldByName("LEFT_NAME").DataType(), TFieldType::ftString);
  EXPECT_FALSE(target.FieldByName("LEFT_NAME").ReadOnly());
  EXPECT_FALSE(target.FieldByName("LEFT_ID").Required());

  TDataSet other;
  // The prefixed name is taken by a string while the source ID is an integer. Keeping either type
  // silently would be wrong for one of them, so the copy asserts.
  other.AddFieldDef("LEFT_ID", TFieldType::ftString, 10);
  EXPECT_THROW(CopyFieldDef(other, source.FieldByName("ID"), "LEFT_"), EAssertionFailed);
}

}  // namespace
}  // namespace tai
