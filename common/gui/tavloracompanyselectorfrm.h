// The company bar's choice of client and company: two drop-down lists over
// the cache's client and company lists ("TMP_CL", "TMP_CO"), each showing
// name and number. Choosing moves the cache's datasets, and the cache turns
// that into fetches and company changes; while a list is open the cache's
// selection events wait, so moving through the list fetches nothing until
// it closes. Both lists are disabled while the cache is not connected.
#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "common/data/dataset.h"
#include "common/tavapi/tavdata.h"

namespace Ui {
class TTavloraCompanySelectorFrm;
}

namespace tai {

class TLookupComboBox;

class TTavloraCompanySelectorFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TTavloraCompanySelectorFrm(QWidget* parent = nullptr);
  ~TTavloraCompanySelectorFrm() override;

  // Keeps the cache, follows its company changes and shows its lists. The
  // owner unbinds before it releases the cache.
  void Bind(TTavData& cache);
  void Unbind();
  void Refresh(TTavData& cache);

  TLookupComboBox* ClientBox() const;
  TLookupComboBox* CompanyBox() const;

 private:
  void RefreshBox(TLookupComboBox* box, TDataSource& source, const std::string& datasetName);
  TTavData& Cache() const;

  std::unique_ptr<Ui::TTavloraCompanySelectorFrm> ui_;
  TDataSource clients_, companies_;
  TTavData* cache_ = nullptr;
};

}  // namespace tai
