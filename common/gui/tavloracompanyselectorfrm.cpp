/*
 * Feeds two lookup boxes from the cache datasets TMP_CL and TMP_CO and keeps them in step with it.
 * Bind stores the cache, registers a company-changed handler and runs Refresh; each later change
 * runs Refresh again, which puts both boxes through RefreshBox. Only a raw pointer to the cache is
 * held, so Unbind must come before the cache goes away.
 */
#include "common/gui/tavloracompanyselectorfrm.h"

#include "common/base/exceptions.h"
#include "common/gui/controlsenabled.h"
#include "common/gui/lookupcombobox.h"
#include "ui_tavloracompanyselectorfrm.h"

namespace tai {

TTavloraCompanySelectorFrm::TTavloraCompanySelectorFrm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TTavloraCompanySelectorFrm>()) {
  ui_->setupUi(this);
  ui_->dblcCL->SetColumns({{"NAME", 40, "Name", true}, {"CUSTOM_CLIENT_NUMBER", 12, "Number", true}});
  ui_->dblcCO->SetColumns({{"NAME", 40, "Name", true}, {"CUSTOM_COMPANY_NUMBER", 12, "Number", true}});
  for (TLookupComboBox* box : {ui_->dblcCL, ui_->dblcCO}) {
    box->OnDropDown = [this] { Cache().SuspendSelectionEvents(); };
    box->OnCloseUp = [this] { Cache().ResumeSelectionEvents(); };
    SetControlEnabled(box, false);
  }
}

TTavloraCompanySelectorFrm::~TTavloraCompanySelectorFrm() {
  Unbind();
  // The sources are members and are destroyed before the child boxes, which the QWidget base
  // deletes, so the boxes must let go of them here.
  ui_->dblcCL->SetLookupSource(nullptr);
  ui_->dblcCO->SetLookupSource(nullptr);
}

TLookupComboBox* TTavloraCompanySelectorFrm::ClientBox() const { return ui_->dblcCL; }
TLookupComboBox* TTavloraCompanySelectorFrm::CompanyBox() const { return ui_->dblcCO; }

TTavData& TTavloraCompanySelectorFrm::Cache() const {
  KwAssert(cache_ != nullptr);
  return *cache_;
}

void TTavloraCompanySelectorFrm::Bind(TTavData& cache) {
  Unbind();
  cache_ = &cache;
  cache.AddCompanyChangedHandler(this, [this](TTavData& data, const TNullableTavCompanyDef&,
                                              const TNullableTavCompanyDef&) { Refresh(data); });
  Refresh(cache);
}

void TTavloraCompanySelectorFrm::Unbind() {
  if (!cache_) return;
  cache_->RemoveCompanyChangedHandler(this);
  // With no cache and an empty name, RefreshBox finds no dataset, so both boxes lose their source
  // and selection and are disabled.
  cache_ = nullptr;
  RefreshBox(ui_->dblcCL, clients_, {});
  RefreshBox(ui_->dblcCO, companies_, {});
}

void TTavloraCompanySelectorFrm::Refresh(TTavData& cache) {
  cache_ = &cache;
  const bool connected = cache.IsConnected();
  RefreshBox(ui_->dblcCL, clients_, connected ? "TMP_CL" : "");
  RefreshBox(ui_->dblcCO, companies_, connected ? "TMP_CO" : "");
  update();
}

void TTavloraCompanySelectorFrm::RefreshBox(TLookupComboBox* box, TDataSource& source,
                                             const std::string& datasetName) {
  TDataSet* dataSet = datasetName.empty() || !cache_ || !cache_->HasDataset(datasetName)
                          ? nullptr
                          : &cache_->DatasetByName(datasetName);
  // The box is detached while its source changes dataset and attached again only if there is one.
  // With the same dataset as before, the source is left alone.
  if (source.DataSet() != dataSet) {
    box->SetLookupSource(nullptr);
    source.SetDataSet(dataSet);
    box->SetLookupSource(dataSet ? &source : nullptr);
  }
  if (!dataSet) box->setCurrentIndex(-1);
  SetControlEnabled(box, dataSet != nullptr);
}

}  // namespace tai
