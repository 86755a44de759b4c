/*
 * Reads, changes and applies a dataset's sort order, and offers row and CSV helpers beside it. A
 * title click runs through ToggleSort, which takes the order from GetCurrentSort as two semicolon
 * lists, edits them as vectors and hands them to ApplySort to rebuild the index. A descending
 * field stands in both lists, and the code relies on that when it works out a field's state. The
 * CSV dump walks the rows with the dataset's own cursor and then puts it back.
 */
#include "common/recomp/datasethelpers.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "common/base/strutils.h"
#include "common/recomp/cswriter.h"

namespace tai {

namespace {

constexpr const char* kSortIndex = "SORT";

// List membership compares whole names between semicolons, letter case
// counting.
std::vector<std::string> Names(const std::string& list) {
  // Empty parts are dropped, so "A;;B" gives A and B, and an empty list gives no names.
  std::vector<std::string> names;
  for (const std::string& n : SplitString(list, ';'))
    if (!n.empty()) names.push_back(n);
  return names;
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void Remove(std::vector<std::string>& list, const std::string& name) {
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

std::string Join(const std::vector<std::string>& names) {
  std::string r;
  for (const std::string& n : names) r += (r.empty() ? "" : ";") + n;
  return r;
}

// Disables a dataset's controls for the life of the object.
class ControlsDisabled {
 public:
  explicit ControlsDisabled(TDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
  ~ControlsDisabled() { ds_.EnableControls(); }

 private:
  TDataSet& ds_;
};

}  // namespace

void GetCurrentSort(const TDataSet& dataSet, std::string& fields, std::string& descFields) {
  fields.clear();
  descFields.clear();
  // An index name that FindIndex doesn't know falls through to the index field names, just as an
  // empty name does.
  if (const TIndexDef* index = dataSet.IndexName().empty() ? nullptr : dataSet.FindIndex(dataSet.IndexName())) {
    fields = index->Fields;
    descFields = index->Descending ? index->Fields : index->DescFields;
  } else if (!Trim(dataSet.IndexFieldNames()).empty()) {
    fields = dataSet.IndexFieldNames();
  }
}

void ApplySort(TDataSet& dataSet, std::string fields, std::string descFields) {
  // Master fields are taken out wherever they stand and put in front: with master "ID", "Name;ID"
  // becomes "ID;Name". They also leave the descending list, so the link part is always ascending.
  // With blank fields a detail still gets an index on its master fields.
  if (dataSet.IsDetail()) {
    std::vector<std::string> f = Names(fields), d = Names(descFields);
    const std::vector<std::string> master = Names(dataSet.MasterFields());
    for (const std::string& m : master) {
      Remove(f, m);
      Remove(d, m);
    }
    f.insert(f.begin(), master.begin(), master.end());
    fields = Join(f);
    descFields = Join(d);
  }
  // The name is reused, so the old index has to go before the new one is added; when the order is
  // being cleared, this also removes the leftover index.
  if (dataSet.FindIndex(kSortIndex)) dataSet.DeleteIndex(kSortIndex);
  if (!Trim(fields).empty()) {
    TIndexDef index;
    index.Name = kSortIndex;
    index.Fields = fields;
    index.DescFields = descFields;
    index.CaseInsensitive = true;
    dataSet.AddIndex(index);
    dataSet.SetIndexName(kSortIndex);
  } else {
    dataSet.SetIndexName("");
    dataSet.SetIndexFieldNames("");
  }
}

void ToggleSort(TDataSet& dataSet, const std::string& fieldName, bool keepOthers) {
  TField& field = dataSet.FieldByName(fieldName);
  if (IsBlobType(field.DataType())) return;
  ControlsDisabled disabled(dataSet);
  std::string fieldsText, descText;
  GetCurrentSort(dataSet, fieldsText, descText);
  std::vector<std::string> fields = Names(fieldsText), desc = Names(descText);
  // The field's own spelling is used instead of the argument, since Contains and Remove compare
  // letter case exactly.
  const std::string name = field.FieldName();
  // Descending is tested first because such a field is also in the fields list and would otherwise
  // pass for ascending. The state is taken before the other fields are dropped below.
  enum { Unsorted, Ascending, Descending } state =
      Contains(desc, name) ? Descending : Contains(fields, name) ? Ascending : Unsorted;
  if (!keepOthers) {
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const std::string& n) { return n != name; }),
                 fields.end());
    desc.erase(std::remove_if(desc.begin(), desc.end(), [&](const std::string& n) { return n != name; }), desc.end());
  }
  switch (state) {
    case Unsorted:  // -> ascending
      // A new field goes to the end, so with keepOthers it ranks last: "A;B" and a click on C give
      // "A;B;C".
      if (!Contains(fields, name)) fields.push_back(name);
      Remove(desc, name);
      break;
    case Ascending:  // -> descending
      // A field that is already sorted keeps its place: with "A;B" ascending, a click on A with
      // keepOthers leaves the fields as they are and makes "A" the descending list.
      if (!Contains(fields, name)) fields.push_back(name);
      if (!Contains(desc, name)) desc.push_back(name);
      break;
    case Descending:  // -> unsorted
      Remove(fields, name);
      Remove(desc, name);
      break;
  }
  // When the last field has left, both lists are empty and ApplySort clears the order, or keeps
  // just the master fields for a detail.
  ApplySort(dataSet, Join(fields), Join(desc));
}

void EmptyOrCreate(TDataSet& dataSet) {
  if (dataSet.Active()) dataSet.EmptyDataSet();
  else dataSet.CreateDataSet();
}

void AppendValues(TDataSet& dataSet, const std::string& fieldNames, const Variant& values) {
  dataSet.Append();
  try {
    dataSet.SetFieldValues(fieldNames, values);
    dataSet.Post();
  } catch (...) {
    // The half-made row is dropped before the error goes on, so the caller doesn't get the dataset
    // back in the middle of an append.
    dataSet.Cancel();
    throw;
  }
}

std::string CsvFieldText(const TField& field) {
  const Variant v = field.Value();
  // Empty values leave here, before the date branches ask for a number.
  if (!v.HasValue()) return std::string();
  if (field.DataType() == TFieldType::ftDate) return FormatDateTime("mm/dd/yyyy", v.AsFloat());
  if (IsDateType(field.DataType())) return TCSWriter::ValueText(Variant::DateTime(v.AsFloat()));
  return v.AsString();
}

std::string DataSetToCsv(TDataSet& dataSet) {
  std::ostringstream text;
  TCSWriter writer(text);
  // Declared before the cursor moves, so controls come back on only after the position is
  // restored, and also when an exception ends the dump.
  ControlsDisabled disabled(dataSet);
  const TBookmark position = dataSet.GetBookmark();
  for (int i = 0; i < dataSet.FieldCount(); ++i) writer.WriteField(dataSet.Fields(i).FieldName());
  writer.EndLine();
  dataSet.First();
  while (!dataSet.Eof()) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) writer.WriteField(CsvFieldText(dataSet.Fields(i)));
    writer.EndLine();
    dataSet.Next();
  }
  if (dataSet.BookmarkValid(position)) dataSet.GotoBookmark(position);
  return text.str();
}

}  // namespace tai
