/*
 * Turns three exclusive radio buttons into a number: the ids given in the constructor are what
 * ItemIndex returns and SetItemIndex looks up.
 */
#include "app/gui/rateimportoptionfrm.h"

#include <QButtonGroup>

#include "ui_rateimportoptionfrm.h"

namespace tai {

TRateImportOptionFrm::TRateImportOptionFrm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TRateImportOptionFrm>()), items_(new QButtonGroup(this)) {
  ui_->setupUi(this);
  items_->addButton(ui_->rbAlohaRates, 0);
  items_->addButton(ui_->rbDBDTRateOverride, 1);
  items_->addButton(ui_->rbEmployeePayRates, 2);
}

TRateImportOptionFrm::~TRateImportOptionFrm() = default;

int TRateImportOptionFrm::ItemIndex() const { return items_->checkedId(); }

void TRateImportOptionFrm::SetItemIndex(int index) {
  // button() gives null for an id that no button has, such as 3 or -1, and the choice is then
  // cleared below.
  if (QAbstractButton* item = items_->button(index)) {
    item->setChecked(true);
    return;
  }
  // No item chosen: an exclusive group only lets go of its choice this way.
  items_->setExclusive(false);
  for (QAbstractButton* button : items_->buttons()) button->setChecked(false);
  items_->setExclusive(true);
}

}  // namespace tai
