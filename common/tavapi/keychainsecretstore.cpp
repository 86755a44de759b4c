/*
 * Keeps secrets through QtKeychain and turns its asynchronous jobs into plain calls: Read, Write
 * and Delete each build a job, and Run waits for it in a local event loop. The calls share
 * presence_: once Failed sets it to Missing, later ones return NoStore without starting a job, so
 * the warning is logged once. Jobs that outlast their wait are counted in running_, and the
 * destructor gives them a short time to end.
 */
#include "common/tavapi/keychainsecretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <clocale>
#include <string>

#include "common/base/format.h"

namespace tai {

// Finished stays false when the wait ran out. Error then still reads NoError, so Finished must be
// tested before it.
struct TKeychainSecretStore::TOutcome {
  bool Finished = false;
  QKeychain::Error Error = QKeychain::NoError;
  QString Message;
  QString Text;
};

namespace {

// The entry Available() looks for: a store that can tell that it has no
// such entry is there.
constexpr const char* kProbeKey = "tavlora-aloha-import store check";

constexpr std::chrono::milliseconds kEndWait{2000};

}  // namespace

TKeychainSecretStore::TKeychainSecretStore(ICommonLoggerPtr logger, std::chrono::milliseconds timeout,
                                           std::string service)
    : logger_(std::move(logger)),
      timeout_(timeout),
      service_(std::move(service)),
      running_(std::make_shared<int>(0)) {}

// The counter is shared with the callbacks of jobs left behind, which may end after this object is
// gone. It is polled every 20 ms, and the wait ends when it reaches 0 or after kEndWait.
TKeychainSecretStore::~TKeychainSecretStore() {
  if (*running_ == 0 || !QCoreApplication::instance()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, running = running_] {
    if (*running == 0) loop.quit();
  });
  QTimer::singleShot(kEndWait, &loop, &QEventLoop::quit);
  poll.start(20);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

TKeychainSecretStore::TOutcome TKeychainSecretStore::Run(QKeychain::Job* job) {
  if (!QCoreApplication::instance()) {
    // Qt keeps references to argc and argv for the application object's whole life, so they must
    // outlive this call.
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
  job->setAutoDelete(false);
  QEventLoop loop;
  // The loop is the context object: it is destroyed when Run returns and the connection goes with
  // it, so a late answer cannot write to the local outcome.
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* done) {
    outcome.Finished = true;
    outcome.Error = done->error();
    outcome.Message = done->errorString();
    if (auto read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.Text = read->textData();
    loop.quit();
  });
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(timeout_);
  job->start();
  // A job may finish inside start(). Calling quit() on a loop that is not yet running has no
  // effect, so exec would then wait for the whole time-out.
  if (!outcome.Finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (outcome.Finished) {
    delete job;
    return outcome;
  }
  // The store still has the job's callback: the job ends (and deletes
  // itself) when the store answers.
  ++*running_;
  QObject::connect(job, &QKeychain::Job::finished, [running = running_] { --*running; });
  job->setAutoDelete(true);
  return outcome;
}

TSecretAnswer TKeychainSecretStore::Failed(const TOutcome& outcome, const char* doing) {
  // A store that reports a missing entry has answered, so this is no failure and presence_ is not
  // set to Missing.
  if (outcome.Finished && outcome.Error == QKeychain::EntryNotFound) return TSecretAnswer::NotFound;
  presence_ = TPresence::Missing;
  const std::string because =
      outcome.Finished ? outcome.Message.toStdString()
                       : Format("no answer within %d seconds", {static_cast<int64_t>(timeout_.count() / 1000)});
  logger_->LogWarning(
      "No secret store on this desktop: the password is kept only until the program closes",
      Format("The desktop's secret store could not %s: %s", {std::string(doing), because}));
  return TSecretAnswer::NoStore;
}

bool TKeychainSecretStore::Available() {
  // Whatever the probe finds, Read leaves presence_ at Present or Missing, so the probe is not
  // repeated.
  if (presence_ == TPresence::Unknown) Read(kProbeKey);
  return presence_ == TPresence::Present;
}

TSecretRead TKeychainSecretStore::Read(const std::string& key) {
  if (presence_ == TPresence::Missing) return {TSecretAnswer::NoStore, {}};
  auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service_));
  job->setKey(QString::fromStdString(key));
  TOutcome outcome = Run(job);
  if (outcome.Finished && outcome.Error == QKeychain::NoError) {
    presence_ = TPresence::Present;
    return {TSecretAnswer::Done, outcome.Text.toStdString()};
  }
  const TSecretAnswer answer = Failed(outcome, "read the saved password");
  if (answer == TSecretAnswer::NotFound) presence_ = TPresence::Present;
  return {answer, {}};
}

TSecretAnswer TKeychainSecretStore::Write(const std::string& key, const std::string& secret) {
  if (presence_ == TPresence::Missing) return TSecretAnswer::NoStore;
  auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service_));
  job->setKey(QString::fromStdString(key));
  job->setTextData(QString::fromStdString(secret));
  const TOutcome outcome = Run(job);
  if (outcome.Finished && outcome.Error == QKeychain::NoError) {
    presence_ = TPresence::Present;
    return TSecretAnswer::Done;
  }
  return Failed(outcome, "keep the password");
}

TSecretAnswer TKeychainSecretStore::Delete(const std::string& key) {
  if (presence_ == TPresence::Missing) return TSecretAnswer::NoStore;
  auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service_));
  job->setKey(QString::fromStdString(key));
  const TOutcome outcome = Run(job);
  // An entry that is already gone counts as deleted, so SaveConnectionPassword gets Done for an
  // empty password even when nothing was stored.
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
