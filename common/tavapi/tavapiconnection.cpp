#include "common/tavapi/tavapiconnection.h"

#include <chrono>

#include "common/base/cp1252.h"
#include "common/base/format.h"
#include "common/recomp/datasethelpers.h"
#include "common/tavapi/tavapikey.h"
#include "xmlrpc/querydataset.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

constexpr char kComponent[] = "Tavlora connection";

// The path of an optional file alias; empty when the redirection does not
// name it.
std::string OptionalFileName(IRedirection& redirection, const std::string& alias) {
  // Only a missing alias is absorbed; other errors of the redirection go on to the caller.
  try {
    return redirection.GetFileName(alias);
  } catch (const ERedirectionNotFound&) {
    return {};
  }
}

// Splits "name@extra" into the login name and the extra login part; any
// other number of "@" leaves the whole user name as the login name.
void SplitUserName(const std::string& userName, std::string& login, std::string& extra) {
  // "ann@east" gives "ann" and "east", while "ann@east@x" stays whole as the login with no extra
  // part.
  const size_t at = userName.find('@');
  if (at != std::string::npos && userName.find('@', at + 1) == std::string::npos) {
    login = userName.substr(0, at);
    extra = userName.substr(at + 1);
  } else {
    login = userName;
    extra.clear();
  }
}

std::shared_ptr<IRpcStruct> ResultStruct(const IRpcResult& result) { return result.AsStruct(); }

// Runs the exchange of a call and logs the time it took; a failed exchange
// drops the call's parameters, which it leaves in place.
void TimedExchange(ICommonLogger& logger, IRpcFunction& call, const std::function<void()>& exchange) {
  // A steady clock, so that a change of the system time during the call cannot distort the
  // measured span.
  const auto start = std::chrono::steady_clock::now();
  try {
    exchange();
  } catch (...) {
    call.Clear();
    throw;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  logger.LogDebug(Format("Time elapsed: %.3f sec", {elapsed.count()}));
}

}  // namespace

// The base class is built first, so faultText is still whole when the message is formatted and is
// moved into the member only afterwards.
ETavAPIError::ETavAPIError(int32_t code, std::string faultText)
    : Exception(Format("Tavlora server returned error: (%d) %s. %s", {code, faultText, std::string()})),
      code_(code),
      faultText_(std::move(faultText)) {}

// Code and text must both match. Fault 810 with another text is an ordinary error, which neither
// triggers a reconnect nor is forgiven by Disconnect.
bool ETavAPIError::IsWrongSession() const { return code_ == 810 && faultText_ == "Wrong session"; }

TTavAPIConnection::TTavAPIConnection(const TTavAPIConnectionParam& param, ICommonLoggerPtr logger,
                                     TRedirectionProvider redirection)
    : logger_(std::move(logger)) {
  KwAssert(logger_ != nullptr);
  LogBlock block(*logger_, "Connecting to Tavlora");
  try {
    // The context names the address, port and user, but not the password.
    logger_->LogContextItem("Component", kComponent);
    logger_->LogContextItem("APIServerAddress", param.APIServerAddress);
    logger_->LogContextItem("APIServerPort", std::to_string(param.APIServerPort));
    logger_->LogContextItem("Username", param.Username);

    std::string login, extra;
    SplitUserName(param.Username, login, extra);

    caller_ = std::make_unique<TRpcCaller>();
    caller_->SSLEnable = true;
    caller_->HostName = param.APIServerAddress;
    caller_->Port = param.APIServerPort;
    // An empty provider falls back to the default redirection.
    std::shared_ptr<IRedirection> red = redirection ? redirection() : OpenRedirection();
    // Unlike the trusted roots, the certificate is required: a missing alias raises and the
    // connection is not made.
    caller_->SSLCertFile = red->GetFileName("Certificate");
    caller_->SSLCaFile = OptionalFileName(*red, "TrustedRoots");

    // StartCall is not used here, as there is no session id yet to send as the first argument.
    call_ = std::make_shared<TRpcFunction>();
    call_->Clear();
    call_->SetMethodName("tav.sb.connect");
    logger_->LogContextItem("API method name", call_->MethodName());
    call_->AddString(TavApplicationKey());
    call_->AddString("");
    call_->AddString(login);
    call_->AddString(param.Password);
    // Arguments go by position; being last, the extra part can be left out without shifting the
    // others.
    if (!extra.empty()) call_->AddString(extra);

    auto result = Execute();
    sessionId_ = ResultStruct(*result)->Keys("SESSION")->AsString();
  } catch (...) {
    // The call may still hold the password; nothing of it is kept.
    call_.reset();
    caller_.reset();
    // Raises the error again, so no object comes into being without a completed login.
    logger_->PassthroughException();
  }
}

