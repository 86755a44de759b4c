// The import journal's guard on every import: the files looked up before
// anything is converted or sent, the question when they were imported into
// the batch before, and the entry written before the file is sent and
// completed after the answer or the error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/importjournal.h"
#include "common/logging/logger.h"
#include "common/timeclockimportrun.h"

namespace tai {

// How the journal's question about files imported into the batch before is
// answered.
enum class TRepeatImport {
  Ask,     // GetDialogs().Confirm(question, No by default); No: the silent abort
  Refuse,  // raises EImportRefusedByJournal (headless without --again)
  Again,   // imports again; the log says so
};

// The journal refused the import (TRepeatImport::Refuse): nothing was sent.
// A silent abort for the window; the message is the journal's question.
class EImportRefusedByJournal : public EAbort {
 public:
  explicit EImportRefusedByJournal(std::string question) : EAbort(std::move(question)) {}
};

// Logs the journal and the files' SHA-256 as context items of the current
// block and looks the files up: when the server answered an earlier import
// of one of them into this batch, or may have received one, the journal's
// question is answered as `repeat` says. Damaged lines of the journal are
// warned of. A journal that cannot be read raises EImportJournalError
// ("... Nothing was sent.").
void CheckImportJournal(ICommonLogger& logger, const TImportJournal& journal, const std::string& server,
                        const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files,
                        TRepeatImport repeat);

// Records the import in the journal around its sending and logs what it
// records (the files with their SHA-256, the answer) in the import's block.
// A journal that cannot be written stops the import before it is sent
// (EImportJournalError, "... Nothing was sent."); one that cannot record the
// answer afterwards leaves the entry reading "may have been received",
// which is safe, and is warned of.
class TJournalRecorder : public ITimeClockImportRecorder {
 public:
  TJournalRecorder(ICommonLogger& logger, TImportJournal& journal, std::string server, TTavPayrollBatchDef batch,
                   std::vector<TJournalFile> files);

  void Sending(const TTimeClockImportData& data, int lines) override;
  void Answered(const TTimeClockImportOutcome& outcome) override;
  void Failed(const std::string& error, bool mayHaveBeenReceived) override;

 private:
  void Record(const std::function<void()>& write);
  std::string EntryDetails() const;

  ICommonLogger& logger_;
  TImportJournal& journal_;
  std::string server_;
  TTavPayrollBatchDef batch_;
  std::vector<TJournalFile> files_;
  TJournalEntry entry_;
};

}  // namespace tai
