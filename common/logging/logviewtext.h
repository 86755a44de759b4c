// What the log view shows of a logged message, as text: the copy of the
// logger's state a list row keeps, the Details and Context panes, and the
// lookups of the employee columns. Needs no display.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/logging/logstate.h"

namespace tai {

// What a list row keeps of the state at the moment a message was logged:
// every open block with its name and context items, and the message. The
// blocks are shared with the row before wherever they are unchanged, so a
// long run of messages in the same blocks costs one copy of them.
struct TLogSnapshot {
  using TBlocks = std::vector<std::shared_ptr<const TLogBlock>>;  // names and items only
  std::shared_ptr<const TBlocks> Blocks;
  TLogMessage Message;

  // The state as it was: the blocks, the message the last of the current one.
  TLogState State() const;
};

// Takes the snapshots of a sequence of messages, sharing unchanged blocks
// (and the whole list of blocks while none changed).
class TLogSnapshotTaker {
 public:
  // The snapshot of a state whose current block holds the message just
  // logged (none when it holds none).
  TLogSnapshot Take(const TLogState& state);

 private:
  std::shared_ptr<const TLogSnapshot::TBlocks> last_;
};

// The message just logged: the last of the current block (none when the
// current block has no message).
const TLogMessage* LastMessage(const TLogState& state);

// The Details pane: the text, an empty line and the details; lines end
// with CR LF.
std::string LogDetailsText(const TLogMessage& message);

// The Context pane: every block from the root to the current one, its name
// and ":", then "  Tag: Value" for each item (the value formatted as in the
// user log); once any item line has been written, an empty line goes
// before each later block. Lines are separated by CR LF.
std::string LogContextText(const TLogState& state);

// The message of the log list's first row once older messages have left it
// to keep the list within its budget: where they are (the log file, when
// one is written) and how much the list keeps.
TLogMessage OlderMessagesNote(const std::string& logFileName, size_t budget);

// The value of a context tag (exact letter case) over the open blocks: the
// outermost, earliest item with that tag; none when no block has it. Two
// items whose trimmed values differ raise the assertion failure.
std::optional<std::string> FindContextValue(const TLogState& state, const std::string& tag);

// The "Message" column of the employee view: the "Component" context value,
// ": " and the text, or the text alone when there is no (or a blank)
// component or the lookup fails.
std::string ComponentMessageText(const TLogState& state, const std::string& text);

// The "Employee #" column: the "Employee Code" context value, empty when no
// block has one. A conflict raises as FindContextValue does.
std::string EmployeeCodeText(const TLogState& state);

}  // namespace tai
