#include "common/data/dataset.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "common/data/datapacket.h"
#include "common/data/filterexpression.h"
#include "common/base/format.h"
#include "common/base/largeblock.h"
#include "common/base/strutils.h"

namespace tai {

// ---------------------------------------------------------------------------
// Field types

const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::ftUnknown: return "Unknown";
    case TFieldType::ftString: return "String";
    case TFieldType::ftFixedChar: return "FixedChar";
    case TFieldType::ftWideString: return "WideString";
    case TFieldType::ftSmallint: return "Smallint";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftLargeint: return "Largeint";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftMemo: return "Memo";
  }
  return "Unknown";
}

bool IsStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString ||
         t == TFieldType::ftMemo;
}
bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftLargeint;
}
bool IsFloatType(TFieldType t) { return t == TFieldType::ftFloat || t == TFieldType::ftBCD; }
bool IsDateType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}
bool IsBlobType(TFieldType t) { return t == TFieldType::ftBlob || t == TFieldType::ftMemo; }

std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> result;
  for (const std::string& part : SplitString(names, ';')) {
    std::string name = Trim(part);
    if (!name.empty()) result.push_back(std::move(name));
  }
  return result;
}

namespace {

[[noreturn]] void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

int64_t CheckedRange(int64_t v, int64_t lo, int64_t hi, const Variant& value) {
  if (v < lo || v > hi) throw EConvertError("'" + value.AsString() + "' is not a valid integer value");
  return v;
}

size_t HashValue(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return 0x9e3779b97f4a7c15ULL;
    case VarType::Boolean: return std::hash<int>()(v.AsBool() ? 1 : 0);
    case VarType::Integer: return std::hash<int64_t>()(v.AsInt());
    case VarType::Float:
    case VarType::DateTime: {
      double d = v.AsFloat();
      if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<int64_t>(d)))
        return std::hash<int64_t>()(static_cast<int64_t>(d));
      return std::hash<double>()(d);
    }
    case VarType::String: return std::hash<std::string>()(v.StringRef());
    case VarType::Array: {
      size_t h = 17;
      for (const Variant& item : v.Items()) h = h * 31 + HashValue(item);
      return h;
    }
  }
  return 0;
}

size_t HashValues(std::span<const Variant> values, const std::vector<int>& fields) {
  size_t h = 1469598103934665603ULL;
  for (int f : fields) h = (h ^ HashValue(values[f])) * 1099511628211ULL;
  return h;
}

size_t HashKey(const std::vector<Variant>& key) {
  size_t h = 1469598103934665603ULL;
  for (const Variant& v : key) h = (h ^ HashValue(v)) * 1099511628211ULL;
  return h;
}

// Moves the values into a row's slots; slots beyond them become null.
void MoveValuesInto(std::span<Variant> slots, std::vector<Variant>& values) {
  const size_t n = std::min(slots.size(), values.size());
  std::move(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), slots.begin());
  std::fill(slots.begin() + static_cast<std::ptrdiff_t>(n), slots.end(), Variant::Null());
}

bool SameKey(std::span<const Variant> values, const std::vector<int>& fields, const std::vector<Variant>& key) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (!VarEquals(values[fields[i]], key[i])) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet& dataSet, int index, const TFieldDef& def) : dataSet_(dataSet), index_(index), def_(def) {}

int TField::DisplayWidth() const {
  if (def_.DisplayWidth > 0) return def_.DisplayWidth;
  if (IsStringType(def_.DataType) && def_.Size > 0) return def_.Size;
  return 10;
}

Variant TField::Value() const {
  const Variant* values = dataSet_.ActiveValues();
  if (!values) return Variant::Null();
  const Variant& v = values[index_];
  return v.IsEmpty() ? Variant::Null() : v;
}

Variant TField::Convert(const Variant& value) const {
  if (!value.HasValue()) return Variant::Null();
  const TFieldType t = def_.DataType;
  if (IsStringType(t) || t == TFieldType::ftBlob)
    return value.Type() == VarType::String ? value : Variant(value.AsString());
  if (IsIntegerType(t)) {
    int64_t v;
    if (value.Type() == VarType::String) {
      v = StrToInt64(Trim(value.AsString()));
    } else if (value.Type() == VarType::Float || value.Type() == VarType::DateTime) {
      double d = value.AsFloat();
      if (d != static_cast<double>(static_cast<int64_t>(d)))
        throw EConvertError("'" + value.AsString() + "' is not a valid integer value");
      v = static_cast<int64_t>(d);
    } else {
      v = value.AsInt();
    }
    switch (t) {
      case TFieldType::ftSmallint: return Variant(CheckedRange(v, -32768, 32767, value));
      case TFieldType::ftWord: return Variant(CheckedRange(v, 0, 65535, value));
      case TFieldType::ftInteger: return Variant(CheckedRange(v, INT32_MIN, INT32_MAX, value));
      default: return Variant(v);
    }
  }
  if (IsFloatType(t)) {
    if (value.Type() == VarType::String) return Variant(StrToFloat(value.AsString()));
    if (value.Type() == VarType::Boolean) throw EConvertError("'" + value.AsString() + "' is not a valid floating point value");
    return Variant(value.AsFloat());
  }
  if (t == TFieldType::ftBoolean) {
    if (value.Type() == VarType::String) {
      const std::string s = Trim(value.AsString());
      if (SameText(s, "True") || SameText(s, "T") || s == "1") return Variant(true);
      if (SameText(s, "False") || SameText(s, "F") || s == "0") return Variant(false);
      throw EConvertError("'" + s + "' is not a valid boolean value");
    }
    return Variant(value.AsBool());
  }
  if (IsDateType(t)) {
    double d;
    if (value.Type() == VarType::String) {
      if (!TryStrToFloat(value.AsString(), d)) throw EConvertError("'" + value.AsString() + "' is not a valid date");
    } else if (value.Type() == VarType::Boolean) {
      throw EConvertError("'" + value.AsString() + "' is not a valid date");
    } else {
      d = value.AsFloat();
    }
    if (t == TFieldType::ftDate) d = static_cast<double>(static_cast<int64_t>(d < 0 ? d - 0.9999999999 : d));
    return Variant::DateTime(d);
  }
  DatabaseError("Field '" + def_.Name + "' is of an unknown type");
}

