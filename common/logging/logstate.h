// The data model of a log: a stack of open blocks, each with its context
// items and the messages logged while it was the innermost block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tai {

enum class TLogMessageKind : uint8_t { lmException, lmError, lmWarning, lmEvent, lmDebug };

// The shown name of a kind: "Exception", "Error", "Warning", "Event", "Debug".
const char* KindName(TLogMessageKind kind);

struct TLogMessage {
  TLogMessageKind Kind = TLogMessageKind::lmEvent;
  std::string Text;
  std::string Details;

  std::string KindName() const { return tai::KindName(Kind); }
  // KindName, ": ", Text, CR LF, Details.
  std::string AsText() const;
};
using TLogMessages = std::vector<TLogMessage>;

struct TLogBlockContextItem {
  std::string Value;
  std::string Tag;

  // Tag, " = ", Value.
  std::string AsText() const { return Tag + " = " + Value; }
};
using TLogBlockContex = std::vector<TLogBlockContextItem>;

struct TLogBlock {
  std::string Name;
  TLogBlockContex Context;
  TLogMessages Messages;
};
using TLogBlocks = std::vector<TLogBlock>;

// The block stack. Copying a state (constructor or Assign) is a deep copy;
// a sink that keeps a state beyond the call it got it in keeps a copy.
class TLogState {
 public:
  TLogBlocks Blocks;

  void PushBlock(const std::string& name);
  // The three below raise the assertion failure when no block is open.
  bool HasBlocks() const;
  TLogBlock& CurrentBlock();
  const TLogBlock& CurrentBlock() const;
  void PopBlock();
  void Assign(const TLogState& other) { Blocks = other.Blocks; }
};

}  // namespace tai
