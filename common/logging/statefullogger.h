// The stateful logger: keeps the block stack and announces each change to
// its event sinks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/logging/logger.h"

namespace tai {

// The fan-out to the attached sinks. It is a sink itself: each event goes to
// the sinks in attachment order; the first sink that raises ends the delivery
// of that one event, and nobody sees the error.
class TLoggerEventSinks : public ILoggerEventSink {
 public:
  void Add(const ILoggerEventSinkPtr& sink);
  void Remove(const ILoggerEventSinkPtr& sink);
  size_t Count() const { return sinks_.size(); }

  void BlockEntered(const TLogState& state) override;
  void BlockLeaving(const TLogState& state) override;
  void ContextItemAdded(const TLogState& state) override;
  void MessageAdded(const TLogState& state) override;

 private:
  using Event = void (ILoggerEventSink::*)(const TLogState&);
  void Deliver(Event event, const TLogState& state);
  std::vector<ILoggerEventSinkPtr> sinks_;
};

class TStatefulLogger : public ILogger, public IStatefulLogger {
 public:
  // Opens the root block, named rootBlockName; no sink sees it entered.
  explicit TStatefulLogger(const std::string& rootBlockName);
  // Closes the innermost open block (normally the root), telling any sink
  // still attached.
  ~TStatefulLogger() override;

  void LogEntry(const std::string& name) override;
  void LogExit() override;
  void LogContextItem(const std::string& tag, const std::string& value) override;
  void LogMessage(TLogMessageKind kind, const std::string& text, const std::string& details) override;

  void AddEventSink(const ILoggerEventSinkPtr& sink) override { sinks_.Add(sink); }
  void RemoveEventSink(const ILoggerEventSinkPtr& sink) override { sinks_.Remove(sink); }
  size_t SinkCount() const { return sinks_.Count(); }

  const TLogState& State() const { return state_; }

 private:
  TLogState state_;
  TLoggerEventSinks sinks_;
};

}  // namespace tai
