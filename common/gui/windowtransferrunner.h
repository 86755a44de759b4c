// How the window waits for the payroll server: each exchange runs on a
// worker thread of its own while the window's thread waits in a local event
// loop, so that the window keeps painting and answering the desktop and
// accessibility clients; the calling code stays sequential and gets the
// exchange's answer, or its error, back on the window's thread. Nothing but
// the exchange itself runs on the worker.
//
// For the first moments the loop takes no input at all (a quick answer
// looks as it always did); after that the wait window, modal to the main
// window, offers "Cancel". Cancel ends the exchange at its next progress
// report (within a second) as ECancelledByOperator, a silent abort. An
// import can be cancelled only until its request has gone out: from then on
// the wait window says that the server is taking the import, and Cancel is
// gone. While an exchange is out the window takes no input but the wait
// window's (inputgate.h), the actions and controls that start server work
// are disabled (waitlock.h), and a second exchange is never started inline. When
// the application quits meanwhile, what may be cancelled is cancelled and
// the exchange is waited for to its end.
#pragma once

#include <functional>
#include <string>

#include <QEventLoop>

#include "common/gui/largewaitindicator.h"
#include "common/gui/waitlock.h"
#include "xmlrpc/transfer.h"

namespace tai {

class TWindowTransferRunner : public ITransferRunner {
 public:
  // The wait window is the one of the main window; both live as long as the
  // main window, and so does `lock`, which every wait holds locked.
  explicit TWindowTransferRunner(TLargeWaitIndicator& wait, TWaitLock* lock = nullptr) : wait_(wait), lock_(lock) {}

  // Runs the exchange on a worker while the window waits; raises an
  // assertion failure, running nothing, when called while one is out.
  // Exchanges of other threads run where they are.
  std::string Run(TTransferControl& control, const TTransfer& transfer) override;

  // Waits in the same way for work that runs on the window's thread itself
  // and quits `loop` when it ends (a job of the desktop's secret store):
  // until done() holds, with `waitText` in the wait window and Cancel calling
  // `cancel` (which must end the work soon). Returns false when the
  // application quits meanwhile (then `cancel` has been called).
  bool WaitInLoop(QEventLoop& loop, const std::function<bool()>& done, const std::string& waitText,
                  const std::function<void()>& cancel);

  // Whether the window's thread is waiting for an exchange now.
  bool Running() const { return running_; }

  // How long an exchange runs before the wait window offers Cancel.
  static constexpr int kCancelAfterMs = 300;
  // How often the wait window looks whether an import's request has gone out.
  static constexpr int kPollMs = 100;

  static constexpr const char* kDefaultWaitText = "Waiting for the payroll server";
  static constexpr const char* kImportSentNote =
      "The payroll server is taking the import. It has been sent and can no longer be cancelled.";
  static constexpr const char* kCancellingNote = "Cancelling...";

 private:
  // Runs the loop until done(): a moment without input, then with the wait
  // window, Cancel and (for an import) the note once it has gone out. False
  // when the application is quitting.
  bool WaitUntil(QEventLoop& loop, const std::function<bool()>& done, const std::string& waitText,
                 const std::function<void()>& cancel, const TTransferControl* import);

  TLargeWaitIndicator& wait_;
  TWaitLock* lock_;
  bool running_ = false;
};

}  // namespace tai
