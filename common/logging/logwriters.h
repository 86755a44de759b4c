// The two log writers: event sinks that turn the logger's events into text
// entries for an output.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/logging/logger.h"
#include "common/logging/logoutputs.h"

namespace tai {

// Base for sinks that ignore some events: empty BlockEntered, BlockLeaving
// and ContextItemAdded.
class TLoggerEventSink : public ILoggerEventSink {
 public:
  void BlockEntered(const TLogState&) override {}
  void BlockLeaving(const TLogState&) override {}
  void ContextItemAdded(const TLogState&) override {}
};

class TPlainTextLogWriterBase : public TLoggerEventSink {
 public:
  explicit TPlainTextLogWriterBase(ILogOutputPtr output) : output_(std::move(output)) {}

 protected:
  ILogOutputPtr output_;
};

// Everything, debug messages included: each entry starts with the seconds
// since the previous entry ("%9.3f sec | ") and is indented four spaces per
// open block beyond the root.
class TPlainTextDevLogWriter : public TPlainTextLogWriterBase {
 public:
  explicit TPlainTextDevLogWriter(ILogOutputPtr output);

  void BlockEntered(const TLogState& state) override;
  void BlockLeaving(const TLogState& state) override;
  void ContextItemAdded(const TLogState& state) override;
  void MessageAdded(const TLogState& state) override;

 private:
  void WriteEntry(const TLogState& state, const std::string& text);
  static std::string TimeColumn(double seconds);
  // Elapsed time is measured on the monotonic clock, so that a change of the
  // wall clock (daylight saving, a time sync) does not show as a long pause.
  std::chrono::steady_clock::time_point lastTime_;
};

// The messages meant for the operator (not debug ones), each followed by the
// context of every open block that has context items.
class TPlainTextUserLogWriter : public TPlainTextLogWriterBase {
 public:
  using TPlainTextLogWriterBase::TPlainTextLogWriterBase;
  void MessageAdded(const TLogState& state) override;
};

// The user log's form of a context value: as it is without a CR; otherwise
// CR LF and the value with four spaces before its first character and after
// every LF.
std::string FormatContextValue(const std::string& value);

}  // namespace tai
