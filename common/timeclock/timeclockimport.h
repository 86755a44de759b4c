// The timeclock import file: the check-line record, the comma-delimited
// layout of 30 columns the payroll server reads, the merging of equal lines
// and the import options sent with the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/variant.h"
#include "common/logging/logger.h"

namespace tai {

// One check line. The numbers and dates are optional: unassigned or null
// means absent.
struct TTimeClockRec {
  std::string EECode;     // employee code; the server looks employees up by it
  std::string NamePart1;
  std::string NamePart2;
  std::string SSN;        // never written to the file
  std::string EDCode;     // E/D type letter followed by the code number
  Variant Rate;
  Variant Hours;
  Variant Amount;
  Variant LineDate;
  Variant PunchIn;
  Variant PunchOut;
  std::string Division;
  std::string Branch;
  std::string Department;
  std::string Team;
  std::string Spare1;
  std::string Job;
  std::string Spare2;
  std::string Spare3;
};
using TTimeClockRecs = std::vector<TTimeClockRec>;

// How the server finds the employee of a line.
enum class TTimeClockLookupOption : uint8_t { Name = 0, CustomNumber = 1, SSN = 2 };
// How the server matches division/branch/department/team.
enum class TTimeClockDBDTOption : uint8_t { Full = 0, Partial = 1 };
enum class TTimeClockFileFormat : uint8_t { FixedPositions = 0, CommaDelimited = 1 };

// "Name", "Custom #", "SSN".
const char* LookupOptionText(TTimeClockLookupOption value);
// "Full", "Partial".
const char* DBDTOptionText(TTimeClockDBDTOption value);
// "Fixed positions", "Comma delimited".
const char* FileFormatText(TTimeClockFileFormat value);

// What the timeclock import call sends; the field names are the call's
// parameter names.
struct TTimeClockImportData {
  // The file as UTF-8 text. The server reads Windows-1252: whoever sends it
  // converts it with Utf8ToCp1252 (common/base/cp1252.h) first.
  std::string FileText;
  TTimeClockLookupOption LookupOption = TTimeClockLookupOption::CustomNumber;
  TTimeClockDBDTOption DBDTOption = TTimeClockDBDTOption::Partial;
  bool FourDigitYear = false;
  TTimeClockFileFormat FileFormat = TTimeClockFileFormat::CommaDelimited;
  bool AutoImportJobCodes = false;
  bool UseEmployeePayRates = false;
};

// The file of the records with the options this program always sends:
// employees by custom number, partial D/B/D/T match, two-digit years, comma
// delimited, no automatic job codes; employee pay rates as asked.
TTimeClockImportData BuildTimeClockImportData(const TTimeClockRecs& recs, bool useEmployeePayRates,
                                              ICommonLogger& logger);

// One line per record, in order, each ended by CR LF; UTF-8 text (see
// TTimeClockImportData::FileText).
std::string GenerateTimeClockFile(const TTimeClockRecs& recs, ICommonLogger& logger);

// The 30 columns of one record with the line's CR LF.
std::string GenerateTimeClockLine(const TTimeClockRec& rec, ICommonLogger& logger);

// Merges equal lines: same employee, E/D code, D/B/D/T, job, Spare2 and
// Spare3 texts (case-sensitive), rates both absent or within 1e-10 of each
// other, and hours and amounts present or absent alike. A line adds its
// hours and amount to the first earlier line it equals; a line without an
// equal is kept, without names, SSN and dates. Order of first appearance.
// Runs in linear time for any realistic mix.
TTimeClockRecs SummarizeTimeClockRecs(const TTimeClockRecs& recs, ICommonLogger& logger);

// Adds the options to the open log block: "Look up employee by",
// "DBDT match", "File format", "Use four digits for year",
// "Auto import job codes", "Use employee pay rates".
void LogTimeClockImportOptions(ICommonLogger& logger, const TTimeClockImportData& options);

}  // namespace tai
