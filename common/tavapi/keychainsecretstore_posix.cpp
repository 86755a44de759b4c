#include "common/tavapi/keychainsecretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <string.h>

#include <clocale>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/base/format.h"

namespace tai {

// Finished stays false after a time-out or a cancelled wait while Error still reads NoError, so
// Finished must be tested before Error is believed.
struct TKeychainSecretStore::TOutcome {
  bool Finished = false;
  QKeychain::Error Error = QKeychain::NoError;
  QString Message;
  QString Text;
};

// What outlives the object: the jobs left running after their wait, and the
// changes asked for meanwhile, kept for after them.
struct TKeychainSecretStore::TShared {
  struct TChange {
    bool Delete = false;
    std::string Secret;
  };
  std::string Service;
  std::map<std::string, int> Out;      // the jobs left running, by entry
  std::map<std::string, TChange> Kept;  // the newest change of each entry asked for meanwhile
  bool Answered = false;                // a job left running ended with the store's answer
  bool Refused = false;                 // one ended with an error: the store stays missing
};

namespace {

// The entry Available() looks for: a store that can tell that it has no
// such entry is there.
constexpr const char* kProbeKey = "tavlora-aloha-import store check";

// An empty waiter is the default and makes Run use its own event loop.
TSecretStoreWaiter& Waiter() {
  static TSecretStoreWaiter waiter;
  return waiter;
}

void Wipe(std::string& secret) {
  if (!secret.empty()) ::explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

// The job is returned unstarted, and the caller takes charge of it. The secret is ignored for a
// removal.
QKeychain::Job* NewChange(const std::string& service, const std::string& key, bool remove, const std::string& secret) {
  if (remove) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service));
    job->setKey(QString::fromStdString(key));
    return job;
  }
  auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service));
  job->setKey(QString::fromStdString(key));
  job->setTextData(QString::fromStdString(secret));
  return job;
}

bool Answered(QKeychain::Error error) { return error == QKeychain::NoError || error == QKeychain::EntryNotFound; }

}  // namespace

void SetSecretStoreWaiter(TSecretStoreWaiter waiter) { Waiter() = std::move(waiter); }

TKeychainSecretStore::TKeychainSecretStore(ICommonLoggerPtr logger, std::chrono::milliseconds timeout,
                                           std::string service)
    : logger_(std::move(logger)), timeout_(timeout), shared_(std::make_shared<TShared>()) {
  shared_->Service = std::move(service);
}

// The jobs still out end on their own (they hold what they need); nothing
// is waited for here.
TKeychainSecretStore::~TKeychainSecretStore() = default;

void TKeychainSecretStore::MakeKept(const std::shared_ptr<TShared>& shared) {
  std::vector<std::pair<std::string, QKeychain::Job*>> ready;
  for (auto kept = shared->Kept.begin(); kept != shared->Kept.end();) {
    if (shared->Out.count(kept->first)) {
      ++kept;
      continue;
    }
    ready.emplace_back(kept->first, NewChange(shared->Service, kept->first, kept->second.Delete, kept->second.Secret));
    Wipe(kept->second.Secret);
    kept = shared->Kept.erase(kept);
  }
  for (auto& [key, job] : ready) {
    LeaveRunning(job, key, shared);
    job->start();
  }
}

void TKeychainSecretStore::LeaveRunning(QKeychain::Job* job, const std::string& key,
                                        const std::shared_ptr<TShared>& shared) {
  ++shared->Out[key];
  QObject::connect(job, &QKeychain::Job::finished, [shared, key](QKeychain::Job* done) {
    if (--shared->Out[key] == 0) shared->Out.erase(key);
    if (!Answered(done->error())) {
      // The store refused (a prompt dismissed, a store gone): nothing kept
      // is made.
      shared->Refused = true;
      for (auto& [entry, change] : shared->Kept) Wipe(change.Secret);
      shared->Kept.clear();
      return;
    }
    shared->Answered = true;
    if (!shared->Refused) MakeKept(shared);
  });
  job->setAutoDelete(true);
}

bool TKeychainSecretStore::ChangesPending() const { return !shared_->Out.empty() || !shared_->Kept.empty(); }

size_t TKeychainSecretStore::PasswordsHeld() const {
  size_t held = 0;
  for (const auto& [key, change] : shared_->Kept)
    if (!change.Delete) ++held;
  return held;
}

void TKeychainSecretStore::TakeLateAnswer() {
  if (presence_ != TPresence::Missing || !shared_->Answered || shared_->Refused || ChangesPending()) return;
  presence_ = TPresence::Present;
  cancelled_ = false;
  shared_->Answered = false;
  logger_->LogEvent("The desktop's secret store answered after all; the password is kept there again");
}

