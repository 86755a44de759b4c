// What the main window keeps per company, without the window: the four
// mapping pages, and the saving and loading of a company's options and
// mapping texts where the mappings are kept (this user's settings, or the
// team database: mappingstore.h). The window and the headless import share
// these.
#pragma once

#include <string>
#include <vector>

#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "app/mappingpages.h"
#include "app/team/mappingstore.h"
#include "app/team/settingsmappings.h"
#include "common/logging/logger.h"
#include "common/tavapi/tavdata.h"

namespace tai {

// The four pages the settings and the import work with; the window's pages
// live in its frames, the commands' in a TMappingPageSet.
struct TMappingPages {
  TEDCodePage& EDCodes;
  TJobsPage& Jobs;
  TDBDTPage& BatchIDToDBDT;
  TDBDTPage& JobToDBDT;
};

// Four pages of its own, for work without the window.
struct TMappingPageSet {
  TEDCodePage EDCodes;
  TJobsPage Jobs;
  TDBDTPage BatchIDToDBDT{true};
  TDBDTPage JobToDBDT{false};
  TMappingPages Pages() { return {EDCodes, Jobs, BatchIDToDBDT, JobToDBDT}; }
};

// The company as its mappings are kept: with the server `data` is
// connected to.
TMappedCompany MappedCompany(const TTavData& data, const TTavCompanyDef& company);

// The options, the E/D mapping and the three other mapping texts, each a
// step of its own: a failing step is logged and the others still run. Where
// the mappings cannot be stored (the team database cannot be reached:
// EMappingStoreError), or the operator cancelled the wait, the save stops
// and raises; the pages keep what they hold, and the next save stores it.
void SaveCompanySettings(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                         const TAlohaImportOptions& options, const TMappingPages& pages);
// The three mapping texts of the job and D/B/D/T pages (each step guarded
// as above).
void SaveMappingTexts(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                      const TMappingPages& pages);

// The company's options: TakeDBDTFromJobCodes defaults to true with a
// stored job-to-D/B/D/T mapping, else false with a stored batch-ID mapping,
// else to `current`'s. A failure is logged and gives `current`; one of the
// store (EMappingStoreError) or a Cancel raises.
TAlohaImportOptions LoadCompanyOptions(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                                       const TAlohaImportOptions& current);
// The E/D page bound with the client's text, then the mapping pages bound.
void BindCompanyPages(IMappingStore& store, const TMappedCompany& company, TTavData& data, const TMappingPages& pages,
                      const std::vector<TAlohaBatch>& batches);
// Both of the above: the options, then the pages.
TAlohaImportOptions LoadCompanySettings(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                                        const TAlohaImportOptions& current, TTavData& data, const TMappingPages& pages,
                                        const std::vector<TAlohaBatch>& batches);
// Every page's matches remembered as kept, for Auto-map to learn from (the
// import keeps them), in one write; logged as one event. A failure is
// logged, not raised (the import it follows has been made).
// Matches are learned at `client` (LearnedMatchClient).
void RememberKeptMatches(ICommonLogger& logger, IMappingStore& store, const TMappingPages& pages,
                         const std::string& client);

// The client Auto-map learns a company's matches at: its server and the
// client's internal number.
std::string LearnedMatchClient(const TTavData& data, const TTavCompanyDef& company);
std::string LearnedMatchClient(const TMappedCompany& company);

// The job page and both D/B/D/T pages bound with the company's texts, its
// datasets and the loaded files.
void BindMappingPages(IMappingStore& store, const TMappedCompany& company, TTavData& data, const TMappingPages& pages,
                      const std::vector<TAlohaBatch>& batches);

}  // namespace tai
