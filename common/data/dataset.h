// The in-memory dataset: every table of the program (server query results,
// the company data cache, the mapping engine's bound and match tables, and
// whatever the grids show). A table of typed fields and rows with one
// cursor, filters, indexes, master-detail links, a change log and the
// DataSnap XML data packet as its stored form.
//
// Two flavours share one implementation: the client dataset (change log,
// data packets, "%" wildcards in "like" patterns) and the in-memory table
// ("*" wildcards).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/base/exceptions.h"
#include "common/base/variant.h"

namespace tai {

class TDataSet;
class TDataSource;
class TFilterExpression;

// Raised for a misused dataset: an unknown field, a closed dataset, a value
// that does not fit its field, an operation in the wrong state.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

enum class TFieldType {
  ftUnknown,
  ftString,
  ftFixedChar,   // fixed-length string
  ftWideString,  // kept as a plain string
  ftSmallint,
  ftInteger,
  ftWord,
  ftLargeint,
  ftFloat,
  ftBCD,
  ftBoolean,
  ftDate,
  ftTime,
  ftDateTime,
  ftBlob,
  ftMemo,
};

const char* FieldTypeName(TFieldType type);
bool IsStringType(TFieldType type);   // string, fixed, wide, memo
bool IsIntegerType(TFieldType type);  // smallint, integer, word, largeint
bool IsFloatType(TFieldType type);    // float, BCD
bool IsDateType(TFieldType type);     // date, time, date-time
bool IsBlobType(TFieldType type);     // blob, memo

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;  // string length; decimals of a BCD field
  bool Required = false;
  int Precision = 0;  // BCD
  std::string DisplayLabel;  // empty: the name
  int DisplayWidth = 0;      // 0: from the size
  bool Visible = true;
  bool ReadOnly = false;
  int DisplayDecimals = -1;  // a number's display text with this many decimals; -1: as the value reads
};

// A field of an open dataset. Reading gives the value of the active row
// (the row being edited, the row a filter is looking at, or the current
// row); writing needs the dataset in edit or insert state.
class TField {
 public:
  TField(TDataSet& dataSet, int index, const TFieldDef& def);

  const std::string& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }
  int Precision() const { return def_.Precision; }
  int Index() const { return index_; }
  const TFieldDef& Def() const { return def_; }
  TDataSet& DataSet() const { return dataSet_; }

  bool Required() const { return def_.Required; }
  void SetRequired(bool v) { def_.Required = v; }
  std::string DisplayLabel() const { return def_.DisplayLabel.empty() ? def_.Name : def_.DisplayLabel; }
  void SetDisplayLabel(const std::string& v) { def_.DisplayLabel = v; }
  int DisplayWidth() const;
  void SetDisplayWidth(int v) { def_.DisplayWidth = v; }
  bool Visible() const { return def_.Visible; }
  void SetVisible(bool v) { def_.Visible = v; }
  bool ReadOnly() const { return def_.ReadOnly; }
  void SetReadOnly(bool v) { def_.ReadOnly = v; }

  Variant Value() const;  // Null when the row has no value
  void SetValue(const Variant& value);
  void Clear() { SetValue(Variant::Null()); }
  bool IsNull() const { return !Value().HasValue(); }

  // The value's text: "" for null, booleans "True"/"False", dates in the
  // short date format, date-times as DateTimeToStr, numbers in the general
  // format.
  std::string AsString() const;
  // The same text for a value of this field taken from elsewhere (a row
  // that is not the active one).
  std::string DisplayText(const Variant& value) const;
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  // The value converted to this field's type (EConvertError when it cannot
  // be); Null for unassigned and null.
  Variant Convert(const Variant& value) const;

 private:
  TDataSet& dataSet_;
  int index_;
  TFieldDef def_;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TDataSetFlavour { ClientDataSet, MemTable };

struct TIndexDef {
  std::string Name;
  std::string Fields;            // ";"-separated
  std::string DescFields;        // ";"-separated descending ones
  std::string CaseInsFields;     // ";"-separated case-insensitive ones
  bool Descending = false;       // every field descending
  bool CaseInsensitive = false;  // every field case-insensitive
};

