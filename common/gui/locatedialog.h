// The grids' locate dialog (Ctrl+F): finds the first or next row whose
// field, among the grid's columns, matches a value, and moves the grid's
// dataset to it. The search itself is the core's (datasetsearch.h).
#pragma once

#include <memory>
#include <vector>

#include <QDialog>

#include "common/data/dataset.h"
#include "common/recomp/datasetsearch.h"
#include "common/recomp/gridcolumns.h"

namespace Ui {
class TLocateDialog;
}

namespace tai {

class TLocateDialog : public QDialog {
  Q_OBJECT

 public:
  // Offers the columns (by their titles) and starts on the column given.
  TLocateDialog(TDataSet& dataSet, const std::vector<TGridColumn>& columns, int startColumn, QWidget* parent = nullptr);
  ~TLocateDialog() override;

  // The two buttons: true when a row was found (the dataset is on it).
  bool FindFirst();
  bool FindNext();

 private:
  bool Find(int from);
  TLocateMatch Match() const;

  std::unique_ptr<Ui::TLocateDialog> ui_;
  TDataSet& dataSet_;
  std::vector<TGridColumn> columns_;
};

}  // namespace tai
