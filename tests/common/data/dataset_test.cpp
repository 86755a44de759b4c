/*
 * Checks the behaviour of TDataSet from the outside: editing, the cursor and bookmarks, searching,
 * filters, indexes, master and detail, notifications, the change log, and saving and loading. Most
 * tests start from the five rows of MakeCompanies, change something and read the view back, often
 * with Column. A change is bracketed by Append or Edit and by Post or Cancel, and the tests lean
 * on this order. The last test compares each order a view is given with std::stable_sort over a
 * copy of the rows.
 */
#include "common/data/dataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

// A company list: CL_NBR, CO_NBR, CUSTOM_COMPANY_NUMBER, NAME, ACTIVE.
void MakeCompanies(TDataSet& ds) {
  // The fields have to be defined before CreateDataSet opens the data set. Clients 1 and 2 have
  // two companies each and client 3 has one, which the master and detail tests count on. The one
  // name in lower case shows whether an order heeds letter case. On return the cursor is on the
  // first row, and a data set that logs changes holds five insertions.
  ds.AddFieldDef("CL_NBR", TFieldType::ftInteger);
  ds.AddFieldDef("CO_NBR", TFieldType::ftInteger);
  ds.AddFieldDef("CUSTOM_COMPANY_NUMBER", TFieldType::ftString, 20);
  ds.AddFieldDef("NAME", TFieldType::ftString, 40);
  ds.AddFieldDef("ACTIVE", TFieldType::ftBoolean);
  ds.CreateDataSet();
  const struct {
    int cl, co;
    const char* number;
    const char* name;
    bool active;
  } rows[] = {
      {1, 10, "100", "Heron Grill", true},  {1, 11, "101", "heron downtown", false},
      {2, 20, "200", "Blue Fin", true},     {2, 21, "201", "Anchor Bar", true},
      {3, 30, "300", "Zeta Diner", false},
  };
  for (const auto& r : rows) {
    ds.Append();
    // The items of the array go to the named fields in the same order, so both lists must have the
    // same length.
    ds.SetFieldValues("CL_NBR;CO_NBR;CUSTOM_COMPANY_NUMBER;NAME;ACTIVE",
                      Variant::Array({r.cl, r.co, r.number, r.name, r.active}));
    ds.Post();
  }
  ds.First();
}

std::vector<std::string> Column(TDataSet& ds, const std::string& field) {
  std::vector<std::string> values;
  // Listing the rows moves the cursor, so it is put back afterwards, provided the bookmark still
  // points to a row. Listeners hear of these moves like any others.
  const TBookmark keep = ds.GetBookmark();
  for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(field).AsString());
  if (ds.BookmarkValid(keep)) ds.GotoBookmark(keep);
  return values;
}

using Names = std::vector<std::string>;

TEST(DataSet, FieldsByNameWithoutRegardToCase) {
  TDataSet ds;
  MakeCompanies(ds);
  EXPECT_EQ(ds.FieldCount(), 5);
  // Compares addresses: both ways of asking must lead to the same field object, so that a label
  // set through one is seen through the other.
  EXPECT_EQ(&ds.FieldByName("name"), &ds.Fields(3));
  // FindField answers an unknown name with a null pointer, FieldByName with an exception.
  EXPECT_EQ(ds.FindField("NOPE"), nullptr);
  EXPECT_THROW(ds.FieldByName("NOPE"), EDatabaseError);
  // Until a label is set, the field name serves as one; the display width of 40 is the size from
  // the definition.
  EXPECT_EQ(ds.FieldByName("NAME").DisplayLabel(), "NAME");
  ds.FieldByName("NAME").SetDisplayLabel("Company");
  EXPECT_EQ(ds.FieldByName("NAME").DisplayLabel(), "Company");
  EXPECT_EQ(ds.FieldByName("NAME").DisplayWidth(), 40);
}

TEST(DataSet, RefusesBadDefinitions) {
  TDataSet dup;
  dup.AddFieldDef("A", TFieldType::ftString, 5);
  dup.AddFieldDef("a", TFieldType::ftInteger);
  // Field names are compared without regard to case, and the check comes at CreateDataSet, not at
  // AddFieldDef. After the failure the data set stays closed.
  EXPECT_THROW(dup.CreateDataSet(), EDatabaseError);
  EXPECT_FALSE(dup.Active());
  TDataSet unknown;
  unknown.AddFieldDef("X", TFieldType::ftUnknown);
  EXPECT_THROW(unknown.CreateDataSet(), EDatabaseError);
}

TEST(DataSet, AppendEditPostCancelDelete) {
  TDataSet ds;
  MakeCompanies(ds);
  EXPECT_EQ(ds.RecordCount(), 5);
  ds.Last();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Zeta Diner");

  // Cancel discards the new row altogether, so the count is back at five.
  ds.Append();
  ds.FieldByName("NAME").SetValue("New");
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 5);

  ds.First();
  ds.Edit();
  ds.FieldByName("NAME").SetValue("Changed");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Changed");  // the edit buffer
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Heron Grill");

  ds.Edit();
  ds.FieldByName("CO_NBR").SetValue("12");  // converted to the field's type
  ds.Post();
  EXPECT_EQ(ds.FieldByName("CO_NBR").Value().Type(), VarType::Integer);
  EXPECT_EQ(ds.FieldByName("CO_NBR").AsInteger(), 12);

  // After a deletion the cursor moves to the row that takes the place of the deleted one. Deleting
  // the last row leaves none there, so it goes to the row before.
  ds.Next();  // "heron downtown"
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Blue Fin");  // the next row
  ds.Last();
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Anchor Bar");  // the previous one at the end

  ds.Edit();
  // A value that cannot be converted is refused when it is set, not later at Post. The data set is
  // still in edit mode afterwards, hence the Cancel.
  EXPECT_THROW(ds.FieldByName("CL_NBR").SetValue("x"), EConvertError);
  EXPECT_THROW(ds.FieldByName("ACTIVE").SetValue("maybe"), EConvertError);
  ds.Cancel();
  EXPECT_THROW(ds.FieldByName("NAME").SetValue("not editing"), EDatabaseError);
}

