#include "app/importaction.h"

#include "app/aloha/alohafiles.h"
#include "app/aloha/alohaoptions.h"
#include "common/base/dialogs.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

constexpr const char* kImportCaption = "Import timeclock data";

// The D/B/D/T matcher of the source in use, or none (with the warning).
std::shared_ptr<IMatcher> DBDTMatcher(ICommonLogger& logger, const TAlohaImportOptions& options, const TMappingPages& pages) {
  TDBDTPage& page = options.TakeDBDTFromJobCodes ? pages.JobToDBDT : pages.BatchIDToDBDT;
  if (page.HasMatchTable()) return page.CreateMatcher();
  const char* what = options.TakeDBDTFromJobCodes ? "jobs" : "batch IDs";
  if (options.RateImport == kRateImportEmployeeRates)
    throw Exception(Format("If the \"Use Tavlora employee pay rates\" option is selected then Aloha %s must be "
                           "mapped to Tavlora D/B/D/Ts.",
                           {what}));
  logger.LogWarning(Format("Aloha %s are not mapped to Tavlora D/B/D/Ts", {what}));
  return nullptr;
}

// Records the import in the journal around its sending, and logs what it
// records in the import's block.
class TJournalRecorder : public ITimeClockImportRecorder {
 public:
  TJournalRecorder(ICommonLogger& logger, TImportJournal& journal, std::string server, TTavPayrollBatchDef batch,
                   std::vector<TJournalFile> files)
      : logger_(logger), journal_(journal), server_(std::move(server)), batch_(std::move(batch)),
        files_(std::move(files)) {}

  // A journal that cannot be written stops the import here: nothing is sent.
  void Sending(const TTimeClockImportData&, int lines) override {
    try {
      entry_ = journal_.Begin(server_, batch_, files_, lines);
    } catch (const EImportJournalError& e) {
      throw EImportJournalError(e.Message() + ". Nothing was sent.");
    }
    logger_.LogEvent(Format("Import journal: entry %s written before sending %d check line%s",
                            {entry_.Id, lines, lines == 1 ? "" : "s"}),
                     EntryDetails());
  }
  // The import has happened: a journal that cannot record its answer leaves
  // the entry reading "may have been received", which is safe, and is
  // warned of.
  void Answered(const TTimeClockImportOutcome& outcome) override {
    entry_.State = TJournalState::Answered;
    entry_.Accepted = outcome.Accepted;
    entry_.Rejected = outcome.Rejected;
    Record([&] { journal_.Complete(entry_, outcome.Accepted, outcome.Rejected); });
  }
  void Failed(const std::string& error, bool mayHaveBeenReceived) override {
    entry_.State = mayHaveBeenReceived ? TJournalState::Failed : TJournalState::NotSent;
    entry_.Error = error;
    Record([&] { journal_.Fail(entry_, error, mayHaveBeenReceived); });
  }

