// Reads arbitrary bytes as a response body of the payroll server and walks
// the result. Errors of the client (conversion, XML, value kinds) are
// expected answers; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/base/exceptions.h"
#include "xmlrpc/rpcclientparser.h"

namespace {

void Walk(const tai::IRpcItem& item, int depth) {
  if (depth > 64) return;
  switch (item.DataType()) {
    case tai::TRpcDataType::String: item.AsString(); break;
    case tai::TRpcDataType::Base64: item.AsBase64(); break;
    case tai::TRpcDataType::Error: item.ErrorMessage(); break;
    case tai::TRpcDataType::Struct: {
      auto s = item.AsStruct();
      for (int i = 0; i < s->Count(); ++i) {
        s->KeyExists(s->Names(i));
        Walk(*s->Items(i), depth + 1);
      }
      break;
    }
    case tai::TRpcDataType::Array: {
      auto a = item.AsArray();
      for (int i = 0; i < a->Count(); ++i) Walk(*a->Items(i), depth + 1);
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    auto result = tai::ParseRpcResponse(body);
    Walk(*result, 0);
  } catch (const tai::Exception&) {
  }
  return 0;
}
