// The column lists of the binder view's three grids, from a binder's
// description and tables: the left and right grids show their side's display
// fields; the match grid shows the match table's own fields, then each
// side's display fields (and, unless the description hides them, its key
// fields) under the side's column prefix, titled as the source fields are.
#pragma once

#include <vector>

#include "common/binder/binder.h"
#include "common/recomp/gridcolumns.h"

namespace tai {

std::vector<TGridColumn> LeftGridColumns(IBinder& binder);
std::vector<TGridColumn> RightGridColumns(IBinder& binder);
std::vector<TGridColumn> MatchGridColumns(IBinder& binder);

}  // namespace tai
