/*
 * Keeps the stack of open blocks, innermost last, and refuses access to an empty one. CurrentBlock
 * and PopBlock go through HasBlocks, which raises and so never returns false.
 */
#include "common/logging/logstate.h"

#include "common/base/exceptions.h"

namespace tai {

const char* KindName(TLogMessageKind kind) {
  switch (kind) {
    case TLogMessageKind::lmException: return "Exception";
    case TLogMessageKind::lmError: return "Error";
    case TLogMessageKind::lmWarning: return "Warning";
    case TLogMessageKind::lmEvent: return "Event";
    case TLogMessageKind::lmDebug: return "Debug";
  }
  return "";
}

std::string TLogMessage::AsText() const { return KindName() + ": " + Text + "\r\n" + Details; }

void TLogState::PushBlock(const std::string& name) {
  Blocks.emplace_back();
  Blocks.back().Name = name;
}

bool TLogState::HasBlocks() const {
  KwAssert(!Blocks.empty());
  return true;
}

// The reference points into a vector: PushBlock may reallocate it and leave the reference
// dangling.
TLogBlock& TLogState::CurrentBlock() {
  HasBlocks();
  return Blocks.back();
}

const TLogBlock& TLogState::CurrentBlock() const {
  HasBlocks();
  return Blocks.back();
}

void TLogState::PopBlock() {
  HasBlocks();
  Blocks.pop_back();
}

}  // namespace tai
