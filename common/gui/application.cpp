#include "common/gui/application.h"

#include <cstdlib>
#include <memory>

#include "common/base/appinfo.h"
#include "common/base/waitindicator.h"
#include "common/gui/errorboundary.h"
#include "common/gui/qtscreencursor.h"

namespace tai {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  SetScreenCursor(std::make_shared<TQtScreenCursor>());
}

TApplication::~TApplication() { SetScreenCursor(nullptr); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace tai
