/*
 * Turns the convenience calls of the logger into a few operations of the inner exception logger.
 * The Fmt variants build their text with Format and go through the plain method of the same kind,
 * so a change to how a kind is logged is made in one place. The exception calls go straight to the
 * inner logger.
 */
#include "common/logging/commonlogger.h"

#include "common/base/exceptions.h"
#include "common/base/format.h"

namespace tai {

void TCommonLogger::LogEvent(const std::string& text, const std::string& details) {
  inner_->LogMessage(TLogMessageKind::lmEvent, text, details);
}

void TCommonLogger::LogEventFmt(std::string_view fmt, const FmtArgs& args, const std::string& details) {
  LogEvent(Format(fmt, args), details);
}

void TCommonLogger::LogWarning(const std::string& text, const std::string& details) {
  inner_->LogMessage(TLogMessageKind::lmWarning, text, details);
}

void TCommonLogger::LogWarningFmt(std::string_view fmt, const FmtArgs& args, const std::string& details) {
  LogWarning(Format(fmt, args), details);
}

void TCommonLogger::LogError(const std::string& text, const std::string& details) {
  inner_->LogMessage(TLogMessageKind::lmError, text, details);
}

void TCommonLogger::LogErrorFmt(std::string_view fmt, const FmtArgs& args, const std::string& details) {
  LogError(Format(fmt, args), details);
}

void TCommonLogger::LogDebug(const std::string& text, const std::string& details) {
  inner_->LogMessage(TLogMessageKind::lmDebug, text, details);
}

// The compiler cannot see that the virtual calls below never return; the
// throw after each one is never reached.
void TCommonLogger::PassthroughException() {
  inner_->PassthroughException();
  throw EAssertionFailed();
}

void TCommonLogger::PassthroughExceptionAndWarnFmt(std::string_view fmt, const FmtArgs& args) {
  // The text is formatted before the inner call, which does not come back; nothing placed after it
  // would run.
  inner_->PassthroughExceptionWithMessage(TLogMessageKind::lmWarning, Format(fmt, args), "");
  throw EAssertionFailed();
}

// Unlike the passthrough calls, this one returns, so the caller carries on after the exception has
// been logged as a warning.
void TCommonLogger::StopExceptionAndWarnFmt(std::string_view fmt, const FmtArgs& args) {
  inner_->StopExceptionWithMessage(TLogMessageKind::lmWarning, Format(fmt, args), "");
}

}  // namespace tai
