// One HTTP exchange with the payroll server as a piece of work that someone
// else may run: the window runs it on a worker thread and waits for it
// without freezing, the headless commands run it where they are. The
// exchange and whoever waits for it share a TTransferControl: the operator's
// Cancel goes in, whether the request has gone out to the server comes back.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tai {

enum class TTransferKind {
  Call,    // may be cancelled at any time: nothing changes on the server
  Import,  // may be cancelled only until its request has gone out
};

// Shared by the exchange (on whatever thread runs it) and the waiting side.
class TTransferControl {
 public:
  explicit TTransferControl(TTransferKind kind = TTransferKind::Call) : kind_(kind) {}
  TTransferControl(const TTransferControl&) = delete;
  TTransferControl& operator=(const TTransferControl&) = delete;

  TTransferKind Kind() const { return kind_; }

  // The operator asked to stop; the exchange ends at its next progress
  // report if it still may be cancelled.
  void RequestCancel() { cancelRequested_ = true; }
  bool CancelRequested() const { return cancelRequested_; }

  // The whole request has been handed to the connection.
  void MarkRequestSent() { requestSent_ = true; }
  bool RequestSent() const { return requestSent_; }

  // Whether stopping now leaves the server untouched: always for a call, for
  // an import only until its request has gone out.
  bool Cancellable() const { return kind_ == TTransferKind::Call || !requestSent_; }
  // What the exchange asks at each progress report: stop now?
  bool ShouldStop() const { return cancelRequested_ && Cancellable(); }

 private:
  const TTransferKind kind_;
  std::atomic<bool> cancelRequested_{false};
  std::atomic<bool> requestSent_{false};
};

// The exchange: returns the response body or raises.
using TTransfer = std::function<std::string(TTransferControl&)>;

class ITransferRunner {
 public:
  virtual ~ITransferRunner() = default;
  // Runs the exchange to its end and returns its result or raises its error,
  // on the calling thread.
  virtual std::string Run(TTransferControl& control, const TTransfer& transfer) = 0;
};
using ITransferRunnerPtr = std::shared_ptr<ITransferRunner>;

// Runs the exchange right where it is called.
class TDirectTransferRunner : public ITransferRunner {
 public:
  std::string Run(TTransferControl& control, const TTransfer& transfer) override { return transfer(control); }
};

// The calling thread's runner (held for the length of a run); without
// SetTransferRunner a direct one.
ITransferRunnerPtr GetTransferRunner();
// Puts a runner into the calling thread's slot; null puts back a direct one.
void SetTransferRunner(ITransferRunnerPtr runner);

}  // namespace tai
