/*
 * Runs one timeclock import into a payroll batch, from checking the batch to telling the operator
 * the result. RunTimeclockImport opens the log block and calls ConvertAndImport, which has the
 * converter fill the import data, sends it over the connection and counts the outcome; Report then
 * logs and shows that outcome. An optional recorder is told just before the send and again when
 * the call answers or fails. Errors from any of these steps end up in the one handler in
 * RunTimeclockImport.
 */
#include "common/timeclockimportrun.h"

#include "common/base/dialogs.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

constexpr const char* kTitle = "Timeclock import";

// Whether the import may have reached the server despite the error: only a
// connection that failed before the file went out, or a wait cancelled then
// (an import cannot be cancelled once sent), surely kept it away.
bool MayHaveReachedTheServer(const std::exception& error) {
  if (dynamic_cast<const ECancelledByOperator*>(&error)) return false;
  if (auto transport = dynamic_cast<const ERpcTransportError*>(&error)) return transport->RequestSent();
  // Any other error leaves the question open, so it counts as possibly reached.
  return true;
}

// Checks the batch, converts and imports, with the wait indicator showing.
TTimeClockImportOutcome ConvertAndImport(const TTavPayrollBatchDef& batch, ITavAPIConnection& connection,
                                         const TTimeClockConverter& converter, ITimeClockImportRecorder* recorder) {
  WaitScope wait("Importing timeclock data");
  if (!batch.HasChecks) throw Exception("This payroll batch doesn't have auto-created checks");
  // The question is asked only when earnings exist, and No is the default answer because a second
  // import could enter the same data twice.
  if (batch.HasChecksWithEarnings &&
      !GetDialogs().Confirm(
          "This payroll batch already has checks with earnings. You may be doing import second time. Continue?",
          TDefaultAnswer::No))
    throw EAbort();

  TTimeClockImportData data;
  converter(data);
  // The line count becomes the outcome's Total, and an empty file stops here, before the recorder
  // or the server hears of it.
  const size_t lines = SplitLines(data.FileText).size();
  if (lines == 0) throw Exception("There is no timeclock data for the chosen period");

  if (recorder) recorder->Sending(data, static_cast<int>(lines));
  TTCImportResult result;
  try {
    result = connection.TCImport(batch, data);
  } catch (const std::exception& e) {
    // The recorder gets the error first; the rethrow then lets the caller log it.
    if (recorder) recorder->Failed(e.what(), MayHaveReachedTheServer(e));
    throw;
  }
  TTimeClockImportOutcome outcome;
  outcome.Total = static_cast<int>(lines);
  outcome.Rejected = result.RejectedRecords;
  // The server's result supplies only the rejected count here, so 10 lines with 3 rejected give 7
  // accepted.
  outcome.Accepted = outcome.Total - result.RejectedRecords;
  outcome.LogFile = result.LogFile;
  if (recorder) recorder->Answered(outcome);
  return outcome;
}

void Report(ICommonLogger& logger, const TTimeClockImportOutcome& outcome) {
  // At least one line was sent, so with none rejected Accepted is 1 or more: 1 gives "1 check line
  // was accepted.", 5 gives "5 check lines were accepted."
  if (outcome.Rejected <= 0) {
    const std::string accepted =
        Format("%d check line%s accepted.", {outcome.Accepted, outcome.Accepted > 1 ? "s were" : " was"});
    logger.LogEventFmt("%s completed", {kTitle}, accepted + "\r\n\r\n" + outcome.LogFile);
    // The operator sees at once what the server took, in the log's words.
    GetDialogs().Information("Timeclock import completed\n\n" + accepted);
    return;
  }
  // With 3 of 10 rejected the text ends "3 check lines were rejected, 7 were accepted."
  const std::string message =
      outcome.Accepted == 0
          ? Format("%s failed: all check lines were rejected.", {kTitle})
          : Format("%s partially completed: %d check line%s rejected, %d %s accepted.",
                   {kTitle, outcome.Rejected, outcome.Rejected > 1 ? "s were" : " was", outcome.Accepted,
                    outcome.Accepted > 1 ? "were" : "was"});
  logger.LogWarning(message + " See details.", outcome.LogFile);
  GetDialogs().Error(message);
}

}  // namespace

TTimeClockImportOutcome RunTimeclockImport(ICommonLogger& logger, const TTavPayrollBatchDef& batch,
                                           ITavAPIConnection& connection, const TTimeClockConverter& converter,
                                           ITimeClockImportRecorder* recorder) {
  TTimeClockImportOutcome outcome;
  LogBlock block(logger, kTitle);
  try {
    LogPayrollBatchContext(logger, batch, true);
    logger.LogEventFmt("%s started", {kTitle});
    outcome = ConvertAndImport(batch, connection, converter, recorder);
    Report(logger, outcome);
  } catch (...) {
    logger.PassthroughExceptionAndWarnFmt("%s failed", {kTitle});
  }
  return outcome;
}

}  // namespace tai
