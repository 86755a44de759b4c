/*
 * Reads an Aloha export file into a TAlohaBatch. LoadAlohaExportFile reads the bytes and
 * ParseAlohaExport splits them into logical records, which must be one header 'A', any number of
 * data records 'B' and one closing 'C'. FieldReader takes coded fields off the front of a record,
 * with widths and targets coming from the table in alohafields.cpp. Text is cut as Windows-1252
 * bytes, where one byte is one column, and converted to UTF-8 only when stored, logged or put in a
 * message.
 */
#include "app/aloha/alohaparser.h"


#include "app/aloha/alohafields.h"
#include "app/aloha/alohassnmask.h"
#include "common/base/commonfunctions.h"
#include "common/base/cp1252.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/sha256.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// The message in SplitLogicalRecords spells out 80, so the two change together.
constexpr size_t kLineLength = 80;
constexpr char kEndOfRecord = 'z';

// As this never returns, code after a failed check can rely on the check, as ParseDataRecord does
// with `field`.
[[noreturn]] void Fail(std::string_view fmt, const std::vector<Variant>& args = {}) {
  throw Exception(Format(fmt, args));
}

// The text of the file as it stands (Windows-1252) as program text.
std::string Text(std::string_view bytes) { return Cp1252ToUtf8(bytes); }

// "001200" becomes "1200", and a value of zeros only becomes empty.
std::string StripLeadingZeros(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  return std::string(s.substr(i));
}

// Reads fields off the front of a record: each a 3-character code followed
// by a value of a width fixed by the code. A code may appear once.
class FieldReader {
 public:
  // `masked` is the record with its SSN masked, for the debug lines; it has
  // the same length as the record.
  FieldReader(ICommonLogger& logger, std::string_view record, std::string_view masked, size_t start)
      : logger_(logger), rest_(record.substr(start)), masked_(masked), start_(start) {}

  bool AtEnd() const { return rest_.empty(); }
  std::string_view Rest() const { return rest_; }
  // start_ moves in step with rest_, so this is the masked copy of exactly what Rest() returns. It
  // is why both texts must have the same length.
  std::string_view MaskedRest() const { return masked_.substr(start_); }

  // A value of width n after the field code at the front.
  std::string_view Fetch(size_t n, bool secret = false) {
    // The 3 stands for the field code still at the front. With 8 characters left and n = 8, 11 are
    // needed, and the message says 5 are left.
    if (rest_.size() < n + 3)
      Fail("Expected field of length %d but there is only %d symbols left in the record",
           {static_cast<int64_t>(n), static_cast<int64_t>(rest_.size()) - 3});
    const std::string_view code = rest_.substr(0, 3);
    for (std::string_view seen : codes_)
      if (seen == code) Fail("Field %s occured twice in a record", {Text(code)});
    // The views point into the record's own text, which must outlive the reader.
    codes_.push_back(code);
    std::string_view value = rest_.substr(3, n);
    Advance(n + 3);
    // Only the logged text is masked; the caller gets the real value.
    logger_.LogDebug(Format("Fetched (%d): %s",
                            {static_cast<int64_t>(n), Text(secret ? MaskSsnValue(value) : std::string(value))}));
    return value;
  }

  // A value that begins with a fixed literal; the characters after it.
  std::string_view FetchWithLiteral(std::string_view literal, size_t width, const char* label) {
    // The literal counts on top of the width: for Sales, "192 " and width 8 fetch 12 characters,
    // and the last 8 are returned.
    std::string_view value = Fetch(literal.size() + width);
    if (value.substr(0, literal.size()) != literal)
      Fail("Expected <%s> but got <%s> in the %s field",
           {Text(literal), Text(value.substr(0, literal.size())), label});
    return value.substr(literal.size());
  }

 private:
  void Advance(size_t n) {
    rest_.remove_prefix(n);
    start_ += n;
  }
  ICommonLogger& logger_;
  std::string_view rest_;
  std::string_view masked_;
  size_t start_;
  std::vector<std::string_view> codes_;  // the codes read so far, as written
};

void ParseHeader(ICommonLogger& logger, std::string_view record, TAlohaBatch& batch) {
  // Reading record[0] relies on SplitLogicalRecords refusing empty records.
  if (record[0] != 'A') Fail("Expected batch header record but got <%s> record", {Text(record.substr(0, 1))});
  FieldReader reader(logger, record, record, 1);
  // The header's two fields must come in this order, as in "A001ABC00212", which gives company
  // "ABC" and batch "12". Anything after them is not read.
  if (reader.Rest().substr(0, 3) != "001")
    Fail("Expected '001' at the beginning of header record but got %s", {Text(reader.Rest().substr(0, 3))});
  batch.CompanyCode = Text(reader.Fetch(3));
  if (reader.Rest().substr(0, 3) != "002")
    Fail("Expected '002' after the '001' field in the header record but got %s", {Text(reader.Rest().substr(0, 3))});
  batch.BatchID = Text(reader.Fetch(2));
}

