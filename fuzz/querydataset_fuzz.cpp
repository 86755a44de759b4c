// Any bytes as a query response: read it, and decode a struct result into a
// dataset; only the program's own exceptions may come out.
#include <cstdint>
#include <string>

#include "common/base/exceptions.h"
#include "xmlrpc/querydataset.h"
#include "xmlrpc/rpcclientparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  try {
    std::shared_ptr<tai::IRpcResult> result = tai::ParseRpcResponse(body);
    if (result && result->IsStruct()) {
      std::unique_ptr<tai::TDataSet> ds = tai::DecodeQueryResult(*result->AsStruct());
      if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
          for (int i = 0; i < ds->FieldCount(); ++i) (void)ds->Fields(i).AsString();
    }
  } catch (const tai::Exception&) {
  }
  return 0;
}
