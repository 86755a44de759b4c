/*
 * Checks filter expressions by running them against a small fixed table and comparing the rows
 * that pass with a string of row numbers. Lookup turns a field name into a column index and type,
 * Matching parses an expression and evaluates it on the rows of kRows, and CheckCases does so for
 * a list of cases. Malformed text goes through ParseError, which hands back the message of the
 * raised error. The last test lists no expected rows: it evaluates many generated expressions with
 * both Parse and ParseGeneral and requires equal answers.
 */
#include "common/data/filterexpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/base/datetime.h"
#include "common/base/strutils.h"

namespace tai {
namespace {

struct FieldSpec {
  const char* name;
  TFieldType type;
};

// The position in this list is the column index that Lookup hands out, so a field added, removed
// or moved here needs the same change in each row of kRows. The names include one with a space,
// which expressions must write in square brackets.
const std::vector<FieldSpec> kFields = {
    {"NAME", TFieldType::ftString},        {"CODE", TFieldType::ftString},
    {"QTY", TFieldType::ftInteger},        {"AMOUNT", TFieldType::ftFloat},
    {"MATCHED", TFieldType::ftBoolean},    {"HIRED", TFieldType::ftDate},
    {"STARTED", TFieldType::ftDateTime},   {"LAST NAME", TFieldType::ftString},
    {"TABLE_NAME", TFieldType::ftString},  {"FIELD_NAME", TFieldType::ftString},
};

// Adds the time to the date to form a single value, so leaving out the time gives midnight. The
// date tests rely on this: row 1 of STARTED equals '2/29/2024', while row 0, at 10:30, does not
// equal '1/15/2024'.
Variant Date(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return Variant::DateTime(EncodeDate(y, m, d) + EncodeTime(h, n, s, 0));
}

// A null cell, which differs from an empty text: row 2 has "" as LAST NAME and matches = '', row 3
// has null there and matches only "is null".
const Variant N = Variant::Null();

// Rows 0-5, values in the order of kFields.
const std::vector<std::vector<Variant>> kRows = {
    {"Abby", "E01", 5, 12.5, true, Date(2024, 1, 15), Date(2024, 1, 15, 10, 30), "O'Neil", "EE",
     "POSITION_STATUS"},
    {"cABin", "E02", -3, 0.0, false, Date(2024, 2, 29), Date(2024, 2, 29), "Smith", "EE",
     "CURRENT_TERMINATION_CODE"},
    {"Zed", "e01", 12, 100.25, N, N, N, "", "CL_PERSON", "ETHNICITY"},
    {N, "D10", N, N, false, Date(2023, 12, 31), Date(2023, 12, 31, 23, 59, 59), N, "EE", "POSITION_STATUS"},
    {"ab", "E01X", 120, 7.25, true, Date(2024, 1, 15), N, "a b", "CL_PERSON", "ETHNICITY"},
    {"J\xC3\xB6hn", "12", 12, -1.5, N, Date(2024, 3, 1), Date(2024, 3, 1, 13, 5), "van Dam", "EE",
     "POSITION_STATUS"},
};

// Resolves names by a linear search that ignores letter case. An unknown name gives nullopt, which
// Parse reports as an unknown field, as for "X = 1".
TFilterExpression::FieldLookup Lookup() {
  return [](std::string_view name) -> std::optional<TFilterExpression::FieldInfo> {
    for (size_t i = 0; i < kFields.size(); ++i)
      if (SameText(name, kFields[i].name)) return TFilterExpression::FieldInfo{static_cast<int>(i), kFields[i].type};
    return std::nullopt;
  };
}

// The numbers of the rows that pass, e.g. "024".
std::string Matching(const std::string& expression, char wildcard = '%', bool caseInsensitive = false) {
  auto filter = TFilterExpression::Parse(expression, Lookup(), wildcard);
  std::string rows;
  // Rows are visited in ascending order, so expected strings must list their digits in that order.
  // One character per row works for at most ten rows; an eleventh would come out as ':'.
  for (size_t i = 0; i < kRows.size(); ++i)
    if (filter->Evaluate(kRows[i], caseInsensitive)) rows += static_cast<char>('0' + i);
  return rows;
}

struct Case {
  const char* expression;
  // An empty string means that the expression parses but no row passes; text that must fail to
  // parse belongs in the ParseError tests instead.
  const char* rows;
};

void CheckCases(const std::vector<Case>& cases, char wildcard = '%', bool caseInsensitive = false) {
  for (const Case& c : cases) {
    // Puts the expression into the failure message, since a mismatch would otherwise show only two
    // strings of digits. EXPECT_EQ lets the loop go on, so one run reports all failing cases.
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Matching(c.expression, wildcard, caseInsensitive), c.rows);
  }
}

TEST(FilterExpression, FormsTheProgramWrites) {
  CheckCases({
      {"(MATCHED<>True) or (MATCHED is null)", "1235"},
      {"TABLE_NAME='EE' and FIELD_NAME='POSITION_STATUS'", "035"},
      {"TABLE_NAME='CL_PERSON' and FIELD_NAME='ETHNICITY'", "24"},
      {"TABLE_NAME='EE' and FIELD_NAME='ETHNICITY'", ""},
      // The grid's filter dialog.
      {"0=0 AND NAME like '%ab%'", "4"},
      {"1=1 AND not CODE like 'E01'", "12345"},
      {"0=0 AND not NAME like '%b%' AND CODE like '%E0%'", "1"},
      {"Upper(NAME) like '%AB%'", "014"},
      {"1=1 AND Upper(CODE) like 'E01'", "02"},
      {"AMOUNT = '12.5'", "0"},
      {"0=0 AND QTY = '12'", "25"},
      {"0=0 AND MATCHED = 'TRUE'", "04"},
      {"0=0 AND HIRED = '1/15/2024'", "04"},
  });
}

// With '*' as the wildcard, '?' stands for one character and '%' loses its meaning. The wildcard
// is chosen when parsing, so the same pattern text can select different rows: '%ab%' finds row 4
// in the test above and nothing here.
TEST(FilterExpression, InMemoryTableUsesStarWildcards) {
  CheckCases({{"0=0 AND NAME like '*ab*'", "4"},
              {"Upper(NAME) like '*AB*'", "014"},
              {"NAME like '?b'", "4"},
              {"NAME like 'J?hn'", "5"},  // one character, even when it takes two bytes
              {"NAME like '%ab%'", ""},   // "%" is an ordinary character here
              {"1=1 AND not CODE like 'E01'", "12345"}},
             '*');
}

TEST(FilterExpression, EmptyOrBlankTextAcceptsEveryRow) {
  CheckCases({{"", "012345"}, {"   ", "012345"}, {"\t\r\n", "012345"}});
}

// Without the case-insensitive flag, capitals sort before small letters, so "e01" is greater than
// 'E01'. A null cell equals nothing, not even itself, which is why NAME = NAME leaves out row 3.
TEST(FilterExpression, TextComparesExactlyByBytes) {
  CheckCases({
      {"CODE = 'E01'", "0"},
      {"CODE = 'e01'", "2"},
      {"code = 'E01'", "0"},  // field names ignore letter case
      {"table_name = 'ee'", ""},
      {"CODE <> 'E01'", "12345"},
      {"CODE > 'E01'", "124"},  // "E02", "e01", "E01X"
      {"CODE < 'E'", "35"},
      {"'E01' = CODE", "0"},
      {"[LAST NAME] = 'O''Neil'", "0"},
      {"[last name] = ''", "2"},  // an empty text is a value, not null
      {"[LAST NAME] is null", "3"},
      {"NAME = NAME", "01245"},
      {"Lower(NAME) = 'abby'", "0"},
      {"Upper(Lower(NAME)) = 'ZED'", "2"},
      {"Upper(NAME) = Upper('zed')", "2"},
      {"NAME = 'J\xC3\xB6hn'", "5"},
  });
}

// Quoted constants are converted to the field's kind, so '12.50' equals 12.5 and blanks around the
// digits are ignored. In a text field compared with a number, only cells that read as numbers can
// match or be ordered: CODE > 5 finds just "12" in row 5, while CODE <> 12 accepts the other five
// codes.
TEST(FilterExpression, NumbersCompareByValue) {
  CheckCases({
      {"AMOUNT = 12.5", "0"},
      {"AMOUNT = '12.50'", "0"},
      {"AMOUNT = ' 12.5 '", "0"},
      {"AMOUNT > 0", "024"},
      {"AMOUNT >= 0", "0124"},
      {"AMOUNT < -1", "5"},
      {"AMOUNT <= -1.5", "5"},
      {"AMOUNT > '-1'", "0124"},
      {"QTY = 12", "25"},
      {"QTY = 12.0", "25"},
      {"QTY = -3", "1"},
      {"QTY = - 3", "1"},
      {"QTY = +5", "0"},
      {"QTY < 0.5", "1"},
      {"QTY > -3", "0245"},
      {"QTY >= -3", "01245"},
      {"QTY > AMOUNT", "45"},
      {"QTY = 9223372036854775807", ""},
      // Text against a number: read as a number when it is one.
      {"CODE = 12", "5"},
      {"CODE > 5", "5"},
      {"CODE <> 12", "01234"},
  });
}

// A constant that cannot be converted is no error. It makes = and the order comparisons false,
// while <> holds for each cell that is not null: HIRED <> '2/30/2024' passes all rows but row 2,
// whose date is null.
TEST(FilterExpression, TextThatIsNoValueOfTheFieldMatchesNothing) {
  CheckCases({
      {"AMOUNT = 'abc'", ""},
      {"AMOUNT > 'abc'", ""},
      {"AMOUNT <> 'abc'", "01245"},  // differs from every amount, but null is no amount
      {"QTY = '0x10'", ""},
      {"MATCHED = 'maybe'", ""},
      {"HIRED = '2/30/2024'", ""},
      {"HIRED <> '2/30/2024'", "01345"},
      {"HIRED = 'yesterday'", ""},
  });
}

// Comparisons with null yield false rather than a third "unknown" state, so "not" turns them into
// true. Thus MATCHED <> True gives rows 1 and 3, but not MATCHED also gives rows 2 and 5, where
// the cell is null, and not (MATCHED = Null) accepts all six rows.
TEST(FilterExpression, BooleansAndNulls) {
  CheckCases({
      {"MATCHED = True", "04"},
      {"MATCHED = false", "13"},
      {"MATCHED <> True", "13"},  // null is neither
      {"MATCHED", "04"},
      {"not MATCHED", "1235"},
      {"MATCHED = 'True'", "04"},
      {"MATCHED = 'f'", "13"},
      {"MATCHED = 1", "04"},
      {"MATCHED is null", "25"},
      {"MATCHED is not null", "0134"},
      {"MATCHED = Null", ""},
      {"MATCHED <> Null", ""},
      {"not (MATCHED = Null)", "012345"},
      {"QTY is null or AMOUNT is null", "3"},
      {"NAME is not null and QTY <> 12", "014"},
  });
}

// Constants are read as month/day/year, with an optional time in 12-hour or 24-hour form. A date
// without a time means midnight, not the whole day. Seconds count too: row 3 at 23:59:59 is later
// than '12/31/2023 11:59 PM'.
TEST(FilterExpression, DatesCompareWithShortDatesAndDateTimes) {
  CheckCases({
      {"HIRED = '1/15/2024'", "04"},
      {"HIRED = '01/15/2024'", "04"},
      {"HIRED > '1/1/2024'", "0145"},
      {"HIRED < '01/01/2024'", "3"},
      {"HIRED >= '2/29/2024' and HIRED <= '3/1/2024'", "15"},
      {"HIRED > 45000", "01345"},  // a day count
      {"STARTED = '1/15/2024 10:30 AM'", "0"},
      {"STARTED = '1/15/2024 10:30:00'", "0"},
      {"STARTED = '1/15/2024'", ""},
      {"STARTED = '2/29/2024'", "1"},
      {"STARTED > '12/31/2023 11:59 PM'", "0135"},
      {"STARTED >= '3/1/2024 1:05 pm'", "5"},
      {"HIRED = STARTED", "1"},
  });
}

// A pattern must cover the whole text, so 'ab' matches row 4 but not "Abby" or "cABin". A null
// cell matches no pattern, not even '%', whereas an empty text matches ''. Numbers are matched by
// their digits: '12%' accepts 12 and 120.
TEST(FilterExpression, LikePatterns) {
  CheckCases({
      {"NAME like 'ab'", "4"},
      {"NAME like 'Ab%'", "0"},
      {"NAME like '%n'", "15"},
      {"NAME like '_b'", "4"},
      {"NAME like 'J_hn'", "5"},
      {"NAME like '%'", "01245"},
      {"NAME not like '%'", "3"},  // "not" passes what like does not,
      {"NAME like 'a*'", ""},  // "*" is an ordinary character with "%" wildcards
      {"[LAST NAME] like ''", "2"},
      {"[LAST NAME] like '% %'", "45"},
      {"[LAST NAME] like '%''%'", "0"},
      {"CODE like 'E0_'", "01"},
      {"CODE like '%0%1%'", "024"},
      {"QTY like '12%'", "245"},  // other values by their text
      {"MATCHED like 'T%'", "04"},
  });
}

// "and" binds tighter than "or": in QTY = 5 or QTY = 12 and AMOUNT < 0, row 0 passes by the first
// part alone, and row 2 fails because its amount is 100.25. "not" covers just the comparison after
// it, so not QTY = 5 and MATCHED leaves row 4.
TEST(FilterExpression, LogicAndPrecedence) {
  CheckCases({
      {"1=1", "012345"},
      {"0=0", "012345"},
      {"1=0", ""},
      {"True", "012345"},
      {"False", ""},
      {"Null is null", "012345"},
      {"'a' < 'b'", "012345"},
      {"Upper('ab') = 'AB'", "012345"},
      {"QTY = 5 or QTY = 12 and AMOUNT < 0", "05"},
      {"(QTY = 5 or QTY = 12) and AMOUNT < 0", "5"},
      {"not QTY = 5 and MATCHED", "4"},
      {"not (QTY > 10 or AMOUNT < 0)", "013"},
      {"not not MATCHED", "04"},
      {"NOT (NAME IS NULL) AND CODE LIKE 'E%'", "014"},
      {"((((QTY = 5))))", "0"},
  });
}

// The flag goes to Evaluate, not to Parse, so one parsed filter can serve both modes. It affects
// ordering as well as equality: CODE > 'e01' gives "E02" and "E01X", while "e01" and "E01" count
// as equal to the constant.
TEST(FilterExpression, CaseInsensitiveTextAndLike) {
  CheckCases(
      {
          {"table_name = 'ee'", "0135"},
          {"CODE = 'e01'", "02"},
          {"CODE > 'e01'", "14"},
          {"Lower(NAME) = 'ABBY'", "0"},
          {"0=0 AND NAME like '%ab%'", "014"},
          {"1=1 AND not CODE like 'E01'", "1345"},
          {"NAME like 'J_HN'", "5"},
          {"AMOUNT = '12.5'", "0"},
      },
      '%', true);
}

TEST(FilterExpression, ReadsSpecialFieldNamesAndKeywordsAsNames) {
  std::vector<std::string> asked;
  // Accepts whatever name it is asked for and records it, so the test sees exactly what the parser
  // took as a field name. All names map to column 0.
  TFilterExpression::FieldLookup lookup = [&](std::string_view name) -> std::optional<TFilterExpression::FieldInfo> {
    asked.emplace_back(name);
    return TFilterExpression::FieldInfo{0, TFieldType::ftString};
  };
  auto filter = TFilterExpression::Parse("[Not Like] = 'x' and [] = '' and Upper = 'y'", lookup, '%');
  // Brackets are stripped and their content is taken literally, even if it is empty or contains
  // keywords. Upper counts as a field here because no "(" follows it.
  EXPECT_EQ(asked, (std::vector<std::string>{"Not Like", "", "Upper"}));
  // The single cell "x" satisfies the first condition but is not equal to '', so the whole "and"
  // chain is false.
  EXPECT_FALSE(filter->Evaluate(std::vector<Variant>{"x"}, false));
}

// The message of the error Parse raises for the text.
std::string ParseError(const std::string& text) {
  try {
    TFilterExpression::Parse(text, Lookup(), '%');
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  // ADD_FAILURE records the failure and carries on, which lets this function return a value; FAIL
  // could not be used here because it returns void. Callers then get an empty message, which their
  // own checks also reject.
  ADD_FAILURE() << "no error for: " << text;
  return {};
}

TEST(FilterExpression, MalformedExpressionsRaiseErrorsQuotingThem) {
  const char* const kMalformed[] = {
      "NAME = ",
      "NAME =",
      "NAME",
      "(NAME = 'x'",
      "NAME = 'x')",
      "NAME = 'x",
      "NAME = 'x' and",
      "NAME = 'x' or or QTY = 1",
      "and NAME = 'x'",
      "NAME 'x'",
      "NAME = 'x' QTY = 1",
      "NAME like QTY",
      "NAME like",
      "NAME not QTY",
      "NAME is 5",
      "NAME is not",
      "QTY = 12abc",
      "QTY = 1e999",
      "QTY == 1",
      "QTY = #1",
      "QTY = \"1\"",
      "[LAST NAME = 'x'",
      "()",
      "Upper(NAME = 'x'",
      "Upper(NAME",
      "not",
      "QTY = -",
      "QTY = - NAME",
      "NAME = 'x' and (QTY = 1",
      "like 'x'",
      "QTY = 1 and AMOUNT",
      "X = 1",
      "Upper NAME = 'x'",
  };
  for (const char* text : kMalformed) {
    SCOPED_TRACE(text);
    // The text must appear unchanged between the quotes, without escaping, even when it contains
    // double quotes itself.
    EXPECT_NE(ParseError(text).find(std::string("\"") + text + "\""), std::string::npos);
  }
}

// Positions count from 1. In NAME = 'x the opening quote is character 8. For a missing pattern the
// position is that of "like", 6, not that of the word after it.
TEST(FilterExpression, ErrorsSayWhatIsWrongAndWhere) {
  EXPECT_EQ(ParseError("NAME = "), "Filter expression \"NAME = \" is incomplete");
  EXPECT_EQ(ParseError("X = 1"), "Unknown field \"X\" in filter expression \"X = 1\"");
  EXPECT_EQ(ParseError("NAME = 'x"),
            "Filter expression \"NAME = 'x\" has an unterminated string starting at position 8");
  EXPECT_EQ(ParseError("(QTY = 1"), "Filter expression \"(QTY = 1\" lacks a \")\" for the \"(\" at position 1");
  EXPECT_EQ(ParseError("QTY = 1)"),
            "Filter expression \"QTY = 1)\" has a \")\" without a matching \"(\" at position 8");
  EXPECT_EQ(ParseError("QTY = 1 NAME"), "Filter expression \"QTY = 1 NAME\" has an unexpected \"NAME\" at position 9");
  EXPECT_EQ(ParseError("AMOUNT and QTY = 1"),
            "Filter expression \"AMOUNT and QTY = 1\" has \"AMOUNT\" where a condition is expected at position 1");
  EXPECT_EQ(ParseError("NAME like CODE"),
            "Filter expression \"NAME like CODE\" needs a quoted pattern after \"like\" at position 6");
}

TEST(FilterExpression, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  auto nested = [](const std::string& open, int levels, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  // Exactly 100 levels are still accepted; the loop below starts at 101. An even number of "not"
  // cancels out, so the second expression selects the same rows as MATCHED alone.
  EXPECT_EQ(Matching(nested("(", 100, "QTY = 5", ")")), "0");
  EXPECT_EQ(Matching(nested("not ", 100, "MATCHED", "")), "04");
  // Parentheses, "not" and function calls each have to respect the limit. The run of 100000 "(" is
  // never closed, yet the error must be about depth, so the parser has to stop at the limit before
  // it finds the text incomplete.
  for (const std::string& text : {nested("(", 101, "QTY = 5", ")"), std::string(100000, '('),
                                  nested("not ", 100000, "MATCHED", ""), nested("Upper(", 100000, "NAME", ")")}) {
    std::string message = ParseError(text);
    EXPECT_NE(message.find("is nested too deeply (more than 100 levels)"), std::string::npos);
    EXPECT_NE(message.find(text), std::string::npos);
  }
}

}  // namespace
}  // namespace tai

namespace tai {
namespace {

// The shortcuts for a field against a constant and for a text field against
// a pattern must give exactly what the general evaluation gives, for cells of
// the field's own kind and for every other kind a cell may hold.
TEST(FilterExpression, ShortcutsAgreeWithTheGeneralEvaluation) {
  const double nan = std::nan("");
  std::vector<std::vector<Variant>> rows = kRows;
  // Cells of other kinds than their fields': text in number, boolean and
  // date fields, numbers and booleans in text fields, NaN, integers beyond
  // what a double holds exactly, unassigned cells, a short row.
  rows.push_back({Variant(5), Variant(true), "12", "12.5", "True", "1/15/2024", "abc", Variant(), "", ""});
  rows.push_back({"", "e01", " 5 ", nan, "F", "x", "1/15/2024 10:30", "O'Neil", Variant(1.5), Variant(2)});
  // 9007199254740993 is 2^53 + 1, which becomes 9007199254740992 when converted to a double. With
  // one value in QTY and the other in AMOUNT, and the odd one also among the constants, an
  // evaluation that compares as doubles differs from one that compares as integers.
  rows.push_back({"\xC3\xB6h", "E01", Variant(int64_t{9007199254740993}), Variant(9007199254740992.0), Variant(1),
                  Variant(45306.0), Variant(true), N, "CL", "P"});
  rows.push_back({"Abby", "E01", Variant(false), Variant(int64_t{-3}), Variant(0.0), Variant(int64_t{45306}), N,
                  "a%b", "E_E", "70"});
  // Has only the NAME column, so conditions on the other fields refer to cells that the row lacks.
  rows.push_back({"ab"});

  std::vector<std::string> expressions;
  // Together these fields cover the six field types in kFields. The names go into the expressions
  // as they are, hence the brackets around LAST NAME.
  const char* const fields[] = {"NAME", "CODE", "QTY", "AMOUNT", "MATCHED", "HIRED", "STARTED", "[LAST NAME]"};
  const char* const constants[] = {"5",     "-3",         "12.5",          "0",           "'E01'",
                                   "'ab'",  "'12'",       "' 5 '",         "'x'",         "True",
                                   "False", "'1/15/2024'", "'10:30 AM'",   "1e300",       "9007199254740993",
                                   "Null",  "''",         "'\xC3\xB6h'",   "'True'",      "'abby'"};
  const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
  for (const char* f : fields)
    for (const char* c : constants)
      for (const char* op : ops) {
        expressions.push_back(std::string(f) + " " + op + " " + c);
        // With the constant on the left the operator has to be read the other way round: 5 < QTY
        // must select the same rows as QTY > 5.
        expressions.push_back(std::string(c) + " " + op + " " + f);
      }
  // '%\xB6%' holds only the second byte of the two-byte character in "J\xC3\xB6hn", where matching
  // by bytes and by characters could part ways. '%_%' needs at least one character, while '%%'
  // also fits an empty text.
  const char* const patterns[] = {"'%b%'", "'%B%'",  "'a%'",  "'%1%'", "'_b%'",          "'%\xC3\xB6%'", "'%%'",
                                  "'%'",   "'%ab'",  "'%e0%'", "'%\xB6%'", "'%_%'", "'%0%'",          "'%True%'"};
  for (const char* f : fields)
    for (const char* p : patterns) {
      expressions.push_back(std::string(f) + " like " + p);
      expressions.push_back(std::string(f) + " not like " + p);
    }
  // Combines comparisons and a pattern under "and", "or" and "not", since the generated
  // expressions hold one condition each.
  expressions.push_back("AMOUNT > 5 and NAME like '%b%' or not (QTY = 12)");

  // The loop takes each expression by value because '%' is replaced by '*' in the copy for the
  // second wildcard. The generated list has 2145 expressions: 1920 comparisons, 224 patterns and
  // the combined one.
  for (const char wildcard : {'%', '*'})
    for (std::string expression : expressions) {
      if (wildcard == '*')
        for (char& ch : expression)
          if (ch == '%') ch = '*';
      // Placed after the replacement so that a failure shows the text that was really parsed.
      SCOPED_TRACE(expression);
      const auto fast = TFilterExpression::Parse(expression, Lookup(), wildcard);
      // Parsed from the same text with the same lookup and wildcard, so a difference in the
      // results can only come from how the two filters evaluate. Both are then used for all eleven
      // rows in both case modes.
      const auto general = TFilterExpression::ParseGeneral(expression, Lookup(), wildcard);
      for (size_t r = 0; r < rows.size(); ++r)
        for (const bool ci : {false, true})
          EXPECT_EQ(fast->Evaluate(rows[r], ci), general->Evaluate(rows[r], ci))
              << "row " << r << (ci ? ", case-insensitive" : "");
    }
}

}  // namespace
}  // namespace tai
