// The import journal: an append-only record, in the user's data folder, of
// every timeclock import the program sends to a payroll server, so that the
// same file is never imported into the same batch twice by mistake.
//
// An entry is written and flushed to disk before the import is sent, and
// completed by a second record after the server's answer (accepted and
// rejected lines) or the error. An entry that was never completed (a crash
// or a lost connection in between) reads as "may have been received".
//
// The file is UTF-8 text, one self-contained record a line:
//
//   TAIJ1 <kind> <key>=<value> ... sum=<16 hex digits>
//
// <kind> is "begin", "answer", "error" or "allowed". Values are escaped:
// every byte below 0x21, 0x7F, "%", "=" and "," is written as "%" and two
// upper-case hexadecimal digits. "sum" is the first 16 hexadecimal digits
// of the SHA-256 of the line before " sum=", so that a torn or damaged line
// is recognised, reported with its line number and skipped; the other lines
// are still read. Keys:
//   begin:  id, when (local "yyyy-mm-dd hh:nn:ss"), server, clnbr, client,
//           clientname, conbr, company, companyname, batch (the internal
//           batch number), payroll (internal payroll number), lines, and
//           one "file=<sha256>,<name>" for each file; osuser and pc (who
//           recorded it, and on which computer) and, in the team's
//           journal, role (the database role it logged in as)
//   answer: id, when, accepted, rejected
//   error:  id, when, received ("maybe" or "no"), error (the message)
//   allowed: when, line (the number of a damaged line before it), sha256
//           (of that line's bytes, without its line break): the operator
//           allowed that damaged line, which then no longer stops an
//           import; the same number with other bytes is another damaged line
// Unknown keys are ignored, so later versions can add some; so are records
// of an unknown kind (every version has skipped them: one that does not know
// "allowed" skips it and asks about the damaged line again).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/exceptions.h"
#include "common/tavapi/tavtypes.h"

namespace tai {

// The journal cannot be read or written: the import stops before anything
// is sent.
class EImportJournalError : public Exception {
 public:
  using Exception::Exception;
};

// One file of an import.
struct TJournalFile {
  std::string Name;    // as the operator gave it
  std::string SHA256;  // of its content: 64 lower-case hexadecimal digits
};

enum class TJournalState {
  NoAnswer,  // begun, never completed: the server may have received it
  Answered,  // the server answered: Accepted and Rejected hold its counts
  Failed,    // an error after sending (Error): the server may have received it
  NotSent,   // an error before the server could receive it (Error)
};

// One import as the journal knows it.
struct TJournalEntry {
  std::string Id;
  std::string When;  // local "yyyy-mm-dd hh:nn:ss" when it was begun
  std::string Server;  // "host:port"
  int32_t ClNbr = 0;
  std::string ClientNumber, ClientName;    // as users see them
  int32_t CoNbr = 0;
  std::string CompanyNumber, CompanyName;  // as users see them
  int32_t Batch = 0;  // the internal batch number
  int32_t PrNbr = 0;  // the internal payroll number
  std::vector<TJournalFile> Files;
  int Lines = 0;  // check lines sent
  TJournalState State = TJournalState::NoAnswer;
  int Accepted = 0, Rejected = 0;  // Answered
  std::string Error;               // Failed, NotSent
  std::string CompletedWhen;       // Answered, Failed, NotSent
  // Who recorded it, and where: the operating system's user and the
  // computer; the database role in the team's journal (empty in a PC's).
  std::string OsUser, Computer, DatabaseRole;

