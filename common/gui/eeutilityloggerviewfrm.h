// The log view of the main window: beside each message's image, the
// employee it concerns ("Employee #") and the message with the component
// that logged it ("Message").
#pragma once

#include "common/gui/logmessagemodel.h"
#include "common/gui/sendmailloggerviewframe.h"

namespace tai {

class TEeUtilityLoggerViewFrm : public TSendMailLoggerViewFrame {
  Q_OBJECT

 public:
  explicit TEeUtilityLoggerViewFrm(QWidget* parent = nullptr);

 private:
  void FillItem(TLogListItem& item, const TLogState& state);
};

}  // namespace tai
