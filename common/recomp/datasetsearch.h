// Finding a row by the text of one of its fields, as the grids' locate
// dialog does: the whole text, its beginning or any part of it, with or
// without regard to letter case.
#pragma once

#include <string>

#include "common/data/dataset.h"

namespace tai {

enum class TLocateMatch { Exact, Beginning, Anywhere };

// The position (0-based, in view) of the first row at or after `from`
// whose field text matches; -1 when none does. The cursor does not move.
int FindViewRow(const TDataSet& dataSet, int fieldIndex, const std::string& text, TLocateMatch match,
                bool caseSensitive, int from = 0);

}  // namespace tai
