// A selection of Aloha export files, loaded together: all of them come
// from one Aloha company, or none is loaded.
#pragma once

#include <string>
#include <vector>

#include "app/aloha/alohaparser.h"
#include "common/logging/logger.h"

namespace tai {

// Loads the files in order, as the block "User selected Aloha export
// files" with the items "File #0", "File #1", ...; raises "Files %s and %s
// contain data for different companies (%s and %s)" when a file's company
// code differs from the previous file's (exactly, untrimmed). On any
// failure nothing is returned: the caller keeps no file.
std::vector<TAlohaBatch> LoadAlohaFileSelection(ICommonLogger& logger, const std::vector<std::string>& fileNames);

// Whether the Aloha company code, trimmed, equals the company number or the
// company name, trimmed, letter case ignored.
bool AlohaCompanyMatches(const std::string& alohaCompanyCode, const std::string& companyNumber,
                         const std::string& companyName);

// The question asked before importing a company's files into another
// company's batch.
std::string DifferentCompanyQuestion(const std::string& alohaCompanyCode, const std::string& companyName,
                                     const std::string& companyNumber);

}  // namespace tai