using TBookmark = uint64_t;  // 0 is no bookmark

// What changed, as the data sources tell their listeners.
enum class TDataEvent {
  RecordChange,   // values of the current row changed
  Scroll,         // the current row moved
  DataSetChange,  // rows were added, deleted, reordered or filtered
};

// One row of the view that appeared, went or changed, told instead of a
// DataSetChange where the dataset knows that only this happened. Positions
// count the row being inserted (after the view's rows) as a row.
struct TRowChange {
  enum TKind { Inserted, Removed, Changed };
  TKind Kind;
  int Position;
};

// Something that follows a data source: a grid, a lookup box, a detail
// dataset.
class TDataLink {
 public:
  virtual ~TDataLink() = default;
  virtual void DataEvent(TDataSource& source, TDataEvent event) = 0;
  // A single row changed; a link that does not follow rows one by one takes
  // it as any change of rows.
  virtual void RowChanged(TDataSource& source, const TRowChange&) { DataEvent(source, TDataEvent::DataSetChange); }
  // The source is going away; the link must forget it.
  virtual void SourceDestroyed(TDataSource&) {}
};

// Connects a dataset to the things that show or follow it.
class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataSet = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);

  // Raised when the current row or its values change, or the rows change;
  // `field` is the changed field when one field changed, else null.
  std::function<void(TDataSource& source, TField* field)> OnDataChange;

  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

 private:
  friend class TDataSet;
  void Notify(TDataEvent event, TField* field);
  void NotifyRow(const TRowChange& change);
  TDataSet* dataSet_ = nullptr;
  std::vector<TDataLink*> links_;
};

class TDataSet {
 public:
  explicit TDataSet(TDataSetFlavour flavour = TDataSetFlavour::ClientDataSet);
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  TDataSetFlavour Flavour() const { return flavour_; }
  bool IsClientDataSet() const { return flavour_ == TDataSetFlavour::ClientDataSet; }
  // The wildcard of "like" patterns: "%" for the client dataset, "*" for the
  // in-memory table.
  char Wildcard() const { return IsClientDataSet() ? '%' : '*'; }

