// Test helper: the XML-RPC peer of rpcpeer.py (Python's own xmlrpc.server
// over TLS with a throwaway CA) as a child process. It stops when this
// object goes.
#pragma once

#include "tests/common/pythonpeer.h"

namespace tai::test {

class RpcPeer : public PythonPeer {
 public:
  RpcPeer() : PythonPeer("tests/xmlrpc/rpcpeer.py", {}, "the XML-RPC peer") {}
};

}  // namespace tai::test
