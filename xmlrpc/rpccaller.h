// The caller: the connection settings of the payroll server and one HTTP
// POST exchange per call (a new libcurl handle every time, nothing reused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlrpc/rpcfunction.h"
#include "xmlrpc/rpcitem.h"
#include "xmlrpc/transfer.h"

namespace tai {

// libcurl's global set-up, once for the program. It is not safe while other
// threads run, so the program calls it at start-up on its main thread,
// before any exchange can run on a worker.
void InitialiseHttpClient();

class TRpcCaller {
 public:
  std::string HostName;
  int Port = 80;
  bool SSLEnable = false;
  // File with the client's certificate and its key: PEM, or PKCS #12
  // without a password when named *.p12 or *.pfx; empty for none.
  std::string SSLCertFile;
  // The path after host and port ("/RPC2"); empty for the server's root.
  std::string EndPoint;
  // Trusted roots (PEM) used instead of the system's; empty for the system's.
  std::string SSLCaFile;

  // Limits of one exchange: connecting (TLS handshake included), a transfer
  // that receives nothing at all for this long, and the response size.
  int ConnectTimeoutSeconds = 30;
  int StallSeconds = 120;
  int64_t MaxResponseBytes = int64_t{256} * 1024 * 1024;

  // "https://host:port/path", or "http://host/path" (":port" unless 80).
  std::string Url() const;
  // "host:port", as error messages name the server.
  std::string ServerName() const;

  // Writes the request, posts it, reads the response into a new result and
  // then clears the call. Transport failures raise ERpcTransportError and
  // leave the call as it was; so does a malformed response (EConvertError,
  // EXmlRpcError). A server fault is an error result. The exchange itself
  // goes to the calling thread's transfer runner (GetTransferRunner); one
  // that the operator cancelled raises ECancelledByOperator, but an import
  // stopped once its whole request had gone out raises ERpcTransportError
  // with RequestSent(): the server may have received it.
  std::shared_ptr<IRpcResult> Execute(IRpcFunction& call, TTransferKind kind = TTransferKind::Call);

  // One POST of the body through the calling thread's transfer runner;
  // returns the response body. Raises ERpcTransportError.
  std::string Post(const std::string& body, TTransferKind kind = TTransferKind::Call) const;

  // The POST itself, on the calling thread: touches nothing but libcurl,
  // the body and this caller's settings, so that any thread may run it. It
  // reports to the control whether the request has gone out, and stops when
  // the control says so.
  std::string Perform(const std::string& body, TTransferControl& control) const;
};

}  // namespace tai
