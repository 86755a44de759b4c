// The import of the loaded Aloha files into the chosen payroll batch, as
// "Import timeclock data" runs it; the window and the headless import share
// it.
#pragma once

#include <vector>

#include "app/aloha/alohaconversion.h"
#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "app/companysettings.h"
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

// The import as the block "User clicked "Import timeclock data"": logs the
// options, saves the company's settings, asks before importing another
// Aloha company's files (No: nothing sent, the silent abort), then runs the
// import. Errors are logged once and raised.
TTimeClockImportOutcome RunImportAction(ICommonLogger& logger, IkwSettings& settings, TTavData& data,
                                        const std::vector<TAlohaBatch>& batches,
                                        const TAlohaImportOptions& options, const TMappingPages& pages,
                                        IProgressIndicator* progress = nullptr);

}  // namespace tai
