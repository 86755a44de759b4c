/*
 * Moves the import options between the controls and the options record. ShowAlohaOptions writes a
 * record to the controls, and ReadAlohaOptions builds one from them and from the separate D/B/D/T
 * source frame. Clicks on the buttons are passed on as Changed.
 */
#include "app/gui/alohaoptionsfrm.h"

#include <QAbstractButton>

#include "app/gui/alohadbdtsourcefrm.h"
#include "app/gui/rateimportoptionfrm.h"
#include "common/base/exceptions.h"
#include "common/gui/controlsenabled.h"
#include "ui_alohaoptionsfrm.h"

namespace tai {

TAlohaOptionsFrm::TAlohaOptionsFrm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TAlohaOptionsFrm>()) {
  // The buttons exist only after setupUi, so the search below has to follow it. It goes through
  // all levels, including nested frames, but a button added later would not be connected.
  ui_->setupUi(this);
  // "clicked" comes from the operator (mouse or keyboard), not from code.
  for (QAbstractButton* button : findChildren<QAbstractButton*>())
    connect(button, &QAbstractButton::clicked, this, &TAlohaOptionsFrm::Changed);
}

TAlohaOptionsFrm::~TAlohaOptionsFrm() = default;

TRateImportOptionFrm* TAlohaOptionsFrm::RateImportOptionFrame() const { return ui_->RateImportOptionFrame; }
QCheckBox* TAlohaOptionsFrm::ImportJobCodesBox() const { return ui_->cbImportJobCodes; }
QCheckBox* TAlohaOptionsFrm::IgnoreNotMappedFieldsBox() const { return ui_->cbIgnoreNotMappedFields; }
QCheckBox* TAlohaOptionsFrm::SummarizeBox() const { return ui_->cbSummarize; }

TAlohaImportOptions ReadAlohaOptions(const TAlohaOptionsFrm& frame, const TAlohaDBDTSourceFrm& source) {
  TAlohaImportOptions options;
  options.Summarize = frame.SummarizeBox()->isChecked();
  options.ImportJobCodes = frame.ImportJobCodesBox()->isChecked();
  options.IgnoreNotMappedFields = frame.IgnoreNotMappedFieldsBox()->isChecked();
  const int rate = frame.RateImportOptionFrame()->ItemIndex();
  // An index such as -1 or 3 stops here, before it can get into the record.
  KwAssert(rate >= 0 && rate <= 2, "ReadAlohaOptions: no pay-rate choice");
  options.RateImport = rate;
  options.TakeDBDTFromJobCodes = source.TakeDBDTFromJobCodes();
  return options;
}

void ShowAlohaOptions(TAlohaOptionsFrm& frame, const TAlohaImportOptions& options) {
  frame.SummarizeBox()->setChecked(options.Summarize);
  // The cleared box loses the stored choice: with ImportJobCodes and TakeDBDTFromJobCodes both
  // true, a later ReadAlohaOptions gives ImportJobCodes false.
  frame.ImportJobCodesBox()->setChecked(options.ImportJobCodes && !options.TakeDBDTFromJobCodes);
  SetControlEnabled(frame.ImportJobCodesBox(), !options.TakeDBDTFromJobCodes);
  frame.RateImportOptionFrame()->SetItemIndex(options.RateImport);
  frame.IgnoreNotMappedFieldsBox()->setChecked(options.IgnoreNotMappedFields);
}

}  // namespace tai
