// The dialogs of the window program: Qt message boxes titled with the
// application title, over the active window.
#pragma once

#include "common/base/dialogs.h"

namespace tai {

class TQtDialogs : public IDialogs {
 public:
  bool Confirm(const std::string& text, TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes) override;
  void Information(const std::string& text) override;
  void Error(const std::string& text) override;
};

}  // namespace tai
