// The import of the loaded Aloha files into the chosen payroll batch, as
// "Import timeclock data" runs it; the window and the headless import share
// it.
#pragma once

#include <vector>

#include "app/aloha/alohaconversion.h"
#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "app/companysettings.h"
#include "app/journal/importjournal.h"
#include "app/journal/importjournalguard.h"
#include "common/tavapi/secretstore.h"
#include "common/base/kwsettings.h"
#include "common/base/waitindicator.h"
#include "common/logging/logger.h"
#include "common/tavapi/tavdata.h"
#include "common/timeclockimportrun.h"

namespace tai {

// The pages' matchers as the conversion uses them. Raises when the options
// need a D/B/D/T mapping that the source page lacks; warns when it lacks one
// the options can do without.
TAlohaMatchers ConversionMatchers(ICommonLogger& logger, const TAlohaImportOptions& options,
                                  const TMappingPages& pages);

// Every loaded file converted with the options and the pages' matchers,
// joined into one import file (summarizing works within each file). The
// progress, when given, counts the files.
TTimeClockImportData ConvertLoadedFiles(ICommonLogger& logger, TTavData& data,
                                        const std::vector<TAlohaBatch>& batches,
                                        const TAlohaImportOptions& options, const TMappingPages& pages,
                                        IProgressIndicator* progress = nullptr);

// The journal an import is recorded in, and the answers to its questions.
struct TImportJournalUse {
  // Null: the journal the settings name (the team's once this computer has
  // joined a team, else the user's), with the team database's password
  // from `Store` (null: none is saved).
  IImportJournalPtr Journal;
  ISecretStorePtr Store;
  TJournalAnswers Answers;
  // When the team database cannot be reached: Refuse sends nothing, Again
  // records the import on this PC (to be added to the team's journal
  // later), Ask asks first (No by default).
  TRepeatImport WithoutTeamJournal = TRepeatImport::Refuse;
};

// The loaded files as the journal records them (name and content hash).
std::vector<TJournalFile> JournalFiles(const std::vector<TAlohaBatch>& batches);

// The import as the block "User clicked "Import timeclock data"": logs the
// options, saves the company's settings, asks before importing another
// Aloha company's files (No: nothing sent, the silent abort), looks the
// files up in the journal (files already imported into this batch: the
// journal's question, answered as `journal` says), then runs the import,
// recorded in the journal before it is sent and completed after the answer
// or the error; the log block shows the entry (files with their SHA-256,
// the answer). A journal that cannot be read or written stops the import
// before anything is sent (EImportJournalError). Errors are logged once and
// raised.
//
// The company's settings are saved to and learned in `mappings`, where its
// pages were loaded from; where they cannot be saved there (the team
// database is away) the import goes on with the pages as they are, and the
// journal decides whether it may go.
TTimeClockImportOutcome RunImportAction(ICommonLogger& logger, IkwSettings& settings, IMappingStore& mappings,
                                        TTavData& data, const std::vector<TAlohaBatch>& batches,
                                        const TAlohaImportOptions& options, const TMappingPages& pages,
                                        IProgressIndicator* progress = nullptr,
                                        const TImportJournalUse& journal = {});

}  // namespace tai
