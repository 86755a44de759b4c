// The Aloha payroll export file: one payroll batch of one Aloha company, in
// fixed 80-character lines. The parser is strict: any deviation from the
// format fails the whole file with a message that names the fault.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/base/variant.h"
#include "common/logging/logger.h"

namespace tai {

// One employee data record. Values are the text as it stands in the file
// (numbers are converted later). Every optional field stays unassigned when
// the record does not have it, and holds its text (even all zeros or blank)
// when it does.
struct TAlohaDataItem {
  std::string EECode;  // leading zeros removed; empty when absent
  Variant SSN;
  Variant JobCode;  // leading zeros removed
  Variant ShiftCode;
  Variant PayRate;        // rate x 10 000
  Variant RegularHours;   // hours x 100
  Variant OvertimeHours;  // hours x 100
  Variant DeclaredTips;   // amount x 100
  Variant CashTips;
  Variant Sales;
  Variant CreditCardTips;
};

// One loaded file.
struct TAlohaBatch {
  std::string CompanyCode;  // the header's 3 characters as written
  std::string BatchID;      // the header's 2 characters as written
  std::string FileName;     // as the caller gave it
  std::string ContentSHA256;  // of the file's bytes as loaded (64 lower-case hex digits)
  std::vector<TAlohaDataItem> Items;
};

using TStringArray = std::vector<std::string>;

// Reads the file (locked against other readers and writers meanwhile),
// parses it, sets FileName and warns when the company code differs from the
// file's extension.
TAlohaBatch LoadAlohaExportFile(ICommonLogger& logger, const std::string& fileName);

// Parses the bytes of a file already in memory (Windows-1252 text; the
// 80-character rule counts bytes). Text in the result is UTF-8.
TAlohaBatch ParseAlohaExport(ICommonLogger& logger, std::string_view text);

// The physical layout alone: the logical records of the text, as bytes.
TStringArray SplitLogicalRecords(ICommonLogger& logger, std::string_view text);

// The display name of a data-record field code ("EE Code", "SSN" ...);
// any other code is a programming error.
std::string AlohaFieldLabel(int fieldCode);

}  // namespace tai