TEST(DataSet, RequiredFieldsAndMultiFieldValues) {
  TDataSet ds;
  ds.AddFieldDef("KEY", TFieldType::ftString, 10, true);
  ds.AddFieldDef("N", TFieldType::ftInteger);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("N").SetValue(1);
  // The missing KEY stops the Post but not the editing: the new row stays open with its N, so
  // setting KEY and posting again succeeds.
  EXPECT_THROW(ds.Post(), EDatabaseError);
  ds.FieldByName("KEY").SetValue("k");
  ds.Post();
  Variant v = ds.FieldValues("KEY;N");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items()[0].AsString(), "k");
  EXPECT_EQ(v.Items()[1].AsInt(), 1);
  ds.Edit();
  // Two names need two values. The short array raises an error and the edit stays open until
  // Cancel.
  EXPECT_THROW(ds.SetFieldValues("KEY;N", Variant::Array({"only one"})), EDatabaseError);
  ds.Cancel();
}

TEST(DataSet, CursorAndBookmarks) {
  TDataSet ds;
  MakeCompanies(ds);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Next();
  ds.Next();
  const TBookmark third = ds.GetBookmark();
  // Moving on from the last row sets Eof, yet the cursor stays on that row and RecNo remains 5.
  ds.Last();
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 5);
  ds.GotoBookmark(third);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Blue Fin");
  // A bookmark ends with its row. BookmarkValid tells so quietly, while GotoBookmark throws.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(third));
  EXPECT_THROW(ds.GotoBookmark(third), EDatabaseError);

  // Without rows a field still exists and reads as null, but there is nothing that Edit or Delete
  // could work on, so both throw.
  TDataSet empty;
  empty.AddFieldDef("A", TFieldType::ftString, 1);
  empty.CreateDataSet();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.FieldByName("A").IsNull());
  EXPECT_THROW(empty.Edit(), EDatabaseError);
  EXPECT_THROW(empty.Delete(), EDatabaseError);
}

TEST(DataSet, LocateAndLookupOnOneOrSeveralFields) {
  TDataSet ds;
  MakeCompanies(ds);
  EXPECT_TRUE(ds.Locate("CUSTOM_COMPANY_NUMBER", "201"));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Anchor Bar");
  // With several fields the key is an array in the order of the names, and all parts must match
  // the same row.
  EXPECT_TRUE(ds.Locate("CL_NBR;CO_NBR", Variant::Array({1, 11})));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "heron downtown");
  EXPECT_TRUE(ds.Locate("cl_nbr", "3"));  // the key is converted to the field's type
  // A key that cannot be converted to an integer matches nothing; unlike SetValue, Locate returns
  // false and does not throw.
  EXPECT_FALSE(ds.Locate("CL_NBR", "x"));
  EXPECT_FALSE(ds.Locate("NAME", "HERON GRILL"));  // exact
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Zeta Diner");  // a failed locate does not move

  EXPECT_EQ(ds.Lookup("CO_NBR", 20, "NAME").AsString(), "Blue Fin");
  // Several result fields come back as an array in the order they are named. If no row matches,
  // the result is null, as for CO_NBR 99.
  Variant both = ds.Lookup("CO_NBR", 20, "CUSTOM_COMPANY_NUMBER;ACTIVE");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both.Items()[0].AsString(), "200");
  EXPECT_TRUE(both.Items()[1].AsBool());
  EXPECT_TRUE(ds.Lookup("CO_NBR", 99, "NAME").IsNull());
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Zeta Diner");  // lookup does not move

  // Edits are seen at once, also by a keyed lookup built before them.
  ds.Locate("CO_NBR", 20);
  ds.Edit();
  ds.FieldByName("CO_NBR").SetValue(22);
  ds.Post();
  // The company number went from 20 to 22, so the old key must no longer find the row and the new
  // one must.
  EXPECT_TRUE(ds.Lookup("CO_NBR", 20, "NAME").IsNull());
  EXPECT_EQ(ds.Lookup("CO_NBR", 22, "NAME").AsString(), "Blue Fin");
}

TEST(DataSet, NullKeysFindNullValues) {
  TDataSet ds;
  ds.AddFieldDef("K", TFieldType::ftString, 5);
  ds.AddFieldDef("V", TFieldType::ftInteger);
  ds.CreateDataSet();
  // K is never set and so stays null. A null key finds this row, while an empty text finds none
  // and the lookup returns null.
  ds.Append();
  ds.FieldByName("V").SetValue(1);
  ds.Post();
  EXPECT_EQ(ds.Lookup("K", Variant::Null(), "V").AsInt(), 1);
  EXPECT_TRUE(ds.Lookup("K", "", "V").IsNull());  // empty text is a value, not null
}

