/*
 * Keeps a table in memory: rows in pooled chunks, a view over them with a cursor, one edit buffer
 * and a log of changes that is saved with the data. CreateDataSet turns the field definitions into
 * fields, and rows can be added after that. An edit goes from Append or Edit into the buffer and
 * through Post into a row; then the key indexes, the view and the observers follow. Code that
 * changes values or membership either repairs view_ in place or calls InvalidateView, and readers
 * call EnsureView before they use the cursor.
 */
#include "common/data/dataset.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "common/data/datapacket.h"
#include "common/data/datasetinternal.h"
#include "common/data/filterexpression.h"
#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/largeblock.h"
#include "common/base/strutils.h"

namespace tai {

using namespace datasetdetail;


TDataSet::TDataSet(TDataSetFlavour flavour) : flavour_(flavour), masterLink_(std::make_unique<MasterLink>(*this)) {}

TDataSet::~TDataSet() {
  FreeRowChunks();
  // The master source holds a plain pointer to the link, so it must let go before masterLink_ is
  // freed with the other members.
  if (masterSource_) masterSource_->RemoveLink(masterLink_.get());
  // Looping over a copy keeps the iteration valid even if a source leaves sources_ while it is
  // being detached.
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
  // The reference points into a vector: it is good only until the next definition is added.
  return fieldDefs_.back();
}

// A field's index is its position in the definitions and also its slot in each row's values. A bad
// definition raises midway and leaves a partial list, which CreateDataSet clears.
void TDataSet::BuildFields() {
  fields_.clear();
  fieldIndex_.clear();
  for (const TFieldDef& def : fieldDefs_) {
    if (def.Name.empty()) DatabaseError("Field name missing");
    if (def.DataType == TFieldType::ftUnknown)
      DatabaseError("Field '" + def.Name + "' is of an unknown type");
    // Keys are lower-case, so "Name" and "NAME" count as duplicates and FindField can ignore case.
    const std::string key = LowerCase(def.Name);
    if (fieldIndex_.count(key)) DatabaseError("Duplicate field name '" + def.Name + "'");
    fieldIndex_[key] = static_cast<int>(fields_.size());
    fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(fields_.size()), def));
  }
}

// Opens the dataset with no rows. If a definition or the filter expression fails, the fields are
// dropped and the dataset stays inactive before the error goes on.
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

// Reuses a freed row if there is one, otherwise takes the next place of the last chunk. The caller
// sets the id and values and puts the row in a list.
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
    // With no rows freed, the first two chunks hold 64 rows each; row 129 finds 128 in the table
    // and gets a chunk of 128, so the room doubles until the upper limit.
    chunk.capacity = std::clamp(rows_.size() + deletedRows_.size(), kMinRows, kMaxRows);
    chunk.fieldCount = fieldCount;
    chunk.bytes = chunk.capacity * (sizeof(Row) + fieldCount * sizeof(Variant));
    // Reserving first means push_back cannot fail for lack of memory after the block is allocated,
    // which would leak it.
    rowChunks_.reserve(rowChunks_.size() + 1);
    chunk.block = AllocateLargeBlock(chunk.bytes);
    chunk.rows = static_cast<Row*>(chunk.block);
    rowChunks_.push_back(chunk);
  }
  // A row and its value slots are made when the row is first used, so that
  // the room a chunk keeps for rows to come costs no memory until then.
  RowChunk& chunk = rowChunks_.back();
  // A block holds all its Row places first, then the value slots. With 5 fields, the row at place
  // 3 owns slots 15 to 19.
  Variant* values = reinterpret_cast<Variant*>(chunk.rows + chunk.capacity) + chunk.used * fieldCount;
  std::uninitialized_default_construct_n(values, fieldCount);
  Row* row = new (chunk.rows + chunk.used) Row{.values = std::span<Variant>(values, fieldCount), .original = {}};
  ++chunk.used;
  return row;
}

// Empties the row but keeps its slots constructed, so NewRow can hand it out again as it is. The
// caller must already have taken it out of the lists, the view and the key indexes.
void TDataSet::FreeRow(Row* row) {
  std::fill(row->values.begin(), row->values.end(), Variant());
  *row = Row{.values = row->values, .original = {}};
  freeRows_.push_back(row);
}

void TDataSet::FreeRowChunks() {
  for (RowChunk& chunk : rowChunks_) {
    // Only the first `used` rows and their slots were ever constructed. The chunk's own field
    // count is used because fields_ may have changed since.
    std::destroy_n(reinterpret_cast<Variant*>(chunk.rows + chunk.capacity), chunk.used * chunk.fieldCount);
    std::destroy_n(chunk.rows, chunk.used);
    FreeLargeBlock(chunk.block, chunk.bytes);
  }
  rowChunks_.clear();
}

// The lists and indexes point into the chunks, so they are emptied along with them. state_ is left
// alone: a caller in an edit must cancel it first, as EmptyDataSet does.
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

// Posts a pending edit although the method is const, so it can raise the errors of Post.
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
  // While filterRow_ is set, fields read that row, even during an edit, and WritableValues refuses
  // writes. Returning here also keeps such a read from entering EnsureView.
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

