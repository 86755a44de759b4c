// Test helper: a payroll batch of a bureau's company, as the team
// journal's tests and benchmark record imports into it.
#pragma once

#include "common/tavapi/tavtypes.h"

namespace tai::test {

inline constexpr const char* kTeamServer = "payroll.example.com:9943";

inline TTavPayrollBatchDef TeamBatch(int batch = 9101) {
  TTavPayrollBatchDef b;
  b.ClNbr = 7;
  b.CustomClNbr = "C200";
  b.ClName = "Heron Restaurant Group";
  b.CoNbr = 12;
  b.CustomCoNbr = "101";
  b.CoName = "Heron Grill";
  b.PrNbr = 44;
  b.PrBatchNbr = batch;
  return b;
}

}  // namespace tai::test
