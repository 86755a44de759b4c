// The desktop's secret store through QtKeychain: Secret Service on Linux
// desktops (gnome-keyring, KWallet), the Credential Manager on Windows, the
// Keychain on macOS.
//
// Each call runs the store's job in a local event loop, so that a window
// keeps painting while the store answers (its input waits); a store that
// does not answer within the timeout, or answers with an error (none on the
// session bus, a locked store the user did not unlock), is taken as no
// store for the rest of the session, logged once with the store's own
// message. Jobs still running when the object goes wait at most two seconds
// more. Without an application object the calls make one of their own.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"

class QCoreApplication;
namespace QKeychain {
class Job;
}

namespace tai {

inline constexpr std::chrono::milliseconds kSecretStoreTimeout{10000};

class TKeychainSecretStore : public ISecretStore {
 public:
  explicit TKeychainSecretStore(ICommonLoggerPtr logger, std::chrono::milliseconds timeout = kSecretStoreTimeout,
                                std::string service = kSecretStoreService);
  ~TKeychainSecretStore() override;
  TKeychainSecretStore(const TKeychainSecretStore&) = delete;
  TKeychainSecretStore& operator=(const TKeychainSecretStore&) = delete;

  bool Available() override;
  TSecretRead Read(const std::string& key) override;
  TSecretAnswer Write(const std::string& key, const std::string& secret) override;
  TSecretAnswer Delete(const std::string& key) override;

 private:
  struct TOutcome;
  // Runs the job to its end or the timeout; then deletes it, or leaves it
  // to delete itself when it ends.
  TOutcome Run(QKeychain::Job* job);
  // The answer of a job that did not find what it looked for or failed;
  // a failure makes the store missing for the session.
  TSecretAnswer Failed(const TOutcome& outcome, const char* doing);

  enum class TPresence { Unknown, Present, Missing };

  ICommonLoggerPtr logger_;
  std::chrono::milliseconds timeout_;
  std::string service_;
  TPresence presence_ = TPresence::Unknown;
  std::shared_ptr<int> running_;  // jobs left running after their timeout
  std::unique_ptr<QCoreApplication> application_;  // made when there was none
};

// The store of this desktop.
ISecretStorePtr NewDesktopSecretStore(ICommonLoggerPtr logger);

}  // namespace tai