  // --- structure ---------------------------------------------------------
  // Field definitions can change while the dataset is closed.
  std::vector<TFieldDef>& FieldDefs() { return fieldDefs_; }
  const std::vector<TFieldDef>& FieldDefs() const { return fieldDefs_; }
  TFieldDef& AddFieldDef(const std::string& name, TFieldType type, int size = 0, bool required = false);
  // Opens an empty dataset from the field definitions (refuses a field type
  // it cannot hold and a name given twice).
  void CreateDataSet();
  void Open() { CreateDataSet(); }
  void Close();  // rows are lost; definitions and indexes stay
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) const { return *fields_.at(index); }
  TField* FindField(std::string_view name) const;  // letter case ignored
  TField& FieldByName(std::string_view name) const;  // EDatabaseError when absent
  // The fields of a ";"-separated list.
  std::vector<TField*> FieldList(std::string_view names) const;

  // Deletes all rows (of every master range), keeping fields and indexes.
  void EmptyDataSet();

  // --- rows and cursor ---------------------------------------------------
  void Append();
  void Insert() { Append(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Values of a ";"-separated list of fields: one value, or an array of them
  // for several fields.
  Variant FieldValues(std::string_view names) const;
  void SetFieldValues(std::string_view names, const Variant& values);

  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecordCount() const;  // rows in view (filter and master range applied)
  int RecNo() const;        // 1-based position in view; 0 when none
  void SetRecNo(int recNo);

  TBookmark GetBookmark() const;
  void GotoBookmark(TBookmark bookmark);  // EDatabaseError when gone or hidden
  bool BookmarkValid(TBookmark bookmark) const;

  // --- rows in view by position, for views such as grids -----------------
  // None of these moves the cursor. Positions are 0-based in the view (the
  // filter and master range applied, in order); the row being edited reads
  // as its edit buffer, and a row being inserted follows the view's rows at
  // position RecordCount().
  Variant ViewValue(int position, int fieldIndex) const;  // Null when there is no such row
  TBookmark ViewBookmark(int position) const;             // 0 when there is no such row
  int ViewPosition(TBookmark bookmark) const;             // -1 when not in view

  // --- search ------------------------------------------------------------
  // Moves to the first row in view whose key fields equal the values
  // (exactly; one value, or an array for several fields).
  bool Locate(std::string_view keyFields, const Variant& keyValues);
  // The result fields of that row without moving (Null when none).
  Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields);

  // --- filtering ---------------------------------------------------------
  // A malformed expression raises EDatabaseError quoting it, when set while
  // the dataset is open or when the dataset opens.
  void SetFilter(const std::string& expression);
  const std::string& Filter() const { return filterText_; }
  void SetFiltered(bool filtered);
  bool Filtered() const { return filtered_; }
  void SetFilterCaseInsensitive(bool caseInsensitive);
  bool FilterCaseInsensitive() const { return filterCaseInsensitive_; }
  // Called for each row while filtering is on; the fields read the row in
  // question. Return false to hide it.
  using TFilterRecordEvent = std::function<bool(TDataSet&)>;
  void SetOnFilterRecord(TFilterRecordEvent handler);
  bool HasOnFilterRecord() const { return static_cast<bool>(onFilterRecord_); }
  // Re-evaluates the filter (after something the record filter reads has
  // changed).
  void Refresh();

  // --- order -------------------------------------------------------------
  std::vector<TIndexDef>& IndexDefs() { return indexDefs_; }
  const std::vector<TIndexDef>& IndexDefs() const { return indexDefs_; }
  void AddIndex(const TIndexDef& index);
  void DeleteIndex(const std::string& name);  // EDatabaseError when absent
  const TIndexDef* FindIndex(const std::string& name) const;
  void SetIndexName(const std::string& name);  // clears IndexFieldNames
  const std::string& IndexName() const { return indexName_; }
  void SetIndexFieldNames(const std::string& fields);  // clears IndexName
  const std::string& IndexFieldNames() const { return indexFieldNames_; }

  // --- master-detail -----------------------------------------------------
  // A detail shows only the rows whose fields named by MasterFields equal
  // the master's fields of those names in the master's current row, and
  // follows the master's cursor; its order may be any.
  void SetMasterSource(TDataSource* master);
  TDataSource* MasterSource() const { return masterSource_; }
  void SetMasterFields(const std::string& fields);
  const std::string& MasterFields() const { return masterFields_; }
  bool IsDetail() const { return masterSource_ != nullptr && !masterFields_.empty(); }

  // --- controls ----------------------------------------------------------
  // While disabled, nothing is told to data sources and detail datasets; the
  // last EnableControls tells them once that everything changed.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // --- change log (client dataset) --------------------------------------
  void SetLogChanges(bool on) { logChanges_ = on; }
  bool LogChanges() const { return logChanges_; }
  int ChangeCount() const { return changeCount_; }
  void MergeChangeLog();

  // --- stored form: the DataSnap XML data packet -------------------------
  std::string SaveToString() const;
  void SaveToFile(const std::string& fileName) const;
  // Replaces fields and rows with those of the packet (and opens the
  // dataset); text that is not a data packet raises EDatabaseError and
  // leaves the dataset as it was.
  void LoadFromString(std::string_view text);
  void LoadFromFile(const std::string& fileName);

 private:
  friend class TField;
  friend class TDataSource;

  enum class RowChange : uint8_t { None, Inserted, Modified };
  struct Row {
    TBookmark id = 0;
    std::span<Variant> values;  // the row's slots, beside it in its chunk
    RowChange change = RowChange::None;
    std::vector<Variant> original;  // for a modified row, its merged values
    uint64_t viewGeneration = 0;    // the view this row is in, if any
    size_t viewPos = 0;
  };
  struct KeyIndex;
  class MasterLink;

  // The row whose values the fields read and write.
  // The values of the row the fields read (null when none) and of the row
  // being edited (null when none).
  const Variant* ActiveValues() const;
  Variant* WritableValues();
  void CheckActive() const;
  void CheckBrowse() const;
  void BuildFields();
  void ClearRows();

  // The view: rows that pass the filter and the master range, in order.
  void InvalidateView();
  void EnsureView() const;
  bool RowInView(const Row& row) const;
  bool PassesFilter(const Row& row) const;
  bool InMasterRange(const Row& row) const;
  bool RowVisibleNow(const Row* row) const;
  std::vector<int> OrderFields(std::vector<bool>& desc, std::vector<bool>& caseIns) const;
  void SetCurrent(Row* row);

  Row* FindRow(std::string_view keyFields, const Variant& keyValues) const;
  KeyIndex& KeyIndexFor(const std::vector<TField*>& fields) const;
  void KeyIndexesAdd(Row* row) const;
  void KeyIndexesRemove(Row* row) const;

  void Notify(TDataEvent event, TField* field = nullptr);
  void NotifyRow(TRowChange::TKind kind, size_t position);
  // Takes a row out of a valid view, keeping the order of the others; the
  // cursor stays on its row, or at the same position when it was this one.
  void RemoveFromView(Row* row);
  void MasterChanged();

  void RebuildFilterExpression();
  void PostValues(Row* row, std::vector<Variant> values);

  TDataSetFlavour flavour_;
  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<TFieldDef> fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::unordered_map<std::string, int> fieldIndex_;  // lower-case name -> index

  // Rows and their values live in chunks (one allocation per chunk, not
  // per row; chunks grow with the table); rows_ lists those in the dataset
  // in order of insertion.
  struct RowChunk {
    void* block = nullptr;
    size_t bytes = 0;
    Row* rows = nullptr;  // capacity rows, then capacity * field count values
    size_t capacity = 0;
    size_t used = 0;  // rows made so far (the first `used` of the chunk)
    size_t fieldCount = 0;
  };
  Row* NewRow();
  void FreeRow(Row* row);
  void FreeRowChunks();
  std::vector<RowChunk> rowChunks_;
  std::vector<Row*> freeRows_;
  std::vector<Row*> rows_;
  TBookmark nextId_ = 1;
  std::vector<Variant> editBuffer_;
  Row* editRow_ = nullptr;  // the row being edited (dsEdit)
  const Row* filterRow_ = nullptr;  // the row the record filter is looking at

  // View and cursor.
  mutable std::vector<Row*> view_;
  mutable bool viewValid_ = false;
  mutable uint64_t viewGeneration_ = 1;
  Row* current_ = nullptr;
  mutable size_t currentPos_ = 0;
  bool eof_ = true;
  bool bof_ = true;

  // Filtering.
  std::string filterText_;
  bool filtered_ = false;
  bool filterCaseInsensitive_ = false;
  std::unique_ptr<TFilterExpression> filterExpr_;
  TFilterRecordEvent onFilterRecord_;

  // Order.
  std::vector<TIndexDef> indexDefs_;
  std::string indexName_;
  std::string indexFieldNames_;

  // Master-detail.
  TDataSource* masterSource_ = nullptr;
  std::string masterFields_;
  std::unique_ptr<MasterLink> masterLink_;

  // Observers.
  std::vector<TDataSource*> sources_;
  int disableCount_ = 0;

  // Change log.
  bool logChanges_ = true;
  int changeCount_ = 0;
  std::vector<Row*> deletedRows_;  // deleted since the last merge

  // Keyed lookups: a hash of rows by key values, per key field list, built
  // on first use and kept up to date.
  mutable std::unordered_map<std::string, std::unique_ptr<KeyIndex>> keyIndexes_;
};

// Splits a ";"-separated list of names (blank entries dropped, names
// trimmed).
std::vector<std::string> SplitFieldNames(std::string_view names);

}  // namespace tai
