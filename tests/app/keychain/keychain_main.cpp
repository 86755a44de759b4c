// The main of the secret store tests: a session bus of their own, with
// gnome-keyring's Secret Service on it (or, with --no-secret-store, without
// any store), set up before the application object exists; then the
// application offscreen and the tests. Without the programs the tests are
// skipped, saying what is missing.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <memory>

#include "common/gui/application.h"
#include "tests/app/keychain/keychainmode.h"
#include "tests/app/keychain/secretservice.h"

namespace tai::test {
TKeychainMode& KeychainMode() {
  static TKeychainMode mode;
  return mode;
}
}  // namespace tai::test

int main(int argc, char** argv) {
  using tai::test::KeychainMode;
  bool withKeyring = true;
  bool listing = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-secret-store") == 0) {
      withKeyring = false;
      continue;
    }
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    argv[kept++] = argv[i];
  }
  argc = kept;
  KeychainMode().WithKeyring = withKeyring;

  std::unique_ptr<tai::test::PrivateSecretService> service;
  if (!listing) {
    KeychainMode().Skipped = tai::test::PrivateSecretService::Missing(withKeyring);
    if (KeychainMode().Skipped.empty()) service = std::make_unique<tai::test::PrivateSecretService>(withKeyring);
  }
  // Never the user's bus, even where the programs are missing.
  if (!service) qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tai-tests-have-no-session-bus");

  qputenv("QT_QPA_PLATFORM", "offscreen");
  tai::TApplication application(argc, argv);
  if (service && service->HasKeyring()) {
    // The keyring registers on the bus once it has read its password.
    QElapsedTimer waited;
    waited.start();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    while (!(bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) && waited.elapsed() < 10000)
      QThread::msleep(50);
    if (!(bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))))
      KeychainMode().Skipped = "gnome-keyring-daemon did not appear on the test's bus";
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
