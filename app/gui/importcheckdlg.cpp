/*
 * Shows the result of an import check: the files' summary, the problems, the lines and their
 * totals by employee and by E/D code. The constructor takes over the check, fills the datasets
 * from its lines and connects them to the grids through data sources. The operator leaves by
 * choosing a problem, by importing or by closing. The first two accept the dialog before they call
 * OnProblemChosen or OnImport, so the owner's work starts when the dialog is already hidden.
 */
#include "app/gui/importcheckdlg.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QStyle>

#include "app/importpreview.h"
#include "common/gui/errorboundary.h"
#include "common/gui/redbgrid.h"
#include "ui_importcheckdlg.h"

namespace tai {

namespace {

QString ProblemsCaption(const TImportCheck& check) {
  // Returns early, so the hint about double-clicking appears only when there is a problem to open.
  if (check.Problems.empty()) return QStringLiteral("No problems found: the import would send the lines below.");
  const QString count = check.Problems.size() == 1 ? QStringLiteral("1 problem")
                                                    : QStringLiteral("%1 problems").arg(check.Problems.size());
  // Two problems that do not stop the import read "2 problems: the import can run; ..."; a single
  // one takes the fixed singular text.
  return count + (check.StopsImport() ? QStringLiteral(": the import stops on the errors.")
                                      : QStringLiteral(": the import can run; the warnings concern the payroll."))
         + QStringLiteral(" Double-click a problem, or press Enter, to open its mapping page.");
}

}  // namespace

// The problems, one row each, with the style's error or warning icon.
class TImportCheckDlg::TProblemModel : public QAbstractListModel {
 public:
  TProblemModel(const std::vector<TImportProblem>& problems, QObject* parent)
      : QAbstractListModel(parent), problems_(problems) {}
  int rowCount(const QModelIndex& parent) const override {
    // The list is flat: only the invalid root index has rows, and a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(problems_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Indexes outside the list get an empty value, so the vector is not read past its end.
    if (!index.isValid() || index.row() >= rowCount({})) return {};
    const TImportProblem& problem = problems_[index.row()];
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
      case Qt::AccessibleTextRole:
        return QString::fromStdString(ImportProblemLine(problem));
      case Qt::DecorationRole: {
        static const QIcon error = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        static const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return problem.StopsImport() ? error : warning;
      }
      default:
        return {};
    }
  }

 private:
  // A reference to the dialog's check_.Problems, not a copy. The vector has to keep its size while
  // the view uses the model, because no change of rows is signalled.
  const std::vector<TImportProblem>& problems_;
};

// The check is moved into check_, so the body must read check_ and no longer the parameter.
TImportCheckDlg::TImportCheckDlg(TImportCheck check, bool canImport, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TImportCheckDlg>()), check_(std::move(check)) {
  ui_->setupUi(this);
  ui_->lblSummary->setText(QString::fromStdString(ImportFilesReport(check_.Files)).trimmed());
  ui_->lblProblems->setText(ProblemsCaption(check_));
  ui_->lvProblems->setModel(new TProblemModel(check_.Problems, this));
  // With the first row current, Enter works on it at once. An empty list has no row to select.
  if (!check_.Problems.empty()) ui_->lvProblems->setCurrentIndex(ui_->lvProblems->model()->index(0, 0));
  connect(ui_->lvProblems, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { RunGuarded([&] { ChooseProblem(index.row()); }); });

  // All three datasets are derived from check_.Lines and are full before the loop below attaches
  // them to their sources.
  FillPreviewLines(lines_, check_.Lines);
  FillTotalsByEmployee(employeeTotals_, check_.Lines);
  FillTotalsByEDCode(edTotals_, check_.Lines);
  // Each row ties a grid to its own source, dataset and columns. The two totals grids differ in
  // the key column they ask for, EE_CODE or ED_CODE.
  const struct {
    TReDBGrid* grid;
    TDataSource* source;
    TDataSet* dataSet;
    std::vector<TGridColumn> columns;
  } grids[] = {{ui_->dgLines, &dsLines_, &lines_, PreviewLineColumns()},
               {ui_->dgEmployeeTotals, &dsEmployeeTotals_, &employeeTotals_, TotalsColumns("EE_CODE")},
               {ui_->dgEDTotals, &dsEDTotals_, &edTotals_, TotalsColumns("ED_CODE")}};
  for (const auto& [grid, source, dataSet, columns] : grids) {
    grid->SetDataSource(source);
    grid->SetColumns(columns);
    source->SetDataSet(dataSet);
  }

  // With problems the operator starts on them, else on the lines.
  ui_->pcCheck->setCurrentWidget(check_.Problems.empty() ? ui_->tsLines : ui_->tsProblems);
  // Both conditions are needed: the caller must allow an import, and no problem may stop it.
  // Warnings alone leave the button enabled.
  ui_->btnImport->setEnabled(canImport && !check_.StopsImport());
  ui_->btnImport->setToolTip(check_.StopsImport() ? QStringLiteral("The errors must be mapped first")
                                                  : QStringLiteral("Import these lines into the chosen payroll batch"));
  connect(ui_->btnImport, &QPushButton::clicked, this, [this] {
    // accept() hides the dialog and returns here, so OnImport runs with the dialog out of the way.
    // RunGuarded takes the exceptions of the import.
    accept();
    if (OnImport) RunGuarded(OnImport);
  });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TImportCheckDlg::~TImportCheckDlg() {
  // The data sources are members and are destroyed before the grids, which Qt deletes later as
  // child widgets. Detaching first keeps the grids from holding pointers to sources that are gone.
  for (TReDBGrid* grid : {ui_->dgLines, ui_->dgEmployeeTotals, ui_->dgEDTotals}) grid->SetDataSource(nullptr);
}

void TImportCheckDlg::ChooseProblem(int row) {
  // With three problems only rows 0 to 2 pass; an invalid index has row -1 and is ignored.
  if (row < 0 || row >= static_cast<int>(check_.Problems.size())) return;
  // A copy, so that the handler's argument does not depend on check_ once the dialog has been
  // accepted.
  const TImportProblem problem = check_.Problems[row];
  accept();
  if (OnProblemChosen) OnProblemChosen(problem);
}

QTabWidget* TImportCheckDlg::Tabs() const { return ui_->pcCheck; }
QListView* TImportCheckDlg::ProblemList() const { return ui_->lvProblems; }
TReDBGrid* TImportCheckDlg::LinesGrid() const { return ui_->dgLines; }
TReDBGrid* TImportCheckDlg::EmployeeTotalsGrid() const { return ui_->dgEmployeeTotals; }
TReDBGrid* TImportCheckDlg::EDTotalsGrid() const { return ui_->dgEDTotals; }
QPushButton* TImportCheckDlg::ImportButton() const { return ui_->btnImport; }

}  // namespace tai
