#include "common/gui/tavloradsfrm.h"

#include "common/gui/controlsenabled.h"
#include "common/gui/redbgrid.h"
#include "ui_tavloradsfrm.h"

namespace tai {

TTavloraDsFrm::TTavloraDsFrm(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TTavloraDsFrm>()) {
  ui_->setupUi(this);
  ui_->dgGrid->SetDataSource(&ds_);
  SetControlEnabled(ui_->dgGrid, false);
}

TTavloraDsFrm::~TTavloraDsFrm() {
  Unbind();
  ui_->dgGrid->SetDataSource(nullptr);
}

void TTavloraDsFrm::SetTitle(const QString& title) {
  ui_->Panel1->setText(title);
  ui_->dgGrid->setAccessibleName(title);
}

void TTavloraDsFrm::SetColumnLines(const std::vector<std::string>& lines) { ui_->dgGrid->SetColumnLines(lines); }

TReDBGrid* TTavloraDsFrm::Grid() const { return ui_->dgGrid; }

void TTavloraDsFrm::Bind(TTavData& cache, const std::string& datasetName) {
  Unbind();
  datasetName_ = datasetName;
  cache_ = &cache;
  cache.AddCompanyChangedHandler(this, [this](TTavData& data, const TNullableTavCompanyDef&,
                                              const TNullableTavCompanyDef&) { Refresh(data); });
  Refresh(cache);
}

void TTavloraDsFrm::Unbind() {
  if (!cache_) return;
  cache_->RemoveCompanyChangedHandler(this);
  cache_ = nullptr;
  ds_.SetDataSet(nullptr);
  SetControlEnabled(ui_->dgGrid, false);
}

void TTavloraDsFrm::Refresh(TTavData& cache) {
  const bool connected = cache.IsConnected() && cache.HasDataset(datasetName_);
  TDataSet* shown = connected ? &cache.DatasetByName(datasetName_) : nullptr;
  if (ds_.DataSet() != shown) ds_.SetDataSet(shown);
  SetControlEnabled(ui_->dgGrid, connected);
}

}  // namespace tai
