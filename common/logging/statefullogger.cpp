#include "common/logging/statefullogger.h"

#include <algorithm>

namespace tai {

void TLoggerEventSinks::Add(const ILoggerEventSinkPtr& sink) {
  if (!sink || std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end()) return;
  sinks_.push_back(sink);
}

void TLoggerEventSinks::Remove(const ILoggerEventSinkPtr& sink) {
  if (!sink) return;
  auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  if (it != sinks_.end()) sinks_.erase(it);
}

void TLoggerEventSinks::Deliver(Event event, const TLogState& state) {
  try {
    // The sinks attached when the event started, by index; a sink may detach
    // itself or others meanwhile, so the index is checked on every step and
    // the sink being called is held.
    const size_t count = sinks_.size();
    for (size_t i = 0; i < count && i < sinks_.size(); ++i) {
      const ILoggerEventSinkPtr sink = sinks_[i];
      (sink.get()->*event)(state);
    }
  } catch (...) {
    // A failing sink must never break the operation that logged.
  }
}

void TLoggerEventSinks::BlockEntered(const TLogState& s) { Deliver(&ILoggerEventSink::BlockEntered, s); }
void TLoggerEventSinks::BlockLeaving(const TLogState& s) { Deliver(&ILoggerEventSink::BlockLeaving, s); }
void TLoggerEventSinks::ContextItemAdded(const TLogState& s) { Deliver(&ILoggerEventSink::ContextItemAdded, s); }
void TLoggerEventSinks::MessageAdded(const TLogState& s) { Deliver(&ILoggerEventSink::MessageAdded, s); }

TStatefulLogger::TStatefulLogger(const std::string& rootBlockName) { LogEntry(rootBlockName); }

TStatefulLogger::~TStatefulLogger() {
  try {
    LogExit();
  } catch (...) {
    // More exits than entries already closed the root block.
  }
}

void TStatefulLogger::LogEntry(const std::string& name) {
  state_.PushBlock(name);
  sinks_.BlockEntered(state_);
}

void TStatefulLogger::LogExit() {
  if (state_.HasBlocks()) {
    sinks_.BlockLeaving(state_);
    state_.PopBlock();
  }
}

void TStatefulLogger::LogContextItem(const std::string& tag, const std::string& value) {
  if (state_.HasBlocks()) {
    state_.CurrentBlock().Context.push_back(TLogBlockContextItem{value, tag});
    sinks_.ContextItemAdded(state_);
  }
}

void TStatefulLogger::LogMessage(TLogMessageKind kind, const std::string& text, const std::string& details) {
  if (state_.HasBlocks()) {
    state_.CurrentBlock().Messages.push_back(TLogMessage{kind, text, details});
    sinks_.MessageAdded(state_);
  }
}

}  // namespace tai