 private:
  template <class F>
  void Record(F write) {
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
  std::string EntryDetails() const {
    std::string details = "Journal: " + journal_.Path() + "\r\nServer: " + server_ +
                          Format("\r\nBatch: %d\r\nLines sent: %d", {batch_.PrBatchNbr, entry_.Lines});
    for (const TJournalFile& file : files_) details += "\r\nFile: " + file.Name + "\r\n  SHA-256: " + file.SHA256;
    return details;
  }

  ICommonLogger& logger_;
  TImportJournal& journal_;
  std::string server_;
  TTavPayrollBatchDef batch_;
  std::vector<TJournalFile> files_;
  TJournalEntry entry_;
};

// Looks the files up in the journal before anything is converted or sent:
// files already imported into this batch (answered, or maybe received) get
// the journal's question, answered as the caller says.
void CheckJournal(ICommonLogger& logger, const TImportJournal& journal, const std::string& server,
                  const TTavPayrollBatchDef& batch, const std::vector<TJournalFile>& files, TRepeatImport repeat) {
  logger.LogContextItem("Import journal", journal.Path());
  for (size_t i = 0; i < files.size(); ++i)
    logger.LogContextItem(Format("File #%d SHA-256", {static_cast<int>(i)}), files[i].SHA256);
  std::vector<TJournalDamage> damaged;
  const std::vector<TJournalEntry> earlier = journal.EarlierImports(server, batch, files, &damaged);
  for (const TJournalDamage& damage : damaged)
    logger.LogWarning(Format("Import journal \"%s\", line %d skipped: %s", {journal.Path(), damage.Line, damage.Reason}));
  if (earlier.empty()) return;
  const std::string question = RepeatImportQuestion(earlier, files);
  switch (repeat) {
    case TRepeatImport::Ask:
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

}  // namespace

std::vector<TJournalFile> JournalFiles(const std::vector<TAlohaBatch>& batches) {
  std::vector<TJournalFile> files;
  for (const TAlohaBatch& batch : batches)
    files.push_back({batch.FileName, batch.ContentSHA256.empty() ? FileSHA256(batch.FileName) : batch.ContentSHA256});
  return files;
}

TAlohaMatchers ConversionMatchers(ICommonLogger& logger, const TAlohaImportOptions& options,
                                  const TMappingPages& pages) {
  TAlohaMatchers matchers;
  std::shared_ptr<IMatcher> dbdt = DBDTMatcher(logger, options, pages);
  if (options.TakeDBDTFromJobCodes) matchers.JobToDBDT = dbdt;
  else matchers.BatchIDToDBDT = dbdt;
  matchers.EDCodes = pages.EDCodes.CreateMatcher();
  matchers.Jobs = pages.Jobs.HasMatchTable() ? pages.Jobs.CreateMatcher() : nullptr;
  return matchers;
}

TTimeClockImportData ConvertLoadedFiles(ICommonLogger& logger, TTavData& data,
                                        const std::vector<TAlohaBatch>& batches,
                                        const TAlohaImportOptions& options, const TMappingPages& pages,
                                        IProgressIndicator* progress) {
  std::unique_ptr<TTavEEData> employees = data.CreateEEData();
  TTavEEDataDBDTs employeeDBDTs(*employees);
  const TAlohaMatchers matchers = ConversionMatchers(logger, options, pages);

  TTimeClockImportData result;
  std::string text;
  TProgressScope scope(progress, "Converting Aloha file %d of %d (%d%%)", static_cast<int>(batches.size()));
  for (const TAlohaBatch& batch : batches) {
    TTimeClockImportData file = ConvertAlohaBatch(logger, batch, options, matchers, employeeDBDTs);
    text += file.FileText;
    result = file;
    scope.Step();
  }
  result.FileText = text;
  return result;
}

TTimeClockImportOutcome RunImportAction(ICommonLogger& logger, IkwSettings& settings, TTavData& data,
                                        const std::vector<TAlohaBatch>& batches,
                                        const TAlohaImportOptions& options, const TMappingPages& pages,
                                        IProgressIndicator* progress, const TImportJournalUse& journalUse) {
  TTimeClockImportOutcome outcome;
  LogBlock block(logger, Format("User clicked \"%s\"", {kImportCaption}));
  try {
    LogAlohaOptions(logger, options);
    const TTavPayrollBatchDef batch = data.GetBatch();
    SaveCompanySettings(logger, settings, batch, options, pages);
    KwAssert(!batches.empty(), "RunImportAction: no Aloha file loaded");
    const std::string code = batches.front().CompanyCode;
    if (!AlohaCompanyMatches(code, batch.CustomCoNbr, batch.CoName) &&
        !GetDialogs().Confirm(DifferentCompanyQuestion(Trim(code), Trim(batch.CoName), Trim(batch.CustomCoNbr)),
                              TDefaultAnswer::No))
      throw EAbort();
    const std::shared_ptr<TImportJournal> journal =
        journalUse.Journal ? journalUse.Journal : TImportJournal::OpenUserJournal();
    const std::vector<TJournalFile> files = JournalFiles(batches);
    CheckJournal(logger, *journal, data.ServerAddress(), batch, files, journalUse.Repeat);
    TJournalRecorder recorder(logger, *journal, data.ServerAddress(), batch, files);
    outcome = RunTimeclockImport(
        logger, batch, *data.GetConnection(),
        [&](TTimeClockImportData& importData) {
          importData = ConvertLoadedFiles(logger, data, batches, options, pages, progress);
        },
        &recorder);
  } catch (...) {
    logger.PassthroughException();
  }
  return outcome;
}

}  // namespace tai
