// The mapping pages of Aloha amount fields to E/D codes and of Aloha job
// codes to the company's jobs: a binder view over the page logic of the core.
#pragma once

#include <string>
#include <vector>

#include "app/aloha/alohaparser.h"
#include "app/mappingpages.h"
#include "common/gui/custombinderbasefrm.h"

namespace tai {

class TEDCodeFrm : public TCustomBinderBaseFrm {
  Q_OBJECT

 public:
  explicit TEDCodeFrm(QWidget* parent = nullptr);
  void Bind(const std::string& storedText, TDataSet& companyEDs) { page_.Bind(storedText, companyEDs); }
  void Unbind() override { page_.Unbind(); }
  TEDCodePage& Page() { return page_; }

 protected:
  IBindingKeeper* Keeper() const override { return page_.Keeper(); }

 private:
  TEDCodePage page_;
};

class TJobsFrm : public TCustomBinderBaseFrm {
  Q_OBJECT

 public:
  explicit TJobsFrm(QWidget* parent = nullptr);
  void Bind(const std::string& storedText, TDataSet& companyJobs, const std::vector<TAlohaBatch>& batches) {
    page_.Bind(storedText, companyJobs, batches);
  }
  void Unbind() override { page_.Unbind(); }
  TJobsPage& Page() { return page_; }

 protected:
  IBindingKeeper* Keeper() const override { return page_.Keeper(); }

 private:
  TJobsPage page_;
};

}  // namespace tai
