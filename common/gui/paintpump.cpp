/*
 * Runs pending Qt events without user input or socket notifiers, and does nothing while no
 * application object exists.
 */
#include "common/gui/paintpump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tai {

void PumpPaintMessages() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
}

}  // namespace tai
