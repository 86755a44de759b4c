// The operator's options for converting Aloha files into timeclock lines.
#pragma once

namespace tai {

// Where the rate of an hours line comes from.
inline constexpr int kRateImportAloha = 0;           // the Aloha file's pay rate
inline constexpr int kRateImportDBDTOverride = 1;    // the server's D/B/D/T rate override
inline constexpr int kRateImportEmployeeRates = 2;   // the employees' pay rates on the server

struct TAlohaImportOptions {
  bool Summarize = false;       // merge equal lines after conversion
  bool ImportJobCodes = false;  // the mapped company job on the regular-hours line
  int RateImport = kRateImportAloha;  // one of kRateImport...
  bool IgnoreNotMappedFields = false;  // skip tips and sales fields without an E/D code
  // D/B/D/T from the record's Aloha job code, else from the file's batch ID.
  // Never together with ImportJobCodes.
  bool TakeDBDTFromJobCodes = false;
};

}  // namespace tai