void TField::SetValue(const Variant& value) {
  Variant* values = dataSet_.WritableValues();
  if (!values) DatabaseError("Dataset not in edit or insert mode");
  if (def_.ReadOnly) DatabaseError("Field '" + def_.Name + "' cannot be modified");
  values[index_] = Convert(value);
  dataSet_.Notify(TDataEvent::RecordChange, this);
}

std::string TField::AsString() const { return DisplayText(Value()); }

std::string TField::DisplayText(const Variant& v) const {
  if (!v.HasValue()) return std::string();
  if (def_.DataType == TFieldType::ftDate) return DateToStr(v.AsFloat());
  if (def_.DisplayDecimals >= 0 && (def_.DataType == TFieldType::ftFloat || def_.DataType == TFieldType::ftBCD))
    return FloatToStrFixed(v.AsFloat(), def_.DisplayDecimals);
  return v.AsString();
}

int64_t TField::AsInteger() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsInt() : 0;
}

double TField::AsFloat() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsFloat() : 0.0;
}

bool TField::AsBoolean() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsBool() : false;
}

TDateTime TField::AsDateTime() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsDateTime() : 0.0;
}

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
  OnDataChange = nullptr;  // nobody is told of a source going away
  SetDataSet(nullptr);
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->SourceDestroyed(*this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_) {
    auto& sources = dataSet_->sources_;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  }
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->sources_.push_back(this);
  Notify(TDataEvent::DataSetChange, nullptr);
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

void TDataSource::Notify(TDataEvent event, TField* field) {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->DataEvent(*this, event);
  if (OnDataChange) OnDataChange(*this, field);
}

void TDataSource::NotifyRow(const TRowChange& change) {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->RowChanged(*this, change);
  if (OnDataChange) OnDataChange(*this, nullptr);
}

// ---------------------------------------------------------------------------
// TDataSet: the master link and the keyed lookups

class TDataSet::MasterLink : public TDataLink {
 public:
  explicit MasterLink(TDataSet& detail) : detail_(detail) {}
  void DataEvent(TDataSource&, TDataEvent event) override {
    // A change of the master's values may move its key; anything else that
    // moves the master's current row does.
    (void)event;
    detail_.MasterChanged();
  }
  void SourceDestroyed(TDataSource& source) override {
    if (detail_.masterSource_ == &source) {
      detail_.masterSource_ = nullptr;
      detail_.InvalidateView();
    }
  }

 private:
  TDataSet& detail_;
};

struct TDataSet::KeyIndex {
  std::vector<int> fields;
  std::unordered_multimap<size_t, Row*> rows;
};

TDataSet::TDataSet(TDataSetFlavour flavour) : flavour_(flavour), masterLink_(std::make_unique<MasterLink>(*this)) {}

TDataSet::~TDataSet() {
  FreeRowChunks();
  if (masterSource_) masterSource_->RemoveLink(masterLink_.get());
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->SetDataSet(nullptr);
}

// ---------------------------------------------------------------------------
// Structure

TFieldDef& TDataSet::AddFieldDef(const std::string& name, TFieldType type, int size, bool required) {
  TFieldDef def;
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  fieldDefs_.push_back(def);
  return fieldDefs_.back();
}

void TDataSet::BuildFields() {
  fields_.clear();
  fieldIndex_.clear();
  for (const TFieldDef& def : fieldDefs_) {
    if (def.Name.empty()) DatabaseError("Field name missing");
    if (def.DataType == TFieldType::ftUnknown)
      DatabaseError("Field '" + def.Name + "' is of an unknown type");
    const std::string key = LowerCase(def.Name);
    if (fieldIndex_.count(key)) DatabaseError("Duplicate field name '" + def.Name + "'");
    fieldIndex_[key] = static_cast<int>(fields_.size());
    fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(fields_.size()), def));
  }
}

