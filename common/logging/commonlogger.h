// ICommonLogger over the exception layer: kinds and formatting on top of the
// plain operations.
#pragma once

#include <memory>

#include "common/logging/logger.h"

namespace tai {

// Adds no state of its own beyond the inner logger: blocks, context items and StopException are
// forwarded unchanged, while the remaining calls add a message kind, formatted text or both. The
// default arguments for details are repeated here because C++ takes defaults from the static type
// used in the call.
class TCommonLogger : public ICommonLogger {
 public:
  explicit TCommonLogger(std::shared_ptr<IExceptionLogger> inner) : inner_(std::move(inner)) {}

  void LogEntry(const std::string& name) override { inner_->LogEntry(name); }
  void LogExit() override { inner_->LogExit(); }
  void LogContextItem(const std::string& tag, const std::string& value) override {
    inner_->LogContextItem(tag, value);
  }
  void LogEvent(const std::string& text, const std::string& details = {}) override;
  void LogEventFmt(std::string_view fmt, const FmtArgs& args, const std::string& details = {}) override;
  void LogWarning(const std::string& text, const std::string& details = {}) override;
  void LogWarningFmt(std::string_view fmt, const FmtArgs& args, const std::string& details = {}) override;
  void LogError(const std::string& text, const std::string& details = {}) override;
  void LogErrorFmt(std::string_view fmt, const FmtArgs& args, const std::string& details = {}) override;
  void LogDebug(const std::string& text, const std::string& details = {}) override;
  // Code after a call may be dropped by the compiler, so the body must end by throwing on every
  // path.
  [[noreturn]] void PassthroughException() override;
  void StopException() override { inner_->StopException(); }
  [[noreturn]] void PassthroughExceptionAndWarnFmt(std::string_view fmt, const FmtArgs& args) override;
  void StopExceptionAndWarnFmt(std::string_view fmt, const FmtArgs& args) override;

 private:
  // Shared ownership: the exception layer lives at least as long as this logger. It is
  // dereferenced unchecked, so it must not be null.
  std::shared_ptr<IExceptionLogger> inner_;
};

}  // namespace tai
