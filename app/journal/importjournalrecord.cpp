/*
 * Converts between a TJournalRecord and one line of the journal. Encoding escapes the kind, keys
 * and values, joins them with spaces and adds a check sum of all that precedes it. Decoding checks
 * the prefix and the sum before it splits the line, so fields are taken only from a line that
 * matches its sum.
 */
#include "app/journal/importjournalrecord.h"

#include "common/base/sha256.h"

namespace tai {

namespace {

constexpr std::string_view kMagic = "TAIJ1";
constexpr std::string_view kSumKey = " sum=";
constexpr size_t kSumDigits = 16;

// Covers the characters that give a line its structure: space between fields, "=" after a key,
// line breaks between records, and "%" itself. Comma is included although Decode does not split at
// it.
bool MustEscape(unsigned char c) { return c < 0x21 || c == 0x7F || c == '%' || c == '=' || c == ','; }

std::string Escape(std::string_view value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(value.size());
  for (unsigned char c : value) {
    if (MustEscape(c)) {
      // The high half of the byte comes first: a comma, 0x2C, becomes "%2C".
      r += '%';
      r += digits[c >> 4];
      r += digits[c & 0x0F];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& value) {
  value.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      value += text[i];
      continue;
    }
    // Two digits must follow the "%": in "a%2" it stands at 1 and 1 + 2 reaches the size 3, so the
    // text is refused; "a%2C" has size 4 and passes.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    value += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string Sum(std::string_view body) { return Sha256Hex(body).substr(0, kSumDigits); }

}  // namespace

// Gives the first field with the key. A missing field and an empty one look the same to the
// caller.
std::string TJournalRecord::Value(std::string_view key) const {
  for (const auto& [k, v] : Fields)
    if (k == key) return v;
  return {};
}

std::vector<std::string> TJournalRecord::Values(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [k, v] : Fields)
    if (k == key) values.push_back(v);
  return values;
}

std::string EncodeJournalRecord(const TJournalRecord& record) {
  std::string body = std::string(kMagic) + " " + Escape(record.Kind);
  for (const auto& [key, value] : record.Fields) body += " " + Escape(key) + "=" + Escape(value);
  return body + std::string(kSumKey) + Sum(body);
}

std::optional<TJournalRecord> DecodeJournalRecord(std::string_view line, std::string& reason) {
  if (line.substr(0, kMagic.size() + 1) != std::string(kMagic) + " ") {
    reason = "it is not a record of the import journal";
    return std::nullopt;
  }
  // The last " sum=" is the one Encode added, as escaped text holds neither a space nor "=".
  // Exactly 16 characters must follow, so a sum cut short or with text after it fails.
  const size_t sum = line.rfind(kSumKey);
  if (sum == std::string_view::npos || line.size() - sum - kSumKey.size() != kSumDigits ||
      Sum(line.substr(0, sum)) != line.substr(sum + kSumKey.size())) {
    reason = "it is incomplete or damaged (its check sum does not match)";
    return std::nullopt;
  }
  TJournalRecord record;
  size_t start = kMagic.size() + 1;
  bool first = true;
  while (start < sum) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos || end > sum) end = sum;
    const std::string_view token = line.substr(start, end - start);
    start = end + 1;
    if (first) {
      first = false;
      if (!Unescape(token, record.Kind) || record.Kind.empty()) break;
      continue;
    }
    // The first "=" ends the key, since one inside a key or value is written as "%3D".
    const size_t equals = token.find('=');
    std::string key, value;
    if (equals == std::string_view::npos || !Unescape(token.substr(0, equals), key) ||
        !Unescape(token.substr(equals + 1), value)) {
      reason = "a field cannot be read";
      return std::nullopt;
    }
    record.Fields.emplace_back(std::move(key), std::move(value));
  }
  if (record.Kind.empty()) {
    reason = "it names no kind of record";
    return std::nullopt;
  }
  return record;
}

}  // namespace tai
