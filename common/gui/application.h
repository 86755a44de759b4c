// The application object of the window program: the Qt screen cursor
// behind the wait indicators and the last line of the error boundary (see
// errorboundary.h). It sets no display name, so that the titles the desktop
// shows are the windows' own, and it keeps numbers in the C library's
// notation (a point before the decimals), whatever the desktop's locale.
#pragma once

#include <QApplication>

namespace tai {

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Delivers the event; an exception that an event handler lets out is
  // shown as the error box instead of ending the program.
  bool notify(QObject* receiver, QEvent* event) override;
};

// True when a window can be opened: on Linux when DISPLAY, WAYLAND_DISPLAY
// or QT_QPA_PLATFORM is set; on Windows always.
bool HasDisplay();

}  // namespace tai
