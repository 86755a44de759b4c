// The connection the program holds: the operations of one TTavAPIConnection,
// with one transparent reconnect when the server reports that the session is
// gone.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/tavapi/tavapiconnection.h"

namespace tai {

// Connects at once (a failure is raised from the constructor). An operation
// that fails with fault 810 "Wrong session" (that text exactly) logs the
// event "Reconnecting to Tavlora", drops the old session, connects again with
// the same parameters, logs "Reconnected to Tavlora" and runs the operation
// once more; a second lost session in the same operation is raised. Every
// other error is raised as it is, after being logged once.
class TStableTavAPIConnection : public ITavAPIConnection {
 public:
  TStableTavAPIConnection(const TTavAPIConnectionParam& param, ICommonLoggerPtr logger,
                          TRedirectionProvider redirection = OpenRedirection);

  void OpenClient(int32_t clNbr) override;
  std::unique_ptr<TDataSet> RunQBQuery(const std::string& queryFile,
                                       const std::shared_ptr<IRpcStruct>& params) override;
  std::string RunReport(const TTavReportDef& report) override;
  bool IsTaskFinished(const std::string& taskId) override;
  void DeleteTask(const std::string& taskId) override;
  std::string GetReport(const std::string& taskId) override;
  TTCImportResult TCImport(const TTavPayrollBatchDef& batch, const TTimeClockImportData& data) override;
  std::shared_ptr<IRpcStruct> PostTableChanges(int32_t clNbr, const std::shared_ptr<IRpcStruct>& changes) override;
  std::string TavXImport(const TTavXImportInputFiles& files, const std::string& mapFile) override;
  TTavXImportResults GetTavXImportResults(const std::string& taskId) override;
  void Disconnect() override;
  bool CallOut() const override { return callsOut_.Any(); }

 private:
  // Runs the operation on the current session, reconnecting once for a lost
  // session. After a reconnect that failed, the next operation connects
  // first.
  void Run(const std::function<void(ITavAPIConnection&)>& operation);
  std::unique_ptr<ITavAPIConnection> Connect();

  TTavAPIConnectionParam param_;
  ICommonLoggerPtr logger_;
  TRedirectionProvider redirection_;
  std::unique_ptr<ITavAPIConnection> inner_;
  int retryCount_ = 0;
  bool disconnected_ = false;
  TCallsOut callsOut_;
};

}  // namespace tai