TEST(DataSet, RecordFilterAndSearchRespectTheFilter) {
  TDataSet ds;
  MakeCompanies(ds);
  // The filter receives the data set positioned on the row in question, so it reads that row
  // through the usual field access. It takes effect once SetFiltered switches it on.
  ds.SetOnFilterRecord([](TDataSet& d) { return d.FieldByName("ACTIVE").AsBoolean(); });
  ds.SetFiltered(true);
  EXPECT_EQ(Column(ds, "NAME"), (Names{"Heron Grill", "Blue Fin", "Anchor Bar"}));
  // Locate and Lookup search the rows in view and not the whole table, so a hidden row is not
  // found until the filter is off.
  EXPECT_FALSE(ds.Locate("CO_NBR", 30));  // hidden
  EXPECT_TRUE(ds.Lookup("CO_NBR", 11, "NAME").IsNull());
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_TRUE(ds.Locate("CO_NBR", 30));
}

TEST(DataSet, AnEditThatLeavesTheFilterHidesTheRow) {
  TDataSet ds;
  MakeCompanies(ds);
  ds.SetOnFilterRecord([](TDataSet& d) { return d.FieldByName("ACTIVE").AsBoolean(); });
  ds.SetFiltered(true);
  ds.First();
  ds.Edit();
  // Post applies the filter again to the changed row. Heron Grill drops out, which leaves two of
  // the three active companies, and the cursor lands on the row that followed it.
  ds.FieldByName("ACTIVE").SetValue(false);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Blue Fin");
}

TEST(DataSet, IndexesOrderTheRows) {
  TDataSet ds;
  MakeCompanies(ds);
  // An order by field names heeds letter case: capitals come before small letters, which puts
  // "heron downtown" after "Zeta Diner".
  ds.SetIndexFieldNames("NAME");
  EXPECT_EQ(Column(ds, "NAME"), (Names{"Anchor Bar", "Blue Fin", "Heron Grill", "Zeta Diner", "heron downtown"}));
  // The parts of an index are its name, its fields, the descending ones among them, the
  // case-insensitive ones among them, and two flags that make the whole index descending or
  // case-insensitive.
  ds.AddIndex({"BYNAME", "NAME", "", "", false, true});
  ds.SetIndexName("BYNAME");
  // An index by name and an order by field names exclude each other, so choosing one clears the
  // other.
  EXPECT_EQ(ds.IndexFieldNames(), "");
  EXPECT_EQ(Column(ds, "NAME"), (Names{"Anchor Bar", "Blue Fin", "heron downtown", "Heron Grill", "Zeta Diner"}));
  // Client numbers run downwards and the names inside each client upwards without regard to case,
  // so client 3 comes first and "heron downtown" precedes "Heron Grill".
  ds.AddIndex({"CLDESC", "CL_NBR;NAME", "CL_NBR", "NAME", false, false});
  ds.SetIndexName("CLDESC");
  EXPECT_EQ(Column(ds, "NAME"), (Names{"Zeta Diner", "Anchor Bar", "Blue Fin", "heron downtown", "Heron Grill"}));
  EXPECT_THROW(ds.SetIndexName("NOPE"), EDatabaseError);
  // Deleting the index in use returns the rows to the order of insertion.
  ds.DeleteIndex("CLDESC");
  EXPECT_EQ(ds.IndexName(), "");
  EXPECT_EQ(Column(ds, "CO_NBR"), (Names{"10", "11", "20", "21", "30"}));

  // A new row takes its place in the order; the cursor stays on it.
  ds.SetIndexFieldNames("NAME");
  ds.Append();
  ds.SetFieldValues("CO_NBR;NAME", Variant::Array({40, "Beach Hut"}));
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Beach Hut");
  // Beach Hut sorts between Anchor Bar and Blue Fin and so becomes row 2, although it was
  // appended.
  EXPECT_EQ(ds.RecNo(), 2);
}

TEST(DataSet, ADetailShowsTheRowsOfItsMastersCurrentRow) {
  TDataSet clients;
  clients.AddFieldDef("CL_NBR", TFieldType::ftInteger);
  clients.CreateDataSet();
  for (int cl : {1, 2, 3, 4}) {
    clients.Append();
    clients.FieldByName("CL_NBR").SetValue(cl);
    clients.Post();
  }
  clients.First();
  TDataSource clientSource(&clients);

  TDataSet companies(TDataSetFlavour::MemTable);
  MakeCompanies(companies);
  // The detail's index fields are matched with the master fields by position: rows show whose
  // CL_NBR equals that of the master's current row. Within one client they keep the order of
  // insertion.
  companies.SetIndexFieldNames("CL_NBR");
  companies.SetMasterFields("CL_NBR");
  companies.SetMasterSource(&clientSource);
  TDataSource companySource(&companies);
  int companyChanges = 0;
  companySource.OnDataChange = [&](TDataSource&, TField*) { ++companyChanges; };

  EXPECT_EQ(Column(companies, "NAME"), (Names{"Heron Grill", "heron downtown"}));
  clients.Next();
  EXPECT_EQ(Column(companies, "NAME"), (Names{"Blue Fin", "Anchor Bar"}));
  EXPECT_GT(companyChanges, 0);
  EXPECT_EQ(companies.RecNo(), 1);  // the detail starts at its first row
  // Client 4 has no companies, so the detail is empty but still open.
  clients.Locate("CL_NBR", 4);
  EXPECT_TRUE(companies.IsEmpty());

  // Switched off, the detail shows everything; on again, the master's rows.
  companies.SetMasterSource(nullptr);
  EXPECT_EQ(companies.RecordCount(), 5);
  clients.Locate("CL_NBR", 3);
  companies.SetMasterSource(&clientSource);
  EXPECT_EQ(Column(companies, "NAME"), (Names{"Zeta Diner"}));

  // A row added to the detail for the current master shows up.
  companies.Append();
  companies.SetFieldValues("CL_NBR;CO_NBR;NAME", Variant::Array({3, 31, "Second"}));
  companies.Post();
  EXPECT_EQ(companies.RecordCount(), 2);
  // The master stands on client 3, and a search in the detail does not reach beyond that client's
  // rows.
  EXPECT_FALSE(companies.Locate("CO_NBR", 10));  // another master's row
}

