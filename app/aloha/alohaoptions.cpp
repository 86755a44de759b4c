/*
 * Moves the Aloha import options between the settings store and TAlohaImportOptions, and writes
 * them to the log. Loading also repairs combinations and values that the conversion does not
 * accept, so loaded options satisfy its checks.
 */
#include "app/aloha/alohaoptions.h"

#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"

namespace tai {

namespace {

std::string BoolText(bool value) { return IfThen(value, "True", "False"); }

std::string RateImportLogText(int rateImport) {
  switch (rateImport) {
    case kRateImportAloha: return Format("Use %s rates", {"Aloha"});
    case kRateImportDBDTOverride: return "Use Tavlora D/B/D/T rate override";
    case kRateImportEmployeeRates: return "Use Tavlora employee pay rates";
    // LoadAlohaOptions cannot produce such a value; only options filled in elsewhere can end here.
    default: throw EAssertionFailed();
  }
}

}  // namespace

TAlohaImportOptions LoadAlohaOptions(IkwSettings& settings, const std::string& path,
                                     bool defaultTakeDBDTFromJobCodes) {
  const std::string p = path + "\\";
  TAlohaImportOptions options;
  options.Summarize = settings.GetAsBoolean(p + "Summarize");
  // The value names are searched because reading a missing boolean gives false, which could not be
  // told from a stored false. Only a missing name takes the default.
  options.TakeDBDTFromJobCodes = settings.GetValueNames(path)->IndexOf("TakeDBDTFromJobCodes") < 0
                                     ? defaultTakeDBDTFromJobCodes
                                     : settings.GetAsBoolean(p + "TakeDBDTFromJobCodes");
  // This needs TakeDBDTFromJobCodes settled first, default included. If both are stored as true,
  // ImportJobCodes loads as false, which keeps RecordLines from asserting.
  options.ImportJobCodes = settings.GetAsBoolean(p + "ImportJobCodes") && !options.TakeDBDTFromJobCodes;
  int rateImport = settings.GetAsInteger(p + "RateImport");
  // A stored 3 or -1 falls back to 0, the Aloha rates.
  options.RateImport = rateImport >= kRateImportAloha && rateImport <= kRateImportEmployeeRates ? rateImport
                                                                                                 : kRateImportAloha;
  options.IgnoreNotMappedFields = settings.GetAsBoolean(p + "IgnoreNotMappedFields");
  return options;
}

// Values are written as given, without the repairs made on loading.
void SaveAlohaOptions(const TAlohaImportOptions& options, IkwSettings& settings, const std::string& path) {
  const std::string p = path + "\\";
  settings.SetAsBoolean(p + "Summarize", options.Summarize);
  settings.SetAsBoolean(p + "TakeDBDTFromJobCodes", options.TakeDBDTFromJobCodes);
  settings.SetAsBoolean(p + "ImportJobCodes", options.ImportJobCodes);
  settings.SetAsInteger(p + "RateImport", options.RateImport);
  settings.SetAsBoolean(p + "IgnoreNotMappedFields", options.IgnoreNotMappedFields);
}

void LogAlohaOptions(ICommonLogger& logger, const TAlohaImportOptions& options) {
  logger.LogContextItem("Summarize", BoolText(options.Summarize));
  logger.LogContextItem("Take DBDT from job codes", BoolText(options.TakeDBDTFromJobCodes));
  // The item is left out when job codes supply the D/B/D/T, as the option has no effect then.
  if (!options.TakeDBDTFromJobCodes) logger.LogContextItem("Import job codes", BoolText(options.ImportJobCodes));
  logger.LogContextItem("Rate Import", RateImportLogText(options.RateImport));
  logger.LogContextItem("Ignore not mapped fields", BoolText(options.IgnoreNotMappedFields));
}

}  // namespace tai
