#include "common/gui/windowtransferrunner.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tai {

namespace {

// What the worker hands back.
struct TOutcome {
  std::string Result;
  std::exception_ptr Error;
  std::atomic<bool> Done{false};
};

}  // namespace

std::string TWindowTransferRunner::Run(TTransferControl& control, const TTransfer& transfer) {
  QCoreApplication* app = QCoreApplication::instance();
  // Another thread, or an exchange started while the window waits for one
  // (nothing should start one then), runs where it is.
  if (running_ || !app || QThread::currentThread() != app->thread()) return transfer(control);
  struct TRunning {
    bool& flag;
    explicit TRunning(bool& f) : flag(f) { flag = true; }
    ~TRunning() { flag = false; }
  } running(running_);

  TOutcome outcome;
  QEventLoop loop;
  // The worker ends by telling the loop; the loop object lives until the
  // worker has been joined.
  std::thread worker([&outcome, &loop, &control, &transfer] {
    try {
      outcome.Result = transfer(control);
    } catch (...) {
      outcome.Error = std::current_exception();
    }
    outcome.Done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  bool ownWait = false;
  try {
    // A quick answer: paint, but take no input meanwhile.
    QTimer::singleShot(kCancelAfterMs, &loop, &QEventLoop::quit);
    if (!outcome.Done) loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!outcome.Done) {
      if (wait_.Messages().empty()) {
        wait_.StartWait(kDefaultWaitText);
        ownWait = true;
      }
      wait_.OfferCancel([this, &control] {
        control.RequestCancel();
        // Too late for an import that has gone out meanwhile.
        wait_.WithdrawCancel(control.Cancellable() ? kCancellingNote : kImportSentNote);
      });
      QTimer poll;
      bool sentShown = false;
      QObject::connect(&poll, &QTimer::timeout, &loop, [this, &control, &sentShown] {
        if (!sentShown && control.Kind() == TTransferKind::Import && control.RequestSent()) {
          sentShown = true;
          wait_.WithdrawCancel(kImportSentNote);
        }
      });
      poll.start(kPollMs);
      while (!outcome.Done) loop.exec();
      poll.stop();
      wait_.WithdrawCancel();
    }
  } catch (...) {
    // Nothing above raises but a failing wait window; the worker is still
    // waited for, so that nothing outlives what it uses.
    while (!outcome.Done) loop.exec();
  }
  worker.join();
  if (ownWait) wait_.EndWait();

  if (outcome.Error) std::rethrow_exception(outcome.Error);
  return std::move(outcome.Result);
}

}  // namespace tai