  // Answered, Failed or NoAnswer: the server has it, or may have it.
  bool MayHaveBeenReceived() const { return State != TJournalState::NotSent; }
};

// A line that could not be read.
struct TJournalDamage {
  int Line = 0;  // counted from 1
  std::string Reason;
  std::string SHA256;  // of the line's bytes, without its line break
  // When the operator allowed the line ("allowed" record); empty when not.
  std::string AllowedWhen;
  bool Allowed() const { return !AllowedWhen.empty(); }
};

struct TJournalContents {
  std::vector<TJournalEntry> Entries;  // in the order they were begun
  std::vector<TJournalDamage> Damaged;  // allowed ones too, marked so
};

// Which entries to list; empty fields match every entry.
struct TJournalFilter {
  int32_t Batch = 0;  // the internal batch number; 0: any
  // A file's name as given, its name without folder, or (when it names a
  // readable file) its content.
  std::string File;
};

// What the journal holds against importing files into a batch: the
// entries of the same server and client that hold the content of one of the
// files and that the server answered or may have received (in the order
// they were begun), and the lines it could not read that were not allowed.
struct TEarlierImports {
  std::vector<TJournalEntry> SameBatch;   // into the batch itself
  std::vector<TJournalEntry> OtherBatch;  // into another batch of the same company and payroll
  std::vector<TJournalDamage> Damaged;    // none of them allowed
  bool Empty() const { return SameBatch.empty() && OtherBatch.empty() && Damaged.empty(); }
};

TEarlierImports FindEarlierImports(const TJournalContents& contents, const std::string& server,
                                   const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files);

// The journal's text read into entries; damaged lines are listed.
TJournalContents ParseJournal(const std::string& text);

// The entries the filter matches (and every damaged line).
TJournalContents FilterJournal(TJournalContents contents, const TJournalFilter& filter);

// Where imports are recorded: this user's journal file (TImportJournal), or
// the team's journal in the team database (app/team). Both keep the same
// promises; callers never ask which one answers.
class IImportJournal {
 public:
  virtual ~IImportJournal() = default;

  // The journal as messages name it: the file's path, or the database.
  virtual std::string Where() const = 0;

  // Every entry; damaged records are listed, not raised. One that cannot be
  // read raises EImportJournalError.
  virtual TJournalContents Read() const = 0;
  // The entries the filter matches (and every damaged record).
  virtual TJournalContents List(const TJournalFilter& filter) const = 0;
  // What the journal holds now against importing the files into the batch.
  virtual TEarlierImports EarlierImports(const std::string& server, const TTavPayrollBatchDef& batch,
                                         const std::vector<TJournalFile>& files) const = 0;

  // Sees what the journal holds at the moment an entry is to be written;
  // raises to refuse the entry.
  using TRecheck = std::function<void(const TJournalContents&)>;

  // Records the entry before the import is sent, so that nothing may be
  // sent when it cannot be recorded; returns it with its Id and When. What
  // the journal holds at that moment is looked at once more first, where no
  // other program can record meanwhile, and `recheck` (when given) sees
  // it: when it raises, nothing is recorded, so that of programs that import
  // the same files at the same moment only one records its entry. Raises
  // EImportJournalError when the journal cannot be read or written.
  virtual TJournalEntry Begin(const std::string& server, const TTavPayrollBatchDef& batch,
                              const std::vector<TJournalFile>& files, int lines, const TRecheck& recheck = {}) = 0;
  // The server's answer to a begun entry.
  virtual void Complete(const TJournalEntry& entry, int accepted, int rejected) = 0;
  // The error that ended a begun entry; mayHaveBeenReceived false only when
  // the import surely did not reach the server.
  virtual void Fail(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived) = 0;
  // Records that the operator allowed the damaged records, so that they
  // stop no later import; returns those recorded.
  virtual std::vector<TJournalDamage> AllowDamaged(const std::vector<TJournalDamage>& damaged) = 0;
};
using IImportJournalPtr = std::shared_ptr<IImportJournal>;

// The records of the journal's format, which every home of the journal
// writes: a new entry for the import (its Id and When, and who records it
// on which computer), and its records' lines with their check sums.
TJournalEntry NewJournalEntry(const std::string& server, const TTavPayrollBatchDef& batch,
                              const std::vector<TJournalFile>& files, int lines);
std::string JournalBeginLine(const TJournalEntry& entry);
// An answer or error is recorded as of now, or as of `when` (a record made
// before, copied).
std::string JournalAnswerLine(const TJournalEntry& entry, int accepted, int rejected, const std::string& when = {});
std::string JournalErrorLine(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived,
                             const std::string& when = {});
// The "allowed" record of a damaged record (its When is set).
std::string JournalAllowedLine(TJournalDamage& damage);

// The user's journal file.
class TImportJournal : public IImportJournal {
 public:
  // The journal at a given path (tests, or a folder of one's own).
  explicit TImportJournal(std::string path);

