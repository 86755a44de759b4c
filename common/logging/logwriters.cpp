/*
 * Turns logger events into CR LF text and passes each finished entry to the output in one Write.
 * The developer writer sends its four events through one routine, which adds the elapsed time and
 * the indent; the user writer handles messages only and collects the context of the open blocks
 * itself. Both read a new item or message from the back of the current block's list, so the logger
 * must have stored it before it raises the event.
 */
#include "common/logging/logwriters.h"

#include <cmath>
#include <cstdio>

#include "common/base/strutils.h"

namespace tai {

TPlainTextDevLogWriter::TPlainTextDevLogWriter(ILogOutputPtr output)
    : TPlainTextLogWriterBase(std::move(output)), lastTime_(std::chrono::steady_clock::now()) {}

void TPlainTextDevLogWriter::BlockEntered(const TLogState& state) {
  WriteEntry(state, "enter " + state.CurrentBlock().Name);
}

// The logger raises this before it pops the block, so CurrentBlock is still the one being left and
// its line gets the same indent as its "enter" line.
void TPlainTextDevLogWriter::BlockLeaving(const TLogState& state) {
  WriteEntry(state, "leave " + state.CurrentBlock().Name);
}

void TPlainTextDevLogWriter::ContextItemAdded(const TLogState& state) {
  WriteEntry(state, state.CurrentBlock().Context.back().AsText());
}

void TPlainTextDevLogWriter::MessageAdded(const TLogState& state) {
  WriteEntry(state, state.CurrentBlock().Messages.back().AsText());
}

std::string TPlainTextDevLogWriter::TimeColumn(double seconds) {
  // Format("%9.3f sec | ", seconds) without the general formatter's cost:
  // this runs for every entry of the developer log.
  const long long ms = std::llround(seconds * 1000.0);
  // Rounding to whole milliseconds first lets the carry reach the seconds: 1.9996 becomes 2000 ms
  // and prints as 2.000. The value must not be negative, or the remainder would print its own
  // minus sign; WriteEntry passes the absolute value.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%5lld.%03lld sec | ", ms / 1000, ms % 1000);
  return buf;
}

void TPlainTextDevLogWriter::WriteEntry(const TLogState& state, const std::string& text) {
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - lastTime_).count();
  const std::string timeColumn = TimeColumn(elapsed < 0 ? -elapsed : elapsed);
  // The root alone gives 0 and three open blocks give 8; without the empty check the unsigned
  // subtraction would wrap.
  const size_t indent = state.Blocks.empty() ? 0 : (state.Blocks.size() - 1) * 4;

  std::string entry;
  entry.reserve(text.size() + timeColumn.size() + indent + 8);
  // One line for each line of the text (CR LF, CR or LF end a line; a final
  // line break does not start another line).
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (first) entry += timeColumn;
    else entry.append(timeColumn.size(), ' ');
    entry.append(indent, ' ');
    entry.append(text, pos, end - pos);
    entry += "\r\n";
    first = false;
    pos = end;
    // Testing CR and then LF takes a CR LF pair as one break, so "a\r\n\r\nb" gives three lines,
    // the middle one holding only padding.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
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
