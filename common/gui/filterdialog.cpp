/*
 * Moves filter values between a two-column grid and a TFilterForm. The member form_ is only the
 * template made at construction; what the operator types lives in the grid and the check boxes.
 * LoadFilter parses into a copy of the template and shows it, while BuildFilter reads the widgets
 * back through Form and turns the result into text. The dataset is held by reference and has to
 * outlive the dialog.
 */
#include "common/gui/filterdialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QValidator>

#include "ui_filterdialog.h"

namespace tai {

namespace {

constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 200;

// Turns every character typed into upper case.
class TUpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the text in place and refuses nothing: "ab1" becomes "AB1". It works on the editor
  // only, so values that ShowForm puts into the grid do not pass through it.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// The value column's editor: upper case; Enter presses "Ok", Escape
// "Cancel", as they do outside the grid.
class TValueDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The editor owns its validator, which goes when the editor closes.
    if (auto edit = qobject_cast<QLineEdit*>(editor)) edit->setValidator(new TUpperCaseValidator(edit));
    return editor;
  }
};

}  // namespace

TFilterDialog::TFilterDialog(const std::vector<std::string>& entries, const TDataSet& dataSet, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFilterDialog>()), dataSet_(dataSet) {
  ui_->setupUi(this);
  form_.Rows = FilterRowsOfEntries(entries);
  QTableWidget* grid = ui_->sgFilter;
  grid->setRowCount(static_cast<int>(form_.Rows.size()));
  grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid->horizontalHeader()->resizeSection(0, kColumnWidth);
  grid->horizontalHeader()->resizeSection(1, kColumnWidth);
  auto delegate = new TValueDelegate(grid);
  grid->setItemDelegateForColumn(1, delegate);
  for (int row = 0; row < grid->rowCount(); ++row) {
    auto title = new QTableWidgetItem(QString::fromStdString(form_.Rows[static_cast<size_t>(row)].Title));
    // Enabled alone, without the editable flag, keeps the title readable but fixed.
    title->setFlags(Qt::ItemIsEnabled);
    grid->setItem(row, 0, title);
    // Empty values get an item as well, because ClearAll, ShowForm and Form use the item of each
    // row without a null check.
    grid->setItem(row, 1, new QTableWidgetItem());
  }
  if (grid->rowCount() > 0) grid->setCurrentCell(0, 1);
  // The delegate commits the text before it closes the editor, so on Enter the value is in the
  // grid when accept runs. Other hints, such as Tab moving to the next cell, leave the dialog
  // open.
  connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::SubmitModelCache) accept();
    if (hint == QAbstractItemDelegate::RevertModelCache) reject();
  });
  connect(ui_->btnClearAll, &QPushButton::clicked, this, &TFilterDialog::ClearAll);
  connect(ui_->btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Centred on the screen.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
TFilterDialog::~TFilterDialog() = default;

QTableWidget* TFilterDialog::Grid() const { return ui_->sgFilter; }

void TFilterDialog::ClearAll() {
  for (int row = 0; row < ui_->sgFilter->rowCount(); ++row) ui_->sgFilter->item(row, 1)->setText(QString());
}

void TFilterDialog::LoadFilter(const std::string& filterText) {
  TFilterForm form = form_;
  // The tai:: prefix is needed: inside the class the plain name finds this method.
  tai::LoadFilter(filterText, form);
  ShowForm(form);
}

// The form must not have more rows than the grid; rows are matched by position, not by title.
void TFilterDialog::ShowForm(const TFilterForm& form) {
  for (size_t row = 0; row < form.Rows.size(); ++row)
    ui_->sgFilter->item(static_cast<int>(row), 1)->setText(QString::fromStdString(form.Rows[row].Value));
  ui_->cbNot->setChecked(form.Not);
  ui_->cbExactMatch->setChecked(form.ExactMatch);
}

TFilterForm TFilterDialog::Form() const {
  TFilterForm form = form_;
  for (size_t row = 0; row < form.Rows.size(); ++row)
    form.Rows[row].Value = ui_->sgFilter->item(static_cast<int>(row), 1)->text().toStdString();
  form.Not = ui_->cbNot->isChecked();
  form.ExactMatch = ui_->cbExactMatch->isChecked();
  return form;
}

std::string TFilterDialog::BuildFilter(bool caseInsensitive) const {
  return tai::BuildFilter(Form(), dataSet_, caseInsensitive);
}

}  // namespace tai
