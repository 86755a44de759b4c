// The filter dialog of the grids ("Filter records to view"): one row per
// offered field with the value to filter it by, "Not" and "Exact Match".
// What it reads and writes is the core's (filtertext.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "common/data/dataset.h"
#include "common/recomp/filtertext.h"

class QTableWidget;

namespace Ui {
class TFilterDialog;
}

namespace tai {

class TFilterDialog : public QDialog {
  Q_OBJECT

 public:
  // entries: the offered fields as tab-separated lines (see filtertext.h).
  TFilterDialog(const std::vector<std::string>& entries, const TDataSet& dataSet, QWidget* parent = nullptr);
  ~TFilterDialog() override;

  // Shows a filter text: its values in their rows, its check boxes.
  void LoadFilter(const std::string& filterText);
  // The filter text of what the dialog shows.
  std::string BuildFilter(bool caseInsensitive) const;
  TFilterForm Form() const;

  QTableWidget* Grid() const;
  // Empties every value.
  void ClearAll();

 private:
  void ShowForm(const TFilterForm& form);

  std::unique_ptr<Ui::TFilterDialog> ui_;
  const TDataSet& dataSet_;
  TFilterForm form_;
};

}  // namespace tai
