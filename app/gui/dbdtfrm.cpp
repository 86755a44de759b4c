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
    : TCustomBinderBaseFrm(parent), strip_(std::make_unique<Ui::TDBDTLevelStrip>()),
      page_(batchIds, BinderFrm1()->VisualBinder()) {
  auto strip = new QWidget(this);
  strip_->setupUi(strip);
  PageLayout()->insertWidget(0, strip);
  strip_->lblBefore->setText(batchIds ? "Map Batch ID field from Aloha file header to" : "Map Aloha jobs to");
  strip_->lblAfter->setText(batchIds ? "code" : "codes");
  strip_->lblNote->setText(batchIds ? kBatchIdNote : kJobNote);
  strip_->cbLevel->setAccessibleName(batchIds ? "D/B/D/T level of the Aloha Batch IDs" : "D/B/D/T level of the Aloha jobs");
  page_.OnLevelsChanged = [this] { ShowLevels(); };
  ShowLevels();
  connect(strip_->cbLevel, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { SelectLevel(); }); });
}

TDBDTBaseFrm::~TDBDTBaseFrm() { page_.OnLevelsChanged = nullptr; }

QComboBox* TDBDTBaseFrm::LevelBox() const { return strip_->cbLevel; }

void TDBDTBaseFrm::ShowLevels() {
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
  const int level = strip_->cbLevel->currentIndex();
  if (level < 0 || level == page_.SelectedLevel()) return;
  page_.SelectLevel(level);
}

void TDBDTBaseFrm::ClearPage() { page_.ClearPage(); }

void TDBDTBaseFrm::Unbind() { page_.Unbind(); }

TDBDTFrm::TDBDTFrm(QWidget* parent) : TDBDTBaseFrm(true, parent) { setObjectName(QStringLiteral("DBDTFrm")); }

TJobToDBDTFrm::TJobToDBDTFrm(QWidget* parent) : TDBDTBaseFrm(false, parent) {
  setObjectName(QStringLiteral("JobToDBDTFrm"));
}

}  // namespace tai