TSecretAnswer TKeychainSecretStore::Keep(const std::string& key, bool remove, const std::string& secret) {
  if (shared_->Out.empty() || shared_->Refused) return TSecretAnswer::NoStore;
  TShared::TChange& kept = shared_->Kept[key];
  Wipe(kept.Secret);
  kept.Delete = remove;
  if (!remove) kept.Secret = secret;
  return TSecretAnswer::NoStore;
}

TKeychainSecretStore::TOutcome TKeychainSecretStore::Run(QKeychain::Job* job, const std::string& key) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "tavlora-aloha-import";
    static char* argv[] = {name, nullptr};
    // Qt takes the C library's locale from the environment; the command
    // keeps the one it had (numbers with a decimal point among others).
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    application_ = std::make_unique<QCoreApplication>(argc, argv);
    std::setlocale(LC_ALL, locale.c_str());
  }
  TOutcome outcome;
  bool ended = false;
  job->setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &ended, &loop](QKeychain::Job* done) {
    outcome.Finished = true;
    outcome.Error = done->error();
    outcome.Message = done->errorString();
    if (auto read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.Text = read->textData();
    ended = true;
    loop.quit();
  });
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, [&ended, &loop] {
    ended = true;
    loop.quit();
  });
  timeout.start(timeout_);
  job->start();
  if (!ended) {
    const auto cancel = [&ended, &loop, this] {
      cancelled_ = true;
      ended = true;
      loop.quit();
    };
    if (Waiter()) Waiter()(loop, [&ended] { return ended; }, cancel);
    else loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (outcome.Finished) {
    delete job;
    return outcome;
  }
  // The store still has the job's callback: the job ends (and deletes
  // itself) when the store answers.
  QObject::disconnect(job, nullptr, &loop, nullptr);
  LeaveRunning(job, key, shared_);
  return outcome;
}

// A missing entry is an ordinary answer and is not logged. Anything else marks the store Missing,
// which also keeps the warning from being repeated by later calls. The seconds are cut to whole
// ones: 2500 ms reads as 2.
TSecretAnswer TKeychainSecretStore::Failed(const TOutcome& outcome, const char* doing) {
  if (outcome.Finished && outcome.Error == QKeychain::EntryNotFound) return TSecretAnswer::NotFound;
  presence_ = TPresence::Missing;
  std::string because = outcome.Finished ? outcome.Message.toStdString()
                        : cancelled_     ? std::string("the operator cancelled the wait")
                                         : Format("no answer within %d seconds",
                                                  {static_cast<int64_t>(timeout_.count() / 1000)});
  logger_->LogWarning(
      "No secret store on this desktop: the password is kept only until the program closes",
      Format("The desktop's secret store could not %s: %s", {std::string(doing), because}));
  return TSecretAnswer::NoStore;
}

bool TKeychainSecretStore::Available() {
  TakeLateAnswer();
  if (presence_ == TPresence::Unknown) Read(kProbeKey);
  return presence_ == TPresence::Present;
}

TSecretRead TKeychainSecretStore::Read(const std::string& key) {
  TakeLateAnswer();
  if (presence_ == TPresence::Missing || ChangesPending()) return {TSecretAnswer::NoStore, {}};
  auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(shared_->Service));
  job->setKey(QString::fromStdString(key));
  TOutcome outcome = Run(job, key);
  if (outcome.Finished && outcome.Error == QKeychain::NoError) {
    presence_ = TPresence::Present;
    return {TSecretAnswer::Done, outcome.Text.toStdString()};
  }
  const TSecretAnswer answer = Failed(outcome, "read the saved password");
  if (answer == TSecretAnswer::NotFound) presence_ = TPresence::Present;
  return {answer, {}};
}

TSecretAnswer TKeychainSecretStore::Write(const std::string& key, const std::string& secret) {
  TakeLateAnswer();
  if (presence_ == TPresence::Missing || ChangesPending()) return Keep(key, false, secret);
  const TOutcome outcome = Run(NewChange(shared_->Service, key, false, secret), key);
  if (outcome.Finished && outcome.Error == QKeychain::NoError) {
    presence_ = TPresence::Present;
    return TSecretAnswer::Done;
  }
  return Failed(outcome, "keep the password");
}

TSecretAnswer TKeychainSecretStore::Delete(const std::string& key) {
  TakeLateAnswer();
  if (presence_ == TPresence::Missing || ChangesPending()) return Keep(key, true, {});
  const TOutcome outcome = Run(NewChange(shared_->Service, key, true, {}), key);
  if (outcome.Finished && Answered(outcome.Error)) {
    presence_ = TPresence::Present;
    return TSecretAnswer::Done;
  }
  return Failed(outcome, "delete the saved password");
}

ISecretStorePtr NewDesktopSecretStore(ICommonLoggerPtr logger) {
  return std::make_shared<TKeychainSecretStore>(std::move(logger));
}

}  // namespace tai
