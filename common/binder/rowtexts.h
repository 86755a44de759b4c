// The texts of a bound table's rows as Auto-map reads them: the key and
// display fields that hold texts (number fields are internal codes), a
// row's key, and a right row as a learned match names it.
#pragma once

#include <string>
#include <vector>

#include "common/binder/bindingdesc.h"
#include "common/binder/matchmemory.h"
#include "common/data/dataset.h"

namespace tai {

// The key and display fields of a side that hold texts, keys first.
std::vector<TField*> TextFields(const TDataSet& table, const TBoundTableDesc& side);

// The value of each field at a view position (-1: the current row), Null
// values left out.
std::vector<std::string> RowTextValues(const TDataSet& table, const std::vector<TField*>& fields, int position);

// The key at a view position: the value, or an array for several key fields.
Variant RowKey(const TDataSet& table, const std::vector<TField*>& keys, int position);

// A right row by its key values and its other display texts.
TRightRowText RightRowText(const TDataSet& table, const TBoundTableDesc& side, int position);
// The same for the row with this key (empty when there is none).
TRightRowText RightRowTextOf(TDataSet& table, const TBoundTableDesc& side, const Variant& key);
// The first text of the row with this key ("" when there is none).
std::string LeftRowTextOf(TDataSet& table, const TBoundTableDesc& side, const Variant& key);

// A key as text, to compare keys of either kind.
std::string KeyText(const Variant& key);

}  // namespace tai
