/*
 * Turns an out-of-range list index into an exception.
 */
#include "xmlrpc/xmlrpcerror.h"

#include "common/base/format.h"

namespace tai {

void CheckListIndex(int index, size_t count) {
  // With count 0, even index 0 raises.
  if (index < 0 || static_cast<size_t>(index) >= count)
    throw EXmlRpcError(Format("List index out of bounds (%d)", {index}));
}

}  // namespace tai
