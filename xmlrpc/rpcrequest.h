// The request text of a call, as the payroll server receives it.
#pragma once

#include <string>

#include "xmlrpc/rpcfunction.h"

namespace tai {

// The methodCall document of the call. Lines end in CR LF; the header lines,
// each parameter's lines and every value keep the exact layout the server
// has always been sent (see the tests for complete texts).
std::string RpcRequestText(const IRpcFunction& call);

}  // namespace tai
