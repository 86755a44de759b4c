/*
 * Builds each grid's columns by handing field lists from the binding's description to
 * AddFieldListColumns, along with the table that has those fields. The side grids pass no prefix;
 * the match grid passes the side's prefix with the side's own table.
 */
#include "common/binder/bindercolumns.h"

namespace tai {

std::vector<TGridColumn> LeftGridColumns(IBinder& binder) {
  std::vector<TGridColumn> columns;
  AddFieldListColumns(columns, binder.GetBindingDesc().Left.DisplayFields, binder.GetLeftTable(), "");
  return columns;
}

std::vector<TGridColumn> RightGridColumns(IBinder& binder) {
  std::vector<TGridColumn> columns;
  AddFieldListColumns(columns, binder.GetBindingDesc().Right.DisplayFields, binder.GetRightTable(), "");
  return columns;
}

std::vector<TGridColumn> MatchGridColumns(IBinder& binder) {
  const TBindingDesc desc = binder.GetBindingDesc();
  TDataSet& match = binder.GetMatchTable();
  std::vector<TGridColumn> columns;
  for (int i = 0; i < match.FieldCount(); ++i) {
    const std::string& name = match.Fields(i).FieldName();
    // rfind from position 0 tests whether the name starts with the prefix: "LEFT_CODE" is skipped
    // here, and its column comes from the side's field lists below.
    if (name.rfind(kLeftPrefix, 0) != 0 && name.rfind(kRightPrefix, 0) != 0)
      AddFieldListColumns(columns, name, match, "");
  }
  AddFieldListColumns(columns, desc.Left.DisplayFields, binder.GetLeftTable(), kLeftPrefix);
  if (!desc.HideKeyColumns) AddFieldListColumns(columns, desc.Left.KeyFields, binder.GetLeftTable(), kLeftPrefix);
  AddFieldListColumns(columns, desc.Right.DisplayFields, binder.GetRightTable(), kRightPrefix);
  if (!desc.HideKeyColumns) AddFieldListColumns(columns, desc.Right.KeyFields, binder.GetRightTable(), kRightPrefix);
  return columns;
}

}  // namespace tai
