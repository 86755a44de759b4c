// The dataset layer: filtering and ordering the view.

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
// Filtering

void TDataSet::RebuildFilterExpression() {
  // A closed dataset has no fields to resolve names against, so the text is merely kept until
  // there are some.
  if (!Active()) return;
  if (Trim(filterText_).empty()) {
    filterExpr_.reset();
    return;
  }
  // The expression holds field indexes and types, so it is bound to the present field layout and
  // must be rebuilt when that changes. If Parse throws, the old expression stays in place.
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
  // A pending edit is posted before anything changes, so a Post that throws leaves the filter
  // untouched.
  if (state_ != TDataSetState::dsBrowse && Active()) Post();
  const std::string previous = filterText_;
  filterText_ = expression;
  try {
    RebuildFilterExpression();
  } catch (...) {
    // Restoring the text keeps it in step with the expression, which a failed parse did not
    // replace.
    filterText_ = previous;
    throw;
  }
  InvalidateView();
  // With filtering off, the cursor is not sent to the first row.
  if (Active() && filtered_) First();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered_ == filtered) return;
  // Unlike SetFilter, this does not post a pending edit; the state check comes before the flag
  // changes.
  if (Active()) CheckBrowse();
  filtered_ = filtered;
  InvalidateView();
  if (Active()) First();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::SetFilterCaseInsensitive(bool caseInsensitive) {
  // The flag is not an input of Parse, so the expression is kept and only the view is dropped.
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
  // The filter text is not parsed again, and the cursor is not sent to the first row.
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------
// Order

const TIndexDef* TDataSet::FindIndex(const std::string& name) const {
  // The result points into indexDefs_, so adding or deleting an index can leave it dangling.
  for (const TIndexDef& index : indexDefs_)
    if (SameText(index.Name, name)) return &index;
  return nullptr;
}

void TDataSet::AddIndex(const TIndexDef& index) {
  if (index.Name.empty()) DatabaseError("Index name missing");
  if (FindIndex(index.Name)) DatabaseError("Index '" + index.Name + "' already exists");
  // FieldByName is called just for its exception on an unknown name. A closed dataset takes the
  // names unchecked, and adding an index does not select it.
  if (Active())
    for (const std::string& name : SplitFieldNames(index.Fields)) FieldByName(name);
  indexDefs_.push_back(index);
}

void TDataSet::DeleteIndex(const std::string& name) {
  auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(),
                         [&](const TIndexDef& i) { return SameText(i.Name, name); });
  if (it == indexDefs_.end()) DatabaseError("Index '" + name + "' not found");
  indexDefs_.erase(it);
  // Deleting the selected index also drops the order it gave; deleting another leaves the view
  // valid.
  if (SameText(indexName_, name)) {
    indexName_.clear();
    InvalidateView();
    Notify(TDataEvent::DataSetChange);
  }
}

void TDataSet::SetIndexName(const std::string& name) {
  // An empty name is allowed and selects no index. Both checks come before the assignments, so a
  // refusal keeps the present order.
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
  // The index name and the field list exclude each other: whichever setter ran last decides, and
  // clears the other.
  indexFieldNames_ = fields;
  indexName_.clear();
  InvalidateView();
  Notify(TDataEvent::DataSetChange);
}

}  // namespace tai
