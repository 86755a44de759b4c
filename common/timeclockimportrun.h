// The timeclock import run: checks the payroll batch, asks before a second
// import, has the converter make the timeclock import file, sends it to the
// payroll server and reports how many check lines it accepted or rejected.
#pragma once

#include <functional>
#include <string>

#include "common/logging/logger.h"
#include "common/tavapi/tavapiconnection.h"
#include "common/tavapi/tavtypes.h"
#include "common/timeclock/timeclockimport.h"

namespace tai {

// Fills the import data (the program's conversion of the loaded files).
using TTimeClockConverter = std::function<void(TTimeClockImportData& data)>;

// What the server made of the file.
struct TTimeClockImportOutcome {
  int Total = 0;     // lines sent
  int Accepted = 0;
  int Rejected = 0;  // as the server counted them
  std::string LogFile;  // the server's import log
};

// Told about the import around its sending: Sending right before the file
// goes to the server (raising there stops the run; nothing is sent), then
// Answered with the server's counts, or Failed with the error that ended it.
class ITimeClockImportRecorder {
 public:
  virtual ~ITimeClockImportRecorder() = default;
  virtual void Sending(const TTimeClockImportData& data, int lines) = 0;
  virtual void Answered(const TTimeClockImportOutcome& outcome) = 0;
  // mayHaveBeenReceived is false only when the file surely did not reach the
  // server (the connection failed before it was sent).
  virtual void Failed(const std::string& error, bool mayHaveBeenReceived) = 0;
};

// One run, logged as the block "Timeclock import". Questions and the final
// report go through GetDialogs(); the wait indicator shows while the run
// converts and the server imports. A batch without checks, a file without
// lines and every error of the converter or the server are raised (logged
// once, with the warning "Timeclock import failed"); "No" to the second
// import question raises the silent abort. Lines the server rejects are
// reported in an error dialog and returned, not raised. The recorder, when
// given, hears of the sending and its end.
TTimeClockImportOutcome RunTimeclockImport(ICommonLogger& logger, const TTavPayrollBatchDef& batch,
                                           ITavAPIConnection& connection, const TTimeClockConverter& converter,
                                           ITimeClockImportRecorder* recorder = nullptr);

}  // namespace tai
