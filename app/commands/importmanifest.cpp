/*
 * Turns a manifest's text into import lines and a list of problems. The bytes are brought to UTF-8
 * and cut into records that remember their starting line. The first record gives the position of
 * each column; every later one is checked, and its patterns are resolved against the manifest's
 * folder. Faults in the content are collected instead of thrown, so one run can report many; a
 * file that cannot be read raises.
 */
#include "app/commands/importmanifest.h"

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/base/cp1252.h"
#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// In lower case, because header names are lowered before they are looked up here.
constexpr std::array<const char*, 4> kColumns = {"client", "company", "batch", "files"};

struct TCsvRecord {
  int Line = 0;
  std::vector<std::string> Fields;
};

// Records of comma-separated values; a value in double quotes may hold
// commas, line breaks and doubled quotes. An unclosed quote is a problem
// of the line it starts on, and ends the reading.
std::vector<TCsvRecord> ParseCsv(const std::string& text, std::vector<TManifestProblem>& problems) {
  std::vector<TCsvRecord> records;
  int line = 1;
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark
  while (pos < text.size()) {
    TCsvRecord record{line, {}};
    std::string value;
    bool atEnd = false;
    while (!atEnd) {
      // A quote opens a quoted value only as its first character; further on it is ordinary text.
      // So "a, ""b""" gives the one value a, "b". Text after the closing quote is appended up to
      // the next comma or line break.
      if (pos < text.size() && text[pos] == '"') {
        const int quoteLine = line;
        ++pos;
        for (;;) {
          if (pos >= text.size()) {
            problems.push_back({quoteLine, "a value in double quotes is not closed"});
            return records;
          }
          const char c = text[pos++];
          if (c == '"') {
            if (pos < text.size() && text[pos] == '"') {
              value += '"';
              ++pos;
              continue;
            }
            break;
          }
          // Breaks inside quotes count too, so later records keep their true line.
          if (c == '\n') ++line;
          value += c;
        }
      }
      while (pos < text.size() && text[pos] != ',' && text[pos] != '\n') value += text[pos++];
      // A comma at the very end of the text leaves this false, so "a," still gets its second,
      // empty field.
      if (pos >= text.size() || text[pos] == '\n') atEnd = true;
      if (pos < text.size()) {
        if (text[pos] == '\n') ++line;
        ++pos;
      }
      if (!value.empty() && value.back() == '\r') value.pop_back();
      record.Fields.push_back(Trim(value));
      value.clear();
    }
    const bool blank = std::all_of(record.Fields.begin(), record.Fields.end(), [](const std::string& f) { return f.empty(); });
    if (!blank) records.push_back(std::move(record));
  }
  return records;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

TImportManifest ReadImportManifest(const std::string& path) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  if (!file) throw EFileError(Format("Cannot read the manifest %s", {path}));
  std::ostringstream content;
  content << file.rdbuf();
  // An empty file passes: inserting no characters sets the fail bit of content, not of file, and
  // the manifest is then reported as empty below.
  if (file.bad()) throw EFileError(Format("Cannot read the manifest %s", {path}));
  const std::string folder = Utf8FromPath(PathFromUtf8(path).parent_path());

  TImportManifest manifest;
  // A spreadsheet saves its CSV in UTF-8 (with a byte order mark) or in the
  // ANSI code page: text that is not UTF-8 is read as Windows-1252.
  std::string text = content.str();
  if (!IsUtf8(text)) text = Cp1252ToUtf8(text);
  std::vector<TCsvRecord> records = ParseCsv(text, manifest.Problems);
  if (records.empty()) {
    manifest.Problems.insert(manifest.Problems.begin(), {1, "the manifest is empty: its first line must read "
                                                            "client,company,batch,files"});
    return manifest;
  }
  const TCsvRecord& header = records.front();
  std::map<std::string, size_t> columnOf;
  // Columns may stand in any order and letter case, with others between them; of two columns with
  // the same name the first counts.
  for (size_t i = 0; i < header.Fields.size(); ++i) columnOf.try_emplace(LowerCase(header.Fields[i]), i);
  bool headerComplete = true;
  for (const char* column : kColumns)
    if (!columnOf.count(column)) {
      manifest.Problems.push_back(
          {header.Line, Format("the header has no column \"%s\" (it must read client,company,batch,files)", {column})});
      headerComplete = false;
    }
  if (!headerComplete) return manifest;

  std::map<std::pair<std::string, int32_t>, int> batchLines;  // client and batch: the first line
  for (size_t r = 1; r < records.size(); ++r) {
    const TCsvRecord& record = records[r];
    std::vector<std::string> missing;
    std::map<std::string, std::string> value;
    for (const char* column : kColumns) {
      // The header check above ensures the column exists, but a record can be shorter than the
      // header; what it lacks is reported as missing.
      const size_t index = columnOf[column];
      if (index < record.Fields.size() && !record.Fields[index].empty()) value[column] = record.Fields[index];
      else missing.push_back(Format("\"%s\"", {column}));
    }
    if (!missing.empty()) {
      manifest.Problems.push_back(
          {record.Line, Format("no value in the column %s", {JoinStrings(missing, ", ")})});
      continue;
    }
    TManifestLine line;
    line.Line = record.Line;
    line.Client = value["client"];
    line.Company = value["company"];
    int64_t batch = 0;
    // Read as 64 bits so that 2147483648 is refused here instead of changing its value in the cast
    // below.
    if (!TryStrToInt64(value["batch"], batch) || batch <= 0 || batch > INT32_MAX) {
      manifest.Problems.push_back({record.Line, Format("not a batch number: %s", {value["batch"]})});
      continue;
    }
    line.Batch = static_cast<int32_t>(batch);
    const auto [first, added] = batchLines.try_emplace({line.Client, line.Batch}, record.Line);
    if (!added)
      manifest.Problems.push_back({record.Line, Format("batch %d of client %s is on line %d too",
                                                       {line.Batch, line.Client, first->second})});
    line.Patterns = SplitBlanks(value["files"]);
    // A pattern without a match does not drop the line. A file named again keeps its first place:
    // with a.101 and b.101 in the folder, "b.101 *.101" gives b.101, then a.101.
    for (const std::string& pattern : line.Patterns) {
      const std::vector<std::string> files = MatchFilePattern(folder, pattern);
      if (files.empty()) manifest.Problems.push_back({record.Line, Format("no file matches %s", {pattern})});
      for (const std::string& name : files)
        if (std::find(line.Files.begin(), line.Files.end(), name) == line.Files.end()) line.Files.push_back(name);
    }
    manifest.Lines.push_back(std::move(line));
  }
  if (manifest.Lines.empty() && manifest.Problems.empty())
    manifest.Problems.push_back({header.Line, "the manifest has no line to import"});
  return manifest;
}

std::string ManifestProblemText(const TManifestProblem& problem) {
  return Format("line %d: %s", {problem.Line, problem.Message});
}

}  // namespace tai
