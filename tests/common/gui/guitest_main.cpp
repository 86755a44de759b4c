// The main of the window tests: the application object offscreen, without a
// session bus, then the tests.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "common/gui/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No session bus: the windows find no secret store and never reach the
  // keyring of the user who runs the tests.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tai-tests-have-no-session-bus");
  tai::TApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
