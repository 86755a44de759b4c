#include "common/gui/application.h"

namespace tai {

// Every Windows session that runs the program has a desktop to show the
// window on.
bool HasDisplay() { return true; }

}  // namespace tai
