// Builds the application-wide logger and owns its log files.
#pragma once

#include <memory>
#include <string>

#include "common/logging/commonlogger.h"
#include "common/logging/exceptionlogger.h"
#include "common/logging/logoutputs.h"
#include "common/logging/logwriters.h"
#include "common/logging/statefullogger.h"

namespace tai {

class TCommonLoggerKeeper {
 public:
  // Builds the chain keeper -> TCommonLogger -> TExceptionLoggerImpl ->
  // TStatefulLogger, whose root block is named after the application title
  // followed by " application"; attaches viewSink (may be null) before the
  // exception layer logs that it was created.
  explicit TCommonLoggerKeeper(ILoggerEventSinkPtr viewSink, const std::string& applicationTitle);
  explicit TCommonLoggerKeeper(ILoggerEventSinkPtr viewSink = nullptr);
  ~TCommonLoggerKeeper();
  TCommonLoggerKeeper(const TCommonLoggerKeeper&) = delete;
  TCommonLoggerKeeper& operator=(const TCommonLoggerKeeper&) = delete;

  ICommonLogger& Logger() const { return *logger_; }
  const ICommonLoggerPtr& LoggerPtr() const { return logger_; }
  IStatefulLogger& StatefulLogger() const { return *statefulLogger_; }

  // The user log file: every message for the operator, appended to the file.
  void StartUserLogFile(const std::string& fileName);
  void StopUserLogFile();
  std::string UserLogFileName() const;  // empty while no user log file is written
  void CloseUserLogFile();              // the next entry reopens it
  // The developer log file slot; nothing fills it in this program.
  std::string DevLogFileName() const;
  void CloseDevLogFile();

 private:
  std::shared_ptr<TStatefulLogger> statefulLogger_;
  ICommonLoggerPtr logger_;
  ILoggerEventSinkPtr viewSink_;
  std::shared_ptr<TFileLogOutput> devFileOutput_;
  ILoggerEventSinkPtr devFileWriter_;
  std::shared_ptr<TFileLogOutput> userFileOutput_;
  ILoggerEventSinkPtr userFileWriter_;
};

}  // namespace tai

namespace tai {

// Starts the keeper's user log at the file the redirection names for the
// alias "Log". A failure (no redirection file, no such alias) is logged and
// absorbed: the program runs on without a user log file.
void StartUserLogFileFromRedirection(TCommonLoggerKeeper& keeper);

}  // namespace tai
