/*
 * Searches a dataset by one of the offered columns and moves it to the row found. The constructor
 * fills the field box and columns_ side by side, so one index serves both. Both find buttons end
 * in Find, which reads the controls anew each time and differs only in the row it starts from.
 */
#include "common/gui/locatedialog.h"

#include "common/gui/errorboundary.h"
#include "ui_locatedialog.h"

namespace tai {

TLocateDialog::TLocateDialog(TDataSet& dataSet, const std::vector<TGridColumn>& columns, int startColumn,
                             QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TLocateDialog>()), dataSet_(dataSet) {
  ui_->setupUi(this);
  for (const TGridColumn& column : columns) {
    if (!dataSet.FindField(column.FieldName)) continue;
    columns_.push_back(column);
    ui_->cbField->addItem(QString::fromStdString(column.Title));
  }
  if (startColumn >= 0 && startColumn < ui_->cbField->count()) ui_->cbField->setCurrentIndex(startColumn);
  connect(ui_->btnFirst, &QPushButton::clicked, this, [this] { RunGuarded([this] { FindFirst(); }); });
  connect(ui_->btnNext, &QPushButton::clicked, this, [this] { RunGuarded([this] { FindNext(); }); });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TLocateDialog::~TLocateDialog() = default;

TLocateMatch TLocateDialog::Match() const {
  if (ui_->rbExact->isChecked()) return TLocateMatch::Exact;
  if (ui_->rbAnywhere->isChecked()) return TLocateMatch::Anywhere;
  return TLocateMatch::Beginning;
}

bool TLocateDialog::FindFirst() { return Find(0); }

// RecNo counts from one, the search from zero, so RecNo is already the index of the following row:
// on record 3 the search starts at index 3, the fourth row.
bool TLocateDialog::FindNext() { return Find(dataSet_.RecNo()); }

bool TLocateDialog::Find(int from) {
  const int column = ui_->cbField->currentIndex();
  if (column < 0) return false;
  const TField& field = dataSet_.FieldByName(columns_[static_cast<size_t>(column)].FieldName);
  const int row = FindViewRow(dataSet_, field.Index(), ui_->edValue->text().toStdString(), Match(),
                              ui_->cbCaseSensitive->isChecked(), from);
  if (row < 0) {
    ui_->lblStatus->setText(from == 0 ? tr("No row matches.") : tr("No further row matches."));
    return false;
  }
  // An open edit or insert is posted before the move; when Post throws, the dataset is not moved
  // and the status text stays.
  if (dataSet_.State() == TDataSetState::dsEdit || dataSet_.State() == TDataSetState::dsInsert) dataSet_.Post();
  dataSet_.SetRecNo(row + 1);
  ui_->lblStatus->setText(tr("Row %1 of %2.").arg(row + 1).arg(dataSet_.RecordCount()));
  return true;
}

}  // namespace tai
