/*
 * Checks the answers of matchers over match tables that come from a binder, from rows written by
 * hand and from stored packets. Tests on the fixture add matches through the binder, ask the
 * shared keeper for a matcher, and compare its answers as text made by Show. A matcher answers
 * from the rows as they were when it was created, so the order of AddMatch, RemoveMatch and
 * CreateMatcher decides what each test sees.
 */
#include "common/binder/matcher.h"

#include <gtest/gtest.h>

#include "tests/common/binder/binderfixture.h"
#include "common/binder/binder.h"
#include "common/binder/bindings.h"

namespace tai {
namespace {

using test::Show;

// A match table of the E/D binding as the binder writes it.
class EDMatcher : public ::testing::Test {
 protected:
  // The data sets are filled before the keeper and the binder are built on them. Both take the
  // right side (eds) before the left (aloha), while AddMatch takes the left key first.
  EDMatcher() {
    test::MakeAlohaFields(aloha);
    test::MakeCompanyEDs(eds);
    keeper = std::make_shared<TMatchTableKeeper>(EDCodeBinding, TDataSetFlavour::ClientDataSet, "", eds, aloha);
    binder = std::make_unique<TBinder>(EDCodeBinding, TDataSetFlavour::ClientDataSet, keeper, eds, aloha);
  }
  // Members are destroyed in reverse order, so the binder and the keeper go before the data sets
  // they were given.
  TDataSet aloha;
  TDataSet eds;
  std::shared_ptr<TMatchTableKeeper> keeper;
  std::unique_ptr<TBinder> binder;
};

// 13 is added after 20, so the two matches of E1 were not added one after the other and the lookup
// has to gather them. One match comes back as a bare value, several as an array.
TEST_F(EDMatcher, AnswersByEitherSide) {
  binder->AddMatch(12, "E1");
  binder->AddMatch(20, "E3");
  binder->AddMatch(13, "E1");
  auto matcher = keeper->CreateMatcher();
  EXPECT_EQ(matcher->GetName(), "EDCodeBinding");

  // The unique left side: one value per key, Null when unmatched.
  EXPECT_EQ(Show(matcher->LeftToRight(12)), "E1");
  EXPECT_EQ(Show(matcher->LeftToRight(20)), "E3");
  EXPECT_EQ(Show(matcher->LeftToRight(29)), "null");
  // The right side is not unique: every match, in match-table order.
  EXPECT_EQ(Show(matcher->RightToLeft("E1")), "[12,13]");
  EXPECT_EQ(Show(matcher->RightToLeft("E3")), "20");
  EXPECT_EQ(Show(matcher->RightToLeft("E2")), "null");
  EXPECT_EQ(Show(matcher->RightToLeft("e1")), "null");  // strings compare exactly
  // A Null key is answered like a key without a match; it does not raise.
  EXPECT_EQ(Show(matcher->RightToLeft(Variant::Null())), "null");

  // Several fields, separated by semicolons, give one array in the order of the list; a single
  // field gives the bare value.
  EXPECT_EQ(Show(matcher->LookupByLeft(13, "LEFT_DESCRIPTION;RIGHT_DESCRIPTION")), "[Overtime Hours,Earning 1]");
  EXPECT_EQ(Show(matcher->LookupByRight("E3", "LEFT_DESCRIPTION")), "Declared Tips");
  // With two matching rows and two fields the answer is nested: one inner array for each row.
  EXPECT_EQ(Show(matcher->LookupByRight("E1", "LEFT_CODE;LEFT_DESCRIPTION")),
            "[[12,Regular Hours],[13,Overtime Hours]]");
  // Both keys have matches here, so it is the unknown field name that raises.
  EXPECT_THROW(matcher->LookupByRight("E1", "LEFT_NOTHING"), EDatabaseError);
  EXPECT_THROW(matcher->LookupByLeft(12, "LEFT_NOTHING"), EDatabaseError);
}

TEST_F(EDMatcher, SeesTheMatchTableAsItWasWhenCreatedAndOutlivesIt) {
  binder->AddMatch(12, "E1");
  auto before = keeper->CreateMatcher();
  binder->AddMatch(13, "E1");
  // RemoveMatch takes no key and works on the current row, so the cursor has to be moved to the
  // first match before the call.
  binder->GetMatchTable().First();
  binder->RemoveMatch();  // 12 -> E1
  EXPECT_EQ(Show(before->LeftToRight(13)), "null");
  EXPECT_EQ(Show(before->LeftToRight(12)), "E1");
  EXPECT_EQ(Show(before->RightToLeft("E1")), "12");

  auto after = keeper->CreateMatcher();
  // The binder was handed the same shared keeper, so both are dropped before the matchers are
  // asked again.
  binder.reset();
  keeper.reset();
  EXPECT_EQ(Show(after->RightToLeft("E1")), "13");
  EXPECT_EQ(Show(before->RightToLeft("E1")), "12");
}

TEST_F(EDMatcher, DumpIsTheNameThenTheSnapshotAsCsv) {
  binder->AddMatch(12, "E1");
  binder->AddMatch(21, "E2");
  // Lines end in CR LF, the last one too. The descriptions are quoted, while the codes and the
  // column names stand bare.
  EXPECT_EQ(keeper->CreateMatcher()->Dump(),
            "EDCodeBinding\r\n"
            "LEFT_DESCRIPTION,LEFT_CODE,RIGHT_CUSTOM_E_D_CODE_NUMBER,RIGHT_DESCRIPTION\r\n"
            "\"Regular Hours\",12,E1,\"Earning 1\"\r\n"
            "\"Cash Tips\",21,E2,\"Earning 2\"\r\n");
}

TEST(Matcher, ComparesKeysOfASideThatIsNotUniqueByTheVariantComparison) {
  // A hand-made match table: the right side's key is a number.
  TBindingDesc desc = EDCodeBinding;
  // The hand-made columns below follow the prefix rule: key field NBR of the right side is looked
  // up as RIGHT_NBR.
  desc.Right = {"Numbers", false, "NBR", "NBR"};
  TDataSet table;
  table.AddFieldDef("LEFT_CODE", TFieldType::ftInteger);
  table.AddFieldDef("RIGHT_NBR", TFieldType::ftFloat);
  table.CreateDataSet();
  // Only the first pair names its type: it fixes the elements as int and double, and the braces
  // after it are converted to that. 7.0 appears twice so that one key has two answers.
  for (auto [left, right] : {std::pair{1, 7.0}, {2, 7.5}, {3, 7.0}, {4, 0.0}}) {
    table.Append();
    table.SetFieldValues("LEFT_CODE;RIGHT_NBR", Variant::Array({left, right}));
    table.Post();
  }
  TMatcher matcher(desc, table);
  // An integer finds the rows stored as floating point.
  EXPECT_EQ(Show(matcher.RightToLeft(7)), "[1,3]");
  EXPECT_EQ(Show(matcher.RightToLeft("7")), "[1,3]");  // a string by its numeric value
  EXPECT_EQ(Show(matcher.RightToLeft(7.5)), "2");
  // Negative zero equals the stored 0.0 as a number, though the two differ in their bits and can
  // differ as text.
  EXPECT_EQ(Show(matcher.RightToLeft(-0.0)), "4");
  EXPECT_EQ(Show(matcher.RightToLeft(8)), "null");
}

TEST(Matcher, KeysOfSeveralFieldsAreArrays) {
  test::TDialogsInstalled dialogs;
  TDataSet batchIds, dbdts;
  test::MakeCodes(batchIds, {"B01", "B02", "B03"});
  test::MakeDivisionsAndBranches(dbdts);
  TBindingDesc desc = DBDTBindingAtLevel(DBDTBinding, 2);
  desc.Right.Unique = false;  // the scanning path with several key fields
  auto keeper = std::make_shared<TMatchTableKeeper>(desc, TDataSetFlavour::ClientDataSet, "", dbdts, batchIds);
  TBinder binder(desc, TDataSetFlavour::ClientDataSet, keeper, dbdts, batchIds);
  binder.AddMatch("B01", Variant::Array({"D1", "B2"}));
  binder.AddMatch("B02", Variant::Array({"D2", "B1"}));
  auto matcher = keeper->CreateMatcher();
  EXPECT_EQ(Show(matcher->LeftToRight("B01")), "[D1,B2]");
  EXPECT_EQ(Show(matcher->RightToLeft(Variant::Array({"D2", "B1"}))), "B02");
  // D1 occurs in the first match and B1 in the second, but no single row holds both, so there is
  // no answer.
  EXPECT_EQ(Show(matcher->RightToLeft(Variant::Array({"D1", "B1"}))), "null");
  // A key must have as many parts as the side has key fields. A bare value or an array of one
  // raises for this key of two fields, where a wrong value of the right shape gives Null.
  EXPECT_THROW(matcher->RightToLeft("D1"), EDatabaseError);
  EXPECT_THROW(matcher->RightToLeft(Variant::Array({"D1"})), EDatabaseError);
}

// Match tables stored by the earlier Windows program load and answer.
TEST(StoredMatchTables, PacketsOfTheEarlierProgramGiveTheSameAnswers) {
  test::TDialogsInstalled dialogs;
  TDataSet aloha, eds, jobCodes, jobs, batchIds, dbdts;
  test::MakeAlohaFields(aloha);
  test::MakeCompanyEDs(eds);
  test::MakeCodes(jobCodes, {"101", "102", "103"});
  jobs.AddFieldDef("DESCRIPTION", TFieldType::ftString, 20);
  jobs.AddFieldDef("TRUE_DESCRIPTION", TFieldType::ftString, 40);
  // The jobs table stays without rows, so SERVER and COOK below can only come from the stored
  // packet.
  jobs.CreateDataSet();
  test::MakeCodes(batchIds, {"B01", "B02"});
  test::MakeDivisionsAndBranches(dbdts);

  // The keeper lives only for this call and the returned matcher outlives it. Loading a packet
  // must not count as a modification, whether or not the packet carries a change log.
  auto matcher = [&](const TBindingDesc& desc, const char* packet, TDataSet& right, TDataSet& left) {
    TMatchTableKeeper keeper(desc, TDataSetFlavour::ClientDataSet, test::ReadPacket(packet), right, left);
    EXPECT_FALSE(keeper.IsModified()) << packet;
    return keeper.CreateMatcher();
  };

  auto ed = matcher(EDCodeBinding, "edcodes.xml", eds, aloha);
  EXPECT_EQ(Show(ed->LeftToRight(12)), "E1");
  EXPECT_EQ(Show(ed->LeftToRight(28)), "E10");  // a code the company no longer has
  EXPECT_EQ(Show(ed->LeftToRight(21)), "null");
  EXPECT_EQ(Show(ed->RightToLeft("E1")), "[12,13]");

  auto edLog = matcher(EDCodeBinding, "edcodes_changelog.xml", eds, aloha);
  EXPECT_EQ(Show(edLog->LeftToRight(20)), "E2");    // modified after the last save
  EXPECT_EQ(Show(edLog->LeftToRight(21)), "null");  // deleted after the last save
  EXPECT_EQ(Show(edLog->RightToLeft("E1")), "[12,13]");

  auto job = matcher(JobsBinding, "jobs_changelog.xml", jobs, jobCodes);
  EXPECT_EQ(Show(job->LeftToRight("102")), "SERVER");
  EXPECT_EQ(Show(job->RightToLeft("COOK")), "[101,103]");

  auto dbdt = matcher(DBDTBindingAtLevel(DBDTBinding, 2), "dbdt_level2.xml", dbdts, batchIds);
  EXPECT_EQ(Show(dbdt->LeftToRight("B01")), "[D1,B2]");
  EXPECT_EQ(Show(dbdt->RightToLeft(Variant::Array({"D2", "B1"}))), "B02");
  // Loading the packets and asking the matchers brought up no dialog.
  EXPECT_TRUE(dialogs.dialogs->shown.empty());
}

}  // namespace
}  // namespace tai