void TDataSet::CreateDataSet() {
  if (Active()) Close();
  try {
    BuildFields();
    state_ = TDataSetState::dsBrowse;
    RebuildFilterExpression();
  } catch (...) {
    fields_.clear();
    fieldIndex_.clear();
    state_ = TDataSetState::dsInactive;
    throw;
  }
  ClearRows();
  Notify(TDataEvent::DataSetChange);
}

TDataSet::Row* TDataSet::NewRow() {
  if (!freeRows_.empty()) {
    Row* row = freeRows_.back();
    freeRows_.pop_back();
    return row;
  }
  const size_t fieldCount = fields_.size();
  if (rowChunks_.empty() || rowChunks_.back().used == rowChunks_.back().capacity) {
    // Each chunk holds as many rows as the table has (64 to 32,768): few
    // chunks for a large table, little room left over in a small one.
    constexpr size_t kMinRows = 64, kMaxRows = 32768;
    RowChunk chunk;
    chunk.capacity = std::clamp(rows_.size() + deletedRows_.size(), kMinRows, kMaxRows);
    chunk.fieldCount = fieldCount;
    chunk.bytes = chunk.capacity * (sizeof(Row) + fieldCount * sizeof(Variant));
    rowChunks_.reserve(rowChunks_.size() + 1);
    chunk.block = AllocateLargeBlock(chunk.bytes);
    chunk.rows = static_cast<Row*>(chunk.block);
    rowChunks_.push_back(chunk);
  }
  // A row and its value slots are made when the row is first used, so that
  // the room a chunk keeps for rows to come costs no memory until then.
  RowChunk& chunk = rowChunks_.back();
  Variant* values = reinterpret_cast<Variant*>(chunk.rows + chunk.capacity) + chunk.used * fieldCount;
  std::uninitialized_default_construct_n(values, fieldCount);
  Row* row = new (chunk.rows + chunk.used) Row{.values = std::span<Variant>(values, fieldCount), .original = {}};
  ++chunk.used;
  return row;
}

void TDataSet::FreeRow(Row* row) {
  std::fill(row->values.begin(), row->values.end(), Variant());
  *row = Row{.values = row->values, .original = {}};
  freeRows_.push_back(row);
}

void TDataSet::FreeRowChunks() {
  for (RowChunk& chunk : rowChunks_) {
    std::destroy_n(reinterpret_cast<Variant*>(chunk.rows + chunk.capacity), chunk.used * chunk.fieldCount);
    std::destroy_n(chunk.rows, chunk.used);
    FreeLargeBlock(chunk.block, chunk.bytes);
  }
  rowChunks_.clear();
}

void TDataSet::ClearRows() {
  rows_.clear();
  deletedRows_.clear();
  freeRows_.clear();
  FreeRowChunks();
  keyIndexes_.clear();
  changeCount_ = 0;
  editRow_ = nullptr;
  editBuffer_.clear();
  current_ = nullptr;
  currentPos_ = 0;
  eof_ = bof_ = true;
  InvalidateView();
}

void TDataSet::Close() {
  if (!Active()) return;
  ClearRows();
  // Field definitions keep the fields' display settings for the next open.
  for (size_t i = 0; i < fields_.size() && i < fieldDefs_.size(); ++i) fieldDefs_[i] = fields_[i]->Def();
  fields_.clear();
  fieldIndex_.clear();
  filterExpr_.reset();
  state_ = TDataSetState::dsInactive;
  Notify(TDataEvent::DataSetChange);
}

TField* TDataSet::FindField(std::string_view name) const {
  auto it = fieldIndex_.find(LowerCase(Trim(name)));
  return it == fieldIndex_.end() ? nullptr : fields_[it->second].get();
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (!field) {
    if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
    DatabaseError("Field '" + std::string(name) + "' not found");
  }
  return *field;
}

