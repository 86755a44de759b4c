/*
 * Adds exception bookkeeping on top of an inner logger, to which entries, exits, context items and
 * messages are forwarded. Inside a catch handler the exception in flight is turned into an id, a
 * message and a kind, and logged unless its id equals lastExceptionId_. That one remembered id
 * lets an exception pass through several nested handlers with a single log entry. Opening a block,
 * adding a context item or stopping an exception clears it; leaving a block does not.
 */
#include "common/logging/exceptionlogger.h"

#include <exception>

#include "common/base/exceptions.h"
#include "common/base/strutils.h"

namespace tai {

// "A\nB\n\nC" becomes "A\r\nB\r\n\r\nC" with the blank line found at 4, so text is "A  B" (CR and
// LF each leave a space) and details is "C".
void SplitExceptionMessage(const std::string& message, std::string& text, std::string& details) {
  const std::string normal = NormalizeLineBreaksToCrLf(message);
  auto flatten = [](std::string s) {
    for (char& c : s)
      if (c == '\r' || c == '\n') c = ' ';
    return s;
  };
  size_t p = normal.find("\r\n\r\n");
  if (p == std::string::npos) {
    text = flatten(normal);
    details.clear();
  } else {
    text = flatten(normal.substr(0, p));
    details = normal.substr(p + 4);
  }
}

TExceptionLoggerImpl::TExceptionLoggerImpl(std::shared_ptr<ILogger> inner) : inner_(std::move(inner)) {
  inner_->LogMessage(TLogMessageKind::lmDebug, "Exception logger created", "");
}

TExceptionLoggerImpl::~TExceptionLoggerImpl() {
  // Destructors are noexcept by default, so an exception escaping here would end the program.
  try {
    inner_->LogMessage(TLogMessageKind::lmDebug, "Destroying exception logger", "");
  } catch (...) {
    // No block left open: nothing to log into.
  }
}

void TExceptionLoggerImpl::LogEntry(const std::string& name) {
  lastExceptionId_.reset();
  inner_->LogEntry(name);
}

void TExceptionLoggerImpl::LogExit() { inner_->LogExit(); }

void TExceptionLoggerImpl::LogContextItem(const std::string& tag, const std::string& value) {
  lastExceptionId_.reset();
  inner_->LogContextItem(tag, value);
}

void TExceptionLoggerImpl::LogMessage(TLogMessageKind kind, const std::string& text, const std::string& details) {
  inner_->LogMessage(kind, text, details);
}

TExceptionLoggerImpl::Pending TExceptionLoggerImpl::CurrentException() {
  std::exception_ptr current = std::current_exception();
  if (!current) throw EAssertionFailed();
  try {
    std::rethrow_exception(current);
  } catch (const ECancelledByOperator& e) {
    return Pending{ExceptionId{true, e.Id()}, e.Message(), TLogMessageKind::lmEvent};
  } catch (const Exception& e) {
    return Pending{ExceptionId{true, e.Id()}, e.Message()};
  } catch (const std::exception& e) {
    return Pending{ExceptionId{false, reinterpret_cast<uintptr_t>(&e)}, e.what()};
  } catch (...) {
    // A thrown value of another type, such as an int, has no message to read and ends in the
    // assertion failure.
    throw EAssertionFailed();
  }
}

void TExceptionLoggerImpl::LogPending(const Pending& pending) {
  if (lastExceptionId_ && *lastExceptionId_ == pending.id) return;
  std::string text, details;
  SplitExceptionMessage(pending.message, text, details);
  inner_->LogMessage(pending.kind, text, details);
  // Set only after the inner logger returned: if it throws, a later handler can still log this
  // exception.
  lastExceptionId_ = pending.id;
}

void TExceptionLoggerImpl::PassthroughException() {
  LogPending(CurrentException());
  std::rethrow_exception(std::current_exception());
}

void TExceptionLoggerImpl::StopException() {
  LogPending(CurrentException());
  // Forgotten so that the same exception, raised again later, is logged again.
  lastExceptionId_.reset();
}

void TExceptionLoggerImpl::PassthroughExceptionWithMessage(TLogMessageKind kind, const std::string& text,
                                                           const std::string& details) {
  // Only the exception's own entry is subject to the repeat check; the extra message is written on
  // each call.
  LogPending(CurrentException());
  inner_->LogMessage(kind, text, details);
  std::rethrow_exception(std::current_exception());
}

void TExceptionLoggerImpl::StopExceptionWithMessage(TLogMessageKind kind, const std::string& text,
                                                    const std::string& details) {
  StopException();
  inner_->LogMessage(kind, text, details);
}

}  // namespace tai
