// The import journal's guard on every import: the files looked up before
// anything is converted or sent, the questions when the journal holds them
// as imported before (into the batch, or into another batch of the same
// company and payroll) or has damaged lines, and the entry written before
// the file is sent and completed after the answer or the error. The entry is
// written only after one more look under the journal's exclusive lock, so
// that of two programs importing the same files at the same moment, one
// sends and the other refuses.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/journal/importjournal.h"
#include "common/logging/logger.h"
#include "common/timeclockimportrun.h"

namespace tai {

// How a question of the journal is answered.
enum class TRepeatImport {
  Ask,     // GetDialogs().Confirm(question, No by default); No: the silent abort
  Refuse,  // raises EImportRefusedByJournal (headless, unless allowed)
  Again,   // imports all the same; the log says so
};

// The answers to the journal's questions: files imported before (into the
// batch, or into another batch of the same company and payroll), and a
// journal with damaged lines (a damaged line may be the record that would
// have refused the import).
struct TJournalAnswers {
  TRepeatImport Repeat = TRepeatImport::Ask;
  TRepeatImport Damaged = TRepeatImport::Ask;
};

// The journal refused the import: nothing was sent. The message says why.
class EImportRefusedByJournal : public Exception {
 public:
  enum class TReason {
    ImportedBefore,  // the files were imported before (TRepeatImport::Refuse)
    Damaged,         // the journal has damaged lines (TRepeatImport::Refuse)
    Meanwhile,       // another import recorded them while this one was prepared
  };
  EImportRefusedByJournal(std::string message, TReason reason) : Exception(std::move(message)), reason_(reason) {}
  TReason Reason() const { return reason_; }

 private:
  TReason reason_;
};

// What the answers let pass: the entries the questions named. (Damaged
// lines the operator allowed are recorded as allowed in the journal itself.)
struct TJournalClearance {
  std::set<std::string> Entries;
};

// Logs the journal and the files' SHA-256 as context items of the current
// block and looks the files up; each question the journal raises (damaged
// lines, files imported into this batch, files imported into another batch
// of the same company and payroll) is answered as `answers` says. Damaged
// lines the answer allows are recorded as allowed in the journal at once, so
// that they stop no later import (a line damaged later still does). A
// journal that cannot be read or written raises EImportJournalError ("...
// Nothing was sent.").
TJournalClearance CheckImportJournal(ICommonLogger& logger, IImportJournal& journal, const std::string& server,
                                     const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files,
                                     const TJournalAnswers& answers);

// Records the import in the journal around its sending and logs what it
// records (the files with their SHA-256, the answer) in the import's block.
// Before the entry is written, the journal is looked at once more under its
// lock: an entry that the clearance does not hold, or a damaged line not
// allowed (written by another program meanwhile, or changed since it was
// allowed) refuses the import (EImportRefusedByJournal, nothing sent). A
// journal that cannot be written stops the import before it is sent
// (EImportJournalError, "... Nothing was sent."); one that cannot record the
// answer afterwards leaves the entry reading "may have been received", which
// is safe, and is warned of.
class TJournalRecorder : public ITimeClockImportRecorder {
 public:
  TJournalRecorder(ICommonLogger& logger, IImportJournal& journal, std::string server, TTavPayrollBatchDef batch,
                   std::vector<TJournalFile> files, TJournalClearance clearance = {});

  void Sending(const TTimeClockImportData& data, int lines) override;
  void Answered(const TTimeClockImportOutcome& outcome) override;
  void Failed(const std::string& error, bool mayHaveBeenReceived) override;

 private:
  void Recheck(const TJournalContents& now) const;
  void Record(const std::function<void()>& write);
  std::string EntryDetails() const;

  ICommonLogger& logger_;
  IImportJournal& journal_;
  std::string server_;
  TTavPayrollBatchDef batch_;
  std::vector<TJournalFile> files_;
  TJournalClearance clearance_;
  TJournalEntry entry_;
};

}  // namespace tai