std::vector<TField*> TDataSet::FieldList(std::string_view names) const {
  std::vector<TField*> result;
  for (const std::string& name : SplitFieldNames(names)) result.push_back(&FieldByName(name));
  return result;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() const {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    const_cast<TDataSet*>(this)->Post();
}

void TDataSet::EmptyDataSet() {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) Cancel();
  ClearRows();
  Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------
// Values

const Variant* TDataSet::ActiveValues() const {
  if (filterRow_) return filterRow_->values.data();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return editBuffer_.data();
  if (!Active()) return nullptr;
  EnsureView();
  return current_ ? current_->values.data() : nullptr;
}

Variant* TDataSet::WritableValues() {
  if (filterRow_) return nullptr;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return editBuffer_.data();
  return nullptr;
}

Variant TDataSet::FieldValues(std::string_view names) const {
  std::vector<TField*> fields = FieldList(names);
  if (fields.size() == 1) return fields[0]->Value();
  std::vector<Variant> values;
  values.reserve(fields.size());
  for (TField* f : fields) values.push_back(f->Value());
  return Variant::Array(std::move(values));
}

void TDataSet::SetFieldValues(std::string_view names, const Variant& values) {
  std::vector<TField*> fields = FieldList(names);
  if (fields.size() == 1) {
    fields[0]->SetValue(values);
    return;
  }
  if (!values.IsArray() || values.Items().size() != fields.size())
    DatabaseError("Expected " + std::to_string(fields.size()) + " values for the fields " + std::string(names));
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(values.Items()[i]);
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::Append() {
  CheckActive();
  CheckBrowse();
  editBuffer_.assign(fields_.size(), Variant::Null());
  editRow_ = nullptr;
  state_ = TDataSetState::dsInsert;
  if (viewValid_)
    NotifyRow(TRowChange::Inserted, view_.size());
  else
    Notify(TDataEvent::DataSetChange);
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) return;
  EnsureView();
  if (!current_) DatabaseError("Cannot perform this operation on an empty dataset");
  editBuffer_.assign(current_->values.begin(), current_->values.end());
  editRow_ = current_;
  state_ = TDataSetState::dsEdit;
  Notify(TDataEvent::RecordChange);
}

void TDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  const bool wasInsert = state_ == TDataSetState::dsInsert;
  state_ = TDataSetState::dsBrowse;
  editBuffer_.clear();
  editRow_ = nullptr;
  if (!wasInsert)
    Notify(TDataEvent::RecordChange);
  else if (viewValid_)
    NotifyRow(TRowChange::Removed, view_.size());
  else
    Notify(TDataEvent::DataSetChange);
}

void TDataSet::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  for (const auto& field : fields_)
    if (field->Required() && !editBuffer_[field->Index()].HasValue())
      DatabaseError("Field '" + field->FieldName() + "' must have a value");

  if (state_ == TDataSetState::dsInsert) {
    Row* row = NewRow();
    row->id = nextId_++;
    MoveValuesInto(row->values, editBuffer_);
    if (logChanges_ && IsClientDataSet()) {
      row->change = RowChange::Inserted;
      ++changeCount_;
    }
    Row* added = row;
    rows_.push_back(row);
    KeyIndexesAdd(added);
    // Without an order the view is the rows in insertion order: a new row
    // that passes goes to its end.
    std::vector<bool> desc, caseIns;
    current_ = added;
    const bool atEnd = viewValid_ && OrderFields(desc, caseIns).empty() && !IsDetail() && RowInView(*added);
    if (atEnd) {
      added->viewGeneration = viewGeneration_;
      added->viewPos = view_.size();
      view_.push_back(added);
      currentPos_ = added->viewPos;  // the cursor is on the new row, also by position
    } else {
      InvalidateView();
    }
    eof_ = bof_ = false;
    state_ = TDataSetState::dsBrowse;
    editRow_ = nullptr;
    editBuffer_.clear();
    // A new row at the end of the view takes the place the insert row had.
    if (atEnd)
      NotifyRow(TRowChange::Changed, added->viewPos);
    else
      Notify(TDataEvent::DataSetChange);
    return;
  }

  Row* row = editRow_;
  std::vector<Variant> values = std::move(editBuffer_);
  state_ = TDataSetState::dsBrowse;
  editRow_ = nullptr;
  editBuffer_.clear();
  if (std::equal(values.begin(), values.end(), row->values.begin(), row->values.end())) {
    Notify(TDataEvent::RecordChange);
    return;  // nothing changed: nothing to log
  }
  PostValues(row, std::move(values));
}

void TDataSet::PostValues(Row* row, std::vector<Variant> values) {
  if (logChanges_ && IsClientDataSet()) {
    if (row->change == RowChange::None) {
      row->original.assign(row->values.begin(), row->values.end());
      row->change = RowChange::Modified;
    }
    ++changeCount_;
  }
  const bool wasInView = viewValid_ && row->viewGeneration == viewGeneration_;
  KeyIndexesRemove(row);  // the keyed lookups hash the values: out with the old ones
  const std::vector<Variant> old(row->values.begin(), row->values.end());
  MoveValuesInto(row->values, values);
  KeyIndexesAdd(row);

  // A row that leaves the view leaves the others in their order.
  if (wasInView && !RowInView(*row)) {
    const size_t position = row->viewPos;
    RemoveFromView(row);
    NotifyRow(TRowChange::Removed, position);
    return;
  }
  // The view stays when the row keeps its place: same order key, same
  // membership.
  bool keep = viewValid_;
  if (keep) {
    std::vector<bool> desc, caseIns;
    for (int f : OrderFields(desc, caseIns))
      if (!VarEquals(old[f], row->values[f])) keep = false;
    if (keep && RowInView(*row) != wasInView) keep = false;
  }
  if (!keep) InvalidateView();
  Notify(keep ? TDataEvent::RecordChange : TDataEvent::DataSetChange);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (state_ == TDataSetState::dsEdit) Cancel();
  EnsureView();
  if (!current_) DatabaseError("Cannot perform this operation on an empty dataset");
  Row* row = current_;
  const size_t pos = currentPos_;
  // The view loses the row and keeps the others' order; the cursor goes to
  // the next row, or the one before when the row was the last.
  RemoveFromView(row);

  KeyIndexesRemove(row);
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row->id,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  rows_.erase(it);
  bool kept = false;
  if (logChanges_ && IsClientDataSet()) {
    ++changeCount_;
    if (row->change != RowChange::Inserted) {
      if (row->change == RowChange::Modified) std::copy(row->original.begin(), row->original.end(), row->values.begin());
      row->viewGeneration = 0;
      deletedRows_.push_back(row);
      kept = true;
    }
  }
  if (!kept) FreeRow(row);
  NotifyRow(TRowChange::Removed, pos);
}

