// Payrolls and batches side by side: the current company's payrolls, and
// the current payroll's batches; the rows current in the two grids are the
// batch the import goes to.
#pragma once

#include <memory>

#include <QWidget>

#include "common/tavapi/tavdata.h"

namespace Ui {
class TTavloraPrPrBatchFrm;
}

namespace tai {

class TTavloraDsFrm;

class TTavloraPrPrBatchFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TTavloraPrPrBatchFrm(QWidget* parent = nullptr);
  ~TTavloraPrPrBatchFrm() override;

  // Sets the columns and binds the payroll grid to "TMP_PR" and the batch
  // grid to "PR_BATCH".
  void Bind(TTavData& cache);
  void Unbind();

  TTavloraDsFrm* PayrollFrame() const;
  TTavloraDsFrm* BatchFrame() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Ui::TTavloraPrPrBatchFrm> ui_;
};

}  // namespace tai
