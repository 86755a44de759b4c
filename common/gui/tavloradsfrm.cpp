#include "common/gui/tavloradsfrm.h"

#include "common/gui/controlsenabled.h"
#include "common/gui/redbgrid.h"
#include "ui_tavloradsfrm.h"

namespace tai {

TTavloraDsFrm::TTavloraDsFrm(QWidget* parent) : QWidget(parent) {}

TTavloraDsFrm::~TTavloraDsFrm() {
  Unbind();
  if (ui_) ui_->dgGrid->SetDataSource(nullptr);
}

// The title and the grid are made when the frame is first shown or asked
// for: a window whose page holds these frames starts without them.
Ui::TTavloraDsFrm& TTavloraDsFrm::Form() const {
  if (!ui_) const_cast<TTavloraDsFrm*>(this)->CreateUi();
  return *ui_;
}

void TTavloraDsFrm::CreateUi() {
  // The form sets its design size; a frame made while shown keeps its own.
  const QSize shownSize = size();
  ui_ = std::make_unique<Ui::TTavloraDsFrm>();
  ui_->setupUi(this);
  if (isVisible()) resize(shownSize);
  ui_->Panel1->setText(title_);
  ui_->dgGrid->setAccessibleName(title_);
  // Tab goes from column to column, and on to the next control from the
  // row's ends, never to another payroll or batch.
  ui_->dgGrid->SetTabMovesBetweenColumns(true);
  if (!columnLines_.empty()) ui_->dgGrid->SetColumnLines(columnLines_);
  ui_->dgGrid->SetDataSource(&ds_);
  SetControlEnabled(ui_->dgGrid, enabled_);
  // Made while the frame is already shown: its parts are shown too.
  if (isVisible()) {
    ui_->Panel1->show();
    ui_->dgGrid->show();
  }
}

void TTavloraDsFrm::showEvent(QShowEvent* event) {
  Form();
  QWidget::showEvent(event);
}

void TTavloraDsFrm::SetTitle(const QString& title) {
  title_ = title;
  if (!ui_) return;
  ui_->Panel1->setText(title);
  ui_->dgGrid->setAccessibleName(title);
}

void TTavloraDsFrm::SetColumnLines(const std::vector<std::string>& lines) {
  columnLines_ = lines;
  if (ui_) ui_->dgGrid->SetColumnLines(lines);
}

TReDBGrid* TTavloraDsFrm::Grid() const { return Form().dgGrid; }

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
  SetGridEnabled(false);
}

void TTavloraDsFrm::Refresh(TTavData& cache) {
  const bool connected = cache.IsConnected() && cache.HasDataset(datasetName_);
  TDataSet* shown = connected ? &cache.DatasetByName(datasetName_) : nullptr;
  if (ds_.DataSet() != shown) ds_.SetDataSet(shown);
  SetGridEnabled(connected);
}

void TTavloraDsFrm::SetGridEnabled(bool enabled) {
  enabled_ = enabled;
  if (ui_) SetControlEnabled(ui_->dgGrid, enabled);
}

}  // namespace tai
