// The program's only door to the payroll server: one operation per API
// method it uses, each sent over XML-RPC and HTTPS and logged as a block of
// its own; server faults become ETavAPIError.
#pragma once

#include <atomic>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/data/dataset.h"
#include "common/base/exceptions.h"
#include "common/base/redirection.h"
#include "common/logging/logger.h"
#include "common/tavapi/tavtypes.h"
#include "common/timeclock/timeclockimport.h"
#include "xmlrpc/rpccaller.h"
#include "xmlrpc/rpcfunction.h"
#include "xmlrpc/rpcstruct.h"

namespace tai {

// Where and as whom to connect. The password is plain text in memory only.
struct TTavAPIConnectionParam {
  std::string APIServerAddress;
  int32_t APIServerPort = 9943;
  std::string Username;  // may carry a second part after "@"
  std::string Password;
  bool SavePassword = false;
};

// A fault the server answered with; the message reads
// "Tavlora server returned error: (<code>) <text>. ".
class ETavAPIError : public Exception {
 public:
  ETavAPIError(int32_t code, std::string faultText);
  int32_t Code() const { return code_; }
  const std::string& FaultText() const { return faultText_; }
  // Code 810 with the text exactly "Wrong session": the session is gone.
  bool IsWrongSession() const;

 private:
  int32_t code_;
  std::string faultText_;
};

struct TTCImportResult {
  int32_t RejectedRecords = 0;
  std::string LogFile;  // the server's import log
};

struct TTavReportDef {
  std::shared_ptr<IRpcStruct> Params;
  std::string ReportPrefix;
  int32_t ReportNbr = 0;
};

struct TTavXImportInputFile {
  std::string FileName;
  std::string Data;
};
using TTavXImportInputFiles = std::vector<TTavXImportInputFile>;

struct TTavXImportResult {
  int32_t InputRowsAmount = 0;
  int32_t ImportedRowsAmount = 0;
  std::string ErrorsList;
  int32_t RealErrorsAmount = 0;
  int32_t WarningsAmount = 0;
};
using TTavXImportResults = std::vector<TTavXImportResult>;

// What a connection says while another thread asks it to end: a call of
// its own is still out, so its session and call stay as they are.
constexpr const char* kCallStillOutMessage =
    "The connection to Tavlora cannot be closed or replaced while a call to the server is still out";

// The calls a connection has out, counted where another thread can read
// them: the window's thread asks while an exchange runs on a worker.
class TCallsOut {
 public:
  // Counts one call for as long as it lives.
  class TScope {
   public:
    explicit TScope(TCallsOut& calls) : calls_(calls) { ++calls_.count_; }
    ~TScope() { --calls_.count_; }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    TCallsOut& calls_;
  };
  bool Any() const { return count_.load() > 0; }

 private:
  std::atomic<int> count_{0};
};

class ITavAPIConnection {
 public:
  virtual ~ITavAPIConnection() = default;
  // Whether a call is out now (on any thread). Then Disconnect raises
  // kCallStillOutMessage and changes nothing.
  virtual bool CallOut() const = 0;
  virtual void OpenClient(int32_t clNbr) = 0;
  // The query file's result as a dataset (the caller owns it). `params` may
  // be null.
  virtual std::unique_ptr<TDataSet> RunQBQuery(const std::string& queryFile,
                                               const std::shared_ptr<IRpcStruct>& params) = 0;
  virtual std::string RunReport(const TTavReportDef& report) = 0;
  virtual bool IsTaskFinished(const std::string& taskId) = 0;
  virtual void DeleteTask(const std::string& taskId) = 0;
  virtual std::string GetReport(const std::string& taskId) = 0;
  virtual TTCImportResult TCImport(const TTavPayrollBatchDef& batch, const TTimeClockImportData& data) = 0;
  virtual std::shared_ptr<IRpcStruct> PostTableChanges(int32_t clNbr, const std::shared_ptr<IRpcStruct>& changes) = 0;
  virtual std::string TavXImport(const TTavXImportInputFiles& files, const std::string& mapFile) = 0;
  virtual TTavXImportResults GetTavXImportResults(const std::string& taskId) = 0;
  // Ends the session now ("tav.disconnect"); a session the server already
  // dropped (810 "Wrong session") is not an error, any other failure is
  // raised. Afterwards no operation may be called. Releasing a connection
  // without it disconnects too, but can only log a failure.
  virtual void Disconnect() = 0;
};
using ITavAPIConnectionPtr = std::shared_ptr<ITavAPIConnection>;

// Where the connection finds the redirection with the file aliases
// "Certificate" and "TrustedRoots"; OpenRedirection unless a test says
// otherwise.
using TRedirectionProvider = std::function<std::shared_ptr<IRedirection>()>;

// One session with the payroll server, opened by the constructor and closed
// by Disconnect or the destructor. Every operation is one log block of the
// logger, and every exchange writes "Time elapsed: <seconds> sec".
//
// TLS is always on. The client certificate (PEM with its key) is the file
// alias "Certificate" of the redirection: an absent alias fails connecting,
// an alias with an empty path means no client certificate. When the
// redirection also has the file alias "TrustedRoots", the server's
// certificate is checked against the roots in that PEM file instead of the
// system's.
//
// The user name may carry a second login part after "@" ("name@extra"); with
// any other number of "@" the whole name is the login name. The password is
// sent and never logged.
class TTavAPIConnection : public ITavAPIConnection {
 public:
  TTavAPIConnection(const TTavAPIConnectionParam& param, ICommonLoggerPtr logger,
                    TRedirectionProvider redirection = OpenRedirection);
  ~TTavAPIConnection() override;
  TTavAPIConnection(const TTavAPIConnection&) = delete;
  TTavAPIConnection& operator=(const TTavAPIConnection&) = delete;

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

  const std::string& SessionId() const { return sessionId_; }

 private:
  // The operation's log block with "Component"; errors are logged once and
  // passed on.
  void CallBlock(const std::string& blockName, const std::function<void()>& body);
  // Clears the call, names the method, logs "API method name" and adds the
  // session id.
  void StartCall(const std::string& method);
  // Sends the call; logs the time it took; raises a server fault as
  // ETavAPIError. An import's exchange may be cancelled only until its
  // request has gone out.
  std::shared_ptr<IRpcResult> Execute(TTransferKind kind = TTransferKind::Call);
  void RequireConnected() const;

  ICommonLoggerPtr logger_;
  std::unique_ptr<TRpcCaller> caller_;
  std::shared_ptr<TRpcFunction> call_;
  std::string sessionId_;
  TCallsOut callsOut_;
};

}  // namespace tai
