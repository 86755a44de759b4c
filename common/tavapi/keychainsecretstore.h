// The desktop's secret store. On Linux through QtKeychain: the Secret
// Service of the desktop (gnome-keyring, KWallet), TKeychainSecretStore below
// (keychainsecretstore_posix.cpp). On Windows the Credential Manager, asked
// directly (TCredentialSecretStore, credentialsecretstore.h,
// keychainsecretstore_windows.cpp); it answers at once, so the waiting
// described here is the Linux store's.
//
// Each call runs the store's job in a local event loop, so that a window
// keeps painting while the store answers (its input waits, or the window's
// waiter shows the wait window with Cancel); the time-out leaves a person
// time to answer the store's unlock prompt. A store that does not answer
// within the time-out, whose wait the operator cancelled, or that answers
// with an error (none on the session bus, a locked store the user did not
// unlock), is taken as no store for the rest of the session, logged once
// with the store's own message. A write or delete left running after its
// time-out never has the last word: when it ends, a later change of the same
// entry asked for meanwhile is made again. Jobs still running when the object
// goes wait at most two seconds more. Without an application object the
// calls make one of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"

class QCoreApplication;
class QEventLoop;
namespace QKeychain {
class Job;
}

namespace tai {

// A minute: the store may ask the user to unlock it.
inline constexpr std::chrono::milliseconds kSecretStoreTimeout{60000};

// How a call waits for the store's answer (Linux; on Windows the store
// answers at once and the waiter is not called): `loop` runs until done() (the
// answer, or the time-out); `cancel` ends the wait early, and the store then
// counts as missing, as after a time-out. Without a waiter the loop runs
// without the user's input. The window installs one that shows the wait
// window with Cancel.
using TSecretStoreWaiter =
    std::function<void(QEventLoop& loop, const std::function<bool()>& done, const std::function<void()>& cancel)>;
void SetSecretStoreWaiter(TSecretStoreWaiter waiter);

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
  struct TShared;
  // Runs the job to its end or the timeout; then deletes it, or leaves it
  // to delete itself when it ends. `sequence` is that of the change the job
  // makes (0 for a read).
  TOutcome Run(QKeychain::Job* job, const std::string& key, uint64_t sequence);
  // The job goes on after its wait; when it ends, a later change of its
  // entry is made again.
  static void LeaveRunning(QKeychain::Job* job, const std::string& key, uint64_t sequence,
                           const std::shared_ptr<TShared>& shared);
  // Records the change as the last one asked of the entry.
  uint64_t Intend(const std::string& key, bool remove, const std::string& secret);
  // The answer of a job that did not find what it looked for or failed;
  // a failure makes the store missing for the session.
  TSecretAnswer Failed(const TOutcome& outcome, const char* doing);

  enum class TPresence { Unknown, Present, Missing };

  ICommonLoggerPtr logger_;
  std::chrono::milliseconds timeout_;
  TPresence presence_ = TPresence::Unknown;
  bool cancelled_ = false;  // the operator cancelled a wait
  std::shared_ptr<TShared> shared_;
  std::unique_ptr<QCoreApplication> application_;  // made when there was none
};

// The store of this desktop.
ISecretStorePtr NewDesktopSecretStore(ICommonLoggerPtr logger);

}  // namespace tai
