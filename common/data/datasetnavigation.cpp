// The dataset layer: the view of the rows (filter, range and order applied) and moving through it.

#include <algorithm>
#include <memory>
#include <optional>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/data/datasetinternal.h"
#include "common/data/filterexpression.h"

namespace tai {

using namespace datasetdetail;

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

}  // namespace tai