  // "$XDG_DATA_HOME/tavlora-aloha-import/imports.journal" (the data folder
  // defaults to ~/.local/share); raises EImportJournalError when the user
  // has no data folder.
  static std::string UserJournalPath();
  static std::shared_ptr<TImportJournal> OpenUserJournal();

  const std::string& Path() const { return path_; }
  std::string Where() const override { return path_; }

  // Every entry; damaged lines are listed, not raised. A journal that does
  // not exist yet is empty; one that cannot be read raises
  // EImportJournalError.
  TJournalContents Read() const override;
  // The entries the filter matches (and every damaged line).
  TJournalContents List(const TJournalFilter& filter) const override;

  // What the journal holds now against importing the files into the batch.
  TEarlierImports EarlierImports(const std::string& server, const TTavPayrollBatchDef& batch,
                                 const std::vector<TJournalFile>& files) const override;

  // Writes the entry and flushes it to disk (creating the folders with mode
  // 0700 and the file with mode 0600) before the import is sent; returns it
  // with its Id and When. Under the same exclusive lock, the journal is read
  // once more first and `recheck` (when given) sees what it holds: when it
  // raises, nothing is written, so that of two programs that import the same
  // files at the same moment only one writes its entry. Raises
  // EImportJournalError when the journal cannot be read or written: then
  // nothing may be sent.
  TJournalEntry Begin(const std::string& server, const TTavPayrollBatchDef& batch,
                      const std::vector<TJournalFile>& files, int lines, const TRecheck& recheck = {}) override;
  void Complete(const TJournalEntry& entry, int accepted, int rejected) override;
  void Fail(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived) override;
  // Records that the operator allowed the damaged lines, so that they stop
  // no later import: under the exclusive lock, one "allowed" record for each
  // that is still there with the same bytes and not yet allowed, flushed to
  // disk. Returns those recorded. Raises EImportJournalError when the
  // journal cannot be read or written.
  std::vector<TJournalDamage> AllowDamaged(const std::vector<TJournalDamage>& damaged) override;

 private:
  void Append(const std::string& record);
  std::string path_;
};

// The entry's answer in words: "11 check lines accepted", "8 check lines
// accepted, 3 rejected", "all 11 check lines rejected", "no answer was
// recorded, so the server may have received it", "the import failed
// (<error>), and the server may have received it", "the import failed
// before it reached the server (<error>)".
std::string JournalAnswerText(const TJournalEntry& entry);

// The question asked before importing files again that the journal names:
// one sentence for each earlier entry, naming its files ("extpay.123 was
// imported into batch 9101 on 2026-12-16 at 10:42: 11 check lines
// accepted."; "... was sent to batch ..." when no answer came back), then
// "Import it again?" (or "Import them again?").
std::string RepeatImportQuestion(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files);

// The same sentences, then "Import it into batch 9102 as well?" (or "Import
// them ..."): asked before importing files into another batch of the same
// company and payroll.
std::string OtherBatchQuestion(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files,
                               int batch);

// The same sentences alone, as the other texts here begin ("extpay.123 was
// imported into batch 9101 on 2026-12-16 at 10:42: 11 check lines
// accepted."), without a space after the last; empty when no entry holds
// one of the files.
std::string EarlierImportsText(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files);

// The same sentences, then "Another import recorded it while this one was
// being prepared, so nothing was sent."
std::string ImportedMeanwhileText(const std::vector<TJournalEntry>& earlier, const std::vector<TJournalFile>& files);

// "The import journal "<path>" has a damaged line (line 7: <reason>), which
// may be the record of an earlier import of these files." (or "has 3
// damaged lines (lines 4, 7 and 9), which may hold ...").
std::string DamagedJournalText(const std::string& path, const std::vector<TJournalDamage>& damaged);

// The SHA-256 of the file's content as 64 lower-case hexadecimal digits;
// raises EFileError when it cannot be read.
std::string FileSHA256(const std::string& fileName);

}  // namespace tai
