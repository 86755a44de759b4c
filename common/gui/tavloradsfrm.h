// A titled grid over one dataset of the company data cache: it shows the
// dataset while the cache is connected (and is disabled otherwise), and
// follows the cache's company changes. Moving its current row moves the
// dataset's, which is how the operator chooses a payroll or a batch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "common/data/dataset.h"
#include "common/tavapi/tavdata.h"

namespace Ui {
class TTavloraDsFrm;
}

namespace tai {

class TReDBGrid;

class TTavloraDsFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TTavloraDsFrm(QWidget* parent = nullptr);
  ~TTavloraDsFrm() override;

  void SetTitle(const QString& title);
  // Column lines: field, TAB, width, TAB, title, TAB, "T" (read-only) or "F".
  void SetColumnLines(const std::vector<std::string>& lines);

  // Keeps the dataset's name, follows the cache's company changes, and
  // shows the dataset. The owner unbinds before it releases the cache.
  void Bind(TTavData& cache, const std::string& datasetName);
  void Unbind();
  void Refresh(TTavData& cache);

  TReDBGrid* Grid() const;
  const std::string& DatasetName() const { return datasetName_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Ui::TTavloraDsFrm& Form() const;
  void CreateUi();
  void SetGridEnabled(bool enabled);

  std::unique_ptr<Ui::TTavloraDsFrm> ui_;
  QString title_;
  std::vector<std::string> columnLines_;
  bool enabled_ = false;
  TDataSource ds_;
  TTavData* cache_ = nullptr;
  std::string datasetName_;
};

}  // namespace tai
