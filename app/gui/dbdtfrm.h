// The two mapping pages to D/B/D/T combinations: Aloha batch IDs
// (TDBDTFrm) or Aloha job codes (TJobToDBDTFrm) mapped down to a level the
// operator chooses in cbLevel. Switching levels keeps each level's matches
// until the next bind; the logic is the core's (TDBDTPage).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/aloha/alohaparser.h"
#include "app/mappingpages.h"
#include "common/gui/custombinderbasefrm.h"

class QComboBox;

namespace Ui {
class TDBDTLevelStrip;
}

namespace tai {

class TDBDTBaseFrm : public TCustomBinderBaseFrm {
  Q_OBJECT

 public:
  ~TDBDTBaseFrm() override;

  void Bind(const std::string& storedText, TDataSet& dbdts, const std::vector<TAlohaBatch>& batches);
  // The level chosen in cbLevel.
  void SelectLevel();
  // The text to store: the match table's, or "NONE".
  std::string GetMappingText() { return page_.GetMappingText(); }
  // Unbinds and leaves only "(None)".
  void ClearPage();
  bool HasDBDTData() const { return page_.HasDBDTData(); }
  void Unbind() override;

  QComboBox* LevelBox() const;
  TDBDTPage& Page() { return page_; }

 protected:
  // batchIds: the batch-ID page, else the job-to-D/B/D/T page.
  TDBDTBaseFrm(bool batchIds, QWidget* parent);
  IBindingKeeper* Keeper() const override { return page_.Keeper(); }
  void showEvent(QShowEvent* event) override;

 private:
  Ui::TDBDTLevelStrip& Strip() const;
  void CreateStrip();
  void ShowLevels();

  bool batchIds_;
  std::unique_ptr<Ui::TDBDTLevelStrip> strip_;
  TDBDTPage page_;
};

class TDBDTFrm : public TDBDTBaseFrm {
  Q_OBJECT

 public:
  explicit TDBDTFrm(QWidget* parent = nullptr);
};

class TJobToDBDTFrm : public TDBDTBaseFrm {
  Q_OBJECT

 public:
  explicit TJobToDBDTFrm(QWidget* parent = nullptr);
};

}  // namespace tai
