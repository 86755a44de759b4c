/*
 * Keeps one runner per thread, created on first use and never null.
 */
#include "xmlrpc/transfer.h"

namespace tai {

namespace {

ITransferRunnerPtr& Slot() {
  thread_local ITransferRunnerPtr runner = std::make_shared<TDirectTransferRunner>();
  return runner;
}

}  // namespace

// Returns a shared copy, so replacing the slot mid-run leaves that runner alive.
ITransferRunnerPtr GetTransferRunner() { return Slot(); }

void SetTransferRunner(ITransferRunnerPtr runner) {
  Slot() = runner ? std::move(runner) : std::make_shared<TDirectTransferRunner>();
}

}  // namespace tai
