/*
 * Checks the two-way conversion between a filter dialog's rows and a dataset filter text.
 * BuildFilter turns the row values and the Not and ExactMatch checks into text, and LoadFilter
 * parses such text back into a form. The fixture's dataset and form list the same three fields in
 * the same order, so the tests address rows by index, and Set overwrites what a case depends on
 * before the text is built. The last test exchanges the % and * wildcards on plain strings.
 */
#include "common/recomp/filtertext.h"

#include <gtest/gtest.h>

namespace tai {
namespace {

class FilterText : public ::testing::Test {
 protected:
  FilterText() {
    dataSet.AddFieldDef("NAME", TFieldType::ftString, 40);
    dataSet.AddFieldDef("CODE", TFieldType::ftWideString, 10);
    dataSet.AddFieldDef("NUMBER", TFieldType::ftInteger);
    dataSet.CreateDataSet();
    form.Rows = FilterRowsOfEntries({"NAME\t40\tName\tF", "CODE\t\tCode", "NUMBER\t0\tNumber\tT"});
  }
  void Set(const std::string& name, const std::string& code, const std::string& number, bool isNot = false,
           bool exact = false) {
    form.Rows[0].Value = name;
    form.Rows[1].Value = code;
    form.Rows[2].Value = number;
    form.Not = isNot;
    form.ExactMatch = exact;
  }
  TDataSet dataSet;
  TFilterForm form;
};

TEST_F(FilterText, EntriesGiveFieldNamesAndTitles) {
  std::vector<TFilterRow> rows = FilterRowsOfEntries({"NAME\t40\tName\tF", "CODE\t\tCode", "BARE"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].FieldName, "NAME");
  EXPECT_EQ(rows[0].Title, "Name");
  EXPECT_EQ(rows[1].Title, "Code");
  EXPECT_EQ(rows[2].Title, "BARE");
}

// The prefix is a condition that holds for every row, so it can carry the ExactMatch check without
// changing the result: "0=0" for off, "1=1" for on. The integer field is compared with = and a
// quoted value.
TEST_F(FilterText, BuildsOneClausePerValueWithTheChoiceRecordedInThePrefix) {
  struct Case {
    std::string name, code, number;
    bool isNot, exact, caseInsensitive;
    std::string filter;
  } cases[] = {
      {"", "", "", false, false, false, ""},
      {"SMITH", "", "", false, false, false, "0=0 AND NAME like '%SMITH%'"},
      {"SMITH", "", "42", false, true, false, "1=1 AND NAME like 'SMITH' AND NUMBER = '42'"},
      {"", "ab", "", true, false, false, "0=0 AND not CODE like '%ab%'"},
      {"ab", "", "", false, false, true, "0=0 AND Upper(NAME) like '%AB%'"},
      {"O'BRIEN", "", "", false, false, false, "0=0 AND NAME like '%O''BRIEN%'"},
  };
  for (const Case& c : cases) {
    Set(c.name, c.code, c.number, c.isNot, c.exact);
    // With caseInsensitive both sides are raised: "ab" gives Upper(NAME) like '%AB%'.
    EXPECT_EQ(BuildFilter(form, dataSet, c.caseInsensitive), c.filter);
  }
}

TEST_F(FilterText, AFilterItBuiltReadsBackToTheSameValuesAndChecks) {
  const std::tuple<std::string, std::string, std::string, bool, bool> cases[] = {
      {"SMITH", "", "", false, false}, {"SMITH", "C1", "42", false, true}, {"", "X", "7", true, false},
      {"O'BRIEN", "", "", true, true}, {"A AND B", "", "", false, false}};
  for (const auto& [name, code, number, isNot, exact] : cases) {
    Set(name, code, number, isNot, exact);
    const std::string filter = BuildFilter(form, dataSet);
    TFilterForm read;
    read.Rows = FilterRowsOfEntries({"NAME\t40\tName\tF", "CODE\t\tCode", "NUMBER\t0\tNumber\tT"});
    // A value left from an earlier load must go even when its field has no clause: the case with
    // only CODE and NUMBER expects NAME to read back empty.
    read.Rows[0].Value = "stale";
    LoadFilter(filter, read);
    if (name == "A AND B") {
      // " AND " separates clauses: a value holding it does not read back whole.
      EXPECT_NE(read.Rows[0].Value, name);
      continue;
    }
    EXPECT_EQ(read.Rows[0].Value, name) << filter;
    EXPECT_EQ(read.Rows[1].Value, code) << filter;
    EXPECT_EQ(read.Rows[2].Value, number) << filter;
    EXPECT_EQ(read.Not, isNot) << filter;
    EXPECT_EQ(read.ExactMatch, exact) << filter;
  }
}

TEST_F(FilterText, ReadsFiltersWrittenElsewhere) {
  LoadFilter("Upper(NAME) like '%AB%' AND NUMBER = '3'", form);
  EXPECT_EQ(form.Rows[0].Value, "AB");
  EXPECT_EQ(form.Rows[2].Value, "3");
  EXPECT_FALSE(form.ExactMatch);
  // The same form is loaded again, so NUMBER, still "3" from the first filter, must come back
  // empty.
  LoadFilter("NOT name like 'x'", form);  // any case of "not", field names without regard to case
  EXPECT_TRUE(form.Not);
  EXPECT_EQ(form.Rows[0].Value, "x");
  EXPECT_EQ(form.Rows[2].Value, "");
  // Neither clause fits a row, yet the "x" of the previous load is cleared and nothing is raised.
  LoadFilter("UNKNOWN = '1' AND garbage", form);  // an unknown field and text without an operator
  EXPECT_EQ(form.Rows[0].Value, "");
}

TEST_F(FilterText, TheInMemoryTablesWildcardsAreExchanged) {
  EXPECT_EQ(FilterToDialogWildcards("A like '*x*' AND B like 'y*'"), "A like '%x%' AND B like 'y%'");
  EXPECT_EQ(FilterFromDialogWildcards("0=0 AND A like '%x%'"), "0=0 AND A like '*x*'");
  EXPECT_EQ(FilterFromDialogWildcards("A = '50%'"), "A = '50*'");  // as the rule says, also inside a value
}

}  // namespace
}  // namespace tai
