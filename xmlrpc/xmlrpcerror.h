// The errors of the XML-RPC client: misuse of a value (reading it as a kind
// it does not hold, an absent struct member, a response that cannot be read)
// and a failed HTTP exchange with the server.
#pragma once

#include <cstddef>
#include <string>

#include "common/base/exceptions.h"

namespace tai {

// A value read as the wrong kind, an absent member name, an unreadable
// response. Carries only its message.
class EXmlRpcError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EXmlRpcError "List index out of bounds (<index>)" for an index
// outside a struct's or an array's `count` items.
void CheckListIndex(int index, size_t count);

// The HTTP exchange failed: name resolution, connection, TLS handshake or
// certificate verification, client certificate, HTTP status, time-outs or an
// oversized response. The message names the server (host:port). It also
// tells whether the whole request had gone out before the exchange failed:
// the server may then have received it and acted on it.
class ERpcTransportError : public Exception {
 public:
  explicit ERpcTransportError(std::string message, bool requestSent = false)
      : Exception(std::move(message)), requestSent_(requestSent) {}
  bool RequestSent() const { return requestSent_; }

 private:
  bool requestSent_;
};

}  // namespace tai