void TDataSet::RemoveFromView(Row* row) {
  const size_t position = row->viewPos;
  view_.erase(view_.begin() + static_cast<std::ptrdiff_t>(position));
  row->viewGeneration = 0;
  for (size_t i = position; i < view_.size(); ++i) view_[i]->viewPos = i;
  if (current_ == row) {
    if (view_.empty()) {
      current_ = nullptr;
      currentPos_ = 0;
      eof_ = bof_ = true;
    } else {
      currentPos_ = std::min(position, view_.size() - 1);
      current_ = view_[currentPos_];
    }
  } else if (current_ && current_->viewGeneration == viewGeneration_) {
    currentPos_ = current_->viewPos;
  }
}

// ---------------------------------------------------------------------------
// The view

void TDataSet::InvalidateView() { viewValid_ = false; }

std::vector<int> TDataSet::OrderFields(std::vector<bool>& desc, std::vector<bool>& caseIns) const {
  std::vector<int> result;
  desc.clear();
  caseIns.clear();
  std::string fields, descFields, caseInsFields;
  bool allDesc = false, allCaseIns = false;
  if (!indexName_.empty()) {
    const TIndexDef* index = FindIndex(indexName_);
    if (!index) return result;
    fields = index->Fields;
    descFields = index->DescFields;
    caseInsFields = index->CaseInsFields;
    allDesc = index->Descending;
    allCaseIns = index->CaseInsensitive;
  } else {
    fields = indexFieldNames_;
  }
  const std::vector<std::string> descList = SplitFieldNames(descFields);
  const std::vector<std::string> caseInsList = SplitFieldNames(caseInsFields);
  auto listed = [](const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
  };
  for (const std::string& name : SplitFieldNames(fields)) {
    TField* field = FindField(name);
    if (!field) continue;
    result.push_back(field->Index());
    desc.push_back(allDesc || listed(descList, name));
    caseIns.push_back(allCaseIns || listed(caseInsList, name));
  }
  return result;
}

bool TDataSet::PassesFilter(const Row& row) const {
  if (!filtered_) return true;
  if (filterExpr_ && !filterExpr_->Evaluate(row.values, filterCaseInsensitive_)) return false;
  if (onFilterRecord_) {
    struct Restore {
      const Row*& slot;
      const Row* saved;
      ~Restore() { slot = saved; }
    } restore{const_cast<TDataSet*>(this)->filterRow_, filterRow_};
    const_cast<TDataSet*>(this)->filterRow_ = &row;
    return onFilterRecord_(const_cast<TDataSet&>(*this));
  }
  return true;
}

namespace {

// The values of the master's current row under the master fields, or
// nothing when the master has no current row.
bool MasterKey(TDataSource* source, const std::string& masterFields, std::vector<Variant>& key) {
  TDataSet* master = source ? source->DataSet() : nullptr;
  if (!master || !master->Active() || master->IsEmpty()) return false;
  key.clear();
  for (TField* f : master->FieldList(masterFields)) key.push_back(f->Value());
  return true;
}

}  // namespace

bool TDataSet::InMasterRange(const Row& row) const {
  if (!IsDetail()) return true;
  std::vector<Variant> key;
  if (!MasterKey(masterSource_, masterFields_, key)) return false;
  // The detail's fields of the master fields' names link it, whatever its
  // current order.
  const std::vector<std::string> names = SplitFieldNames(masterFields_);
  for (size_t i = 0; i < key.size(); ++i) {
    const int f = FieldByName(names[i]).Index();
    Variant k;
    try {
      k = fields_[f]->Convert(key[i]);
    } catch (const EConvertError&) {
      return false;
    }
    if (!VarEquals(row.values[f], k)) return false;
  }
  return true;
}

bool TDataSet::RowInView(const Row& row) const { return InMasterRange(row) && PassesFilter(row); }

