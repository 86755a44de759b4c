// Any bytes as a query response: read it the general way (the call result,
// then the dataset of a struct result) and as a query reads it (in one pass
// where it can); only the program's own exceptions may come out, and both
// ways must give the same dataset or raise the same error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/base/exceptions.h"
#include "xmlrpc/querydataset.h"
#include "xmlrpc/rpcclientparser.h"

namespace {

std::string DataSetText(tai::TDataSet& ds) {
  std::string text;
  for (int i = 0; i < ds.FieldCount(); ++i)
    text += ds.Fields(i).FieldName() + ":" + tai::FieldTypeName(ds.Fields(i).DataType()) + " ";
  for (ds.First(); !ds.Eof(); ds.Next()) {
    text += "\n";
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const tai::Variant v = ds.Fields(i).Value();
      char number[64] = "";
      if (v.Type() == tai::VarType::Float || v.Type() == tai::VarType::DateTime)
        std::snprintf(number, sizeof number, "%a", v.AsFloat());
      text += std::to_string(static_cast<int>(v.Type())) + "[" + (number[0] ? std::string(number) : v.AsString()) + "]";
    }
  }
  return text;
}

template <class Read>
std::string OutcomeOf(Read read) {
  try {
    return read();
  } catch (const tai::Exception& e) {
    return "raised " + e.Message();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string general = OutcomeOf([&] {
    std::shared_ptr<tai::IRpcResult> result = tai::ParseRpcResponse(body);
    if (!result->IsStruct()) return std::string("no dataset");
    std::unique_ptr<tai::TDataSet> ds = tai::DecodeQueryResult(*result->AsStruct());
    return ds ? DataSetText(*ds) : std::string("no dataset");
  });
  const std::string query = OutcomeOf([&] {
    tai::TQueryResponse response = tai::ReadQueryResponse(body);
    return response.DataSet ? DataSetText(*response.DataSet) : std::string("no dataset");
  });
  if (query != general) {
    std::fprintf(stderr, "one pass and general reading differ:\n%s\n---\n%s\n", query.c_str(), general.c_str());
    std::abort();
  }
  return 0;
}
