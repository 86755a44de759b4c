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

// A value's text read as the settings store reads it: booleans "1"/"0"
// (or their text), integers in decimal; text that does not convert reads
// as false and 0.
bool BooleanOf(const std::map<std::string, std::string>& values, const char* name) {
  const auto found = values.find(name);
  try {
    return found != values.end() && !found->second.empty() && Variant(found->second).AsBool();
  } catch (const EConvertError&) {
    return false;
  }
}

int IntegerOf(const std::map<std::string, std::string>& values, const char* name) {
  const auto found = values.find(name);
  try {
    return found == values.end() || found->second.empty() ? 0 : StrToInt(found->second);
  } catch (const EConvertError&) {
    return 0;
  }
}

}  // namespace

TAlohaImportOptions AlohaOptionsFromValues(const std::map<std::string, std::string>& values,
                                           bool defaultTakeDBDTFromJobCodes) {
  TAlohaImportOptions options;
  options.Summarize = BooleanOf(values, "Summarize");
  options.TakeDBDTFromJobCodes = values.contains("TakeDBDTFromJobCodes") ? BooleanOf(values, "TakeDBDTFromJobCodes")
                                                                         : defaultTakeDBDTFromJobCodes;
  options.ImportJobCodes = BooleanOf(values, "ImportJobCodes") && !options.TakeDBDTFromJobCodes;
  const int rateImport = IntegerOf(values, "RateImport");
  options.RateImport = rateImport >= kRateImportAloha && rateImport <= kRateImportEmployeeRates ? rateImport
                                                                                                 : kRateImportAloha;
  options.IgnoreNotMappedFields = BooleanOf(values, "IgnoreNotMappedFields");
  return options;
}

std::vector<std::pair<std::string, std::string>> AlohaOptionValues(const TAlohaImportOptions& options) {
  const auto boolean = [](bool value) { return std::string(value ? "1" : "0"); };
  return {{"Summarize", boolean(options.Summarize)},
          {"TakeDBDTFromJobCodes", boolean(options.TakeDBDTFromJobCodes)},
          {"ImportJobCodes", boolean(options.ImportJobCodes)},
          {"RateImport", std::to_string(options.RateImport)},
          {"IgnoreNotMappedFields", boolean(options.IgnoreNotMappedFields)}};
}

TAlohaImportOptions LoadAlohaOptions(IkwSettings& settings, const std::string& path,
                                     bool defaultTakeDBDTFromJobCodes) {
  const std::string p = path + "\\";
  std::map<std::string, std::string> values;
  for (const auto& [name, text] : AlohaOptionValues({})) values[name] = settings.GetAsString(p + name);
  if (settings.GetValueNames(path)->IndexOf("TakeDBDTFromJobCodes") < 0) values.erase("TakeDBDTFromJobCodes");
  return AlohaOptionsFromValues(values, defaultTakeDBDTFromJobCodes);
}

void SaveAlohaOptions(const TAlohaImportOptions& options, IkwSettings& settings, const std::string& path) {
  const std::string p = path + "\\";
  for (const auto& [name, text] : AlohaOptionValues(options)) settings.SetAsString(p + name, text);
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
