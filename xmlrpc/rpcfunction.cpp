#include "xmlrpc/rpcfunction.h"

#include "common/base/commonfunctions.h"

namespace tai {

void TRpcFunction::AddBase64File(const std::string& fileName) {
  // Read first, so that a file that cannot be read adds nothing.
  const std::string bytes = ReadFileToString(fileName);
  AddBase64(bytes);
}

void TRpcFunction::Clear() {
  TRpcArray::Clear();
  methodName_.clear();
}

}  // namespace tai
