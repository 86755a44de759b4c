// Suggested matches from the texts of the rows, on realistic codes.
#include "common/binder/textautomapper.h"

#include <gtest/gtest.h>

#include "common/binder/bindings.h"
#include "tests/common/binder/binderfixture.h"

namespace tai {
namespace {

TEST(TextAutoMapper, WordsAreReadAsPeopleReadThem) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"SERVER 1", {"server", "1"}},
      {"Server1", {"server", "1"}},
      {"server 01", {"server", "1"}},
      {"Credit-Card  Tips", {"credit", "card", "tips"}},
      {"Charge Tips", {"credit", "card", "tips"}},
      {"Reg. Hrs", {"regular", "hours"}},
      {"OT", {"overtime"}},
      {"  ", {}},
      {"E010", {"e", "10"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(ComparedWords(text), words) << text;
}

TEST(TextAutoMapper, SimilarityOfTexts) {
  EXPECT_EQ(TextSimilarity("SERVER 1", "Server1"), 1.0);
  EXPECT_EQ(TextSimilarity("Credit Card Tips", "Charge Tips"), 1.0);
  EXPECT_GT(TextSimilarity("Regular Hours", "Regular"), 0.6);
  EXPECT_GT(TextSimilarity("Bartender", "Bartendr"), 0.8);   // a typo
  EXPECT_GT(TextSimilarity("Dishwasher", "Dish"), 0.7);      // an abbreviation
  EXPECT_EQ(TextSimilarity("Server 1", "Server 2"), 0.5);    // numbers only when equal
  EXPECT_EQ(TextSimilarity("Sales", "Overtime"), 0.0);
  EXPECT_EQ(TextSimilarity("", "Sales"), 0.0);
}

// A right table of code and description, as the company's E/D codes or jobs.
void MakeCodeTable(TDataSet& ds, const char* keyField, const char* textField,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
  ds.AddFieldDef(keyField, TFieldType::ftString, 20);
  ds.AddFieldDef(textField, TFieldType::ftString, 40);
  ds.CreateDataSet();
  for (const auto& [key, text] : rows) {
    ds.Append();
    ds.FieldByName(keyField).SetValue(key);
    ds.FieldByName(textField).SetValue(text);
    ds.Post();
  }
  ds.First();
}

// The suggestion for the left row showing the text.
Variant SuggestionFor(TDataSet& left, const std::string& field, const Variant& value, const TBindingDesc& desc,
                      TDataSet& right) {
  EXPECT_TRUE(left.Locate(field, value));
  return TTextAutoMapper().SuggestMatch(left, desc, right);
}

TEST(TextAutoMapper, AlohaFieldsFindTheCompanysEDCodes) {
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION",
                {{"D05", "Uniform"}, {"E01", "Regular"}, {"E02", "Overtime"}, {"E07", "Declared Tips"},
                 {"E08", "Cash Tips"}, {"E09", "Sales"}, {"E10", "Charge Tips"}});
  eds.Last();
  const std::pair<const char*, const char*> expected[] = {
      {"Regular Hours", "E01"}, {"Overtime Hours", "E02"}, {"Declared Tips", "E07"},
      {"Cash Tips", "E08"},     {"Sales", "E09"},          {"Credit Card Tips", "E10"}};
  for (const auto& [field, code] : expected)
    EXPECT_EQ(SuggestionFor(fields, "DESCRIPTION", field, EDCodeBinding, eds).AsString(), code) << field;
  EXPECT_EQ(eds.RecNo(), eds.RecordCount());  // the right cursor stays where it was
}

TEST(TextAutoMapper, NoSuggestionWhenNoRowIsClearlyBest) {
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  // Two kinds of tips and no other: "Cash Tips" is clear, "Credit Card Tips" is not.
  MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION", {{"E07", "Declared Tips"}, {"E08", "Cash Tips"}});
  EXPECT_EQ(SuggestionFor(fields, "DESCRIPTION", "Cash Tips", EDCodeBinding, eds).AsString(), "E08");
  EXPECT_TRUE(SuggestionFor(fields, "DESCRIPTION", "Credit Card Tips", EDCodeBinding, eds).IsNull());
  EXPECT_TRUE(SuggestionFor(fields, "DESCRIPTION", "Sales", EDCodeBinding, eds).IsNull());  // nothing like it
}

TEST(TextAutoMapper, JobCodesFindJobsByNameAndNumber) {
  TDataSet codes, jobs;
  test::MakeCodes(codes, {"SERVER 1", "Host", "10", "BARTNDR"});
  MakeCodeTable(jobs, "DESCRIPTION", "TRUE_DESCRIPTION",
                {{"SERVER1", "Server, first floor"}, {"SERVER2", "Server, second floor"}, {"HOST", "Host"},
                 {"BARTENDER", "Bartender"}});
  EXPECT_EQ(SuggestionFor(codes, "CODE", "SERVER 1", JobsBinding, jobs).AsString(), "SERVER1");
  EXPECT_EQ(SuggestionFor(codes, "CODE", "Host", JobsBinding, jobs).AsString(), "HOST");
  EXPECT_EQ(SuggestionFor(codes, "CODE", "BARTNDR", JobsBinding, jobs).AsString(), "BARTENDER");
  EXPECT_TRUE(SuggestionFor(codes, "CODE", "10", JobsBinding, jobs).IsNull());  // a number names no job
}

}  // namespace
}  // namespace tai