TTavAPIConnection::~TTavAPIConnection() {
  try {
    Disconnect();
  } catch (...) {
    // A destructor cannot raise: the failure is logged and absorbed.
    try {
      logger_->StopException();
    } catch (...) {
    }
  }
}

void TTavAPIConnection::Disconnect() {
  if (!caller_) return;
  // Another thread's call still uses the caller and the call.
  if (callsOut_.Any()) throw Exception(kCallStillOutMessage);
  const std::string session = std::move(sessionId_);
  sessionId_.clear();
  try {
    if (!session.empty()) {
      call_->Clear();
      call_->SetMethodName("tav.disconnect");
      call_->AddString(session);
      Execute();
    }
  } catch (const ETavAPIError& e) {
    if (!e.IsWrongSession()) {
      caller_.reset();
      throw;
    }
  } catch (...) {
    caller_.reset();
    throw;
  }
  caller_.reset();
}

void TTavAPIConnection::RequireConnected() const {
  KwAssert(caller_ != nullptr, "The connection to the Tavlora server is closed");
}

void TTavAPIConnection::CallBlock(const std::string& blockName, const std::function<void()>& body) {
  const TCallsOut::TScope out(callsOut_);
  LogBlock block(*logger_, blockName);
  try {
    logger_->LogContextItem("Component", kComponent);
    RequireConnected();
    body();
  } catch (...) {
    logger_->PassthroughException();
  }
}

// Discards whatever the previous call left in call_ and puts the session id first. The caller's
// arguments must be added after this, in the order the server method expects.
void TTavAPIConnection::StartCall(const std::string& method) {
  call_->Clear();
  call_->SetMethodName(method);
  logger_->LogContextItem("API method name", method);
  call_->AddString(sessionId_);
}

// Lets errors of the exchange pass through, and turns a null result or a fault into an exception,
// so callers can use the returned result without checking either.
std::shared_ptr<IRpcResult> TTavAPIConnection::Execute(TTransferKind kind) {
  std::shared_ptr<IRpcResult> result;
  TimedExchange(*logger_, *call_, [&] { result = caller_->Execute(*call_, kind); });
  if (!result) throw Exception("Unexpected error: got nil IRPCResult");
  // A fault arrives as an ordinary result and not as an exception, so it has to be looked for.
  if (result->IsError()) throw ETavAPIError(result->ErrorCode(), result->ErrorMessage());
  return result;
}

// Also called inside TCImport and PostTableChanges. It overwrites call_, so arguments added before
// it would be lost.
void TTavAPIConnection::OpenClient(int32_t clNbr) {
  CallBlock("Opening Tavlora client database", [&] {
    logger_->LogContextItem("Internal Cl#", std::to_string(clNbr));
    StartCall("tav.sb.openClient");
    call_->AddInteger(clNbr);
    Execute();
  });
}

std::unique_ptr<TDataSet> TTavAPIConnection::RunQBQuery(const std::string& queryFile,
                                                        const std::shared_ptr<IRpcStruct>& params) {
  std::unique_ptr<TDataSet> dataSet;
  CallBlock("Tavlora query", [&] {
    logger_->LogContextItem("Query file", queryFile);
    StartCall("tav.runQBQuery");
    call_->AddBase64File(queryFile);
    call_->AddString("");
    // Null parameters add no argument at all, whereas RunReport sends an empty struct in their
    // place.
    if (params) call_->AddStruct(params);
    // The result table is read straight into the dataset.
    TQueryResponse response;
    // This exchange does not go through Execute, so the test for a fault is made again below.
    TimedExchange(*logger_, *call_, [&] { response = ExecuteQuery(*caller_, *call_); });
    // Tested before the dataset, so that the server's own error is reported and not just that a
    // dataset is lacking.
    if (response.Result && response.Result->IsError())
      throw ETavAPIError(response.Result->ErrorCode(), response.Result->ErrorMessage());
    dataSet = std::move(response.DataSet);
    if (!dataSet) throw Exception(Format("The result of query %s is not a dataset", {queryFile}));
    logger_->LogDebug("Dataset:", DataSetToCsv(*dataSet));
  });
  return dataSet;
}

