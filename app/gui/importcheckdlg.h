// What "Check mappings" found: the files with their counts and totals, every
// problem (each opens the mapping page concerned), the timeclock lines the
// import would send and their totals by employee and by E/D code; the
// import can be started from here when nothing stops it.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "app/importcheck.h"
#include "common/data/dataset.h"

class QListView;
class QPushButton;
class QTabWidget;

namespace Ui {
class TImportCheckDlg;
}

namespace tai {

class TReDBGrid;

class TImportCheckDlg : public QDialog {
  Q_OBJECT

 public:
  // canImport: the import could run now (a batch is chosen).
  TImportCheckDlg(TImportCheck check, bool canImport, QWidget* parent = nullptr);
  ~TImportCheckDlg() override;

  // The operator chose a problem (double-click or Enter); the dialog closes.
  std::function<void(const TImportProblem&)> OnProblemChosen;
  // The operator pressed "Import timeclock data"; the dialog closes.
  std::function<void()> OnImport;

  const TImportCheck& Check() const { return check_; }
  QTabWidget* Tabs() const;
  QListView* ProblemList() const;
  TReDBGrid* LinesGrid() const;
  TReDBGrid* EmployeeTotalsGrid() const;
  TReDBGrid* EDTotalsGrid() const;
  QPushButton* ImportButton() const;

 private:
  class TProblemModel;
  void ChooseProblem(int row);

  std::unique_ptr<Ui::TImportCheckDlg> ui_;
  TImportCheck check_;
  TDataSet lines_, employeeTotals_, edTotals_;
  TDataSource dsLines_, dsEmployeeTotals_, dsEDTotals_;
};

}  // namespace tai
