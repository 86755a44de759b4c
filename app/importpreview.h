// The lines an import would send, as datasets for the preview grids: every
// line, and the totals by employee and by E/D code.
#pragma once

#include <string>
#include <vector>

#include "common/data/dataset.h"
#include "common/recomp/gridcolumns.h"
#include "common/timeclock/timeclockimport.h"

namespace tai {

// EE_CODE, ED_CODE, HOURS, AMOUNT, RATE, DIVISION, BRANCH, DEPARTMENT,
// TEAM, JOB; one row per line, in the file's order. The dataset is
// defined here and must be new.
void FillPreviewLines(TDataSet& ds, const TTimeClockRecs& lines);
std::vector<TGridColumn> PreviewLineColumns();

// The totals of the lines by employee (EE_CODE) or by E/D code (ED_CODE):
// LINES, HOURS, AMOUNT; one row per code, in the order first met.
void FillTotalsByEmployee(TDataSet& ds, const TTimeClockRecs& lines);
void FillTotalsByEDCode(TDataSet& ds, const TTimeClockRecs& lines);
std::vector<TGridColumn> TotalsColumns(const std::string& codeField);

}  // namespace tai