void ParseDataRecord(ICommonLogger& logger, std::string_view record, TAlohaDataItem& item) {
  LogBlock block(logger, "Parsing Aloha record");
  try {
    const std::string masked = MaskSsnInRecord(record);
    logger.LogContextItem("Record", Text(masked));
    FieldReader reader(logger, record, masked, 1);
    // Fields may come in any order. Each pass takes the code and at least one more character, so
    // the loop ends; a leftover of one or two characters is an error.
    while (!reader.AtEnd()) {
      if (reader.Rest().size() < 3) Fail("Expected 3-digit field code");
      logger.LogDebug("Tail: <" + Text(reader.MaskedRest()) + ">");
      const std::string_view code = reader.Rest().substr(0, 3);
      const int number = StrToInt(Text(code));
      const TAlohaFieldDef* field = FindAlohaField(number);
      // An unknown code has no known width, so the reader could not find where the next field
      // starts.
      if (!field) Fail("Unknown field: %s", {Text(code)});

      std::string_view value;
      if (*field->Literal) value = reader.FetchWithLiteral(field->Literal, field->Width, field->Label);
      else value = reader.Fetch(field->Width, field->Code == kSSNField);

      // Employee and job codes lose their zero padding so that lookups see "123" for "000123".
      // Other kept values stay as written, and a field without a member, such as the pay code, is
      // read only to move past it.
      if (field->Code == kEECodeField) item.EECode = Text(StripLeadingZeros(value));
      else if (field->Code == kJobCodeField) item.JobCode = Text(StripLeadingZeros(value));
      else if (field->Member) item.*(field->Member) = Text(value);
    }
  } catch (...) {
    logger.PassthroughException();
  }
}

}  // namespace

TStringArray SplitLogicalRecords(ICommonLogger& /*logger*/, std::string_view text) {
  // A NUL ends the content.
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines = SplitLines(text);
  while (!lines.empty() && IsBlank(lines.back())) lines.pop_back();
  if (lines.empty()) Fail("Aloha export file is empty");

  TStringArray records;
  std::string record;
  bool inRecord = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Every line is checked, including blank ones between records; only blank lines at the end
    // were dropped above.
    if (line.size() != kLineLength)
      Fail("Expected line length to be 80, got %d", {static_cast<int64_t>(line.size())});
    inRecord = true;
    // The first 'z' ends the record wherever it stands. Without one the whole line is joined to
    // the next, so a field may run across two lines.
    const size_t marker = line.find(kEndOfRecord);
    if (marker == std::string::npos) {
      record += line;
      continue;
    }
    record.append(line, 0, marker);
    // On the first line of the file the 80th column is not examined.
    const size_t end = i == 0 ? kLineLength - 1 : kLineLength;
    // The test also prevents the unsigned length from wrapping: a marker in the last column gives
    // 80 < 80, false, and an empty rest.
    const std::string after = marker + 1 < end ? line.substr(marker + 1, end - marker - 1) : std::string();
    if (!IsBlank(after)) Fail("Expected spaces after end of logical record but got \"%s\"", {Text(after)});
    if (record.empty()) Fail("Logical record is empty");
    records.push_back(std::move(record));
    // A moved-from string has no specified content, so it is cleared before the next record is
    // built in it.
    record.clear();
    inRecord = false;
  }
  if (inRecord) Fail("Marker of the end of logical record expected, but end of file found");
  return records;
}

TAlohaBatch ParseAlohaExport(ICommonLogger& logger, std::string_view text) {
  TAlohaBatch batch;
  LogBlock block(logger, "Parsing Aloha export file");
  try {
    logger.LogContextItem("Aloha export file content", Text(MaskSsnInExportText(text)));
    const TStringArray records = SplitLogicalRecords(logger, text);
    // records[0] exists, because the splitter either returns at least one record or raises.
    ParseHeader(logger, records[0], batch);

    size_t i = 1;
    // The loop stops at the first record that isn't 'B', and the checks below demand that it is a
    // 'C' and the last one. A file with only 'A' and 'C' is valid and gives no items.
    for (; i < records.size() && records[i][0] == 'B'; ++i) {
      batch.Items.emplace_back();
      ParseDataRecord(logger, records[i], batch.Items.back());
    }
    if (i >= records.size()) Fail("Expected batch total record but end of file found");
    if (records[i][0] != 'C')
      Fail("Expected batch total record after data records but <%s> record found", {Text(records[i].substr(0, 1))});
    if (i + 1 < records.size())
      Fail("Expected end of file after batch total record but <%s> record found",
           {Text(records[i + 1].substr(0, 1))});
  } catch (...) {
    logger.PassthroughException();
  }
  return batch;
}

namespace {

// The extension of the file name (after its folder), without the dot.
std::string ExtensionText(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // The last dot counts, so "week.old.ABC" gives "ABC"; a name without a dot gives an empty
  // extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  const std::string ext = Trim(name.substr(dot));
  return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

TAlohaBatch LoadAlohaExportFile(ICommonLogger& logger, const std::string& fileName) {
  TAlohaBatch batch;
  LogBlock block(logger, "Loading Aloha export file");
  try {
    logger.LogContextItem("Aloha export file", fileName);
    const std::string content = ReadFileToString(fileName);
    batch = ParseAlohaExport(logger, content);
    // These are set after parsing, as the assignment above replaces the whole batch. The hash
    // covers the file's raw bytes, including anything after a NUL that the parser ignores.
    batch.FileName = fileName;
    batch.ContentSHA256 = Sha256Hex(content);
    const std::string extension = ExtensionText(fileName);
    const std::string companyCode = Trim(batch.CompanyCode);
    // A mismatch, even in letter case alone, is only logged and the file still loads.
    if (extension != companyCode)
      logger.LogWarningFmt("Company code in the batch header record (%s) doesn't match file extention (%s)",
                           {companyCode, extension});
  } catch (...) {
    logger.PassthroughException();
  }
  return batch;
}

}  // namespace tai
