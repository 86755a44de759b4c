// The operator's Aloha import options as the settings store keeps them for
// each company, and as the log records them.
//
// Stored under a key path P (the company's settings path + "\AlohaOptions"),
// one value each, written in this order: "Summarize", "TakeDBDTFromJobCodes",
// "ImportJobCodes" (booleans, "1"/"0"), "RateImport" (0, 1 or 2) and
// "IgnoreNotMappedFields" (boolean).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/aloha/alohaimportoptions.h"
#include "common/base/kwsettings.h"
#include "common/logging/logger.h"

namespace tai {

// The options stored under P. Missing or malformed values read as false and
// 0; a "RateImport" other than 0, 1 or 2 reads as 0; "TakeDBDTFromJobCodes"
// is the given default while P holds no value of that name; "ImportJobCodes"
// is false whenever D/B/D/T comes from job codes. Registry errors propagate.
TAlohaImportOptions LoadAlohaOptions(IkwSettings& settings, const std::string& path,
                                     bool defaultTakeDBDTFromJobCodes);
void SaveAlohaOptions(const TAlohaImportOptions& options, IkwSettings& settings, const std::string& path);

// The values stored for the options, name and text, in the order written.
std::vector<std::pair<std::string, std::string>> AlohaOptionValues(const TAlohaImportOptions& options);
// The options of stored values (name to text), read as LoadAlohaOptions
// reads them: a value absent reads as empty text.
TAlohaImportOptions AlohaOptionsFromValues(const std::map<std::string, std::string>& values,
                                           bool defaultTakeDBDTFromJobCodes);

// The options as context items of the current log block: "Summarize",
// "Take DBDT from job codes", "Import job codes" (only when D/B/D/T does not
// come from job codes), "Rate Import" and "Ignore not mapped fields". A
// RateImport outside 0-2 is an assertion failure.
void LogAlohaOptions(ICommonLogger& logger, const TAlohaImportOptions& options);

}  // namespace tai
