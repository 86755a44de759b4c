#include "common/binder/keypairlist.h"

#include <algorithm>
#include <functional>

namespace tai {

namespace {

// Visits the rows (in dataset order) or the current row, and returns to
// the row of before.
void VisitRows(TDataSet& dataSet, std::vector<TBookmark> rows, const std::function<void()>& visit) {
  const TBookmark before = dataSet.GetBookmark();
  // The current row alone (or only it chosen) needs no move at all.
  if (rows.empty() || (rows.size() == 1 && rows.front() == before)) {
    visit();
    return;
  }
  dataSet.DisableControls();
  try {
    std::sort(rows.begin(), rows.end(),
              [&](TBookmark a, TBookmark b) { return dataSet.ViewPosition(a) < dataSet.ViewPosition(b); });
    for (TBookmark row : rows) {
      if (!dataSet.BookmarkValid(row)) continue;
      dataSet.GotoBookmark(row);
      visit();
    }
  } catch (...) {
    if (dataSet.BookmarkValid(before)) dataSet.GotoBookmark(before);
    dataSet.EnableControls();
    throw;
  }
  if (dataSet.BookmarkValid(before)) dataSet.GotoBookmark(before);
  dataSet.EnableControls();
}

}  // namespace

TKeyPairListBuilder::TKeyPairListBuilder(IBinder& binder, const std::vector<TBookmark>& leftRows,
                                         const std::vector<TBookmark>& rightRows) {
  VisitRows(binder.GetLeftTable(), leftRows, [&] {
    const Variant leftKey = binder.GetLeftKey();
    VisitRows(binder.GetRightTable(), rightRows, [&] { Add(leftKey, binder.GetRightKey()); });
  });
}

}  // namespace tai
