/*
 * Checks the helpers that sort a dataset, append rows to it, empty it and write it out as CSV.
 * Most sorting tests fill the same four rows with MakeCodes, change the sort, and then read back
 * both the sort in force and the resulting order of the rows. They build on the sort left by the
 * call before, so their steps cannot be reordered.
 */
#include "common/recomp/datasethelpers.h"

#include <gtest/gtest.h>

namespace tai {
namespace {

// The rows are out of order on purpose, so that a sort shows. Descriptions mix upper and lower
// case for the case-insensitive sort, and one row belongs to client 2 so that a master link has
// something to leave out.
void MakeCodes(TDataSet& ds) {
  ds.AddFieldDef("CL_NBR", TFieldType::ftInteger);
  ds.AddFieldDef("CODE", TFieldType::ftString, 10);
  ds.AddFieldDef("DESCRIPTION", TFieldType::ftString, 30);
  ds.AddFieldDef("NOTES", TFieldType::ftMemo);
  ds.CreateDataSet();
  const struct {
    int cl;
    const char* code;
    const char* description;
  } rows[] = {{1, "E02", "overtime"}, {1, "E01", "Regular"}, {2, "E03", "tips"}, {1, "D10", "Dues"}};
  for (const auto& r : rows) AppendValues(ds, "CL_NBR;CODE;DESCRIPTION", Variant::Array({r.cl, r.code, r.description}));
  ds.First();
}

// Walks the dataset in its current order and leaves it at the end, not where it stood.
std::string Codes(TDataSet& ds) {
  std::string r;
  for (ds.First(); !ds.Eof(); ds.Next()) r += (r.empty() ? "" : ",") + ds.FieldByName("CODE").AsString();
  return r;
}

// Gives the sort fields, a bar, and those of them that are descending: "CODE|CODE" is CODE
// descending, "|" is no sort.
std::string Sort(const TDataSet& ds) {
  std::string f, d;
  GetCurrentSort(ds, f, d);
  return f + "|" + d;
}

TEST(ToggleSort, CyclesAscendingDescendingAndBack) {
  TDataSet ds;
  MakeCodes(ds);
  const std::string before = Codes(ds);
  ToggleSort(ds, "CODE", false);
  EXPECT_EQ(Sort(ds), "CODE|");
  EXPECT_EQ(Codes(ds), "D10,E01,E02,E03");
  ToggleSort(ds, "CODE", false);
  EXPECT_EQ(Sort(ds), "CODE|CODE");
  EXPECT_EQ(Codes(ds), "E03,E02,E01,D10");
  // The third toggle of the same field removes the sort, so the rows return to the order in which
  // they were added.
  ToggleSort(ds, "CODE", false);
  EXPECT_EQ(Sort(ds), "|");
  EXPECT_EQ(Codes(ds), before);
}

TEST(ToggleSort, ASecondFieldReplacesOrJoinsTheFirst) {
  TDataSet ds;
  MakeCodes(ds);
  ToggleSort(ds, "CODE", false);
  ToggleSort(ds, "DESCRIPTION", false);
  EXPECT_EQ(Sort(ds), "DESCRIPTION|");
  EXPECT_EQ(Codes(ds), "D10,E02,E01,E03");  // case-insensitive: Dues, overtime, Regular, tips
  // With true the field joins the sort; with false, as above, it replaces it.
  ToggleSort(ds, "CL_NBR", true);
  EXPECT_EQ(Sort(ds), "DESCRIPTION;CL_NBR|");
  ToggleSort(ds, "NOTES", false);  // a blob field is not sortable
  EXPECT_EQ(Sort(ds), "DESCRIPTION;CL_NBR|");
}

TEST(ApplySort, MasterLinkFieldsStayFirst) {
  TDataSet clients;
  clients.AddFieldDef("CL_NBR", TFieldType::ftInteger);
  clients.CreateDataSet();
  AppendValues(clients, "CL_NBR", 1);
  clients.First();
  TDataSource source(&clients);
  // Declared after clients and source, so it is destroyed before the source it points to.
  TDataSet ds;
  MakeCodes(ds);
  ds.SetIndexFieldNames("CL_NBR");
  ds.SetMasterFields("CL_NBR");
  ds.SetMasterSource(&source);
  ToggleSort(ds, "CODE", false);
  EXPECT_EQ(Sort(ds), "CL_NBR;CODE|");
  // The master stands on client 1, so E03 of client 2 is left out.
  EXPECT_EQ(Codes(ds), "D10,E01,E02");
  ToggleSort(ds, "CODE", false);
  EXPECT_EQ(Sort(ds), "CL_NBR;CODE|CODE");
  // The link field is asked for second and descending, but it is moved to the front and stays
  // ascending.
  ApplySort(ds, "CODE;CL_NBR", "CL_NBR");
  EXPECT_EQ(Sort(ds), "CL_NBR;CODE|");
}

TEST(GetCurrentSort, ReadsIndexesAndIndexFieldNames) {
  TDataSet ds;
  MakeCodes(ds);
  EXPECT_EQ(Sort(ds), "|");
  ds.SetIndexFieldNames("CODE;CL_NBR");
  EXPECT_EQ(Sort(ds), "CODE;CL_NBR|");
  // This index is descending as a whole and names no descending fields, so both of its fields are
  // reported as such. The next one names CODE alone.
  ds.AddIndex({"ALLDESC", "CL_NBR;CODE", "", "", true, false});
  ds.SetIndexName("ALLDESC");
  EXPECT_EQ(Sort(ds), "CL_NBR;CODE|CL_NBR;CODE");
  ds.AddIndex({"SOME", "CL_NBR;CODE", "CODE", "", false, false});
  ds.SetIndexName("SOME");
  EXPECT_EQ(Sort(ds), "CL_NBR;CODE|CODE");
}

TEST(RowRoutines, EmptyOrCreateAndAppendValues) {
  TDataSet ds;
  ds.AddFieldDef("A", TFieldType::ftInteger);
  ds.AddFieldDef("B", TFieldType::ftString, 5);
  EmptyOrCreate(ds);
  EXPECT_TRUE(ds.Active());
  AppendValues(ds, "A;B", Variant::Array({1, "x"}));
  AppendValues(ds, "A", 2);
  EXPECT_THROW(AppendValues(ds, "A", "not a number"), EConvertError);
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);  // the failed append was cancelled
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.AddIndex({"I", "B", "", "", false, false});
  // The first call created the dataset; this one finds it active and removes the rows but keeps
  // the index.
  EmptyOrCreate(ds);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_NE(ds.FindIndex("I"), nullptr);
}

TEST(DataSetToCsv, HeaderAndRowsKeepingThePosition) {
  TDataSet ds;
  ds.AddFieldDef("A", TFieldType::ftInteger);
  ds.AddFieldDef("B", TFieldType::ftString, 10);
  ds.CreateDataSet();
  AppendValues(ds, "A;B", Variant::Array({1, "x"}));
  EXPECT_EQ(DataSetToCsv(ds), "A,B\r\n1,x\r\n");

  TDataSet dates;
  dates.AddFieldDef("D", TFieldType::ftDate);
  dates.AddFieldDef("T", TFieldType::ftString, 10);
  dates.CreateDataSet();
  AppendValues(dates, "D;T", Variant::Array({Variant::DateTime(EncodeDate(2026, 3, 7)), "a, b"}));
  // D is not set in this row, so it is null and is written as "" like the empty text beside it.
  AppendValues(dates, "T", "");
  dates.First();
  // Moves to the second row, where the dataset must stand again after the export has gone through
  // both.
  dates.Next();
  EXPECT_EQ(DataSetToCsv(dates), "D,T\r\n03/07/2026,\"a, b\"\r\n\"\",\"\"\r\n");
  EXPECT_EQ(dates.RecNo(), 2);
}

}  // namespace
}  // namespace tai
