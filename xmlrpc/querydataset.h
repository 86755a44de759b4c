// Query results as datasets: the payroll server answers a query with one
// struct carrying a whole table (column descriptions under "meta", rows
// under "val"); this turns it into an in-memory table.
#pragma once

#include <memory>

#include "common/data/dataset.h"
#include "xmlrpc/rpcstruct.h"

namespace tai {

// The dataset of a query result, or null when the struct is not in the
// dataset form ("DATASET" first, holding "meta" then "val"; every column
// with a table and a field name). A column type the dataset cannot hold, an
// unknown column key or field, or a value of the wrong kind raises.
std::unique_ptr<TDataSet> DecodeQueryResult(const IRpcStruct& result);

}  // namespace tai
