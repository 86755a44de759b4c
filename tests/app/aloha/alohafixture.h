// Builds Aloha export text for tests: records laid out in 80-character
// lines with the end-of-record marker, as the point-of-sale system writes
// them.
#pragma once

#include <string>
#include <vector>

namespace tai::test {

// One physical line: the text padded with blanks to 80 characters.
inline std::string Line(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The lines of a logical record: full 80-character lines, then the rest
// with the marker "z".
inline std::vector<std::string> RecordLines(std::string record) {
  std::vector<std::string> lines;
  while (record.size() >= 80) {
    lines.push_back(record.substr(0, 80));
    record.erase(0, 80);
  }
  lines.push_back(Line(record + "z"));
  return lines;
}

inline const char* const kHeader = "A001101002 1";

// A file from logical records, joined with the given line break.
inline std::string ExportText(const std::vector<std::string>& records, const std::string& eol = "\r\n") {
  std::string text;
  for (const std::string& r : records)
    for (const std::string& l : RecordLines(r)) text += l + eol;
  return text;
}

// A whole file: the header, the data records and a batch total.
inline std::string ExportFile(const std::vector<std::string>& data, const std::string& eol = "\r\n") {
  std::vector<std::string> records{kHeader};
  records.insert(records.end(), data.begin(), data.end());
  records.push_back("C00000");
  return ExportText(records, eol);
}

// A data record with every field.
inline const char* const kFullRecord =
    "B003001230004H005    123-45-6789008000010010D01100021300012000032500130000025"
    "0020 T00021000021 G00004500028192 00312055029195 00038820";

}  // namespace tai::test
