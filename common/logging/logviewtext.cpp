/*
 * Turns logger state into snapshots and into text for showing. The snapshot taker remembers the
 * blocks of its last snapshot and shares the unchanged ones with the next, so a run of messages in
 * the same blocks costs one message copy each. The text functions work on a whole state, which a
 * snapshot can rebuild with its single message in the innermost block.
 */
#include "common/logging/logviewtext.h"

#include <algorithm>

#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/logging/logoutputs.h"
#include "common/logging/logwriters.h"

namespace tai {

TLogState TLogSnapshot::State() const {
  TLogState state;
  if (Blocks) {
    state.Blocks.reserve(Blocks->size());
    for (const auto& block : *Blocks) state.Blocks.push_back(*block);
  }
  // A message needs a block to live in, so without blocks the rebuilt state carries none.
  if (!state.Blocks.empty()) state.Blocks.back().Messages.push_back(Message);
  return state;
}

namespace {

// Messages are left out of the comparison, because kept blocks hold only name and context.
bool SameBlock(const TLogBlock& kept, const TLogBlock& live) {
  return kept.Name == live.Name &&
         std::equal(kept.Context.begin(), kept.Context.end(), live.Context.begin(), live.Context.end(),
                    [](const TLogBlockContextItem& a, const TLogBlockContextItem& b) {
                      return a.Tag == b.Tag && a.Value == b.Value;
                    });
}

}  // namespace

TLogSnapshot TLogSnapshotTaker::Take(const TLogState& state) {
  TLogSnapshot snapshot;
  const size_t count = state.Blocks.size();
  // The size test also guards the loop below, which indexes last_ up to count.
  bool allSame = last_ && last_->size() == count;
  for (size_t i = 0; allSame && i < count; ++i) allSame = SameBlock(*(*last_)[i], state.Blocks[i]);
  if (!allSame) {
    // A new list is built instead of changing last_, which earlier snapshots still share. If only
    // the innermost of three blocks changed, two pointers are reused and one block is copied.
    auto blocks = std::make_shared<TLogSnapshot::TBlocks>();
    blocks->reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const TLogBlock& block = state.Blocks[i];
      if (last_ && i < last_->size() && SameBlock(*(*last_)[i], block)) {
        blocks->push_back((*last_)[i]);
      } else {
        auto copy = std::make_shared<TLogBlock>();
        copy->Name = block.Name;
        copy->Context = block.Context;
        blocks->push_back(std::move(copy));
      }
    }
    last_ = std::move(blocks);
  }
  snapshot.Blocks = last_;
  if (const TLogMessage* message = LastMessage(state)) snapshot.Message = *message;
  return snapshot;
}

// The pointer leads into the state and is good only while its blocks and messages stay unchanged.
const TLogMessage* LastMessage(const TLogState& state) {
  if (state.Blocks.empty() || state.Blocks.back().Messages.empty()) return nullptr;
  return &state.Blocks.back().Messages.back();
}

std::string LogDetailsText(const TLogMessage& message) { return message.Text + "\r\n\r\n" + message.Details; }

std::string LogContextText(const TLogState& state) {
  std::string text;
  bool itemWritten = false;
  auto addLine = [&text](const std::string& line) {
    if (!text.empty()) text += "\r\n";
    text += line;
  };
  for (const TLogBlock& block : state.Blocks) {
    // The flag is not reset: after the first item, each later block is preceded by an empty line,
    // even if the block before it had no items.
    if (itemWritten) text += "\r\n";  // the empty line: ends the last line, the next line adds its own break
    addLine(block.Name + ":");
    for (const TLogBlockContextItem& item : block.Context) {
      addLine("  " + item.Tag + ": " + FormatContextValue(item.Value));
      itemWritten = true;
    }
  }
  return text;
}

TLogMessage OlderMessagesNote(const std::string& logFileName, size_t budget) {
  TLogMessage note;
  note.Kind = TLogMessageKind::lmEvent;
  note.Details = "This list keeps the newest messages, up to " + MemorySizeText(budget) + ".";
  if (logFileName.empty()) {
    note.Text = "Older messages were removed from this list";
  } else {
    note.Text = "Older messages are in the log file";
    note.Details += "\r\nThe log file holds every message: " + logFileName;
  }
  return note;
}

// Searches from the innermost block outwards without stopping at the first match, so that
// conflicting values are noticed. Values differing only in surrounding blanks agree, and the
// outermost one is returned: outer "12 " and inner "12" give "12 ".
std::optional<std::string> FindContextValue(const TLogState& state, const std::string& tag) {
  std::optional<std::string> found;
  for (auto block = state.Blocks.rbegin(); block != state.Blocks.rend(); ++block) {
    for (auto item = block->Context.rbegin(); item != block->Context.rend(); ++item) {
      if (item->Tag != tag) continue;
      if (found && Trim(*found) != Trim(item->Value))
        throw EAssertionFailed("The open log blocks give different values for \"" + tag + "\"");
      found = item->Value;
    }
  }
  return found;
}

std::string ComponentMessageText(const TLogState& state, const std::string& text) {
  std::optional<std::string> component;
  try {
    component = FindContextValue(state, "Component");
  } catch (const Exception&) {
    component.reset();  // a failed lookup counts as no component
  }
  if (!component || Trim(*component).empty()) return text;
  // The value is trimmed only for the test above; the prefix uses it as stored.
  return *component + ": " + text;
}

// Conflicting codes raise here, unlike in ComponentMessageText; no code at all gives an empty
// string.
std::string EmployeeCodeText(const TLogState& state) {
  return FindContextValue(state, "Employee Code").value_or(std::string());
}

}  // namespace tai
