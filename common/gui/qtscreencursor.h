// The screen cursor of the wait indicators in the window: the hourglass is
// Qt's application-wide override cursor.
#pragma once

#include "common/base/waitindicator.h"

namespace tai {

class TQtScreenCursor : public IScreenCursor {
 public:
  ~TQtScreenCursor() override;
  TScreenCursor Get() const override { return cursor_; }
  void Set(TScreenCursor cursor) override;

 private:
  TScreenCursor cursor_ = TScreenCursor::Default;
};

}  // namespace tai
