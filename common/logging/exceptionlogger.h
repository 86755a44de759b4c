// The exception layer: records the exception a handler is dealing with
// exactly once, in the block that was current when it was first caught.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/logging/logger.h"

namespace tai {

// Splits an exception message into the Text and Details of its log message:
// line breaks normalised to CR LF; the part before the first blank line
// (CR LF CR LF), with each CR and LF made a space, is the Text; what follows
// the blank line is the Details. Without a blank line the whole message is
// the Text and the Details are empty.
void SplitExceptionMessage(const std::string& message, std::string& text, std::string& details);

class TExceptionLoggerImpl : public IExceptionLogger {
 public:
  explicit TExceptionLoggerImpl(std::shared_ptr<ILogger> inner);
  ~TExceptionLoggerImpl() override;

  void LogEntry(const std::string& name) override;
  void LogExit() override;
  void LogContextItem(const std::string& tag, const std::string& value) override;
  void LogMessage(TLogMessageKind kind, const std::string& text, const std::string& details) override;

  [[noreturn]] void PassthroughException() override;
  void StopException() override;
  [[noreturn]] void PassthroughExceptionWithMessage(TLogMessageKind kind, const std::string& text,
                                                    const std::string& details) override;
  void StopExceptionWithMessage(TLogMessageKind kind, const std::string& text,
                                const std::string& details) override;

 private:
  // The identity of an exception in flight: the program's own exceptions
  // carry an identity that copies keep; any other standard exception is
  // identified by its object, which a rethrow keeps.
  struct ExceptionId {
    bool own;
    uint64_t value;
    bool operator==(const ExceptionId&) const = default;
  };
  struct Pending {
    ExceptionId id;
    std::string message;
    // A wait the operator cancelled is an event of the log, not an error.
    TLogMessageKind kind = TLogMessageKind::lmException;
  };
  static Pending CurrentException();  // assertion failure outside a handler
  // Logs the pending exception unless it is the last one logged.
  void LogPending(const Pending& pending);

  std::shared_ptr<ILogger> inner_;
  std::optional<ExceptionId> lastExceptionId_;
};

}  // namespace tai
