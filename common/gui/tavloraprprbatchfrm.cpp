/*
 * Joins two grid frames into one view and lets them do the work: Bind hands both the same cache
 * under different dataset names, and each then follows that cache by itself. Unbind must therefore
 * release both.
 */
#include "common/gui/tavloraprprbatchfrm.h"

#include <QResizeEvent>

#include "common/gui/tavloradsfrm.h"
#include "ui_tavloraprprbatchfrm.h"

namespace tai {

TTavloraPrPrBatchFrm::TTavloraPrPrBatchFrm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TTavloraPrPrBatchFrm>()) {
  ui_->setupUi(this);
  ui_->PayrollFrame->SetTitle(QStringLiteral("Payrolls"));
  ui_->BatchFrame->SetTitle(QStringLiteral("Batches"));
}

// Defaulted here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TTavloraPrPrBatchFrm::~TTavloraPrPrBatchFrm() = default;

TTavloraDsFrm* TTavloraPrPrBatchFrm::PayrollFrame() const { return ui_->PayrollFrame; }
TTavloraDsFrm* TTavloraPrPrBatchFrm::BatchFrame() const { return ui_->BatchFrame; }

void TTavloraPrPrBatchFrm::Bind(TTavData& cache) {
  ui_->PayrollFrame->SetColumnLines({"CHECK_DATE\t0\tCheck Date\tT", "RUN_NUMBER\t0\tRun Number\tT",
                                     "PAYROLL_TYPE\t0\tType\tT", "STATUS\t0\tStatus\tT", "PR_NBR\t0\tInternal Pr#\tT"});
  ui_->BatchFrame->SetColumnLines(
      {"PERIOD_BEGIN_DATE\t0\tPeriod Begin Date\tT", "PERIOD_END_DATE\t0\tPeriod End Date\tT", "PR_BATCH_NBR\t0\tBatch\tT"});
  ui_->PayrollFrame->Bind(cache, "TMP_PR");
  ui_->BatchFrame->Bind(cache, "PR_BATCH");
}

void TTavloraPrPrBatchFrm::Unbind() {
  ui_->PayrollFrame->Unbind();
  ui_->BatchFrame->Unbind();
}

// The payrolls take half of the width less the splitter.
void TTavloraPrPrBatchFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int handle = ui_->Splitter1->handleWidth();
  // Integer division leaves an odd pixel to the batches: width 804 with a handle of 5 gives 399
  // for payrolls and 400 for batches.
  const int payrolls = (event->size().width() - handle) / 2;
  ui_->Splitter1->setSizes({payrolls, std::max(event->size().width() - handle - payrolls, 0)});
}

}  // namespace tai