// One name gives the plain value; several give an array in the order of the names.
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
  // Checked before the first assignment, so a wrong count changes no field.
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
  // The new row exists only in the buffer until Post; a null editRow_ goes with that.
  editRow_ = nullptr;
  state_ = TDataSetState::dsInsert;
  // The insert row shows just past the view's end: with 3 rows in view, at position 3. Cancel
  // reports the same position as removed.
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
  // Editing works on a copy, so Cancel only has to drop the buffer.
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
  // Checked before anything changes: on an error the edit stays open with its buffer and can be
  // corrected.
  for (const auto& field : fields_)
    if (field->Required() && !editBuffer_[field->Index()].HasValue())
      DatabaseError("Field '" + field->FieldName() + "' must have a value");

  if (state_ == TDataSetState::dsInsert) {
    Row* row = NewRow();
    // Ids only rise and rows are appended, so rows_ stays sorted by id, which the binary search in
    // Delete relies on.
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
      // A row is in the view when its generation equals the view's; only then does viewPos mean
      // anything.
      added->viewGeneration = viewGeneration_;
      added->viewPos = view_.size();
      view_.push_back(added);
      currentPos_ = added->viewPos;  // the cursor is on the new row, also by position
    } else {
      InvalidateView();
    }
    eof_ = bof_ = false;
    // Must come before the notification: in an edit state, observers would read the buffer, which
    // is now empty.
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

  // The buffer is moved out and the state set back first, so that the filter check and the
  // observers in PostValues read the row itself.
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
    // The original is saved only at the first change: a value going from 1 to 2 to 3 keeps 1 as
    // its original. An inserted row stays Inserted and needs none.
    if (row->change == RowChange::None) {
      row->original.assign(row->values.begin(), row->values.end());
      row->change = RowChange::Modified;
    }
    ++changeCount_;
  }
  const bool wasInView = viewValid_ && row->viewGeneration == viewGeneration_;
  KeyIndexesRemove(row);  // the keyed lookups hash the values: out with the old ones
  // Kept to tell below whether a field of the order has changed.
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
    // A row that now enters the view has no known place in it, so the view must be rebuilt.
    if (keep && RowInView(*row) != wasInView) keep = false;
  }
  if (!keep) InvalidateView();
  Notify(keep ? TDataEvent::RecordChange : TDataEvent::DataSetChange);
}

// During an insert this only cancels it; during an edit the changes are dropped and the row is
// deleted.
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
  // Taken before RemoveFromView moves the cursor, since observers need the place the row had.
  const size_t pos = currentPos_;
  // The view loses the row and keeps the others' order; the cursor goes to
  // the next row, or the one before when the row was the last.
  RemoveFromView(row);

  // Must run while the row still has its current values, before the original is copied back or the
  // row is freed.
  KeyIndexesRemove(row);
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row->id,
                             [](const Row* r, TBookmark id) { return r->id < id; });
  rows_.erase(it);
  bool kept = false;
  if (logChanges_ && IsClientDataSet()) {
    ++changeCount_;
    // A row inserted since the last merge leaves no trace in the log. A modified one is logged
    // with its original values: 1 changed to 2 and then deleted is saved as 1.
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

// The row must be in the current view. Taking B from A B C D moves C to 1 and D to 2; a cursor on
// B lands on C. Taking D instead gives min(3, 2) = 2, again C.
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
    // The cursor's row stays the same, but its position drops by one if it stood behind the
    // removed row.
    currentPos_ = current_->viewPos;
  }
}

// ---------------------------------------------------------------------------
// Observers

void TDataSet::NotifyRow(TRowChange::TKind kind, size_t position) {
  // Events are dropped while controls are disabled, not queued; EnableControls makes up for them
  // with one DataSetChange.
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

// Calls nest, and only the one that brings the count to zero notifies. A call without a matching
// DisableControls does nothing.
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

// Writes the rows in insertion order, then the deleted ones. A pending edit is not included, as
// the values come from the rows and not from the buffer.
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
  // Built before the file is opened, so a closed dataset or a value that cannot be stored raises
  // while an existing file is still whole.
  const std::string text = SaveToString();
  std::ofstream out(PathFromUtf8(fileName), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the stream, so the one check below covers opening, writing and flushing.
  out.close();
  if (!out) throw EFileError("Cannot create file \"" + fileName + "\"");
}

void TDataSet::LoadFromString(std::string_view text) {
  TPacketContent content = ReadDataPacket(text);  // raises before anything changes
  // Close copies the old fields' definitions into fieldDefs_, so it must run before the new ones
  // are assigned.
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
        // Gives the original one value per field, as Delete and the packet writer need.
        row->original.resize(fields_.size(), Variant::Null());
        ++changeCount_;
        break;
      case TPacketRow::State::Deleted:
        ++changeCount_;
        deletedRows_.push_back(row);
        // Skips the push_back below: a deleted row goes to the log and never into rows_.
        continue;
    }
    rows_.push_back(row);
  }
  // CreateDataSet has already notified the observers, who may have caused a view to be built while
  // there were no rows.
  InvalidateView();
  First();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::LoadFromFile(const std::string& fileName) {
  std::ifstream in(PathFromUtf8(fileName), std::ios::binary);
  if (!in) throw EFileError("Cannot open file \"" + fileName + "\"");
  std::stringstream buffer;
  buffer << in.rdbuf();
  LoadFromString(buffer.str());
}

}  // namespace tai