// Returns the id of the task and not the report; IsTaskFinished, GetReport and DeleteTask take
// that id.
std::string TTavAPIConnection::RunReport(const TTavReportDef& report) {
  std::string taskId;
  CallBlock("Starting Tavlora report generation", [&] {
    logger_->LogContextItem("Report", report.ReportPrefix + std::to_string(report.ReportNbr));
    StartCall("tav.taskQueue.runReport");
    call_->AddInteger(report.ReportNbr);
    call_->AddStruct(report.Params ? report.Params : std::make_shared<TRpcStruct>());
    call_->AddString(report.ReportPrefix);
    taskId = Execute()->AsString();
  });
  return taskId;
}

bool TTavAPIConnection::IsTaskFinished(const std::string& taskId) {
  bool finished = false;
  CallBlock("Querying status of an Tavlora task", [&] {
    logger_->LogContextItem("Task Id", taskId);
    // An empty id is refused before a call is built, and the failure is logged with the block's
    // context.
    KwAssert(!taskId.empty());
    StartCall("tav.taskQueue.isTaskFinished");
    call_->AddString(taskId);
    finished = Execute()->AsBoolean();
  });
  return finished;
}

void TTavAPIConnection::DeleteTask(const std::string& taskId) {
  CallBlock("Deleting an Tavlora task", [&] {
    logger_->LogContextItem("Task Id", taskId);
    KwAssert(!taskId.empty());
    StartCall("tav.taskQueue.deleteTask");
    call_->AddString(taskId);
    Execute();
  });
}

std::string TTavAPIConnection::GetReport(const std::string& taskId) {
  std::string text;
  CallBlock("Getting Tavlora report", [&] {
    logger_->LogContextItem("Task Id", taskId);
    KwAssert(!taskId.empty());
    StartCall("tav.taskQueue.getReport");
    call_->AddString(taskId);
    auto result = ResultStruct(*Execute());
    const std::string type = result->Keys("Type")->AsString();
    // Decoded before the type is looked at, because for type "ERROR" this same field holds the
    // error text used in the message.
    text = Cp1252ToUtf8(result->Keys("Report")->AsBase64());
    if (type == "ERROR") throw Exception(Format("Report finished with errors: %s", {text}));
    // Only "ASCII" is accepted; another type raises even though its content has been decoded.
    if (type != "ASCII") throw Exception(Format("Unexpected report type: %s", {type}));
    logger_->LogDebug("Tav report", text);
  });
  return text;
}

TTCImportResult TTavAPIConnection::TCImport(const TTavPayrollBatchDef& batch, const TTimeClockImportData& data) {
  TTCImportResult importResult;
  CallBlock("Executing TC Import", [&] {
    LogPayrollBatchContext(*logger_, batch, true);
    // Must come before StartCall, since both fill call_. The import's own arguments carry the
    // company, payroll and batch but no client number, so the client has to be opened first.
    OpenClient(batch.ClNbr);
    StartCall("tav.sb.TCImport");
    LogTimeClockImportOptions(*logger_, data);
    logger_->LogDebug("tc import file", data.FileText);
    call_->AddInteger(batch.CoNbr);
    call_->AddInteger(batch.PrNbr);
    call_->AddBase64(Utf8ToCp1252(data.FileText));
    auto options = std::make_shared<TRpcStruct>();
    // The enum values are sent as numbers, so renumbering an enum would change what the server is
    // told.
    options->AddInteger("LookupOption", static_cast<int32_t>(data.LookupOption));
    options->AddInteger("DBDTOption", static_cast<int32_t>(data.DBDTOption));
    options->AddBoolean("FourDigitYear", data.FourDigitYear);
    options->AddInteger("FileFormat", static_cast<int32_t>(data.FileFormat));
    options->AddBoolean("AutoImportJobCodes", data.AutoImportJobCodes);
    options->AddBoolean("UseEmployeePayRates", data.UseEmployeePayRates);
    call_->AddStruct(options);
    call_->AddInteger(batch.PrBatchNbr);
    std::shared_ptr<IRpcResult> answer;
    try {
      answer = Execute(TTransferKind::Import);
    } catch (const ERpcTransportError& e) {
      // If the request never went out, nothing can have been imported and the error passes
      // unchanged. Otherwise the outcome is unknown, and the new message names the batch to check,
      // for example 57. It remains a transport error, which TStableTavAPIConnection does not take
      // for a lost session, so the import is not repeated by itself.
      if (!e.RequestSent()) throw;
      throw ERpcTransportError(
          Format("The payroll server may have received the import: the connection was lost after it was sent (%s). "
                 "Check payroll batch %d on the server before importing again.",
                 {e.Message(), batch.PrBatchNbr}),
          true);
    }
    auto result = ResultStruct(*answer);
    // Rejected records do not raise an error; the caller has to look at the count and the log.
    importResult.RejectedRecords = result->Keys("RejectedRecords")->AsInteger();
    importResult.LogFile = Cp1252ToUtf8(result->Keys("LogFile")->AsBase64());
  });
  return importResult;
}

