#include "common/gui/application.h"

#include <clocale>
#include <cstdlib>
#include <memory>

#include "common/base/waitindicator.h"
#include "common/gui/errorboundary.h"
#include "common/gui/qtscreencursor.h"
#include "xmlrpc/rpccaller.h"

namespace tai {

// No application display name: Qt's X11 platform would append it, after a
// dash, to the title of every window it gives the X server, and the desktop
// must show the captions as they are. Every window and message box sets its
// own title.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt takes the C library's locale from the environment. Hours, rates and
  // amounts are read and written with the C library (strtod, printf) in the
  // payroll server's and the files' notation: under a desktop locale with a
  // decimal comma, "12.5" would read as 12. Numbers stay in the C notation;
  // the rest of the locale (texts, sorting for people) stays the desktop's.
  std::setlocale(LC_NUMERIC, "C");
  // Before any worker thread talks to the payroll server.
  InitialiseHttpClient();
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

}  // namespace tai