TEST(DataSet, DisabledControlsHearOnceWhenEnabledAgain) {
  TDataSet ds;
  MakeCompanies(ds);
  TDataSource source(&ds);
  int changes = 0;
  source.OnDataChange = [&](TDataSource&, TField*) { ++changes; };
  ds.Next();
  EXPECT_EQ(changes, 1);
  changes = 0;
  // The calls are counted: two to DisableControls need two to EnableControls. All the moves and
  // posts in between then reach the listener as a single change, sent when the count returns to
  // zero.
  ds.DisableControls();
  ds.DisableControls();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ds.Edit();
    ds.FieldByName("NAME").SetValue("x");
    ds.Post();
  }
  ds.EnableControls();
  EXPECT_EQ(changes, 0);
  ds.EnableControls();
  EXPECT_EQ(changes, 1);
}

TEST(DataSet, DataSourceFollowsItsDataSetsLifetime) {
  TDataSource source;
  {
    TDataSet ds;
    MakeCompanies(ds);
    source.SetDataSet(&ds);
  }
  // The data source outlives the data set here, so it has to let go of it when the data set is
  // destroyed and not keep a pointer to it.
  EXPECT_EQ(source.DataSet(), nullptr);
  TDataSet detail;
  MakeCompanies(detail);
  {
    // The master and its source end at the closing brace, while the detail lives on. It must lose
    // its master source and show all five rows again. Before that it shows two, since the master
    // stands on client 1.
    TDataSet master;
    MakeCompanies(master);
    TDataSource masterSource(&master);
    detail.SetIndexFieldNames("CL_NBR");
    detail.SetMasterFields("CL_NBR");
    detail.SetMasterSource(&masterSource);
    EXPECT_EQ(detail.RecordCount(), 2);
  }
  EXPECT_EQ(detail.MasterSource(), nullptr);
  EXPECT_EQ(detail.RecordCount(), 5);
}

TEST(DataSet, ChangeLogCountsAndMerges) {
  TDataSet ds;
  MakeCompanies(ds);
  // The rows were entered one by one and never merged, so each counts as one inserted row.
  EXPECT_EQ(ds.ChangeCount(), 5);
  ds.MergeChangeLog();
  EXPECT_EQ(ds.ChangeCount(), 0);
  // A Post that leaves the values as they were adds nothing to the log.
  ds.Edit();
  ds.Post();  // nothing changed
  EXPECT_EQ(ds.ChangeCount(), 0);
  ds.Edit();
  ds.FieldByName("NAME").SetValue("changed");
  ds.Post();
  ds.Next();
  ds.Delete();
  EXPECT_EQ(ds.ChangeCount(), 2);
  ds.MergeChangeLog();
  EXPECT_EQ(ds.ChangeCount(), 0);

  TDataSet table(TDataSetFlavour::MemTable);  // the in-memory table keeps no log
  MakeCompanies(table);
  EXPECT_EQ(table.ChangeCount(), 0);
  TDataSet quiet;
  // Logging has to be off before the rows are added, or their insertions would be counted.
  quiet.SetLogChanges(false);
  MakeCompanies(quiet);
  EXPECT_EQ(quiet.ChangeCount(), 0);
}

