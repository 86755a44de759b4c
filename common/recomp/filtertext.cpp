/*
 * Converts between the filter dialog's rows and a dataset filter text. BuildFilter writes one
 * clause per filled row behind a prefix that is always true, and LoadFilter takes the same grammar
 * apart from left to right, so a change to the clause format, the prefix or the quoting in one
 * must be matched in the other. The wildcard functions swap only the characters next to quotes.
 */
#include "common/recomp/filtertext.h"

#include "common/base/commonfunctions.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Removes one leading and one trailing occurrence of c.
std::string StripOne(std::string text, char c) {
  if (!text.empty() && text.front() == c) text.erase(0, 1);
  if (!text.empty() && text.back() == c) text.pop_back();
  return text;
}

std::string FieldNameOf(std::string text) {
  text = Trim(text);
  // The 6 skips "Upper(" and the 7 also counts the closing parenthesis: "Upper(Name)" has 11
  // characters, so 4 are kept, "Name".
  if (StartsWithNoCase(text, "Upper(") && !text.empty() && text.back() == ')') text = Trim(text.substr(6, text.size() - 7));
  return text;
}

std::string QuotedValue(const std::string& value) { return ReplaceAll(value, "'", "''"); }

}  // namespace

std::vector<TFilterRow> FilterRowsOfEntries(const std::vector<std::string>& entries) {
  std::vector<TFilterRow> rows;
  for (const std::string& entry : entries) {
    TFilterRow row;
    const size_t first = entry.find('\t');
    row.FieldName = entry.substr(0, first);
    if (first != std::string::npos) {
      const size_t second = entry.find('\t', first + 1);
      if (second != std::string::npos) {
        const size_t third = entry.find('\t', second + 1);
        // For "CODE\tx\tCode\ty" the tabs are at 4, 6 and 11, so the title is the 4 characters
        // from 7, "Code".
        row.Title = entry.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
      }
    }
    if (row.Title.empty()) row.Title = row.FieldName;
    rows.push_back(row);
  }
  return rows;
}

void LoadFilter(const std::string& filterText, TFilterForm& form) {
  for (TFilterRow& row : form.Rows) row.Value.clear();
  form.Not = false;
  form.ExactMatch = false;
  std::string text = filterText;
  // The prefix has to go before the loop, which would otherwise read its "=" as the operator of a
  // first clause.
  if (text.rfind("1=1 AND ", 0) == 0) {
    text.erase(0, 8);
    form.ExactMatch = true;
  } else if (text.rfind("0=0 AND ", 0) == 0) {
    text.erase(0, 8);
  }
  while (!text.empty()) {
    if (StartsWithNoCase(text, "not ")) {
      // BuildFilter puts "not " before every clause, while the form has one flag for all, so a
      // single negated clause sets it.
      form.Not = true;
      text.erase(0, 4);
    }
    const size_t equals = text.find('=');
    const size_t like = text.find("like");
    if (equals == std::string::npos && like == std::string::npos) break;
    // npos is the largest size_t, so this comparison also holds when only one of the two operators
    // is present; otherwise the earlier one wins.
    const bool isLike = like < equals;
    const size_t op = isLike ? like : equals;
    const std::string fieldName = FieldNameOf(text.substr(0, op));
    std::string rest = text.substr(op + (isLike ? 4 : 1));
    const size_t andPos = rest.find(" AND ");
    std::string value = Trim(rest.substr(0, andPos));
    text = andPos == std::string::npos ? std::string() : rest.substr(andPos + 5);
    // Quotes come off before the percent signs inside them: "'%O''NEIL%'" becomes "O''NEIL", and
    // the next step makes it "O'NEIL".
    value = StripOne(StripOne(value, '\''), '%');
    value = ReplaceAll(value, "''", "'");
    // A clause on a field the form doesn't list is dropped, and of two clauses on the same field
    // the later one stays.
    for (TFilterRow& row : form.Rows)
      if (SameText(row.FieldName, fieldName)) row.Value = value;
  }
}

std::string BuildFilter(const TFilterForm& form, const TDataSet& dataSet, bool caseInsensitive) {
  std::vector<std::string> clauses;
  for (const TFilterRow& row : form.Rows) {
    if (row.Value.empty()) continue;
    std::string clause = form.Not ? "not " : "";
    const TField* field = dataSet.FindField(row.FieldName);
    // With caseInsensitive, O'Neil in a string field Name gives "Upper(Name) like '%O''NEIL%'". A
    // field the dataset doesn't know takes the "=" branch.
    if (field && IsStringType(field->DataType())) {
      const std::string value = QuotedValue(caseInsensitive ? UpperCase(row.Value) : row.Value);
      clause += caseInsensitive ? "Upper(" + row.FieldName + ")" : row.FieldName;
      clause += form.ExactMatch ? " like '" + value + "'" : " like '%" + value + "%'";
    } else {
      clause += row.FieldName + " = '" + QuotedValue(row.Value) + "'";
    }
    clauses.push_back(clause);
  }
  // With no values there is no prefix either, so the Not and Exact Match choices aren't recorded.
  if (clauses.empty()) return {};
  return (form.ExactMatch ? "1=1 AND " : "0=0 AND ") + JoinStrings(clauses, " AND ");
}

std::string FilterToDialogWildcards(const std::string& filterText) {
  // A star inside the value stays: "'*a*b*'" becomes "'%a*b%'".
  return ReplaceAll(ReplaceAll(filterText, "*'", "%'"), "'*", "'%");
}

std::string FilterFromDialogWildcards(const std::string& filterText) {
  return ReplaceAll(ReplaceAll(filterText, "%'", "*'"), "'%", "'*");
}

}  // namespace tai
