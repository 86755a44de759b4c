// What the main window keeps per company, without the window: the four
// mapping pages, and the saving and loading of a company's options and
// mapping texts in the settings store. The window and the headless import
// share these.
#pragma once

#include <string>
#include <vector>

#include "app/alohaimportoptions.h"
#include "app/alohaparser.h"
#include "app/mappingpages.h"
#include "common/base/kwsettings.h"
#include "common/logging/logger.h"
#include "common/tavdata.h"

namespace tai {

struct TMappingPages {
  TEDCodePage EDCodes;
  TJobsPage Jobs;
  TDBDTPage BatchIDToDBDT{true};
  TDBDTPage JobToDBDT{false};
};

// The settings paths of a company: C for its client, K for itself.
std::string EDCodeMappingPath(const TTavCompanyDef& company);     // C\EDCodeMapping\DataPacket
std::string JobsMappingPath(const TTavCompanyDef& company);       // K\JobsMapping\DataPacket
std::string DBDTMappingPath(const TTavCompanyDef& company);       // K\DBDTMapping\DataPacket
std::string JobToDBDTMappingPath(const TTavCompanyDef& company);  // K\JobToDBDTMapping\DataPacket
std::string AlohaOptionsPath(const TTavCompanyDef& company);      // K\AlohaOptions

// The options, the E/D mapping and the three other mapping texts, each a
// step of its own: a failing step is logged and the others still run.
void SaveCompanySettings(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                         const TAlohaImportOptions& options, TMappingPages& pages);
// The three mapping texts of the job and D/B/D/T pages (each step guarded).
void SaveMappingTexts(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                      TMappingPages& pages);

// The company's options (TakeDBDTFromJobCodes defaulting to true with a
// stored job-to-D/B/D/T mapping, else false with a stored batch-ID mapping,
// else `currentSource`; a failure is logged and leaves `current`), then the
// E/D page bound with the client's text and the mapping pages bound.
TAlohaImportOptions LoadCompanySettings(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                                        const TAlohaImportOptions& current, TTavData& data, TMappingPages& pages,
                                        const std::vector<TAlohaBatch>& batches);
// The job page and both D/B/D/T pages bound with the company's texts, its
// datasets and the loaded files.
void BindMappingPages(IkwSettings& settings, const TTavCompanyDef& company, TTavData& data, TMappingPages& pages,
                      const std::vector<TAlohaBatch>& batches);

}  // namespace tai
