/*
 * Guards an import with the journal: CheckImportJournal looks for earlier imports before anything
 * is sent, and TJournalRecorder writes an entry around the sending. The check returns when the
 * import may go on and throws when it may not. Sending must come before Answered or Failed,
 * because both complete the entry that Sending got from the journal. A journal failure before the
 * sending is thrown, while one afterwards is only logged as a warning.
 */
#include "app/importjournalguard.h"

#include "common/base/dialogs.h"
#include "common/base/format.h"

namespace tai {

TJournalRecorder::TJournalRecorder(ICommonLogger& logger, TImportJournal& journal, std::string server,
                                   TTavPayrollBatchDef batch, std::vector<TJournalFile> files)
    : logger_(logger), journal_(journal), server_(std::move(server)), batch_(std::move(batch)),
      files_(std::move(files)) {}

void TJournalRecorder::Sending(const TTimeClockImportData&, int lines) {
  try {
    // Keeps the returned entry, whose Id ties the later answer or error to this record.
    entry_ = journal_.Begin(server_, batch_, files_, lines);
  } catch (const EImportJournalError& e) {
    throw EImportJournalError(e.Message() + ". Nothing was sent.");
  }
  logger_.LogEvent(Format("Import journal: entry %s written before sending %d check line%s",
                          {entry_.Id, lines, lines == 1 ? "" : "s"}),
                   EntryDetails());
}

void TJournalRecorder::Answered(const TTimeClockImportOutcome& outcome) {
  // The state and counts are set before Record runs, because its log message is worded from
  // entry_.
  entry_.State = TJournalState::Answered;
  entry_.Accepted = outcome.Accepted;
  entry_.Rejected = outcome.Rejected;
  Record([&] { journal_.Complete(entry_, outcome.Accepted, outcome.Rejected); });
}

void TJournalRecorder::Failed(const std::string& error, bool mayHaveBeenReceived) {
  // NotSent is the one state that MayHaveBeenReceived answers with false, so the flag may be false
  // only when the server surely got nothing.
  entry_.State = mayHaveBeenReceived ? TJournalState::Failed : TJournalState::NotSent;
  entry_.Error = error;
  Record([&] { journal_.Fail(entry_, error, mayHaveBeenReceived); });
}

// Runs the write and logs the completed entry. No std::exception leaves it: the sending is over by
// now, and a journal error must not replace the import's own outcome.
void TJournalRecorder::Record(const std::function<void()>& write) {
  try {
    write();
    logger_.LogEvent(Format("Import journal: entry %s completed: %s", {entry_.Id, JournalAnswerText(entry_)}),
                     EntryDetails());
  } catch (const std::exception& e) {
    logger_.LogWarning(Format("Import journal: the end of entry %s could not be recorded, so it reads \"may have "
                              "been received\": %s",
                              {entry_.Id, std::string(e.what())}));
  }
}

std::string TJournalRecorder::EntryDetails() const {
  std::string details = "Journal: " + journal_.Path() + "\r\nServer: " + server_ +
                        Format("\r\nBatch: %d\r\nLines sent: %d", {batch_.PrBatchNbr, entry_.Lines});
  for (const TJournalFile& file : files_) details += "\r\nFile: " + file.Name + "\r\n  SHA-256: " + file.SHA256;
  return details;
}

void CheckImportJournal(ICommonLogger& logger, const TImportJournal& journal, const std::string& server,
                        const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files, TRepeatImport repeat) {
  logger.LogContextItem("Import journal", journal.Path());
  // Files are numbered from 0 in these items.
  for (size_t i = 0; i < files.size(); ++i)
    logger.LogContextItem(Format("File #%d SHA-256", {static_cast<int>(i)}), files[i].SHA256);
  std::vector<TJournalDamage> damaged;
  std::vector<TJournalEntry> earlier;
  try {
    earlier = journal.EarlierImports(server, batch, files, &damaged);
  } catch (const EImportJournalError& e) {
    throw EImportJournalError(e.Message() + ". Nothing was sent.");
  }
  // Warned of before the early return, so damage is logged even when no earlier import was found.
  for (const TJournalDamage& damage : damaged)
    logger.LogWarning(Format("Import journal \"%s\", line %d skipped: %s", {journal.Path(), damage.Line, damage.Reason}));
  if (earlier.empty()) return;
  const std::string question = RepeatImportQuestion(earlier, files);
  switch (repeat) {
    case TRepeatImport::Ask:
      // No is the default answer, so the import is repeated only on an explicit yes; otherwise
      // EAbort ends it.
      if (GetDialogs().Confirm(question, TDefaultAnswer::No)) {
        logger.LogEvent("Import journal: the operator chose to import the files again", question);
        return;
      }
      logger.LogEvent("Import journal: not imported again", question);
      throw EAbort();
    case TRepeatImport::Refuse:
      logger.LogWarning("Import journal: not imported again, nothing was sent", question);
      throw EImportRefusedByJournal(question);
    case TRepeatImport::Again:
      logger.LogEvent("Import journal: imported again as asked", question);
      return;
  }
}

}  // namespace tai
