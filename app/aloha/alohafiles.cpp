/*
 * Loads a selection of Aloha files as one unit and compares company identities. Each file goes
 * through LoadAlohaExportFile, after which the company codes are compared across the batches. The
 * remaining functions let a caller match the Aloha company with the chosen one and word the
 * question to ask when they differ.
 */
#include "app/aloha/alohafiles.h"

#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

std::vector<TAlohaBatch> LoadAlohaFileSelection(ICommonLogger& logger, const std::vector<std::string>& fileNames) {
  std::vector<TAlohaBatch> batches;
  LogBlock block(logger, "User selected Aloha export files");
  try {
    // All names are logged before the first load, so the log shows the whole selection even if an
    // early file fails.
    for (size_t i = 0; i < fileNames.size(); ++i)
      logger.LogContextItem(Format("File #%d", {static_cast<int64_t>(i)}), fileNames[i]);
    for (const std::string& name : fileNames) {
      try {
        batches.push_back(LoadAlohaExportFile(logger, name));
      } catch (const std::exception& e) {
        // Among several files, the operator must learn which one is bad.
        if (fileNames.size() < 2 || dynamic_cast<const EAbort*>(&e)) throw;
        throw Exception(Format("Aloha export file %s cannot be loaded: %s", {name, std::string(e.what())}));
      }
    }
    // Comparing neighbours is enough, since equality carries along the chain. An empty or single
    // selection skips the loop.
    for (size_t i = 1; i < batches.size(); ++i) {
      const TAlohaBatch& previous = batches[i - 1];
      const TAlohaBatch& current = batches[i];
      if (previous.CompanyCode != current.CompanyCode)
        throw Exception(Format("Files %s and %s contain data for different companies (%s and %s)",
                               {previous.FileName, current.FileName, previous.CompanyCode, current.CompanyCode}));
    }
  } catch (...) {
    logger.PassthroughException();
  }
  return batches;
}

bool AlohaCompanyMatches(const std::string& alohaCompanyCode, const std::string& companyNumber,
                         const std::string& companyName) {
  const std::string code = Trim(alohaCompanyCode);
  return SameText(code, Trim(companyNumber)) || SameText(code, Trim(companyName));
}

std::string DifferentCompanyQuestion(const std::string& alohaCompanyCode, const std::string& companyName,
                                     const std::string& companyNumber) {
  return Format("You are about to import timeclock information from \"%s\" company into \"%s\" (%s) company. "
                "Do you want to proceed?",
                {alohaCompanyCode, companyName, companyNumber});
}

}  // namespace tai
