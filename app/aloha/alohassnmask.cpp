/*
 * Masks social security numbers in Aloha text, leaving its length and the characters outside the
 * SSN field as they were. One routine masks a bare value, and the other two share it after finding
 * the field by walking a record with the field definitions. For a whole file, physical lines are
 * joined into logical records, and each masked character goes back to the place it came from.
 */
#include "app/aloha/alohassnmask.h"

#include <cctype>
#include <vector>

#include "app/aloha/alohafields.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

constexpr char kMask = '*';
constexpr int kVisibleChars = 4;

// The SSN field of a logical data record: its position and length, found by
// walking the fields as the parser does; length 0 where the layout can no
// longer be read before the field is reached.
struct Span {
  size_t start = 0, length = 0;
};

Span FindSsnField(std::string_view record) {
  if (record.empty() || record[0] != 'B') return {};
  size_t pos = 1;
  while (pos + 3 <= record.size()) {
    int64_t code;
    if (!TryStrToInt64(record.substr(pos, 3), code)) return {};
    const TAlohaFieldDef* field = FindAlohaField(static_cast<int>(code));
    if (!field) return {};
    // A field takes its three-digit code, its literal and its value: with 10 characters after a
    // code at 1, the next code is read at 14.
    const size_t width = std::string_view(field->Literal).size() + field->Width;
    const size_t start = pos + 3;
    // Cut at the record's end: 11 characters due at 4 in a record of 10 give a length of 6.
    if (field->Code == kSSNField) return {start, std::min(record.size(), start + width) - start};
    pos = start + width;
  }
  return {};
}

}  // namespace

std::string MaskSsnValue(std::string_view value) {
  std::string r(value);
  int visible = 0;
  for (size_t i = r.size(); i-- > 0;) {
    if (!std::isalnum(static_cast<unsigned char>(r[i]))) continue;
    if (visible < kVisibleChars) ++visible;
    else r[i] = kMask;
  }
  return r;
}

std::string MaskSsnInRecord(std::string_view record) {
  std::string r(record);
  const Span ssn = FindSsnField(record);
  if (ssn.length > 0) r.replace(ssn.start, ssn.length, MaskSsnValue(record.substr(ssn.start, ssn.length)));
  return r;
}

std::string MaskSsnInExportText(std::string_view text) {
  std::string r(text);
  // The text positions of the current logical record's characters.
  std::vector<size_t> positions;
  std::string record;
  auto finishRecord = [&]() {
    const Span ssn = FindSsnField(record);
    const std::string masked = MaskSsnValue(std::string_view(record).substr(ssn.start, ssn.length));
    // Works because masking keeps the length. Where the first line has 80 characters and CR LF,
    // record character 80 comes from text position 82.
    for (size_t i = 0; i < ssn.length; ++i) r[positions[ssn.start + i]] = masked[i];
    record.clear();
    positions.clear();
  };
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = lineStart;
    while (lineEnd < text.size() && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
    const size_t marker = text.substr(lineStart, lineEnd - lineStart).find('z');
    const bool hasMarker = marker != std::string_view::npos;
    const size_t contentEnd = hasMarker ? lineStart + marker : lineEnd;
    for (size_t i = lineStart; i < contentEnd; ++i) {
      record += text[i];
      positions.push_back(i);
    }
    // Without a marker the record stays open and the next line continues it.
    if (hasMarker) finishRecord();
    lineStart = lineEnd;
    if (lineStart < text.size() && text[lineStart] == '\r') ++lineStart;
    if (lineStart < text.size() && text[lineStart] == '\n') ++lineStart;
  }
  // Masks a last record that has no marker; an empty record gives an empty span and changes
  // nothing.
  finishRecord();
  return r;
}

}  // namespace tai
