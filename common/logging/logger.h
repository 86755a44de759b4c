// The logger interfaces, in their layers: the plain logger, the stateful
// logger that announces every change to its event sinks, the exception
// layer, and ICommonLogger, the one interface the rest of the program uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/variant.h"
#include "common/logging/logstate.h"

namespace tai {

// Receives the logger's live state, valid only during the call.
class ILoggerEventSink {
 public:
  virtual ~ILoggerEventSink() = default;
  virtual void BlockEntered(const TLogState& state) = 0;      // the new block is current
  virtual void BlockLeaving(const TLogState& state) = 0;      // the current block is about to close
  virtual void ContextItemAdded(const TLogState& state) = 0;  // last item of the current block
  virtual void MessageAdded(const TLogState& state) = 0;      // last message of the current block
};
using ILoggerEventSinkPtr = std::shared_ptr<ILoggerEventSink>;

class ILogger {
 public:
  virtual ~ILogger() = default;
  virtual void LogEntry(const std::string& name) = 0;
  virtual void LogExit() = 0;
  virtual void LogContextItem(const std::string& tag, const std::string& value) = 0;
  virtual void LogMessage(TLogMessageKind kind, const std::string& text, const std::string& details) = 0;
};

class IStatefulLogger {
 public:
  virtual ~IStatefulLogger() = default;
  // A null sink and a sink already attached are ignored.
  virtual void AddEventSink(const ILoggerEventSinkPtr& sink) = 0;
  // A null sink and a sink not attached are ignored.
  virtual void RemoveEventSink(const ILoggerEventSinkPtr& sink) = 0;
};

// The exception layer. Its operations are for use inside a catch handler
// (catch (...)); outside one they raise the assertion failure.
class IExceptionLogger : public ILogger {
 public:
  // Logs the exception being handled unless already logged, then rethrows it.
  [[noreturn]] virtual void PassthroughException() = 0;
  // Logs it unless already logged and forgets it; the caller absorbs it.
  virtual void StopException() = 0;
  [[noreturn]] virtual void PassthroughExceptionWithMessage(TLogMessageKind kind, const std::string& text,
                                                            const std::string& details) = 0;
  virtual void StopExceptionWithMessage(TLogMessageKind kind, const std::string& text,
                                        const std::string& details) = 0;
};

using FmtArgs = std::vector<Variant>;

// What every component of the program logs through.
class ICommonLogger {
 public:
  virtual ~ICommonLogger() = default;
  virtual void LogEntry(const std::string& name) = 0;
  virtual void LogExit() = 0;
  virtual void LogContextItem(const std::string& tag, const std::string& value) = 0;
  virtual void LogEvent(const std::string& text, const std::string& details = {}) = 0;
  virtual void LogEventFmt(std::string_view fmt, const FmtArgs& args, const std::string& details = {}) = 0;
  virtual void LogWarning(const std::string& text, const std::string& details = {}) = 0;
  virtual void LogWarningFmt(std::string_view fmt, const FmtArgs& args, const std::string& details = {}) = 0;
  virtual void LogError(const std::string& text, const std::string& details = {}) = 0;
  virtual void LogErrorFmt(std::string_view fmt, const FmtArgs& args, const std::string& details = {}) = 0;
  virtual void LogDebug(const std::string& text, const std::string& details = {}) = 0;
  [[noreturn]] virtual void PassthroughException() = 0;
  virtual void StopException() = 0;
  [[noreturn]] virtual void PassthroughExceptionAndWarnFmt(std::string_view fmt, const FmtArgs& args) = 0;
  virtual void StopExceptionAndWarnFmt(std::string_view fmt, const FmtArgs& args) = 0;
};
using ICommonLoggerPtr = std::shared_ptr<ICommonLogger>;

// Opens a block on construction and closes it on destruction, the
// finally-region of the calling pattern:
//
//   LogBlock block(logger, "Loading Aloha export file");
//   try {
//     logger.LogContextItem(...);
//     ... the work ...
//   } catch (...) {
//     logger.PassthroughException();
//   }
class LogBlock {
 public:
  LogBlock(ICommonLogger& logger, const std::string& name) : logger_(logger) { logger_.LogEntry(name); }
  ~LogBlock() {
    try {
      logger_.LogExit();
    } catch (...) {
      // An unbalanced exit while unwinding cannot be reported from here.
    }
  }
  LogBlock(const LogBlock&) = delete;
  LogBlock& operator=(const LogBlock&) = delete;

 private:
  ICommonLogger& logger_;
};

}  // namespace tai

namespace tai {

// Attaches a sink for the lifetime of the object.
class ScopedEventSink {
 public:
  ScopedEventSink(IStatefulLogger& logger, ILoggerEventSinkPtr sink) : logger_(logger), sink_(std::move(sink)) {
    logger_.AddEventSink(sink_);
  }
  ~ScopedEventSink() { logger_.RemoveEventSink(sink_); }
  ScopedEventSink(const ScopedEventSink&) = delete;
  ScopedEventSink& operator=(const ScopedEventSink&) = delete;

 private:
  IStatefulLogger& logger_;
  ILoggerEventSinkPtr sink_;
};

}  // namespace tai
