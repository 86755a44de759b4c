// The column list of a grid: one entry per column, each the field name as
// the grid's dataset knows it, its display width (0: the grid chooses), its
// title and whether it is read-only. As text an entry is one line: name,
// TAB, width, TAB, title, TAB, then "T" for a read-only column or "F".
#pragma once

#include <string>
#include <vector>

#include "common/data/dataset.h"

namespace tai {

struct TGridColumn {
  std::string FieldName;
  int Width = 0;
  std::string Title;
  bool ReadOnly = false;

  bool operator==(const TGridColumn&) const = default;
};

std::string GridColumnLine(const TGridColumn& column);
// A line of the form above; a missing width reads as 0, a missing title as
// the field name, a missing flag as "F".
TGridColumn ParseGridColumnLine(const std::string& line);

// Adds a column unless an equal one is listed already.
void AddGridColumn(std::vector<TGridColumn>& columns, const TGridColumn& column);

// The columns of a field list (";"-separated) over a source table, each named
// prefix + the field's name, as wide as the source field's display width
// but at most 30, titled with its display label; equal columns once.
void AddFieldListColumns(std::vector<TGridColumn>& columns, const std::string& fieldList, const TDataSet& source,
                         const std::string& prefix);

// The columns of every visible field of an open dataset, as a grid without
// a column list shows them.
std::vector<TGridColumn> VisibleFieldColumns(const TDataSet& dataSet);

}  // namespace tai
