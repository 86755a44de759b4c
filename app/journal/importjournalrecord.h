// One line of the import journal: its escaped "key=value" fields and the
// check sum that tells a whole line from a torn or damaged one (the format
// is described in importjournal.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tai {

struct TJournalRecord {
  std::string Kind;  // "begin", "answer", "error", "allowed"
  std::vector<std::pair<std::string, std::string>> Fields;  // in order, unescaped

  void Add(const std::string& key, const std::string& value) { Fields.emplace_back(key, value); }
  // The first value of the key; empty when absent.
  std::string Value(std::string_view key) const;
  // Every value of the key, in order.
  std::vector<std::string> Values(std::string_view key) const;
};

// The record as one line with its check sum, without the line break.
std::string EncodeJournalRecord(const TJournalRecord& record);

// The record of a line (without its line break); nullopt with the reason
// when the line is not a whole, undamaged record.
std::optional<TJournalRecord> DecodeJournalRecord(std::string_view line, std::string& reason);

}  // namespace tai
