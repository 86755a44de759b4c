/*
 * Keeps passwords in the desktop's secret store through QtKeychain, turning its asynchronous jobs
 * into calls that wait for an answer. Each read, write or delete hands a job to Run, which waits
 * until the job finishes, the time limit passes or the waiter cancels. The outcome becomes a
 * TSecretAnswer and updates presence_; once that is Missing, later calls answer NoStore without
 * starting a job. A job that outlasts its wait goes on under state shared with the store object,
 * and when it ends a newer change of the same entry is carried out after it.
 */
#include "common/tavapi/keychainsecretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <clocale>
#include <map>
#include <string>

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

// What outlives the store: the jobs left running after their time-out, and
// what was last asked of each entry, so that a write left running can never
// have the last word over a later write or delete of the same entry.
struct TKeychainSecretStore::TShared {
  struct TIntent {
    // Intend counts up before it hands out a number, so real changes start at 1 and 0 is free to
    // mark a read.
    uint64_t Sequence = 0;
    bool Delete = false;
    std::string Secret;
  };
  std::string Service;
  int Running = 0;
  uint64_t Sequence = 0;
  std::map<std::string, TIntent> Intents;
};

namespace {

// The entry Available() looks for: a store that can tell that it has no
// such entry is there.
constexpr const char* kProbeKey = "tavlora-aloha-import store check";

constexpr std::chrono::milliseconds kEndWait{2000};

// An empty waiter is the default and makes Run use its own event loop.
TSecretStoreWaiter& Waiter() {
  static TSecretStoreWaiter waiter;
  return waiter;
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

}  // namespace

void SetSecretStoreWaiter(TSecretStoreWaiter waiter) { Waiter() = std::move(waiter); }

TKeychainSecretStore::TKeychainSecretStore(ICommonLoggerPtr logger, std::chrono::milliseconds timeout,
                                           std::string service)
    : logger_(std::move(logger)), timeout_(timeout), shared_(std::make_shared<TShared>()) {
  shared_->Service = std::move(service);
}

// Gives jobs left running up to two seconds to end, because their callbacks need a running event
// loop. This happens before the members go, so an application made by Run is still there.
TKeychainSecretStore::~TKeychainSecretStore() {
  if (shared_->Running == 0 || !QCoreApplication::instance()) return;
  QEventLoop loop;
  QTimer poll;
  // A follow-up change raises Running in the same callback that lowered it, so the poll cannot see
  // a false zero between the two.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, shared = shared_] {
    if (shared->Running == 0) loop.quit();
  });
  QTimer::singleShot(kEndWait, &loop, &QEventLoop::quit);
  poll.start(20);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Holds the shared state and not the store object, so the callback stays valid after the store is
// destroyed.
void TKeychainSecretStore::LeaveRunning(QKeychain::Job* job, const std::string& key, uint64_t sequence,
                                        const std::shared_ptr<TShared>& shared) {
  ++shared->Running;
  QObject::connect(job, &QKeychain::Job::finished, [shared, key, sequence] {
    --shared->Running;
    // A change asked for after this one was started: it has the last word.
    auto intent = shared->Intents.find(key);
    // For example, write 3 times out and delete 4 of the same key is asked for. When write 3 ends,
    // 4 is greater than 3, so the delete is run again. With no newer change nothing follows.
    if (sequence == 0 || intent == shared->Intents.end() || intent->second.Sequence <= sequence) return;
    const TShared::TIntent later = intent->second;
    QKeychain::Job* again = NewChange(shared->Service, key, later.Delete, later.Secret);
    LeaveRunning(again, key, later.Sequence, shared);
    again->setAutoDelete(true);
    again->start();
  });
  job->setAutoDelete(true);
}

// Takes over the job: it is deleted here when it finished, or left to delete itself when it did
// not.
TKeychainSecretStore::TOutcome TKeychainSecretStore::Run(QKeychain::Job* job, const std::string& key,
                                                         uint64_t sequence) {
  if (!QCoreApplication::instance()) {
    // QCoreApplication keeps referring to argc and argv for its whole life, hence the static
    // storage.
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
  // The job may finish inside start(). A quit before the loop runs has no effect, so entering the
  // loop then would wait for an end that has already come.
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
  LeaveRunning(job, key, sequence, shared_);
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
  // Only the effect on presence_ matters here; the answer itself is dropped.
  if (presence_ == TPresence::Unknown) Read(kProbeKey);
  return presence_ == TPresence::Present;
}

TSecretRead TKeychainSecretStore::Read(const std::string& key) {
  if (presence_ == TPresence::Missing) return {TSecretAnswer::NoStore, {}};
  auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(shared_->Service));
  job->setKey(QString::fromStdString(key));
  TOutcome outcome = Run(job, key, 0);
  if (outcome.Finished && outcome.Error == QKeychain::NoError) {
    presence_ = TPresence::Present;
    return {TSecretAnswer::Done, outcome.Text.toStdString()};
  }
  const TSecretAnswer answer = Failed(outcome, "read the saved password");
  // Saying that there is no such entry proves that a store answered.
  if (answer == TSecretAnswer::NotFound) presence_ = TPresence::Present;
  return {answer, {}};
}

uint64_t TKeychainSecretStore::Intend(const std::string& key, bool remove, const std::string& secret) {
  const uint64_t sequence = ++shared_->Sequence;
  shared_->Intents[key] = {sequence, remove, remove ? std::string() : secret};
  return sequence;
}

TSecretAnswer TKeychainSecretStore::Write(const std::string& key, const std::string& secret) {
  // Recorded even when the store counts as missing: an older change of this entry may still be
  // running, and its callback then carries this one out.
  const uint64_t sequence = Intend(key, false, secret);
  if (presence_ == TPresence::Missing) return TSecretAnswer::NoStore;
  const TOutcome outcome = Run(NewChange(shared_->Service, key, false, secret), key, sequence);
  if (outcome.Finished && outcome.Error == QKeychain::NoError) {
    presence_ = TPresence::Present;
    return TSecretAnswer::Done;
  }
  return Failed(outcome, "keep the password");
}

TSecretAnswer TKeychainSecretStore::Delete(const std::string& key) {
  const uint64_t sequence = Intend(key, true, {});
  if (presence_ == TPresence::Missing) return TSecretAnswer::NoStore;
  const TOutcome outcome = Run(NewChange(shared_->Service, key, true, {}), key, sequence);
  // An entry that was not there counts as deleted.
  if (outcome.Finished && (outcome.Error == QKeychain::NoError || outcome.Error == QKeychain::EntryNotFound)) {
    presence_ = TPresence::Present;
    return TSecretAnswer::Done;
  }
  return Failed(outcome, "delete the saved password");
}

ISecretStorePtr NewDesktopSecretStore(ICommonLoggerPtr logger) {
  return std::make_shared<TKeychainSecretStore>(std::move(logger));
}

}  // namespace tai
