/*
 * Sets up the application object and the Qt dialogs, runs the main window, then puts the earlier
 * dialogs back.
 */
#include "app/gui/runwindow.h"

#include <memory>

#include "app/gui/mainfm.h"
#include "common/base/appinfo.h"
#include "common/base/dialogs.h"
#include "common/gui/application.h"
#include "common/gui/errorboundary.h"
#include "common/gui/qtdialogs.h"

namespace tai {

int RunWindow(int& argc, char** argv, std::ostream& err) {
  if (!HasDisplay()) {
    err << "tavlora-aloha-import: no display to open the window on (DISPLAY, WAYLAND_DISPLAY and "
           "QT_QPA_PLATFORM are unset); without one use the commands check, import, companies or "
           "demo-setup (tavlora-aloha-import --help)\n";
    return 1;
  }
  SetApplicationFileVersion(TAI_FILE_VERSION);
  TApplication application(argc, argv);
  std::shared_ptr<IDialogs> previous = SetDialogs(std::make_shared<TQtDialogs>());
  // Stays 1 when an exception keeps exec() from returning a status.
  int status = 1;
  try {
    // Lives inside the try block, so it is destroyed, saving settings on the way, while the Qt
    // dialogs are still in place.
    TMainFm window;
    window.show();
    status = application.exec();
  } catch (...) {
    // The window could not be built: the reason in the error box.
    ShowCurrentException();
  }
  SetDialogs(previous);
  return status;
}

}  // namespace tai