// Rows live in chunks that grow with the table (the largest are mapped on
// their own); deleted rows' places are reused. Every value must survive
// all of that, long texts included.
TEST(DataSet, ALargeTableKeepsEveryValueThroughDeletesAndReuse) {
  const auto text = [](int id) { return "a text longer than a short string, row " + std::to_string(id); };
  TDataSet ds;
  ds.AddFieldDef("ID", TFieldType::ftInteger);
  ds.AddFieldDef("TEXT", TFieldType::ftString, 60);
  ds.AddFieldDef("AMOUNT", TFieldType::ftFloat);
  ds.CreateDataSet();
  std::map<int, std::string> expected;
  // Each row is noted in a plain map as well, which later serves as the reference. The amount id +
  // 0.5 has an exact binary form and can be worked out again from the id.
  const auto add = [&](int id) {
    ds.Append();
    ds.SetFieldValues("ID;TEXT;AMOUNT", Variant::Array({id, text(id), id + 0.5}));
    ds.Post();
    expected[id] = text(id);
  };
  for (int id = 0; id < 40000; ++id) add(id);
  ds.MergeChangeLog();
  // Removes 413 rows spread over the whole table, with ids 0, 97, 194 and so on up to 39964. Id
  // 5000 is not a multiple of 97 and stays for the edit below.
  for (int id = 0; id < 40000; id += 97) {
    ASSERT_TRUE(ds.Locate("ID", id));
    ds.Delete();
    expected.erase(id);
  }
  ASSERT_TRUE(ds.Locate("ID", 5000));
  ds.Edit();
  ds.FieldByName("TEXT").SetValue("edited");
  ds.Post();
  expected[5000] = "edited";
  ds.MergeChangeLog();  // the deleted rows' places are free now
  // A thousand new rows are more than the 413 places set free, so the table both reuses places and
  // grows.
  for (int id = 40000; id < 41000; ++id) add(id);

  // 40000 - 413 + 1000 gives 40587 rows. The count is needed besides the map, since a row that
  // appeared twice would fall on the same id and go unnoticed there.
  ASSERT_EQ(ds.RecordCount(), static_cast<int>(expected.size()));
  std::map<int, std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const int id = static_cast<int>(ds.FieldByName("ID").AsInteger());
    ASSERT_DOUBLE_EQ(ds.FieldByName("AMOUNT").AsFloat(), id + 0.5);
    seen[id] = ds.FieldByName("TEXT").AsString();
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ds.Lookup("ID", 40999, "TEXT").AsString(), text(40999));
  EXPECT_FALSE(ds.Lookup("ID", 97, "TEXT").HasValue());

  TDataSet copy;
  // The data set has unmerged insertions at this point, so the copy is read from a packet of more
  // than 40000 rows with a long CHANGE_LOG.
  copy.LoadFromString(ds.SaveToString());
  EXPECT_EQ(copy.RecordCount(), ds.RecordCount());
  EXPECT_EQ(copy.Lookup("ID", 5000, "TEXT").AsString(), "edited");
}

TEST(DataSet, EmptyKeepsFieldsAndIndexes) {
  TDataSet ds;
  MakeCompanies(ds);
  ds.AddIndex({"N", "NAME", "", "", false, false});
  ds.SetIndexName("N");
  // Removes the rows but leaves the data set open, with its fields and its chosen index.
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.Active());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.IndexName(), "N");
  EXPECT_EQ(ds.FieldCount(), 5);
  ds.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_THROW(ds.Append(), EDatabaseError);
  // Close keeps the field definitions, so the data set can be created again without defining them
  // anew.
  ds.CreateDataSet();
  EXPECT_EQ(ds.FieldCount(), 5);
}

TEST(DataSet, DataPacketRoundTripWithUnmergedChanges) {
  TDataSet ds;
  ds.AddFieldDef("LEFT_CODE", TFieldType::ftString, 20);
  ds.AddFieldDef("RIGHT_NUMBER", TFieldType::ftInteger);
  ds.AddFieldDef("DAY", TFieldType::ftDate);
  ds.AddFieldDef("RATE", TFieldType::ftFloat);
  ds.CreateDataSet();
  const struct {
    const char* code;
    int number;
    double rate;
  } rows[] = {{"E01", 1, 12.5}, {"E02", 2, 0.1}, {"TIPS & \"X\" <Y>", 3, 1e-5}};
  for (const auto& r : rows) {
    ds.Append();
    ds.SetFieldValues("LEFT_CODE;RIGHT_NUMBER;DAY;RATE",
                      Variant::Array({r.code, r.number, Variant::DateTime(EncodeDate(2026, 12, 15)), r.rate}));
    ds.Post();
  }
  // Merging makes the three rows the base. Without it the edit would be folded into an insertion,
  // and the log would not hold one modified, one deleted and one inserted row.
  ds.MergeChangeLog();
  ds.First();
  ds.Edit();
  ds.FieldByName("RIGHT_NUMBER").SetValue(11);
  ds.Post();
  ds.Next();
  ds.Delete();
  ds.Append();
  ds.SetFieldValues("LEFT_CODE;RIGHT_NUMBER", Variant::Array({"Sales", 4}));
  ds.Post();
  ASSERT_EQ(ds.ChangeCount(), 3);

  const std::string text = ds.SaveToString();
  TDataSet loaded;
  loaded.LoadFromString(text);
  EXPECT_EQ(loaded.ChangeCount(), 3);
  // The deleted E02 travels in the packet, since it counts as a change, but it is not in view
  // after loading.
  EXPECT_EQ(Column(loaded, "LEFT_CODE"), (Names{"E01", "TIPS & \"X\" <Y>", "Sales"}));
  EXPECT_EQ(Column(loaded, "RIGHT_NUMBER"), (Names{"11", "3", "4"}));
  loaded.First();
  EXPECT_EQ(loaded.FieldByName("DAY").AsDateTime(), EncodeDate(2026, 12, 15));
  loaded.Next();
  EXPECT_EQ(loaded.FieldByName("RATE").AsFloat(), 1e-5);
  loaded.Last();
  // DAY was not set in the appended row, and it comes back as null and not as a zero date.
  EXPECT_TRUE(loaded.FieldByName("DAY").IsNull());
  loaded.MergeChangeLog();
  EXPECT_EQ(loaded.ChangeCount(), 0);

  test::TempFolder folder;
  const std::string file = folder / "packet.xml";
  // The log was merged just before, so the file holds plain rows and the data set read from it has
  // no changes.
  loaded.SaveToFile(file);
  TDataSet fromFile;
  fromFile.LoadFromFile(file);
  EXPECT_EQ(Column(fromFile, "RIGHT_NUMBER"), (Names{"11", "3", "4"}));
  EXPECT_EQ(fromFile.ChangeCount(), 0);
}

