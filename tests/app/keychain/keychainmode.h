// What the main of the secret store tests set up: gnome-keyring on the
// test's own bus, or that bus without a store; or why neither could run.
#pragma once

#include <string>

namespace tai::test {

struct TKeychainMode {
  bool WithKeyring = true;
  std::string Skipped;  // why the tests cannot run here (empty: they can)
};
TKeychainMode& KeychainMode();

// In a fixture's SetUp: skips the test unless the main set up `withKeyring`.
#define TAI_NEED_KEYCHAIN_MODE(withKeyring)                                                          \
  do {                                                                                               \
    if (!::tai::test::KeychainMode().Skipped.empty()) GTEST_SKIP() << ::tai::test::KeychainMode().Skipped; \
    if (::tai::test::KeychainMode().WithKeyring != (withKeyring))                                    \
      GTEST_SKIP() << ((withKeyring) ? "runs with the keyring (without --no-secret-store)"          \
                                     : "runs without a secret store (--no-secret-store)");           \
  } while (false)

}  // namespace tai::test
