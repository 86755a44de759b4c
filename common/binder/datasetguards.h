// Scoped helpers of the mapping engine's bulk work on datasets: controls
// disabled, filtering switched off, the current row kept, and a row search
// that leaves the cursor where it was.
#pragma once

#include <string>

#include "common/data/dataset.h"

namespace tai {

// Attached grids repaint once, when the guard ends.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TDataSet& dataSet);
  ~TControlsDisabled();
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  TDataSet& dataSet_;
};

// Filtering off for the guard's life, then back as it was.
class TFilteringOff {
 public:
  explicit TFilteringOff(TDataSet& dataSet);
  ~TFilteringOff();
  TFilteringOff(const TFilteringOff&) = delete;
  TFilteringOff& operator=(const TFilteringOff&) = delete;

 private:
  TDataSet& dataSet_;
  bool wasFiltered_;
};

// Returns to the current row when the guard ends, if that row is still in
// view.
class TPositionKept {
 public:
  explicit TPositionKept(TDataSet& dataSet);
  ~TPositionKept();
  TPositionKept(const TPositionKept&) = delete;
  TPositionKept& operator=(const TPositionKept&) = delete;

 private:
  TDataSet& dataSet_;
  TBookmark position_;
};

// A row in view has these key values (exact match, as Locate); the cursor
// does not move.
bool HasRow(TDataSet& dataSet, const std::string& keyFields, const Variant& key);

// Goes to the row if it is still in view.
void GotoIfVisible(TDataSet& dataSet, TBookmark row);

}  // namespace tai
