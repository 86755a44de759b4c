// Query results as datasets: the payroll server answers a query with one
// struct carrying a whole table (column descriptions under "meta", rows
// under "val"); this turns it into an in-memory table.
#pragma once

#include <memory>
#include <string_view>

#include "common/data/dataset.h"
#include "xmlrpc/rpccaller.h"
#include "xmlrpc/rpcstruct.h"

namespace tai {

// The dataset of a query result, or null when the struct is not in the
// dataset form ("DATASET" first, holding "meta" then "val"; every column
// with a table and a field name). A column type the dataset cannot hold, an
// unknown column key or field, or a value of the wrong kind raises.
std::unique_ptr<TDataSet> DecodeQueryResult(const IRpcStruct& result);

// A query response read: the dataset, or the call result when the response
// is not one.
struct TQueryResponse {
  std::unique_ptr<TDataSet> DataSet;
  // Null when the response was read in one pass straight into the dataset;
  // otherwise what ParseRpcResponse gives (an error result for a blank
  // body, a body without "xml" or a fault).
  std::shared_ptr<IRpcResult> Result;
};

// Reads a query response body, giving what ParseRpcResponse and then, for
// a struct result, DecodeQueryResult give for it, and raising what they
// raise. A response in the dataset form as the server writes it (each
// member one name and one value, values scalar or struct as the form has
// them, nothing after "val" or after "DATASET") is read in one pass straight
// into the dataset, no call result built; any other, or one that the pass
// finds wrong anywhere, is read again as ParseRpcResponse reads it.
TQueryResponse ReadQueryResponse(std::string_view body);

// A query call through the caller: TRpcCaller::Execute with the response
// read by ReadQueryResponse. The call is cleared when a response was read.
TQueryResponse ExecuteQuery(const TRpcCaller& caller, IRpcFunction& call,
                            TTransferKind kind = TTransferKind::Call);

}  // namespace tai
