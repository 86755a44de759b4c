#include "app/importaction.h"


#include "app/aloha/alohafiles.h"
#include "app/aloha/alohaoptions.h"
#include "app/team/journalhome.h"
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
  // Employee pay rates cannot do without the mapping, so this raises; with another rate option the
  // import goes on without a D/B/D/T matcher.
  if (options.RateImport == kRateImportEmployeeRates)
    throw Exception(Format("If the \"Use Tavlora employee pay rates\" option is selected then Aloha %s must be "
                           "mapped to Tavlora D/B/D/Ts.",
                           {what}));
  logger.LogWarning(Format("Aloha %s are not mapped to Tavlora D/B/D/Ts", {what}));
  return nullptr;
}

}  // namespace

std::vector<TJournalFile> JournalFiles(const std::vector<TAlohaBatch>& batches) {
  std::vector<TJournalFile> files;
  // The hash stored with the batch is preferred, as it stands for the content that was loaded; the
  // file is read again only when there is none.
  for (const TAlohaBatch& batch : batches)
    files.push_back({batch.FileName, batch.ContentSHA256.empty() ? FileSHA256(batch.FileName) : batch.ContentSHA256});
  return files;
}

TAlohaMatchers ConversionMatchers(ICommonLogger& logger, const TAlohaImportOptions& options,
                                  const TMappingPages& pages) {
  TAlohaMatchers matchers;
  std::shared_ptr<IMatcher> dbdt = DBDTMatcher(logger, options, pages);
  // One of the two D/B/D/T matchers is set and the other keeps its default, so the conversion sees
  // a single source.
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
  // Built on *employees, so it is declared after it and destroyed before it.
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
  // Files A, B and C give the text A+B+C in loading order; the other fields are those of C, the
  // last file converted.
  result.FileText = text;
  return result;
}

TTimeClockImportOutcome RunImportAction(ICommonLogger& logger, IkwSettings& settings, IMappingStore& mappings,
                                        TTavData& data, const std::vector<TAlohaBatch>& batches,
                                        const TAlohaImportOptions& options, const TMappingPages& pages,
                                        IProgressIndicator* progress, const TImportJournalUse& journalUse) {
  TTimeClockImportOutcome outcome;
  LogBlock block(logger, Format("User clicked \"%s\"", {kImportCaption}));
  try {
    LogAlohaOptions(logger, options);
    const TTavPayrollBatchDef batch = data.GetBatch();
    try {
      SaveCompanySettings(logger, mappings, MappedCompany(data, batch), options, pages);
    } catch (const EMappingStoreError& e) {
      // The import goes by the pages as they are; whether it may go while
      // the team database is away is the journal's to say.
      logger.LogWarning(e.Message() + ". The import uses the mappings the pages show; they are stored once " +
                        mappings.Where() + " can be reached again.");
    }
    KwAssert(!batches.empty(), "RunImportAction: no Aloha file loaded");
    const std::string code = batches.front().CompanyCode;
    if (!AlohaCompanyMatches(code, batch.CustomCoNbr, batch.CoName) &&
        !GetDialogs().Confirm(DifferentCompanyQuestion(Trim(code), Trim(batch.CoName), Trim(batch.CustomCoNbr)),
                              TDefaultAnswer::No))
      throw EAbort();
    TMemorySecretStore noStore(false);
    const TWithoutTeamJournal withoutTeam = [&](const std::string& reason) {
      switch (journalUse.WithoutTeamJournal) {
        case TRepeatImport::Again:
          logger.LogWarning(reason + ". The import is recorded on this PC, to be added to the team's journal later.");
          return true;
        case TRepeatImport::Ask:
          // No, after the reason was shown: nothing sent, nothing more said.
          if (!GetDialogs().Confirm(WithoutTeamJournalQuestion(reason), TDefaultAnswer::No)) throw EAbort();
          return true;
        case TRepeatImport::Refuse:
          break;
      }
      return false;
    };
    const IImportJournalPtr journal =
        journalUse.Journal ? journalUse.Journal
                           : OpenImportJournal(settings, journalUse.Store ? *journalUse.Store : noStore, withoutTeam);
    const std::vector<TJournalFile> files = JournalFiles(batches);
    TJournalClearance clearance =
        CheckImportJournal(logger, *journal, data.ServerAddress(), batch, files, journalUse.Answers);
    TJournalRecorder recorder(logger, *journal, data.ServerAddress(), batch, files, std::move(clearance));
    outcome = RunTimeclockImport(
        logger, batch, *data.GetConnection(),
        [&](TTimeClockImportData& importData) {
          importData = ConvertLoadedFiles(logger, data, batches, options, pages, progress);
        },
        &recorder);
    // The matches this import used are the operator's: Auto-map learns them.
    RememberKeptMatches(logger, mappings, pages, LearnedMatchClient(data, batch));
  } catch (...) {
    logger.PassthroughException();
  }
  return outcome;
}

}  // namespace tai
