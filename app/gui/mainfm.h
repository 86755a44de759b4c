// The Aloha import window, on the generic frame: the log page lists the
// employee and component of each message, and the window opens on the
// connection settings until they are complete.
#pragma once

#include "common/gui/tavapiclientmainfm.h"

namespace tai {

class TMainFm : public TTavAPIClientMainFm {
  Q_OBJECT

 public:
  explicit TMainFm(TRedirectionProvider redirection = OpenRedirection, QWidget* parent = nullptr);
};

}  // namespace tai
