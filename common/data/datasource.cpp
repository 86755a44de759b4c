// The dataset layer: data sources, through which views and details follow a dataset.

#include <algorithm>
#include <memory>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/data/datasetinternal.h"

namespace tai {

using namespace datasetdetail;

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
  OnDataChange = nullptr;  // nobody is told of a source going away
  // Links still attached hear of the dataset's loss here, before SourceDestroyed tells them to
  // forget the source.
  SetDataSet(nullptr);
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->SourceDestroyed(*this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  // Setting the same dataset again tells nobody.
  if (dataSet_ == dataSet) return;
  if (dataSet_) {
    auto& sources = dataSet_->sources_;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  }
  // Both sides are joined before Notify, so links that ask for the dataset already see the new
  // one.
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->sources_.push_back(this);
  Notify(TDataEvent::DataSetChange, nullptr);
}

void TDataSource::AddLink(TDataLink* link) {
  // A link is held once however often it is added, so each event reaches it once.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

void TDataSource::Notify(TDataEvent event, TField* field) {
  // Going through a copy lets a link add or remove links while it is being called; one added then
  // first hears the next event. The field goes to OnDataChange only.
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->DataEvent(*this, event);
  if (OnDataChange) OnDataChange(*this, field);
}

void TDataSource::NotifyRow(const TRowChange& change) {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->RowChanged(*this, change);
  if (OnDataChange) OnDataChange(*this, nullptr);
}

}  // namespace tai
