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
// <kind> is "begin", "answer" or "error". Values are escaped: every byte
// below 0x21, 0x7F, "%", "=" and "," is written as "%" and two upper-case
// hexadecimal digits. "sum" is the first 16 hexadecimal digits of the
// SHA-256 of the line before " sum=", so that a torn or damaged line is
// recognised, reported with its line number and skipped; the other lines
// are still read. Keys:
//   begin:  id, when (local "yyyy-mm-dd hh:nn:ss"), server, clnbr, client,
//           clientname, conbr, company, companyname, batch (the internal
//           batch number), payroll (internal payroll number), lines, and
//           one "file=<sha256>,<name>" for each file
//   answer: id, when, accepted, rejected
//   error:  id, when, received ("maybe" or "no"), error (the message)
// Unknown keys are ignored, so later versions can add some.
#pragma once

#include <cstdint>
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

  // Answered, Failed or NoAnswer: the server has it, or may have it.
  bool MayHaveBeenReceived() const { return State != TJournalState::NotSent; }
};

// A line that could not be read.
struct TJournalDamage {
  int Line = 0;  // counted from 1
  std::string Reason;
};

struct TJournalContents {
  std::vector<TJournalEntry> Entries;  // in the order they were begun
  std::vector<TJournalDamage> Damaged;
};

// Which entries to list; empty fields match every entry.
struct TJournalFilter {
  int32_t Batch = 0;  // the internal batch number; 0: any
  // A file's name as given, its name without folder, or (when it names a
  // readable file) its content.
  std::string File;
};

class TImportJournal {
 public:
  // The journal at a given path (tests, or a folder of one's own).
  explicit TImportJournal(std::string path);

  // "$XDG_DATA_HOME/tavlora-aloha-import/imports.journal" (the data folder
  // defaults to ~/.local/share); raises EImportJournalError when the user
  // has no data folder.
  static std::string UserJournalPath();
  static std::shared_ptr<TImportJournal> OpenUserJournal();

  const std::string& Path() const { return path_; }

  // Every entry; damaged lines are listed, not raised. A journal that does
  // not exist yet is empty; one that cannot be read raises
  // EImportJournalError.
  TJournalContents Read() const;
  // The entries the filter matches (and every damaged line).
  TJournalContents List(const TJournalFilter& filter) const;

  // The entries of this server's batch that hold the content of one of the
  // files and that the server answered or may have received (in the order
  // they were begun); the journal's damaged lines go to `damaged` when given.
  std::vector<TJournalEntry> EarlierImports(const std::string& server, const TTavPayrollBatchDef& batch,
                                            const std::vector<TJournalFile>& files,
                                            std::vector<TJournalDamage>* damaged = nullptr) const;

  // Writes the entry and flushes it to disk (creating the folder with mode
  // 0700 and the file with mode 0600) before the import is sent; returns it
  // with its Id and When. Raises EImportJournalError when it cannot be
  // written: then nothing may be sent.
  TJournalEntry Begin(const std::string& server, const TTavPayrollBatchDef& batch,
                      const std::vector<TJournalFile>& files, int lines);
  // The server's answer to a begun entry.
  void Complete(const TJournalEntry& entry, int accepted, int rejected);
  // The error that ended a begun entry; mayHaveBeenReceived false only when
  // the import surely did not reach the server.
  void Fail(const TJournalEntry& entry, const std::string& error, bool mayHaveBeenReceived);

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

// The SHA-256 of the file's content as 64 lower-case hexadecimal digits;
// raises EFileError when it cannot be read.
std::string FileSHA256(const std::string& fileName);

}  // namespace tai
