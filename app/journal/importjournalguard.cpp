#include "app/journal/importjournalguard.h"

#include "common/base/dialogs.h"
#include "common/base/format.h"

namespace tai {

namespace {

using TReason = EImportRefusedByJournal::TReason;

// Answers one question of the journal; returns when the import may go on.
void Answer(ICommonLogger& logger, const std::string& question, TRepeatImport answer, TReason reason) {
  // Returning means the import goes on; every refusal leaves by an exception, so callers have no
  // result to test. The question is logged in each case, as the record of what was decided and
  // about what.
  switch (answer) {
    case TRepeatImport::Ask:
      if (GetDialogs().Confirm(question, TDefaultAnswer::No)) {
        logger.LogEvent("Import journal: the operator chose to import all the same", question);
        return;
      }
      logger.LogEvent("Import journal: not imported", question);
      throw EAbort();
    case TRepeatImport::Refuse:
      logger.LogWarning("Import journal: not imported, nothing was sent", question);
      throw EImportRefusedByJournal(question, reason);
    case TRepeatImport::Again:
      logger.LogEvent("Import journal: imported all the same, as asked", question);
      return;
  }
}

// Records the damaged lines as allowed, so that they stop no later import.
void AllowDamagedLines(ICommonLogger& logger, IImportJournal& journal, const std::vector<TJournalDamage>& damaged) {
  std::vector<TJournalDamage> recorded;
  try {
    recorded = journal.AllowDamaged(damaged);
  } catch (const EImportJournalError& e) {
    throw EImportJournalError(e.Message() + ". Nothing was sent.");
  }
  for (const TJournalDamage& damage : recorded)
    logger.LogEvent(Format("Import journal \"%s\", line %d recorded as allowed: it no longer stops an import",
                           {journal.Where(), damage.Line}),
                    "SHA-256 of the line: " + damage.SHA256);
}

}  // namespace

TJournalRecorder::TJournalRecorder(ICommonLogger& logger, IImportJournal& journal, std::string server,
                                   TTavPayrollBatchDef batch, std::vector<TJournalFile> files,
                                   TJournalClearance clearance)
    : logger_(logger), journal_(journal), server_(std::move(server)), batch_(std::move(batch)),
      files_(std::move(files)), clearance_(std::move(clearance)) {}

void TJournalRecorder::Recheck(const TJournalContents& now) const {
  const TEarlierImports earlier = FindEarlierImports(now, server_, batch_, files_);
  std::vector<TJournalEntry> unseen;
  for (const auto* entries : {&earlier.SameBatch, &earlier.OtherBatch})
    for (const TJournalEntry& entry : *entries)
      if (!clearance_.Entries.contains(entry.Id)) unseen.push_back(entry);
  if (!unseen.empty()) throw EImportRefusedByJournal(ImportedMeanwhileText(unseen, files_), TReason::Meanwhile);
  if (!earlier.Damaged.empty())
    throw EImportRefusedByJournal(DamagedJournalText(journal_.Where(), earlier.Damaged) + " Nothing was sent.",
                                  TReason::Meanwhile);
}

void TJournalRecorder::Sending(const TTimeClockImportData&, int lines) {
  try {
    // entry_ is assigned only when Begin returns, so after a refusal or an error it holds no new
    // Id.
    entry_ = journal_.Begin(server_, batch_, files_, lines, [this](const TJournalContents& now) { Recheck(now); });
  } catch (const EImportJournalError& e) {
    throw EImportJournalError(e.Message() + ". Nothing was sent.");
  } catch (const EImportRefusedByJournal& e) {
    logger_.LogWarning("Import journal: not imported, nothing was sent", e.Message());
    throw;
  }
  logger_.LogEvent(Format("Import journal: entry %s written before sending %d check line%s",
                          {entry_.Id, lines, lines == 1 ? "" : "s"}),
                   EntryDetails());
}

// entry_ is brought up to date in memory too, because Complete changes only the journal and Record
// builds its log text from entry_.
void TJournalRecorder::Answered(const TTimeClockImportOutcome& outcome) {
  entry_.State = TJournalState::Answered;
  entry_.Accepted = outcome.Accepted;
  entry_.Rejected = outcome.Rejected;
  Record([&] { journal_.Complete(entry_, outcome.Accepted, outcome.Rejected); });
}

void TJournalRecorder::Failed(const std::string& error, bool mayHaveBeenReceived) {
  entry_.State = mayHaveBeenReceived ? TJournalState::Failed : TJournalState::NotSent;
  entry_.Error = error;
  Record([&] { journal_.Fail(entry_, error, mayHaveBeenReceived); });
}

// Swallows the exception on purpose: the import is already over, and a journal error must not hide
// its outcome from the caller. The completion is logged only after the write succeeded.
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
  std::string details = "Journal: " + journal_.Where() + "\r\nServer: " + server_ +
                        Format("\r\nBatch: %d\r\nLines sent: %d", {batch_.PrBatchNbr, entry_.Lines});
  for (const TJournalFile& file : files_) details += "\r\nFile: " + file.Name + "\r\n  SHA-256: " + file.SHA256;
  return details;
}

TJournalClearance CheckImportJournal(ICommonLogger& logger, IImportJournal& journal, const std::string& server,
                                     const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files,
                                     const TJournalAnswers& answers) {
  logger.LogContextItem("Import journal", journal.Where());
  for (size_t i = 0; i < files.size(); ++i)
    logger.LogContextItem(Format("File #%d SHA-256", {static_cast<int>(i)}), files[i].SHA256);
  TEarlierImports earlier;
  try {
    earlier = journal.EarlierImports(server, batch, files);
  } catch (const EImportJournalError& e) {
    throw EImportJournalError(e.Message() + ". Nothing was sent.");
  }
  for (const TJournalDamage& damage : earlier.Damaged)
    logger.LogWarning(Format("Import journal \"%s\", line %d skipped: %s", {journal.Where(), damage.Line, damage.Reason}));
  if (!earlier.Damaged.empty()) {
    Answer(logger, DamagedJournalText(journal.Where(), earlier.Damaged) + " Import all the same?", answers.Damaged,
           TReason::Damaged);
    AllowDamagedLines(logger, journal, earlier.Damaged);
  }
  TJournalClearance clearance;
  if (!earlier.SameBatch.empty())
    Answer(logger, RepeatImportQuestion(earlier.SameBatch, files), answers.Repeat, TReason::ImportedBefore);
  if (!earlier.OtherBatch.empty())
    Answer(logger, OtherBatchQuestion(earlier.OtherBatch, files, batch.PrBatchNbr), answers.Repeat,
           TReason::ImportedBefore);
  for (const auto* entries : {&earlier.SameBatch, &earlier.OtherBatch})
    for (const TJournalEntry& entry : *entries) clearance.Entries.insert(entry.Id);
  return clearance;
}

}  // namespace tai
