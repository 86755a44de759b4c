#include "app/journal/importjournal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "app/journal/importjournalrecord.h"
#include "app/journal/journalfile.h"
#include "common/base/commonfunctions.h"
#include "common/base/datetime.h"
#include "common/base/format.h"
#include "common/base/sha256.h"
#include "common/base/strutils.h"
#include "common/base/userandcomputer.h"

namespace tai {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolder = "tavlora-aloha-import";
constexpr const char* kFileName = "imports.journal";

// Two draws, each printed as eight zero-padded hexadecimal digits, give an id of a fixed 16
// characters; the seventeenth byte of the buffer is for the terminator.
std::string NewId() {
  std::random_device random;
  char id[17];
  std::snprintf(id, sizeof id, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
  return id;
}

std::string NowText() { return FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()); }

// Clears ok on failure but never sets it, so one flag can gather the outcome of several calls: a
// single bad number among them leaves it false. Values outside 32 bits fail instead of being cut
// down.
int ToInt(const std::string& text, bool& ok) {
  int64_t n = 0;
  if (!TryStrToInt64(text, n) || n < INT32_MIN || n > INT32_MAX) {
    ok = false;
    return 0;
  }
  return static_cast<int>(n);
}

// The entry a "begin" record starts; false when a field cannot be read.
bool ReadBegin(const TJournalRecord& record, TJournalEntry& entry) {
  bool ok = true;
  entry.Id = record.Value("id");
  entry.When = record.Value("when");
  entry.Server = record.Value("server");
  entry.ClNbr = ToInt(record.Value("clnbr"), ok);
  entry.ClientNumber = record.Value("client");
  entry.ClientName = record.Value("clientname");
  entry.CoNbr = ToInt(record.Value("conbr"), ok);
  entry.CompanyNumber = record.Value("company");
  entry.CompanyName = record.Value("companyname");
  entry.Batch = ToInt(record.Value("batch"), ok);
  entry.PrNbr = ToInt(record.Value("payroll"), ok);
  entry.Lines = ToInt(record.Value("lines"), ok);
  entry.OsUser = record.Value("osuser");
  entry.Computer = record.Value("pc");
  entry.DatabaseRole = record.Value("role");
  for (const std::string& file : record.Values("file")) {
    const size_t comma = file.find(',');
    if (comma == std::string::npos) return false;
    entry.Files.push_back({file.substr(comma + 1), file.substr(0, comma)});
  }
  return ok && !entry.Id.empty();
}

// Completes the entry with an "answer" or "error" record; false when a field
// cannot be read.
bool ReadCompletion(const TJournalRecord& record, TJournalEntry& entry) {
  bool ok = true;
  entry.CompletedWhen = record.Value("when");
  if (record.Kind == "answer") {
    entry.State = TJournalState::Answered;
    entry.Accepted = ToInt(record.Value("accepted"), ok);
    entry.Rejected = ToInt(record.Value("rejected"), ok);
  } else {
    // Only an exact "no" makes the entry NotSent. A missing or unknown value reads as Failed, so
    // in doubt the entry still counts as one the server may have received.
    entry.State = record.Value("received") == "no" ? TJournalState::NotSent : TJournalState::Failed;
    entry.Error = record.Value("error");
  }
  return ok;
}

// Marks the damaged line an "allowed" record names as allowed, when one
// before it has the same number and bytes; false when a field cannot be read.
bool ReadAllowance(const TJournalRecord& record, std::vector<TJournalDamage>& damaged) {
  bool ok = true;
  const int line = ToInt(record.Value("line"), ok);
  const std::string sha256 = record.Value("sha256");
  const std::string when = record.Value("when");
  if (!ok || sha256.empty() || when.empty()) return false;
  for (TJournalDamage& damage : damaged)
    if (damage.Line == line && damage.SHA256 == sha256 && !damage.Allowed()) damage.AllowedWhen = when;
  return true;
}

std::string BaseName(const std::string& name) { return Utf8FromPath(PathFromUtf8(name).filename()); }

}  // namespace

TImportJournal::TImportJournal(std::string path) : path_(std::move(path)) {}

std::string TImportJournal::UserJournalPath() {
  const std::string data = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
  if (data.empty())
    throw EImportJournalError("The import journal has no place: neither XDG_DATA_HOME nor HOME names a folder");
  return data + PathDelim + kFolder + PathDelim + kFileName;
}

std::shared_ptr<TImportJournal> TImportJournal::OpenUserJournal() {
  return std::make_shared<TImportJournal>(UserJournalPath());
}