void TDataSet::EnsureView() const {
  if (viewValid_ || !Active()) return;
  TDataSet& self = const_cast<TDataSet&>(*this);
  view_.clear();
  std::vector<bool> desc, caseIns;
  const std::vector<int> order = OrderFields(desc, caseIns);

  if (IsDetail()) {
    // The rows of the master's current row, through the keyed lookup.
    std::vector<Variant> key;
    if (MasterKey(masterSource_, masterFields_, key)) {
      const std::vector<std::string> names = SplitFieldNames(masterFields_);
      std::vector<TField*> linkFields;
      bool convertible = true;
      for (size_t i = 0; i < key.size(); ++i) {
        TField* f = &FieldByName(names[i]);
        linkFields.push_back(f);
        try {
          key[i] = f->Convert(key[i]);
        } catch (const EConvertError&) {
          convertible = false;
        }
      }
      if (convertible) {
        KeyIndex& index = KeyIndexFor(linkFields);
        auto range = index.rows.equal_range(HashKey(key));
        for (auto it = range.first; it != range.second; ++it)
          if (SameKey(it->second->values, index.fields, key) && PassesFilter(*it->second))
            view_.push_back(it->second);
        std::sort(view_.begin(), view_.end(), [](const Row* a, const Row* b) { return a->id < b->id; });
      }
    }
  } else {
    view_.reserve(rows_.size());
    for (Row* row : rows_)
      if (PassesFilter(*row)) view_.push_back(row);
  }

  if (!order.empty()) {
    // Sorted with each row's values at hand: one memory access fewer per
    // comparison than through the row.
    struct Entry {
      const Variant* values;
      Row* row;
    };
    std::vector<Entry> entries;
    entries.reserve(view_.size());
    for (Row* row : view_) entries.push_back({row->values.data(), row});
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      for (size_t i = 0; i < order.size(); ++i) {
        int c = VarCompare(a.values[order[i]], b.values[order[i]], caseIns[i]);
        if (c != 0) return desc[i] ? c > 0 : c < 0;
      }
      return false;
    });
    for (size_t i = 0; i < entries.size(); ++i) view_[i] = entries[i].row;
  }

  ++viewGeneration_;
  for (size_t i = 0; i < view_.size(); ++i) {
    view_[i]->viewGeneration = viewGeneration_;
    view_[i]->viewPos = i;
  }
  viewValid_ = true;

  // Keep the cursor on its row when it is still in view, else at the same
  // position.
  if (current_ && current_->viewGeneration == viewGeneration_) {
    currentPos_ = current_->viewPos;
  } else if (view_.empty()) {
    self.current_ = nullptr;
    currentPos_ = 0;
    self.eof_ = self.bof_ = true;
  } else {
    currentPos_ = std::min(currentPos_, view_.size() - 1);
    self.current_ = view_[currentPos_];
  }
}

bool TDataSet::RowVisibleNow(const Row* row) const {
  EnsureView();
  return row && row->viewGeneration == viewGeneration_;
}

void TDataSet::SetCurrent(Row* row) {
  current_ = row;
  if (row) currentPos_ = row->viewPos;
  Notify(TDataEvent::Scroll);
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::First() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  bof_ = true;
  eof_ = view_.empty();
  SetCurrent(view_.empty() ? nullptr : view_.front());
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  eof_ = true;
  bof_ = view_.empty();
  SetCurrent(view_.empty() ? nullptr : view_.back());
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  if (!current_ || currentPos_ + 1 >= view_.size()) {
    eof_ = true;
    return;
  }
  bof_ = false;
  SetCurrent(view_[currentPos_ + 1]);
}

void TDataSet::Prior() {
  CheckActive();
  CheckBrowse();
  EnsureView();
  if (!current_ || currentPos_ == 0) {
    bof_ = true;
    return;
  }
  eof_ = false;
  SetCurrent(view_[currentPos_ - 1]);
}

bool TDataSet::Eof() const {
  if (!Active()) return true;
  EnsureView();
  return view_.empty() || eof_;
}

bool TDataSet::Bof() const {
  if (!Active()) return true;
  EnsureView();
  return view_.empty() || bof_;
}

int TDataSet::RecordCount() const {
  if (!Active()) return 0;
  EnsureView();
  return static_cast<int>(view_.size());
}

int TDataSet::RecNo() const {
  if (!Active()) return 0;
  EnsureView();
  return current_ ? static_cast<int>(currentPos_) + 1 : 0;
}

void TDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowse();
  EnsureView();
  if (recNo < 1 || recNo > static_cast<int>(view_.size())) return;
  eof_ = bof_ = false;
  SetCurrent(view_[recNo - 1]);
}

Variant TDataSet::ViewValue(int position, int fieldIndex) const {
  if (!Active() || position < 0 || fieldIndex < 0 || fieldIndex >= FieldCount()) return Variant::Null();
  EnsureView();
  const size_t pos = static_cast<size_t>(position);
  if (pos < view_.size()) {
    const Row* row = view_[pos];
    if (state_ == TDataSetState::dsEdit && row == editRow_) return editBuffer_[static_cast<size_t>(fieldIndex)];
    return row->values[static_cast<size_t>(fieldIndex)];
  }
  if (pos == view_.size() && state_ == TDataSetState::dsInsert) return editBuffer_[static_cast<size_t>(fieldIndex)];
  return Variant::Null();
}

TBookmark TDataSet::ViewBookmark(int position) const {
  if (!Active() || position < 0) return 0;
  EnsureView();
  return static_cast<size_t>(position) < view_.size() ? view_[static_cast<size_t>(position)]->id : 0;
}

int TDataSet::ViewPosition(TBookmark bookmark) const {
  if (!Active() || bookmark == 0) return -1;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  if (it == rows_.end() || (*it)->id != bookmark || !RowVisibleNow(*it)) return -1;
  return static_cast<int>((*it)->viewPos);
}

