// The pay-rate choice of the import options: "Use Aloha rates", "Use Tavlora
// DBDT rate override" or "Use Tavlora employee pay rates", one column in the
// radio group "Pay rates"; the index of the chosen item is the option.
#pragma once

#include <memory>

#include <QWidget>

class QButtonGroup;

namespace Ui {
class TRateImportOptionFrm;
}

namespace tai {

class TRateImportOptionFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TRateImportOptionFrm(QWidget* parent = nullptr);
  ~TRateImportOptionFrm() override;

  // The chosen item, 0 to 2 (-1 when none is).
  int ItemIndex() const;
  // Chooses an item; an index outside 0-2 chooses none.
  void SetItemIndex(int index);

 private:
  std::unique_ptr<Ui::TRateImportOptionFrm> ui_;
  QButtonGroup* items_;
};

}  // namespace tai
