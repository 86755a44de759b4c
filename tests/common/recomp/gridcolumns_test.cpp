/*
 * Checks how grid columns are read from and written to tab-separated lines, how they are derived
 * from a dataset's field list, and how a view row is found by text. The column tests compare whole
 * TGridColumn values, while the search test runs on four posted rows and checks that the cursor
 * stays put.
 */
#include "common/recomp/gridcolumns.h"

#include <gtest/gtest.h>

#include "common/recomp/datasetsearch.h"

namespace tai {
namespace {

TEST(GridColumns, LinesReadAndWrite) {
  const TGridColumn column{"CHECK_DATE", 0, "Check Date", true};
  EXPECT_EQ(GridColumnLine(column), "CHECK_DATE\t0\tCheck Date\tT");
  EXPECT_EQ(ParseGridColumnLine("CHECK_DATE\t0\tCheck Date\tT"), column);
  EXPECT_EQ(ParseGridColumnLine("NAME\t12\tName\tF"), (TGridColumn{"NAME", 12, "Name", false}));
  // Missing parts get defaults: the title falls back to the field name, the width to 0 and the
  // flag to false. A width that is no number also reads as 0.
  EXPECT_EQ(ParseGridColumnLine("NAME"), (TGridColumn{"NAME", 0, "NAME", false}));
  EXPECT_EQ(ParseGridColumnLine("NAME\tx\tName"), (TGridColumn{"NAME", 0, "Name", false}));
}

TEST(GridColumns, FieldListColumnsAreAtMostThirtyWideAndListedOnce) {
  TDataSet source;
  TFieldDef& wide = source.AddFieldDef("DESCRIPTION", TFieldType::ftString, 80);
  wide.DisplayLabel = "Description";
  source.AddFieldDef("CODE", TFieldType::ftString, 6).DisplayLabel = "Code";
  source.CreateDataSet();
  std::vector<TGridColumn> columns;
  AddFieldListColumns(columns, "DESCRIPTION;CODE", source, "");
  AddFieldListColumns(columns, "CODE", source, "");             // again: once
  // The prefix makes new names, so both fields are added again, in the order of this list:
  // RIGHT_CODE, then RIGHT_DESCRIPTION.
  AddFieldListColumns(columns, "CODE;DESCRIPTION", source, "RIGHT_");
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0], (TGridColumn{"DESCRIPTION", 30, "Description", false}));
  EXPECT_EQ(columns[1], (TGridColumn{"CODE", 6, "Code", false}));
  EXPECT_EQ(columns[2].FieldName, "RIGHT_CODE");
  EXPECT_EQ(columns[3].Title, "Description");
}

TEST(DataSetSearch, FindsByWholeTextBeginningOrAnywhereFromAPosition) {
  TDataSet ds;
  ds.AddFieldDef("NAME", TFieldType::ftString, 20);
  ds.CreateDataSet();
  for (const char* name : {"Server", "Busser", "server 2", "Host"}) {
    ds.Append();
    ds.FieldByName("NAME").SetValue(name);
    ds.Post();
  }
  ds.First();
  EXPECT_EQ(FindViewRow(ds, 0, "server", TLocateMatch::Exact, false), 0);
  EXPECT_EQ(FindViewRow(ds, 0, "server", TLocateMatch::Exact, true), -1);
  // Rows count from 0 and the start row is included: from row 1, "Busser" does not begin with
  // "ser", so row 2 is found.
  EXPECT_EQ(FindViewRow(ds, 0, "ser", TLocateMatch::Beginning, false, 1), 2);
  EXPECT_EQ(FindViewRow(ds, 0, "sser", TLocateMatch::Anywhere, false), 1);
  EXPECT_EQ(FindViewRow(ds, 0, "o", TLocateMatch::Anywhere, false, 3), 3);
  EXPECT_EQ(FindViewRow(ds, 0, "x", TLocateMatch::Anywhere, false), -1);
  // The dataset has one field, so field index 5 finds nothing instead of raising.
  EXPECT_EQ(FindViewRow(ds, 5, "x", TLocateMatch::Anywhere, false), -1);
  EXPECT_EQ(ds.RecNo(), 1);  // the cursor did not move
}

}  // namespace
}  // namespace tai
