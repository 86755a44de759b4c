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
// unlock), is taken as no store, logged once with the store's own message.
//
// A job left running after its wait (the unlock prompt still open) goes on
// until the store answers, and the store holds what was asked of it last:
// each change asked for meanwhile is not waited for but kept, the newest of
// each entry only (its password in memory until it is handed to the store),
// and made once the jobs still out have ended with the store's answer; the
// store then counts as there again. When they end with an error, what was
// kept is dropped and the store stays missing for the session. Destroying
// the object waits for nothing (no event loop runs then); the jobs still out
// and what was kept for after them go on as long as the application's event
// loop runs. Without an application object the calls make one of their own.
#pragma once

#include <chrono>
#include <cstddef>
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
  // While jobs are still out, a change is kept for after them and answered
  // NoStore at once.
  TSecretAnswer Write(const std::string& key, const std::string& secret) override;
  TSecretAnswer Delete(const std::string& key) override;

  // Whether something is still on its way to the store: a job out, or a
  // change kept for after it.
  bool ChangesPending() const;
  // How many passwords the object holds in memory: those of the changes kept
  // for after the jobs out (at most one an entry, none once handed over).
  size_t PasswordsHeld() const;

 private:
  struct TOutcome;
  struct TShared;
  // Runs the job to its end or the timeout; then deletes it, or leaves it
  // running to delete itself when it ends.
  TOutcome Run(QKeychain::Job* job, const std::string& key);
  // The job goes on after its wait; when it ends with the store's answer,
  // the changes kept meanwhile are made (MakeKept).
  static void LeaveRunning(QKeychain::Job* job, const std::string& key, const std::shared_ptr<TShared>& shared);
  // Hands each kept change whose entry has no job out to the store, as a job
  // left running; the object's copy of its password goes.
  static void MakeKept(const std::shared_ptr<TShared>& shared);
  // Once every job left running has ended with the store's answer (and what
  // was kept has been made), the store counts as there again.
  void TakeLateAnswer();
  // Keeps the change for after the jobs out, in place of an earlier one of
  // the same entry; NoStore when there is nothing to keep it for.
  TSecretAnswer Keep(const std::string& key, bool remove, const std::string& secret);
  // The answer of a job that did not find what it looked for or failed;
  // a failure makes the store missing.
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
