#include "common/logging/logviewtext.h"

#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/logging/logwriters.h"

namespace tai {

TLogState CopyStateForView(const TLogState& state) {
  TLogState copy;
  copy.Blocks.reserve(state.Blocks.size());
  for (const TLogBlock& block : state.Blocks) {
    TLogBlock& target = copy.Blocks.emplace_back();
    target.Name = block.Name;
    target.Context = block.Context;
  }
  if (!state.Blocks.empty() && !state.Blocks.back().Messages.empty())
    copy.Blocks.back().Messages.push_back(state.Blocks.back().Messages.back());
  return copy;
}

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
    if (itemWritten) text += "\r\n";  // the empty line: ends the last line, the next line adds its own break
    addLine(block.Name + ":");
    for (const TLogBlockContextItem& item : block.Context) {
      addLine("  " + item.Tag + ": " + FormatContextValue(item.Value));
      itemWritten = true;
    }
  }
  return text;
}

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
  return *component + ": " + text;
}

std::string EmployeeCodeText(const TLogState& state) {
  return FindContextValue(state, "Employee Code").value_or(std::string());
}

}  // namespace tai
