#include "common/logging/logwriters.h"

#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

TPlainTextDevLogWriter::TPlainTextDevLogWriter(ILogOutputPtr output)
    : TPlainTextLogWriterBase(std::move(output)), lastTime_(std::chrono::steady_clock::now()) {}

void TPlainTextDevLogWriter::BlockEntered(const TLogState& state) {
  WriteEntry(state, "enter " + state.CurrentBlock().Name);
}

void TPlainTextDevLogWriter::BlockLeaving(const TLogState& state) {
  WriteEntry(state, "leave " + state.CurrentBlock().Name);
}

void TPlainTextDevLogWriter::ContextItemAdded(const TLogState& state) {
  WriteEntry(state, state.CurrentBlock().Context.back().AsText());
}

void TPlainTextDevLogWriter::MessageAdded(const TLogState& state) {
  WriteEntry(state, state.CurrentBlock().Messages.back().AsText());
}

void TPlainTextDevLogWriter::WriteEntry(const TLogState& state, const std::string& text) {
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - lastTime_).count();
  const std::string timeColumn = Format("%9.3f sec | ", {elapsed < 0 ? -elapsed : elapsed});
  const std::string indent(state.Blocks.empty() ? 0 : (state.Blocks.size() - 1) * 4, ' ');
  const std::string continuation(timeColumn.size(), ' ');

  std::string entry;
  entry.reserve(text.size() + timeColumn.size() + indent.size() + 8);
  bool first = true;
  for (const std::string& line : SplitLines(text)) {
    entry += first ? timeColumn : continuation;
    entry += indent;
    entry += line;
    entry += "\r\n";
    first = false;
  }
  output_->Write(entry);
  lastTime_ = now;
}

std::string FormatContextValue(const std::string& value) {
  if (value.find('\r') == std::string::npos) return value;
  return "\r\n    " + ReplaceAll(value, "\n", "\n    ");
}

void TPlainTextUserLogWriter::MessageAdded(const TLogState& state) {
  const TLogMessage& message = state.CurrentBlock().Messages.back();
  if (message.Kind == TLogMessageKind::lmDebug) return;

  std::string entry = message.KindName() + ": " + message.Text + "\r\n";
  if (!message.Details.empty()) entry += message.Details + "\r\n";

  std::string context;
  for (const TLogBlock& block : state.Blocks) {
    if (block.Context.empty()) continue;
    context += block.Name + "\r\n";
    for (const TLogBlockContextItem& item : block.Context)
      context += item.Tag + ": " + FormatContextValue(item.Value) + "\r\n";
  }
  if (!context.empty()) entry += "Context:\r\n" + context;
  output_->Write(entry);
}

}  // namespace tai
