#include "common/binder/datasetguards.h"

namespace tai {

// The guards' destructors restore view state only; a failure there (a data
// source handler raising while the grids repaint) must not end the program
// while another error is on its way out, so it is dropped.

TControlsDisabled::TControlsDisabled(TDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }

TControlsDisabled::~TControlsDisabled() {
  try {
    dataSet_.EnableControls();
  } catch (...) {
  }
}

TFilteringOff::TFilteringOff(TDataSet& dataSet) : dataSet_(dataSet), wasFiltered_(dataSet.Filtered()) {
  dataSet_.SetFiltered(false);
}

TFilteringOff::~TFilteringOff() {
  try {
    dataSet_.SetFiltered(wasFiltered_);
  } catch (...) {
  }
}

TPositionKept::TPositionKept(TDataSet& dataSet) : dataSet_(dataSet), position_(dataSet.GetBookmark()) {}

TPositionKept::~TPositionKept() {
  try {
    GotoIfVisible(dataSet_, position_);
  } catch (...) {
  }
}

void GotoIfVisible(TDataSet& dataSet, TBookmark row) {
  if (dataSet.BookmarkValid(row)) dataSet.GotoBookmark(row);
}

bool HasRow(TDataSet& dataSet, const std::string& keyFields, const Variant& key) {
  TControlsDisabled disabled(dataSet);
  TPositionKept kept(dataSet);
  return dataSet.Locate(keyFields, key);
}

}  // namespace tai
