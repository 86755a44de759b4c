#include "common/gui/windowtransferrunner.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "common/base/exceptions.h"
#include "common/gui/inputgate.h"

namespace tai {

namespace {

// What the worker hands back.
struct TOutcome {
  std::string Result;
  std::exception_ptr Error;
  std::atomic<bool> Done{false};
};

// Cancel offered in the wait window, taken back on every way out.
class TCancelOffer {
 public:
  TCancelOffer(TLargeWaitIndicator& wait, std::function<void()> onCancel) : wait_(wait) {
    wait_.OfferCancel(std::move(onCancel));
  }
  ~TCancelOffer() { wait_.WithdrawCancel(); }
  TCancelOffer(const TCancelOffer&) = delete;
  TCancelOffer& operator=(const TCancelOffer&) = delete;

 private:
  TLargeWaitIndicator& wait_;
};

// Marks the window's thread as waiting, and holds the window's actions
// locked, for as long as it lives.
class TWaiting {
 public:
  TWaiting(bool& flag, TWaitLock* lock) : flag_(flag), lock_(lock) {
    flag_ = true;
    if (lock_) lock_->Lock();
  }
  ~TWaiting() {
    if (lock_) lock_->Unlock();
    flag_ = false;
  }
  TWaiting(const TWaiting&) = delete;
  TWaiting& operator=(const TWaiting&) = delete;

 private:
  bool& flag_;
  TWaitLock* lock_;
};

bool OnTheWindowsThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool TWindowTransferRunner::WaitUntil(QEventLoop& loop, const std::function<bool()>& done, const std::string& waitText,
                                      const std::function<void()>& cancel, const TTransferControl* import) {
  // Once the application is quitting, every event loop returns at once
  // (exec() answers -1): then the loop is not run again.
  bool quitting = false;
  auto runLoop = [&](QEventLoop::ProcessEventsFlags flags) {
    if (!done() && !quitting && loop.exec(flags) < 0) quitting = true;
  };
  bool ownWait = false;
  try {
    // A quick answer: paint, but take no input meanwhile.
    QTimer::singleShot(kCancelAfterMs, &loop, &QEventLoop::quit);
    runLoop(QEventLoop::ExcludeUserInputEvents);

    if (!done() && !quitting) {
      if (wait_.Messages().empty()) {
        wait_.StartWait(waitText);
        ownWait = true;
      }
      const TCancelOffer offer(wait_, [this, cancel, import] {
        cancel();
        // Too late for an import that has gone out meanwhile.
        wait_.WithdrawCancel(import && !import->Cancellable() ? kImportSentNote : kCancellingNote);
      });
      QTimer poll;
      bool sentShown = false;
      QObject::connect(&poll, &QTimer::timeout, &loop, [this, import, &sentShown] {
        if (!sentShown && import && import->RequestSent()) {
          sentShown = true;
          wait_.WithdrawCancel(kImportSentNote);
        }
      });
      if (import) poll.start(kPollMs);
      while (!done() && !quitting) runLoop(QEventLoop::AllEvents);
    }
  } catch (...) {
    // Nothing above raises but a failing wait window; the work is still
    // waited for below.
  }
  while (!done() && !quitting) runLoop(QEventLoop::AllEvents);
  if (ownWait) {
    try {
      wait_.EndWait();
    } catch (...) {
      // the wait window failed above already
    }
  }
  return !quitting;
}

std::string TWindowTransferRunner::Run(TTransferControl& control, const TTransfer& transfer) {
  // Another thread's exchange runs where it is.
  if (!OnTheWindowsThread()) return transfer(control);
  // The window takes no input while an exchange is out, so nothing the
  // operator does can start a second one: one that starts all the same is a
  // program error, and it is not run.
  KwAssert(!running_, "A payroll server exchange was started while another one is still out");
  const TWaiting waiting(running_, lock_);
  const TInputGate gate(wait_);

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
  const bool waited = WaitUntil(
      loop, [&outcome] { return outcome.Done.load(); }, kDefaultWaitText, [&control] { control.RequestCancel(); },
      control.Kind() == TTransferKind::Import ? &control : nullptr);
  // The application is quitting: what may still be cancelled is, and the
  // worker is waited for without the loop.
  if (!waited) control.RequestCancel();
  worker.join();

  if (outcome.Error) std::rethrow_exception(outcome.Error);
  return std::move(outcome.Result);
}

bool TWindowTransferRunner::WaitInLoop(QEventLoop& loop, const std::function<bool()>& done,
                                       const std::string& waitText, const std::function<void()>& cancel) {
  KwAssert(OnTheWindowsThread(), "The window's wait runs on the window's thread");
  KwAssert(!running_, "A wait was started while the window waits for the payroll server");
  const TWaiting waiting(running_, lock_);
  const TInputGate gate(wait_);
  const bool waited = WaitUntil(loop, done, waitText, cancel, nullptr);
  if (!waited && !done()) cancel();
  return waited;
}

}  // namespace tai