TEST(DataSet, TextThatIsNotAPacketLeavesTheDataSetAlone) {
  TDataSet ds;
  MakeCompanies(ds);
  for (const char* bad : {"", "hello", "<?xml version=\"1.0\"?><ROOT/>", "<DATAPACKET"}) {
    // A failed load must leave the rows as they were. The texts range from an empty one to XML
    // with another root element and a packet that breaks off.
    EXPECT_THROW(ds.LoadFromString(bad), EDatabaseError) << bad;
    EXPECT_EQ(ds.RecordCount(), 5);
  }
}

}  // namespace
}  // namespace tai

namespace tai {
namespace {

TEST(DataSet, AfterAppendingTheCursorIsOnTheNewRowByBookmarkAndByPosition) {
  TDataSet ds;
  MakeCompanies(ds);
  // Starts from the middle, so that the cursor really has to move to reach the new row at the end.
  ds.SetRecNo(2);
  ds.Append();
  ds.SetFieldValues("CL_NBR;CO_NBR;NAME;ACTIVE", Variant::Array({4, 40, "Harbor", true}));
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 6);
  // RecNo counts from 1 and ViewBookmark from 0, so row 6 is position 5.
  EXPECT_EQ(ds.GetBookmark(), ds.ViewBookmark(5));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Harbor");
  ds.Prior();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Zeta Diner");
  // A new row the filter hides leaves the cursor on a row in view.
  ds.SetFilter("ACTIVE = True");
  ds.SetFiltered(true);
  ds.Last();
  ds.Append();
  ds.SetFieldValues("CL_NBR;CO_NBR;NAME;ACTIVE", Variant::Array({4, 41, "Hidden", false}));
  // The new company is inactive, so Post takes it out of view at once. The cursor may not stay on
  // a row that cannot be seen: its bookmark and its position must still agree.
  ds.Post();
  EXPECT_EQ(ds.GetBookmark(), ds.ViewBookmark(ds.RecNo() - 1));
  EXPECT_NE(ds.FieldByName("NAME").AsString(), "Hidden");
}

// Records what a data source tells its links.
class RecordingLink : public TDataLink {
 public:
  // Holds the notices as words in the order they arrive, so a test can compare the whole sequence
  // or just its end.
  std::vector<std::string> events;
  void DataEvent(TDataSource&, TDataEvent event) override {
    events.push_back(event == TDataEvent::Scroll ? "scroll" : event == TDataEvent::RecordChange ? "record" : "rows");
  }
  void RowChanged(TDataSource&, const TRowChange& change) override {
    // The kind of change is the index into this list, so the words must follow the order of that
    // enum. Positions count from 0 within the view.
    const char* kinds[] = {"inserted ", "removed ", "changed "};
    events.push_back(kinds[change.Kind] + std::to_string(change.Position));
  }
};

TEST(DataSet, SingleRowChangesAreToldRowByRow) {
  TDataSet ds;
  MakeCompanies(ds);
  TDataSource source(&ds);
  RecordingLink link;
  source.AddLink(&link);
  ds.SetFilter("ACTIVE = True");
  ds.SetFiltered(true);
  ds.First();  // Heron Grill, Blue Fin, Anchor Bar
  link.events.clear();

  ds.Append();  // the insert row follows the view's three rows
  ds.SetFieldValues("CL_NBR;CO_NBR;NAME;ACTIVE", Variant::Array({4, 40, "Harbor", true}));
  ds.Post();  // and becomes the fourth row
  ds.Append();
  ds.Cancel();
  // Append announces the insert row at position 3, each of the four field values gives one
  // "record", and Post reports the row at position 3 as changed, not as inserted a second time.
  // The second Append and its Cancel give the pair for position 4.
  EXPECT_EQ(link.events, (std::vector<std::string>{"inserted 3", "record", "record", "record", "record", "changed 3",
                                                "inserted 4", "removed 4"}));
  EXPECT_EQ(ds.RecordCount(), 4);

  link.events.clear();
  ds.Locate("CO_NBR", 20);  // Blue Fin, the second
  ds.Edit();
  ds.FieldByName("ACTIVE").SetValue(false);  // leaves the view
  ds.Post();
  // Locate and Edit may add notices of their own, so just the last one is compared. Blue Fin stood
  // at position 1, and Anchor Bar moves into it.
  EXPECT_EQ(link.events.back(), "removed 1");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Anchor Bar");  // the cursor keeps the position
  EXPECT_EQ(ds.RecNo(), 2);

  link.events.clear();
  ds.Delete();  // Anchor Bar
  // Deleting gives this one notice and no scroll, although the cursor now stands on another row.
  EXPECT_EQ(link.events, std::vector<std::string>{"removed 1"});
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Harbor");
  ds.Last();
  ds.Delete();  // the last row: the cursor goes to the one before
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Heron Grill");
  EXPECT_EQ(ds.RecordCount(), 1);

  // A data source's plain listener hears of each of them as a change.
  int changes = 0;
  // A change of rows comes with a null field, so the counter takes in those and leaves out changes
  // of a single field. Append and Cancel make one each.
  source.OnDataChange = [&](TDataSource&, TField* field) { changes += field == nullptr; };
  ds.Append();
  ds.Cancel();
  EXPECT_EQ(changes, 2);
  // The link was declared after the source and is destroyed before it, so it is taken off the
  // source first.
  source.RemoveLink(&link);
}

TEST(DataSet, RowsInViewByPositionWithoutMovingTheCursor) {
  TDataSet ds;
  MakeCompanies(ds);
  ds.SetIndexFieldNames("NAME");
  ds.SetFilter("ACTIVE = True");
  ds.SetFiltered(true);
  ds.Locate("CO_NBR", 20);
  // ViewValue takes a position in the view and the index of a field. The view is Anchor Bar, Blue
  // Fin, Heron Grill; a position or field index outside the range gives null and no error.
  const int name = ds.FieldByName("NAME").Index();
  EXPECT_EQ(ds.ViewValue(0, name).AsString(), "Anchor Bar");
  EXPECT_EQ(ds.ViewValue(2, name).AsString(), "Heron Grill");
  EXPECT_TRUE(ds.ViewValue(3, name).IsNull());  // past the end
  EXPECT_TRUE(ds.ViewValue(-1, name).IsNull());
  EXPECT_TRUE(ds.ViewValue(0, 99).IsNull());
  EXPECT_EQ(ds.FieldByName("CO_NBR").AsInteger(), 20);  // the cursor stayed
  const TBookmark blueFin = ds.ViewBookmark(1);
  EXPECT_EQ(blueFin, ds.GetBookmark());
  EXPECT_EQ(ds.ViewPosition(blueFin), 1);
  // A position without a row gives bookmark 0.
  EXPECT_EQ(ds.ViewBookmark(9), 0u);
  // A filtered-out row has no position.
  ds.SetFiltered(false);
  // With the filter off, position 4 is the last of the five rows by NAME, "heron downtown", since
  // small letters sort after capitals. That company is inactive, so it has a bookmark but no
  // position once the filter is on again.
  const TBookmark zeta = ds.ViewBookmark(4);
  ds.SetFiltered(true);
  EXPECT_EQ(ds.ViewPosition(zeta), -1);
  // The row being edited reads as its edit buffer; a row being inserted
  // follows the rows in view.
  ds.Locate("CO_NBR", 20);
  ds.Edit();
  ds.FieldByName("NAME").SetValue("Blue Fin Bar");
  EXPECT_EQ(ds.ViewValue(1, name).AsString(), "Blue Fin Bar");
  ds.Cancel();
  EXPECT_EQ(ds.ViewValue(1, name).AsString(), "Blue Fin");
  ds.Append();
  ds.FieldByName("NAME").SetValue("New");
  // The row being inserted has the position after the three in view, although its ACTIVE is still
  // null and the filter has not yet judged it.
  EXPECT_EQ(ds.ViewValue(3, name).AsString(), "New");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAME").DisplayText(Variant::Null()), "");
}

TEST(DataSetTest, ANumberFieldWithDisplayDecimalsShowsThemAndKeepsItsValue) {
  TDataSet ds;
  ds.AddFieldDef("PLAIN", TFieldType::ftFloat);
  // AddFieldDef returns the definition it has just added, so the decimals can be set on it before
  // the data set is created.
  ds.AddFieldDef("AMOUNT", TFieldType::ftFloat).DisplayDecimals = 2;
  ds.CreateDataSet();
  const std::pair<double, const char*> cases[] = {{32.5, "32.50"}, {3120.55, "3120.55"}, {0, "0.00"}, {-1.5, "-1.50"}};
  for (const auto& [value, text] : cases) {
    // The decimals pad the shown text, so 32.5 becomes "32.50". Without them the text is what the
    // Variant itself gives, and the stored value does not change in either case.
    EXPECT_EQ(ds.FieldByName("AMOUNT").DisplayText(value), text) << value;
    EXPECT_EQ(ds.FieldByName("PLAIN").DisplayText(value), Variant(value).AsString());
  }
  EXPECT_EQ(ds.FieldByName("AMOUNT").DisplayText(Variant::Null()), "");
  ds.Append();
  ds.FieldByName("AMOUNT").SetValue(32.5);
  ds.Post();
  EXPECT_EQ(ds.FieldByName("AMOUNT").AsFloat(), 32.5);
}

}  // namespace
}  // namespace tai