TJournalContents TImportJournal::Read() const {
  // No text from ReadJournalFile gives empty contents, with neither entries nor damage.
  const std::optional<std::string> text = ReadJournalFile(path_);
  return text ? ParseJournal(*text) : TJournalContents{};
}

TJournalContents ParseJournal(const std::string& text) {
  TJournalContents contents;
  std::vector<TJournalEntry>& entries = contents.Entries;
  size_t start = 0;
  for (int lineNumber = 1; start < text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    auto damaged = [&](std::string reason) {
      contents.Damaged.push_back({lineNumber, std::move(reason), Sha256Hex(line), {}});
    };
    std::string reason;
    const std::optional<TJournalRecord> record = DecodeJournalRecord(line, reason);
    if (!record) {
      damaged(reason);
      continue;
    }
    if (record->Kind == "begin") {
      TJournalEntry entry;
      if (ReadBegin(*record, entry)) entries.push_back(std::move(entry));
      else damaged("a field of the entry cannot be read");
      continue;
    }
    if (record->Kind == "allowed") {
      if (!ReadAllowance(*record, contents.Damaged)) damaged("a field of the allowance cannot be read");
      continue;
    }
    if (record->Kind != "answer" && record->Kind != "error") continue;  // a later version's record
    const std::string id = record->Value("id");
    auto entry = std::find_if(entries.rbegin(), entries.rend(), [&](const TJournalEntry& e) { return e.Id == id; });
    if (entry == entries.rend())
      damaged(Format("it completes entry %s, which the journal does not hold", {id}));
    else if (!ReadCompletion(*record, *entry))
      damaged("a field of the answer cannot be read");
  }
  return contents;
}

TJournalContents TImportJournal::List(const TJournalFilter& filter) const { return FilterJournal(Read(), filter); }

TJournalContents FilterJournal(TJournalContents contents, const TJournalFilter& filter) {
  std::string contentHash;
  if (!filter.File.empty()) {
    try {
      contentHash = FileSHA256(filter.File);
    } catch (const EFileError&) {
      // Not a file here: matched by name alone.
    }
  }
  const bool byBaseName = !filter.File.empty() && BaseName(filter.File) == filter.File;
  std::erase_if(contents.Entries, [&](const TJournalEntry& entry) {
    if (filter.Batch != 0 && entry.Batch != filter.Batch) return true;
    if (filter.File.empty()) return false;
    for (const TJournalFile& file : entry.Files)
      if (file.Name == filter.File || (byBaseName && BaseName(file.Name) == filter.File) ||
          (!contentHash.empty() && file.SHA256 == contentHash))
        return false;
    return true;
  });
  return contents;
}

TEarlierImports FindEarlierImports(const TJournalContents& contents, const std::string& server,
                                   const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files) {
  TEarlierImports earlier;
  for (const TJournalDamage& damage : contents.Damaged)
    if (!damage.Allowed()) earlier.Damaged.push_back(damage);
  for (const TJournalEntry& entry : contents.Entries) {
    if (!entry.MayHaveBeenReceived() || entry.ClNbr != batch.ClNbr || !SameText(entry.Server, server)) continue;
    const bool sameBatch = entry.Batch == batch.PrBatchNbr;
    const bool samePayroll = entry.CoNbr == batch.CoNbr && entry.PrNbr == batch.PrNbr;
    if (!sameBatch && !samePayroll) continue;
    const bool holdsOne = std::any_of(entry.Files.begin(), entry.Files.end(), [&](const TJournalFile& sent) {
      return std::any_of(files.begin(), files.end(), [&](const TJournalFile& f) { return f.SHA256 == sent.SHA256; });
    });
    if (!holdsOne) continue;
    (sameBatch ? earlier.SameBatch : earlier.OtherBatch).push_back(entry);
  }
  return earlier;
}

TEarlierImports TImportJournal::EarlierImports(const std::string& server, const TTavPayrollBatchDef& batch,
                                               const std::vector<TJournalFile>& files) const {
  return FindEarlierImports(Read(), server, batch, files);
}

