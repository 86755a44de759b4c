/*
 * Shows the level choice above the binder view and passes it to page_, which holds the levels and
 * the matches. A choice in the box goes through SelectLevel to the page and is then told as
 * Changed; a change of levels in the page comes back through OnLevelsChanged and refills the box.
 * The strip with the box is created on demand, so code here reaches it through Strip() or checks
 * strip_ first.
 */
#include "app/gui/dbdtfrm.h"

#include <QVBoxLayout>

#include "common/gui/binderfrm.h"
#include "common/gui/errorboundary.h"
#include "ui_dbdtfrm.h"

namespace tai {

namespace {

const char* const kBatchIdNote =
    "NOTE: If Aloha Batch ID is not mapped to the lowest level of the D/B/D/T hierarchy then codes of employee "
    "home D/B/D/Ts will be used to fill in levels below the selected one. If \"(None)\" is selected then check "
    "line's D/B/D/Ts are left blank.";
const char* const kJobNote =
    "If Aloha jobs are not mapped to the lowest level of the D/B/D/T hierarchy then codes of employee home "
    "D/B/D/Ts will be used to fill in levels below the selected one. If \"(None)\" is selected then check line's "
    "D/B/D/Ts are left blank.";

}  // namespace

TDBDTBaseFrm::TDBDTBaseFrm(bool batchIds, QWidget* parent)
    : TCustomBinderBaseFrm(parent), batchIds_(batchIds), page_(batchIds, BinderFrm1()->VisualBinder()) {
  page_.OnLevelsChanged = [this] { ShowLevels(); };
}

// The callback holds a pointer to this frame. Clearing it keeps page_ from calling ShowLevels
// while the members are being destroyed.
TDBDTBaseFrm::~TDBDTBaseFrm() { page_.OnLevelsChanged = nullptr; }

// The strip is made when the page is first shown or its level box asked
// for: a window starts without it.
Ui::TDBDTLevelStrip& TDBDTBaseFrm::Strip() const {
  // The cast lets const callers such as LevelBox create the strip on first use.
  if (!strip_) const_cast<TDBDTBaseFrm*>(this)->CreateStrip();
  return *strip_;
}

void TDBDTBaseFrm::CreateStrip() {
  strip_ = std::make_unique<Ui::TDBDTLevelStrip>();
  auto strip = new QWidget(this);
  strip_->setupUi(strip);
  PageLayout()->insertWidget(0, strip);
  strip_->lblBefore->setText(batchIds_ ? "Map Batch ID field from Aloha file header to" : "Map Aloha jobs to");
  strip_->lblAfter->setText(batchIds_ ? "code" : "codes");
  strip_->lblNote->setText(batchIds_ ? kBatchIdNote : kJobNote);
  strip_->cbLevel->setAccessibleName(batchIds_ ? "D/B/D/T level of the Aloha Batch IDs"
                                               : "D/B/D/T level of the Aloha jobs");
  // Level changes reported before the strip existed were skipped by ShowLevels, so the box is
  // filled from the page's present state now.
  ShowLevels();
  connect(strip_->cbLevel, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { SelectLevel(); }); });
  // Qt does not show a child by itself when it is added to a parent that is already visible, which
  // is the case when showEvent creates the strip.
  if (isVisible()) strip->show();
}

void TDBDTBaseFrm::showEvent(QShowEvent* event) {
  Strip();
  TCustomBinderBaseFrm::showEvent(event);
}

QComboBox* TDBDTBaseFrm::LevelBox() const { return Strip().cbLevel; }

void TDBDTBaseFrm::ShowLevels() {
  if (!strip_) return;
  // Without blocking, refilling would change the level: with level 2 selected, the first item
  // added to the empty box makes index 0 current, and SelectLevel would switch the page to 0. The
  // earlier blocking state is put back at the end.
  const bool blocked = strip_->cbLevel->blockSignals(true);
  strip_->cbLevel->clear();
  for (const std::string& item : page_.LevelItems()) strip_->cbLevel->addItem(QString::fromStdString(item));
  strip_->cbLevel->setCurrentIndex(page_.SelectedLevel());
  strip_->cbLevel->blockSignals(blocked);
}

void TDBDTBaseFrm::Bind(const std::string& storedText, TDataSet& dbdts, const std::vector<TAlohaBatch>& batches) {
  page_.Bind(storedText, dbdts, batches);
}

void TDBDTBaseFrm::SelectLevel() {
  const int level = Strip().cbLevel->currentIndex();
  // An empty box gives -1. Choosing the current level again is no change, so Changed is not
  // emitted.
  if (level < 0 || level == page_.SelectedLevel()) return;
  page_.SelectLevel(level);
  emit Changed();
}

void TDBDTBaseFrm::ClearPage() { page_.ClearPage(); }

void TDBDTBaseFrm::Unbind() { page_.Unbind(); }

TDBDTFrm::TDBDTFrm(QWidget* parent) : TDBDTBaseFrm(true, parent) { setObjectName(QStringLiteral("DBDTFrm")); }

TJobToDBDTFrm::TJobToDBDTFrm(QWidget* parent) : TDBDTBaseFrm(false, parent) {
  setObjectName(QStringLiteral("JobToDBDTFrm"));
}

}  // namespace tai
