/*
 * Wraps two radio buttons and reads the source choice from the job-code one alone; changes made by
 * SetDBDTSource are kept silent by a scope object.
 */
#include "app/gui/alohadbdtsourcefrm.h"

#include "ui_alohadbdtsourcefrm.h"

namespace tai {

TAlohaDBDTSourceFrm::TAlohaDBDTSourceFrm(QWidget* parent)
    : TOptionsBaseFrm(parent), ui_(std::make_unique<Ui::TAlohaDBDTSourceFrm>()) {
  ui_->setupUi(this);
  // Has to follow setupUi, which creates the controls.
  FollowControlChanges();
}

TAlohaDBDTSourceFrm::~TAlohaDBDTSourceFrm() = default;

bool TAlohaDBDTSourceFrm::TakeDBDTFromJobCodes() const { return ui_->rbJobCode->isChecked(); }
QRadioButton* TAlohaDBDTSourceFrm::BatchIDButton() const { return ui_->rbBatchID; }
QRadioButton* TAlohaDBDTSourceFrm::JobCodeButton() const { return ui_->rbJobCode; }

void SetDBDTSource(TAlohaDBDTSourceFrm& frame, bool takeDBDTFromJobCodes) {
  // Must stay a named local: it has to live until setChecked has returned.
  UpdatingScope updating(frame);
  (takeDBDTFromJobCodes ? frame.JobCodeButton() : frame.BatchIDButton())->setChecked(true);
}

}  // namespace tai