namespace tai {
namespace {

// Every order a view can have gives the rows as a stable sort of them by
// VarCompare does: texts with long common beginnings, letter case, UTF-8,
// empty texts and nulls, equal keys in the order of insertion, descending
// and case-insensitive fields, several fields, NaN and integers beyond 2^53.
TEST(DataSet, OrdersAgreeWithAStableSortByVariantOrder) {
  TDataSet ds(TDataSetFlavour::MemTable);
  ds.AddFieldDef("ID", TFieldType::ftInteger);
  ds.AddFieldDef("TEXT", TFieldType::ftString, 60);
  ds.AddFieldDef("AMOUNT", TFieldType::ftFloat);
  ds.AddFieldDef("BIG", TFieldType::ftLargeint);
  ds.AddFieldDef("FLAG", TFieldType::ftBoolean);
  ds.AddFieldDef("WHEN", TFieldType::ftDateTime);
  ds.CreateDataSet();
  const char* const texts[] = {"Heron Grill Downtown 0012", "heron grill downtown 0012", "Heron Grill Downtown 001",
                               "Heron Grill Downtown 0012\x01", "Heron Grill Downtown", "Heron Grill",
                               "", "J\xC3\xB6hn", "Johnny", "HERON GRILL DOWNTOWN 0013", "a", "A", "Heron Grill Downtown 0012"};
  const int64_t bigs[] = {9007199254740993, 9007199254740992, -9007199254740993, 0, 1, int64_t{1} << 62};
  const double amounts[] = {12.5, -1, 0, 12.5, 1e300, -0.0, 3.25};
  // Each column skips other rows, so nulls fall on different rows from column to column; a field
  // that is not set stays null. Multiplying i before taking the remainder mixes the values, so
  // that no column arrives already sorted except ID.
  for (int i = 0; i < 200; ++i) {
    ds.Append();
    ds.FieldByName("ID").SetValue(i);
    if (i % 11 != 5) ds.FieldByName("TEXT").SetValue(texts[(i * 7) % std::size(texts)]);
    if (i % 13 != 4) ds.FieldByName("AMOUNT").SetValue(amounts[(i * 5) % std::size(amounts)]);
    if (i % 9 != 2) ds.FieldByName("BIG").SetValue(bigs[(i * 3) % std::size(bigs)]);
    if (i % 4 != 1) ds.FieldByName("FLAG").SetValue(i % 3 == 0);
    if (i % 6 != 3) ds.FieldByName("WHEN").SetValue(Variant::DateTime(45000 + (i * 17) % 23 + 0.25 * (i % 4)));
    ds.Post();
  }
  // Copies the rows while no index is set, in the order of insertion. A stable sort keeps that
  // order for equal keys, and the view has to do the same.
  std::vector<std::vector<Variant>> rows;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    rows.emplace_back();
    for (int f = 0; f < ds.FieldCount(); ++f) rows.back().push_back(ds.Fields(f).Value());
  }

