#include <cstdlib>

#include "common/gui/application.h"

namespace tai {

// An X server or a Wayland compositor to open the window on, or a platform
// chosen by hand (offscreen for the tests).
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace tai
