// The import options on the "Import" page: the pay-rate choice and the check
// boxes "Import job codes", "Ignore not mapped Aloha tips and sales fields"
// and "Summarize". With the D/B/D/T source choice above the pages they make
// up the options record of the conversion.
#pragma once

#include <memory>

#include <QWidget>

#include "app/aloha/alohaimportoptions.h"

class QCheckBox;

namespace Ui {
class TAlohaOptionsFrm;
}

namespace tai {

class TAlohaDBDTSourceFrm;
class TRateImportOptionFrm;

class TAlohaOptionsFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TAlohaOptionsFrm(QWidget* parent = nullptr);
  ~TAlohaOptionsFrm() override;

  TRateImportOptionFrm* RateImportOptionFrame() const;
  QCheckBox* ImportJobCodesBox() const;
  QCheckBox* IgnoreNotMappedFieldsBox() const;
  QCheckBox* SummarizeBox() const;

 signals:
  // The operator changed an option (changes made by code are not told).
  void Changed();

 private:
  std::unique_ptr<Ui::TAlohaOptionsFrm> ui_;
};

// The options as the two frames show them; a pay-rate choice outside 0-2 is
// an assertion failure.
TAlohaImportOptions ReadAlohaOptions(const TAlohaOptionsFrm& frame, const TAlohaDBDTSourceFrm& source);

// Shows the options; "Import job codes" is cleared and disabled while
// D/B/D/T comes from job codes.
void ShowAlohaOptions(TAlohaOptionsFrm& frame, const TAlohaImportOptions& options);

}  // namespace tai