std::shared_ptr<IRpcStruct> TTavAPIConnection::PostTableChanges(int32_t clNbr,
                                                                const std::shared_ptr<IRpcStruct>& changes) {
  std::shared_ptr<IRpcStruct> answer;
  CallBlock("Tavlora postTableChanges", [&] {
    // Opens the client before StartCall, for the same reason as in TCImport.
    OpenClient(clNbr);
    StartCall("tav.legacy.postTableChanges");
    // Null changes are sent as an empty struct, so the argument is always present.
    call_->AddStruct(changes ? changes : std::make_shared<TRpcStruct>());
    answer = ResultStruct(*Execute());
  });
  return answer;
}

std::string TTavAPIConnection::TavXImport(const TTavXImportInputFiles& files, const std::string& mapFile) {
  std::string taskId;
  CallBlock("Starting Tavlora TavX import task", [&] {
    StartCall("tav.taskQueue.tavXImport");
    logger_->LogDebug("Map file", mapFile);
    // The files travel as one array argument in the order given, followed by the map file. An
    // empty list still sends an empty array, which keeps the map file in its position.
    auto array = std::make_shared<TRpcArray>();
    for (size_t i = 0; i < files.size(); ++i) {
      logger_->LogDebug(Format("File data #%d (%s)", {static_cast<int64_t>(i), files[i].FileName}), files[i].Data);
      auto file = std::make_shared<TRpcStruct>();
      file->AddString("fileName", files[i].FileName);
      file->AddBase64("fileData", Utf8ToCp1252(files[i].Data));
      array->AddStruct(file);
    }
    call_->AddArray(array);
    call_->AddBase64(Utf8ToCp1252(mapFile));
    auto result = ResultStruct(*Execute());
    taskId = result->Keys("taskNbr")->AsString();
    // The server signals that no task was created by this number and not by a fault, so it must be
    // caught here; otherwise "-1" would be handed on as a task id.
    if (taskId == "-1")
      throw Exception(Format("Failed to create TavX import task: %s", {result->Keys("errorLog")->AsString()}));
  });
  return taskId;
}

// Gives one entry for each item the server returns, in the server's order.
TTavXImportResults TTavAPIConnection::GetTavXImportResults(const std::string& taskId) {
  TTavXImportResults results;
  CallBlock("Getting Tavlora TavX import results", [&] {
    logger_->LogContextItem("Task Id", taskId);
    KwAssert(!taskId.empty());
    StartCall("tav.taskQueue.getTavXImportResults");
    call_->AddString(taskId);
    auto array = Execute()->AsArray();
    for (int i = 0; i < array->Count(); ++i) {
      auto item = array->Items(i)->AsStruct();
      TTavXImportResult r;
      r.InputRowsAmount = item->Keys("inputRowsAmount")->AsInteger();
      r.ImportedRowsAmount = item->Keys("importedRowsAmount")->AsInteger();
      r.RealErrorsAmount = item->Keys("realErrorsAmount")->AsInteger();
      r.WarningsAmount = item->Keys("warningsAmount")->AsInteger();
      // The list of errors may be absent; ErrorsList then keeps its initial value.
      if (item->KeyExists("errorsList")) r.ErrorsList = Cp1252ToUtf8(item->Keys("errorsList")->AsBase64());
      results.push_back(std::move(r));
    }
    // An empty answer counts as a failure, so a caller that gets results has at least one entry.
    if (results.empty()) throw Exception("TavX import returned no results at all. The import probably has failed");
  });
  return results;
}

}  // namespace tai
