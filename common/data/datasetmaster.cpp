// The dataset layer: a detail dataset following its master.

#include <algorithm>
#include <memory>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/data/datasetinternal.h"

namespace tai {

using namespace datasetdetail;

// ---------------------------------------------------------------------------
// Master-detail

void TDataSet::SetMasterSource(TDataSource* master) {
  if (master == masterSource_) return;
  // The link leaves the old source before joining the new one; otherwise the old source would go
  // on calling MasterChanged here.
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
  // With no current row and position 0, EnsureView lands on the first row of the new view. Left as
  // they were, it would try to keep the old row or position.
  current_ = nullptr;
  currentPos_ = 0;
  EnsureView();
  eof_ = view_.empty();
  bof_ = true;
  Notify(TDataEvent::DataSetChange);
}

}  // namespace tai
