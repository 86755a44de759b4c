// A bound table: a private copy of one side's source dataset with a MATCHED
// column in front, so that the binder view can hide the rows that are
// already matched. Also the field-copy rule shared with the match table.
#pragma once

#include <memory>
#include <string>

#include "common/data/dataset.h"
#include "common/binder/bindingdesc.h"

namespace tai {

inline constexpr const char* kMatchedField = "MATCHED";

// Adds to the (closed) target a definition copied from the source field,
// named prefix + the field's name, unless the target already defines that
// name; then the existing definition must have the type the copy would
// have, else EAssertionFailed. The copy keeps the field's type (a wide
// string becomes a plain string, a fixed-length string stays fixed),
// visibility, size, display label and width, and a BCD field's precision;
// it is neither required nor read-only.
void CopyFieldDef(TDataSet& target, const TField& source, const std::string& prefix);

// Whether the row at a view position is marked matched; false in a table
// without the MATCHED column.
bool IsMatchedRow(const TDataSet& table, int position);

class TBoundTable : public TBoundTableDescAdapter {
 public:
  // Copies the rows the source shows now (its filter applies), in its
  // order; later changes of the source are not seen. The source keeps its
  // current row. A unique side hides its matched rows.
  TBoundTable(TDataSetFlavour flavour, const std::string& prefix, const TBoundTableDesc& desc, TDataSet& source);

  TDataSet& DataSet() const { return *dataSet_; }
  // The KeyFields values of the current row (an array for several fields).
  Variant CurrentKey() const;

  // Sets MATCHED of the current row.
  void SetMatched(bool matched);
  // Marks every row that a match row refers to (run once, when the binder
  // is built). Both tables keep their current rows.
  void MarkAllMatched(TDataSet& matchTable);
  // Sets MATCHED of the row with this key to whether a match row still
  // refers to it; nothing when no row has the key. That row becomes the
  // current row when it is in view.
  void RefreshMatched(TDataSet& matchTable, const Variant& key);

 private:
  std::unique_ptr<TDataSet> dataSet_;
};

}  // namespace tai