TBookmark TDataSet::GetBookmark() const {
  if (!Active()) return 0;
  EnsureView();
  return current_ ? current_->id : 0;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
  if (!Active() || bookmark == 0) return false;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  return it != rows_.end() && (*it)->id == bookmark && RowVisibleNow(*it);
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  CheckBrowse();
  if (!BookmarkValid(bookmark)) DatabaseError("Record not found");
  auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  eof_ = bof_ = false;
  SetCurrent(*it);
}

// ---------------------------------------------------------------------------
// Keyed search

TDataSet::KeyIndex& TDataSet::KeyIndexFor(const std::vector<TField*>& fields) const {
  std::string name;
  for (TField* f : fields) name += std::to_string(f->Index()) + ";";
  auto& slot = keyIndexes_[name];
  if (!slot) {
    slot = std::make_unique<KeyIndex>();
    for (TField* f : fields) slot->fields.push_back(f->Index());
    slot->rows.reserve(rows_.size());
    for (Row* row : rows_) slot->rows.emplace(HashValues(row->values, slot->fields), row);
  }
  return *slot;
}

void TDataSet::KeyIndexesAdd(Row* row) const {
  for (auto& [name, index] : keyIndexes_) index->rows.emplace(HashValues(row->values, index->fields), row);
}

void TDataSet::KeyIndexesRemove(Row* row) const {
  for (auto& [name, index] : keyIndexes_) {
    auto range = index->rows.equal_range(HashValues(row->values, index->fields));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == row) {
        index->rows.erase(it);
        break;
      }
  }
}

TDataSet::Row* TDataSet::FindRow(std::string_view keyFields, const Variant& keyValues) const {
  CheckActive();
  std::vector<TField*> fields = FieldList(keyFields);
  if (fields.empty()) DatabaseError("No key fields given");
  std::vector<Variant> key;
  if (fields.size() == 1) {
    key.push_back(keyValues.IsArray() && keyValues.Items().size() == 1 ? keyValues.Items()[0] : keyValues);
  } else {
    if (!keyValues.IsArray() || keyValues.Items().size() != fields.size())
      DatabaseError("Expected " + std::to_string(fields.size()) + " key values for " + std::string(keyFields));
    key = keyValues.Items();
  }
  for (size_t i = 0; i < key.size(); ++i) {
    try {
      key[i] = fields[i]->Convert(key[i]);
    } catch (const EConvertError&) {
      return nullptr;  // a value the field cannot hold matches no row
    }
  }
  KeyIndex& index = KeyIndexFor(fields);
  EnsureView();
  Row* best = nullptr;
  auto range = index.rows.equal_range(HashKey(key));
  for (auto it = range.first; it != range.second; ++it) {
    Row* row = it->second;
    if (row->viewGeneration != viewGeneration_ || !SameKey(row->values, index.fields, key)) continue;
    if (!best || row->viewPos < best->viewPos) best = row;
  }
  return best;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues) {
  CheckActive();
  CheckBrowse();
  Row* row = FindRow(keyFields, keyValues);
  if (!row) return false;
  eof_ = bof_ = false;
  SetCurrent(row);
  return true;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  Row* row = FindRow(keyFields, keyValues);
  std::vector<TField*> fields = FieldList(resultFields);
  if (!row) return Variant::Null();
  auto value = [&](TField* f) {
    const Variant& v = row->values[f->Index()];
    return v.IsEmpty() ? Variant::Null() : v;
  };
  if (fields.size() == 1) return value(fields[0]);
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(value(f));
  return Variant::Array(std::move(values));
}

// ---------------------------------------------------------------------------
// Filtering

void TDataSet::RebuildFilterExpression() {
  if (!Active()) return;
  if (Trim(filterText_).empty()) {
    filterExpr_.reset();
    return;
  }
  filterExpr_ = TFilterExpression::Parse(
      filterText_,
      [this](std::string_view name) -> std::optional<TFilterExpression::FieldInfo> {
        TField* f = FindField(name);
        if (!f) return std::nullopt;
        return TFilterExpression::FieldInfo{f->Index(), f->DataType()};
      },
      Wildcard());
}