TJournalEntry NewJournalEntry(const std::string& server, const TTavPayrollBatchDef& batch,
                              const std::vector<TJournalFile>& files, int lines) {
  TJournalEntry entry;
  entry.Id = NewId();
  entry.When = NowText();
  entry.Server = server;
  entry.ClNbr = batch.ClNbr;
  entry.ClientNumber = batch.CustomClNbr;
  entry.ClientName = batch.ClName;
  entry.CoNbr = batch.CoNbr;
  entry.CompanyNumber = batch.CustomCoNbr;
  entry.CompanyName = batch.CoName;
  entry.Batch = batch.PrBatchNbr;
  entry.PrNbr = batch.PrNbr;
  entry.Files = files;
  entry.Lines = lines;
  entry.OsUser = OperatingSystemUser();
  entry.Computer = ComputerName();
  return entry;
}

std::string JournalBeginLine(const TJournalEntry& entry) {
  TJournalRecord record{"begin", {}};
  record.Add("id", entry.Id);
  record.Add("when", entry.When);
  record.Add("server", entry.Server);
  record.Add("clnbr", std::to_string(entry.ClNbr));
  record.Add("client", entry.ClientNumber);
  record.Add("clientname", entry.ClientName);
  record.Add("conbr", std::to_string(entry.CoNbr));
  record.Add("company", entry.CompanyNumber);
  record.Add("companyname", entry.CompanyName);
  record.Add("batch", std::to_string(entry.Batch));
  record.Add("payroll", std::to_string(entry.PrNbr));
  record.Add("lines", std::to_string(entry.Lines));
  for (const TJournalFile& file : entry.Files) record.Add("file", file.SHA256 + "," + file.Name);
  record.Add("osuser", entry.OsUser);
  record.Add("pc", entry.Computer);
  if (!entry.DatabaseRole.empty()) record.Add("role", entry.DatabaseRole);
  return EncodeJournalRecord(record);
}

std::string JournalAnswerLine(const TJournalEntry& entry, int accepted, int rejected, const std::string& when) {
  TJournalRecord record{"answer", {}};
  record.Add("id", entry.Id);
  record.Add("when", when.empty() ? NowText() : when);
  record.Add("accepted", std::to_string(accepted));
  record.Add("rejected", std::to_string(rejected));
  return EncodeJournalRecord(record);
}

std::string JournalErrorLine(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived,
                             const std::string& when) {
  TJournalRecord record{"error", {}};
  record.Add("id", entry.Id);
  record.Add("when", when.empty() ? NowText() : when);
  record.Add("received", mayHaveBeenReceived ? "maybe" : "no");
  record.Add("error", error);
  return EncodeJournalRecord(record);
}

std::string JournalAllowedLine(TJournalDamage& damage) {
  TJournalRecord record{"allowed", {}};
  record.Add("when", NowText());
  record.Add("line", std::to_string(damage.Line));
  record.Add("sha256", damage.SHA256);
  damage.AllowedWhen = record.Value("when");
  return EncodeJournalRecord(record);
}

TJournalEntry TImportJournal::Begin(const std::string& server, const TTavPayrollBatchDef& batch,
                                    const std::vector<TJournalFile>& files, int lines, const TRecheck& recheck) {
  const TJournalEntry entry = NewJournalEntry(server, batch, files, lines);
  TJournalAppender appender(path_);
  if (recheck) recheck(ParseJournal(appender.ReadAll()));
  appender.AppendLine(JournalBeginLine(entry));
  return entry;
}

void TImportJournal::Complete(const TJournalEntry& entry, int accepted, int rejected) {
  Append(JournalAnswerLine(entry, accepted, rejected));
}

void TImportJournal::Fail(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived) {
  Append(JournalErrorLine(entry, error, mayHaveBeenReceived));
}

std::vector<TJournalDamage> TImportJournal::AllowDamaged(const std::vector<TJournalDamage>& damaged) {
  std::vector<TJournalDamage> recorded;
  if (damaged.empty()) return recorded;
  TJournalAppender appender(path_);
  const TJournalContents now = ParseJournal(appender.ReadAll());
  for (const TJournalDamage& damage : damaged) {
    const bool there = std::any_of(now.Damaged.begin(), now.Damaged.end(), [&](const TJournalDamage& d) {
      return d.Line == damage.Line && d.SHA256 == damage.SHA256 && !d.Allowed();
    });
    if (!there) continue;
    recorded.push_back(damage);
    appender.AppendLine(JournalAllowedLine(recorded.back()));
  }
  return recorded;
}

// The appender is a temporary, opened for this one line and gone when the statement ends.
void TImportJournal::Append(const std::string& record) { TJournalAppender(path_).AppendLine(record); }

// The whole file is read into memory before it is hashed.
std::string FileSHA256(const std::string& fileName) { return Sha256Hex(ReadFileToString(fileName)); }

}  // namespace tai
