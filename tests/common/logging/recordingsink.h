// A sink for tests: remembers every event with a copy of the state it saw.
#pragma once

#include <string>
#include <vector>

#include "common/logging/logger.h"

namespace tai {

struct RecordedEvent {
  std::string event;  // "entered", "leaving", "item", "message"
  TLogState state;
};

class RecordingSink : public ILoggerEventSink {
 public:
  std::vector<RecordedEvent> events;
  std::string throwOn;  // an event name on which the sink raises

  void BlockEntered(const TLogState& s) override { Record("entered", s); }
  void BlockLeaving(const TLogState& s) override { Record("leaving", s); }
  void ContextItemAdded(const TLogState& s) override { Record("item", s); }
  void MessageAdded(const TLogState& s) override { Record("message", s); }

  std::vector<TLogMessage> Messages() const {
    std::vector<TLogMessage> r;
    for (const auto& e : events)
      if (e.event == "message") r.push_back(e.state.CurrentBlock().Messages.back());
    return r;
  }

 private:
  void Record(const std::string& event, const TLogState& s) {
    events.push_back({event, s});
    if (event == throwOn) throw std::runtime_error("sink failed");
  }
};

}  // namespace tai
