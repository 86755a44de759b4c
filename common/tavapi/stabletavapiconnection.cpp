#include "common/tavapi/stabletavapiconnection.h"

namespace tai {

namespace {

// Rethrowing is how the stored exception gets its type back. Errors other than ETavAPIError count
// as not lost, so they never lead to a repeat.
bool IsLostSession(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ETavAPIError& e) {
    return e.IsWrongSession();
  } catch (...) {
    return false;
  }
}

}  // namespace

// Connect() reads the other three members, so inner_ must stay declared after them in the class.
TStableTavAPIConnection::TStableTavAPIConnection(const TTavAPIConnectionParam& param, ICommonLoggerPtr logger,
                                                 TRedirectionProvider redirection)
    : param_(param), logger_(std::move(logger)), redirection_(std::move(redirection)), inner_(Connect()) {}

std::unique_ptr<ITavAPIConnection> TStableTavAPIConnection::Connect() {
  return std::make_unique<TTavAPIConnection>(param_, logger_, redirection_);
}

void TStableTavAPIConnection::Run(const std::function<void(ITavAPIConnection&)>& operation) {
  KwAssert(!disconnected_, "The connection to the Tavlora server is closed");
  const TCallsOut::TScope out(callsOut_);
  retryCount_ = 0;
  if (!inner_) inner_ = Connect();
  for (;;) {
    try {
      operation(*inner_);
      return;
    } catch (...) {
      if (retryCount_ != 0 || !IsLostSession(std::current_exception())) logger_->PassthroughException();
      logger_->LogEvent("Reconnecting to Tavlora");
      ++retryCount_;
      try {
        inner_->Disconnect();
      } catch (...) {
        // The old session is of no use any more, whatever its end says.
      }
      inner_.reset();
      inner_ = Connect();
      logger_->LogEvent("Reconnected to Tavlora");
    }
  }
}

void TStableTavAPIConnection::Disconnect() {
  // Another thread's call still uses the session (and may reconnect it).
  if (callsOut_.Any()) throw Exception(kCallStillOutMessage);
  disconnected_ = true;
  std::unique_ptr<ITavAPIConnection> inner = std::move(inner_);
  if (inner) inner->Disconnect();
}

void TStableTavAPIConnection::OpenClient(int32_t clNbr) {
  Run([&](ITavAPIConnection& c) { c.OpenClient(clNbr); });
}

std::unique_ptr<TDataSet> TStableTavAPIConnection::RunQBQuery(const std::string& queryFile,
                                                              const std::shared_ptr<IRpcStruct>& params) {
  std::unique_ptr<TDataSet> result;
  // The local is assigned only when the call returns, so a failed first attempt leaves nothing in
  // it.
  Run([&](ITavAPIConnection& c) { result = c.RunQBQuery(queryFile, params); });
  return result;
}

std::string TStableTavAPIConnection::RunReport(const TTavReportDef& report) {
  std::string result;
  Run([&](ITavAPIConnection& c) { result = c.RunReport(report); });
  return result;
}

bool TStableTavAPIConnection::IsTaskFinished(const std::string& taskId) {
  bool result = false;
  Run([&](ITavAPIConnection& c) { result = c.IsTaskFinished(taskId); });
  return result;
}

void TStableTavAPIConnection::DeleteTask(const std::string& taskId) {
  Run([&](ITavAPIConnection& c) { c.DeleteTask(taskId); });
}

std::string TStableTavAPIConnection::GetReport(const std::string& taskId) {
  std::string result;
  Run([&](ITavAPIConnection& c) { result = c.GetReport(taskId); });
  return result;
}

TTCImportResult TStableTavAPIConnection::TCImport(const TTavPayrollBatchDef& batch,
                                                  const TTimeClockImportData& data) {
  TTCImportResult result;
  // The inner import opens its client itself, so a repeat on the new session opens the client
  // again before importing.
  Run([&](ITavAPIConnection& c) { result = c.TCImport(batch, data); });
  return result;
}

std::shared_ptr<IRpcStruct> TStableTavAPIConnection::PostTableChanges(int32_t clNbr,
                                                                      const std::shared_ptr<IRpcStruct>& changes) {
  std::shared_ptr<IRpcStruct> result;
  Run([&](ITavAPIConnection& c) { result = c.PostTableChanges(clNbr, changes); });
  return result;
}

std::string TStableTavAPIConnection::TavXImport(const TTavXImportInputFiles& files, const std::string& mapFile) {
  std::string result;
  Run([&](ITavAPIConnection& c) { result = c.TavXImport(files, mapFile); });
  return result;
}

TTavXImportResults TStableTavAPIConnection::GetTavXImportResults(const std::string& taskId) {
  TTavXImportResults result;
  Run([&](ITavAPIConnection& c) { result = c.GetTavXImportResults(taskId); });
  return result;
}

}  // namespace tai
