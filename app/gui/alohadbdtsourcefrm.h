// Where the D/B/D/T of the lines comes from: the radio group "Map D/B/D/T
// to" with "Batch ID" (the file's batch ID) and "Job code" (the record's
// Aloha job code, the default). The operator's choice is reported through
// OnChanged; a choice made by code is not.
#pragma once

#include <memory>

#include "common/gui/optionsbasefrm.h"

class QRadioButton;

namespace Ui {
class TAlohaDBDTSourceFrm;
}

namespace tai {

class TAlohaDBDTSourceFrm : public TOptionsBaseFrm {
  Q_OBJECT

 public:
  explicit TAlohaDBDTSourceFrm(QWidget* parent = nullptr);
  ~TAlohaDBDTSourceFrm() override;

  // "Job code" is chosen.
  bool TakeDBDTFromJobCodes() const;
  QRadioButton* BatchIDButton() const;
  QRadioButton* JobCodeButton() const;

 private:
  std::unique_ptr<Ui::TAlohaDBDTSourceFrm> ui_;
};

// Chooses "Job code" (true) or "Batch ID" without reporting a change.
void SetDBDTSource(TAlohaDBDTSourceFrm& frame, bool takeDBDTFromJobCodes);

}  // namespace tai