void TDataSet::SetFilter(const std::string& expression) {
  if (state_ != TDataSetState::dsBrowse && Active()) Post();
  const std::string previous = filterText_;
  filterText_ = expression;
  try {
    RebuildFilterExpression();
  } catch (...) {
    filterText_ = previous;
    throw;
  }
  InvalidateView();
  if (Active() && filtered_) First();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered_ == filtered) return;
  if (Active()) CheckBrowse();
  filtered_ = filtered;
  InvalidateView();
  if (Active()) First();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::SetFilterCaseInsensitive(bool caseInsensitive) {
  filterCaseInsensitive_ = caseInsensitive;
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  onFilterRecord_ = std::move(handler);
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::Refresh() {
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------
// Order

const TIndexDef* TDataSet::FindIndex(const std::string& name) const {
  for (const TIndexDef& index : indexDefs_)
    if (SameText(index.Name, name)) return &index;
  return nullptr;
}

void TDataSet::AddIndex(const TIndexDef& index) {
  if (index.Name.empty()) DatabaseError("Index name missing");
  if (FindIndex(index.Name)) DatabaseError("Index '" + index.Name + "' already exists");
  if (Active())
    for (const std::string& name : SplitFieldNames(index.Fields)) FieldByName(name);
  indexDefs_.push_back(index);
}

void TDataSet::DeleteIndex(const std::string& name) {
  auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(),
                         [&](const TIndexDef& i) { return SameText(i.Name, name); });
  if (it == indexDefs_.end()) DatabaseError("Index '" + name + "' not found");
  indexDefs_.erase(it);
  if (SameText(indexName_, name)) {
    indexName_.clear();
    InvalidateView();
    Notify(TDataEvent::DataSetChange);
  }
}

void TDataSet::SetIndexName(const std::string& name) {
  if (!name.empty() && !FindIndex(name)) DatabaseError("Index '" + name + "' not found");
  if (Active()) CheckBrowse();
  indexName_ = name;
  indexFieldNames_.clear();
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::SetIndexFieldNames(const std::string& fields) {
  if (Active()) {
    for (const std::string& name : SplitFieldNames(fields)) FieldByName(name);
    CheckBrowse();
  }
  indexFieldNames_ = fields;
  indexName_.clear();
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------
// Master-detail

void TDataSet::SetMasterSource(TDataSource* master) {
  if (master == masterSource_) return;
  if (masterSource_) masterSource_->RemoveLink(masterLink_.get());
  masterSource_ = master;
  if (masterSource_) masterSource_->AddLink(masterLink_.get());
  MasterChanged();
}

void TDataSet::SetMasterFields(const std::string& fields) {
  masterFields_ = fields;
  MasterChanged();
}

void TDataSet::MasterChanged() {
  InvalidateView();
  if (!Active()) return;
  if (state_ != TDataSetState::dsBrowse) Cancel();
  current_ = nullptr;
  currentPos_ = 0;
  EnsureView();
  eof_ = view_.empty();
  bof_ = true;
  Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------
// Observers

void TDataSet::NotifyRow(TRowChange::TKind kind, size_t position) {
  if (disableCount_ > 0) return;
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->NotifyRow(TRowChange{kind, static_cast<int>(position)});
}

void TDataSet::Notify(TDataEvent event, TField* field) {
  if (disableCount_ > 0) return;
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->Notify(event, field);
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0) Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------
// Change log and stored form

void TDataSet::MergeChangeLog() {
  for (Row* row : rows_) {
    row->change = RowChange::None;
    row->original.clear();
  }
  for (Row* row : deletedRows_) FreeRow(row);
  deletedRows_.clear();
  changeCount_ = 0;
}

std::string TDataSet::SaveToString() const {
  CheckActive();
  TPacketContent content;
  for (const auto& field : fields_) content.fields.push_back(field->Def());
  content.rows.reserve(rows_.size() + deletedRows_.size());
  for (const Row* row : rows_) {
    TPacketRow out;
    out.values.assign(row->values.begin(), row->values.end());
    if (row->change == RowChange::Inserted) {
      out.state = TPacketRow::State::Inserted;
    } else if (row->change == RowChange::Modified) {
      out.state = TPacketRow::State::Modified;
      out.original = row->original;
    }
    content.rows.push_back(std::move(out));
  }
  for (const Row* row : deletedRows_) {
    TPacketRow out;
    out.state = TPacketRow::State::Deleted;
    out.values.assign(row->values.begin(), row->values.end());
    content.rows.push_back(std::move(out));
  }
  for (auto& row : content.rows)
    for (Variant& v : row.values)
      if (v.IsEmpty()) v = Variant::Null();
  return WriteDataPacket(content);
}

void TDataSet::SaveToFile(const std::string& fileName) const {
  const std::string text = SaveToString();
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw EFileError("Cannot create file \"" + fileName + "\"");
}

void TDataSet::LoadFromString(std::string_view text) {
  TPacketContent content = ReadDataPacket(text);  // raises before anything changes
  if (Active()) Close();
  fieldDefs_ = content.fields;
  CreateDataSet();
  for (TPacketRow& in : content.rows) {
    Row* row = NewRow();
    row->id = nextId_++;
    MoveValuesInto(row->values, in.values);
    switch (in.state) {
      case TPacketRow::State::Unchanged: break;
      case TPacketRow::State::Inserted:
        row->change = RowChange::Inserted;
        ++changeCount_;
        break;
      case TPacketRow::State::Modified:
        row->change = RowChange::Modified;
        row->original = std::move(in.original);
        row->original.resize(fields_.size(), Variant::Null());
        ++changeCount_;
        break;
      case TPacketRow::State::Deleted:
        ++changeCount_;
        deletedRows_.push_back(row);
        continue;
    }
    rows_.push_back(row);
  }
  InvalidateView();
  First();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFileError("Cannot open file \"" + fileName + "\"");
  std::stringstream buffer;
  buffer << in.rdbuf();
  LoadFromString(buffer.str());
}

}  // namespace tai