  struct Order {
    TIndexDef index;
    // The orders with NaN come last, because the edits they make stay in the data set and in the
    // copied rows.
    bool withNaN;
  };
  const Order orders[] = {
      {{"I", "ID", "", "", false, false}, false},  // already in order
      {{"T", "TEXT", "", "", false, false}, false},
      {{"TCI", "TEXT", "", "", false, true}, false},
      {{"TD", "TEXT;ID", "TEXT", "", false, false}, false},
      {{"AT", "AMOUNT;TEXT", "AMOUNT", "TEXT", false, false}, false},
      {{"BA", "BIG;AMOUNT", "", "", true, false}, false},
      {{"FW", "FLAG;WHEN", "WHEN", "", false, false}, false},
      {{"W", "WHEN", "", "", false, false}, false},
      {{"AN", "AMOUNT", "", "", false, false}, true},
      {{"TAN", "TEXT;AMOUNT", "", "TEXT", false, false}, true},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.index.Name);
    if (order.withNaN) {
      // NaN compares equal to every number: no strict order, and still the
      // stable sort's result.
      for (int id : {3, 50, 51, 120}) {
        ASSERT_TRUE(ds.Locate("ID", id));
        ds.Edit();
        ds.FieldByName("AMOUNT").SetValue(std::nan(""));
        ds.Post();
        // The id doubles as the position in the copy, since ids were given from 0 in the order of
        // insertion; 2 is the column AMOUNT. The copy must follow the edit or the two orders could
        // not agree.
        rows[id][2] = ds.FieldByName("AMOUNT").Value();
      }
    }
    std::vector<int> fields;
    std::vector<bool> desc, caseIns;
    // Turns the index definition into one pair of flags per field: a field is descending if the
    // whole index is or if it is listed among the descending ones, and letter case works the same
    // way.
    for (const std::string& name : SplitFieldNames(order.index.Fields)) {
      fields.push_back(ds.FieldByName(name).Index());
      auto listed = [&](const std::string& list) {
        for (const std::string& n : SplitFieldNames(list))
          if (n == name) return true;
        return false;
      };
      desc.push_back(order.index.Descending || listed(order.index.DescFields));
      caseIns.push_back(order.index.CaseInsensitive || listed(order.index.CaseInsFields));
    }
    std::vector<std::vector<Variant>> expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      for (size_t i = 0; i < fields.size(); ++i) {
        const int c = VarCompare(a[fields[i]], b[fields[i]], caseIns[i]);
        // The first field that differs decides, and a descending field turns the sign round. Rows
        // equal in all fields fall through to false, which leaves them in the order of insertion,
        // even in a descending index.
        if (c != 0) return desc[i] ? c > 0 : c < 0;
      }
      return false;
    });
    Names expectedIds;
    for (const auto& row : expected) expectedIds.push_back(row[0].AsString());

    ds.AddIndex(order.index);
    ds.SetIndexName(order.index.Name);
    EXPECT_EQ(Column(ds, "ID"), expectedIds);
    // Back to the order of insertion, so the next index is built from the same starting point.
    ds.SetIndexName("");
  }
}

}  // namespace
}  // namespace tai
