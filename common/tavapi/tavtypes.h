// The payroll server's companies, payrolls and batches as the program
// passes them around, and the log context helpers that write them.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/datetime.h"
#include "common/logging/logger.h"

namespace tai {

// One client company.
struct TTavCompanyDef {
  int32_t ClNbr = 0;          // the server's internal client number
  int32_t CoNbr = 0;          // internal company number
  std::string CustomCoNbr;    // the company number users see
  std::string CoName;
  std::string CustomClNbr;    // the client number users see
  std::string ClName;
};

struct TTavPayrollDef : TTavCompanyDef {
  TDateTime CheckDate = 0;
  int32_t RunNumber = 0;
  int32_t PrNbr = 0;  // internal payroll number
};

struct TTavPayrollBatchDef : TTavPayrollDef {
  int32_t PrBatchNbr = 0;  // internal batch number
  TDateTime PeriodBeginDate = 0;
  TDateTime PeriodEndDate = 0;
  bool HasChecks = false;              // the batch has checks
  bool HasChecksWithEarnings = false;  // some check already has earnings
};

// A company or none. Two values are equal when both are none, or both hold
// the same ClNbr and CoNbr.
struct TNullableTavCompanyDef {
  bool HasValue = false;
  TTavCompanyDef Value;
};
bool operator==(const TNullableTavCompanyDef& a, const TNullableTavCompanyDef& b);

// "Client#", "Client", "Company#", "Company", "Internal Client#",
// "Internal Company#".
void LogCompanyContext(ICommonLogger& logger, const TTavCompanyDef& company);
// The company items when withCompany, then "Pr" ("<check date> (run #N)"),
// "Internal Pr#" and "Internal Batch#".
void LogPayrollBatchContext(ICommonLogger& logger, const TTavPayrollBatchDef& batch, bool withCompany);
// "Company selected" = "True"/"False", then the company items.
void LogCompanySelection(ICommonLogger& logger, const TNullableTavCompanyDef& company);

}  // namespace tai
