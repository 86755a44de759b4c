/*
 * Builds grid column entries from dataset fields and turns an entry into a tab-separated line and
 * back. AddFieldListColumns passes its columns through AddGridColumn, which drops equal entries,
 * while VisibleFieldColumns fills a new list directly. Reading a line is lenient: parts that are
 * absent get defaults instead of raising an error.
 */
#include "common/recomp/gridcolumns.h"

#include <algorithm>

#include "common/base/strutils.h"

namespace tai {

namespace {
constexpr int kMaxColumnWidth = 30;

// A line without a tab, even an empty one, gives one part, so ParseGridColumnLine can take
// parts[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}
}  // namespace

std::string GridColumnLine(const TGridColumn& column) {
  return column.FieldName + "\t" + std::to_string(column.Width) + "\t" + column.Title + "\t" +
         (column.ReadOnly ? "T" : "F");
}

TGridColumn ParseGridColumnLine(const std::string& line) {
  const std::vector<std::string> parts = SplitTabs(line);
  TGridColumn column;
  column.FieldName = parts[0];
  if (parts.size() > 1 && !Trim(parts[1]).empty()) {
    // Text that is no number, or too large for an int, makes stoi throw and the width becomes 0;
    // "12px" reads as 12, since stoi stops at the first other character.
    try {
      column.Width = std::stoi(parts[1]);
    } catch (const std::exception&) {
      column.Width = 0;
    }
  }
  column.Title = parts.size() > 2 ? parts[2] : column.FieldName;
  column.ReadOnly = parts.size() > 3 && Trim(parts[3]) == "T";
  return column;
}

void AddGridColumn(std::vector<TGridColumn>& columns, const TGridColumn& column) {
  // Equality covers all four members, so the same field with another title or width is added as
  // well.
  if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
}

void AddFieldListColumns(std::vector<TGridColumn>& columns, const std::string& fieldList, const TDataSet& source,
                         const std::string& prefix) {
  for (TField* field : source.FieldList(fieldList)) {
    TGridColumn column;
    column.FieldName = prefix + field->FieldName();
    column.Width = std::min(field->DisplayWidth(), kMaxColumnWidth);
    column.Title = field->DisplayLabel();
    AddGridColumn(columns, column);
  }
}

std::vector<TGridColumn> VisibleFieldColumns(const TDataSet& dataSet) {
  std::vector<TGridColumn> columns;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const TField& field = dataSet.Fields(i);
    if (field.Visible()) columns.push_back({field.FieldName(), field.DisplayWidth(), field.DisplayLabel(), false});
  }
  return columns;
}

}  // namespace tai
