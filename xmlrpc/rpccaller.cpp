#include "xmlrpc/rpccaller.h"

#include <curl/curl.h>

#include <mutex>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "xmlrpc/rpcclientparser.h"
#include "xmlrpc/rpcrequest.h"
#include "xmlrpc/tlsoptions.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

// Frees the handle on every way out of Perform, the throws included.
struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the write callback collects, and whether it stopped at the limit.
struct Download {
  std::string body;
  int64_t limit = 0;
  // Tells the size limit apart from other write failures, since both reach Perform as
  // CURLE_WRITE_ERROR.
  bool tooLarge = false;
};

// libcurl calls this once per piece of the response, so the limit applies to the running total. It
// is checked before appending: with a limit of 100 and 90 bytes held, a piece of 10 is taken and
// one of 11 is refused.
size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
  auto* download = static_cast<Download*>(userData);
  const size_t bytes = size * count;
  if (static_cast<int64_t>(download->body.size() + bytes) > download->limit) {
    download->tooLarge = true;
    return 0;  // makes libcurl abort the transfer
  }
  download->body.append(data, bytes);
  return bytes;
}

// libcurl's progress report, at least about once a second while a transfer
// runs: notes when the whole request has gone out, and stops the transfer
// when its control asks for it.
int TransferProgress(void* userData, curl_off_t /*downloadTotal*/, curl_off_t /*downloaded*/, curl_off_t uploadTotal,
                     curl_off_t uploaded) {
  auto* control = static_cast<TTransferControl*>(userData);
  // The total is 0 until libcurl knows it; without the first test, 0 >= 0 would mark the request
  // as sent before anything had gone out.
  if (uploadTotal > 0 && uploaded >= uploadTotal) control->MarkRequestSent();
  // A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform turns into
  // ECancelledByOperator.
  return control->ShouldStop() ? 1 : 0;
}

// A client certificate file named *.p12 or *.pfx is PKCS #12 (Windows'
// export form, the one Schannel takes); any other is PEM.
const char* ClientCertificateType(const std::string& fileName) {
  // Lower case makes "Client.PFX" match too.
  const std::string name = LowerCase(fileName);
  for (const char* extension : {".p12", ".pfx"})
    if (name.size() > 4 && name.compare(name.size() - 4, 4, extension) == 0) return "P12";
  return "PEM";
}

}  // namespace

void InitialiseHttpClient() {
  static std::once_flag once;
  // Threads that arrive during the first call wait for it to finish; later calls do nothing.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string TRpcCaller::Url() const {
  if (SSLEnable) return "https://" + HostName + ":" + std::to_string(Port) + EndPoint;
  if (Port == 80) return "http://" + HostName + EndPoint;
  return "http://" + HostName + ":" + std::to_string(Port) + EndPoint;
}

std::string TRpcCaller::ServerName() const { return HostName + ":" + std::to_string(Port); }

std::shared_ptr<IRpcResult> TRpcCaller::Execute(IRpcFunction& call, TTransferKind kind) {
  const std::string response = Post(RpcRequestText(call), kind);
  auto result = ParseRpcResponse(response);
  // Reached for a server fault as well, since that comes back as a result and not as an exception.
  call.Clear();
  return result;
}

std::string TRpcCaller::Post(const std::string& body, TTransferKind kind) const {
  TTransferControl control(kind);
  // The lambda borrows the body and the control from this frame, so Run must not return while
  // Perform can still be running.
  return GetTransferRunner()->Run(control, [this, &body](TTransferControl& c) { return Perform(body, c); });
}

std::string TRpcCaller::Perform(const std::string& body, TTransferControl& control) const {
  InitialiseHttpClient();  // done at start-up; here for programs without one
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) throw ERpcTransportError("Cannot start an HTTP exchange with the payroll server at " + ServerName());
  CURL* h = curl.get();

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto addHeader = [&headers](const std::string& header) {
    curl_slist* list = curl_slist_append(headers.get(), header.c_str());
    if (list == nullptr) throw ERpcTransportError("Out of memory building the HTTP request");
    headers.release();
    headers.reset(list);
  };
  addHeader("Accept: */*");
  addHeader("Content-Type: text/xml");
  addHeader("Connection: Keep-Alive");
  addHeader("Content-Length: " + std::to_string(body.size()));
  addHeader("Expect:");  // no "100-continue" round trip before the body

  Download download;
  download.limit = MaxResponseBytes;
  char errorText[CURL_ERROR_SIZE] = "";
  const std::string url = Url();

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxResponseBytes));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ConnectTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(StallSeconds));
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &control);
  // The server's certificate chain and name are always verified.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  SetPlatformTlsOptions(h);
  if (SSLEnable) {
    if (!SSLCaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, SSLCaFile.c_str());
    if (!SSLCertFile.empty()) {
      curl_easy_setopt(h, CURLOPT_SSLCERT, SSLCertFile.c_str());
      curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, ClientCertificateType(SSLCertFile));
    }
  }

  const CURLcode code = curl_easy_perform(h);
  // Whether the whole request went out, by libcurl's own count as well: a
  // failure in the pass that sent the last bytes (or right after the request
  // went out with its headers) comes before any progress report saw them.
  curl_off_t uploaded = 0;
  if (curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK && !body.empty() &&
      uploaded >= static_cast<curl_off_t>(body.size()))
    control.MarkRequestSent();
  const std::string server = ServerName();
  const bool sent = control.RequestSent();
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    // A cancel keeps an import from the server only until its request has
    // gone out; stopped after that, by the count above, the server may have
    // received it.
    if (control.Cancellable()) throw ECancelledByOperator();
    throw ERpcTransportError(
        Format("The exchange with the payroll server at %s was cancelled after the request had gone out", {server}),
        true);
  }
  const std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  switch (code) {
    case CURLE_OK:
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      throw ERpcTransportError(Format("Cannot find the payroll server at %s: %s", {server, detail}), sent);
    case CURLE_COULDNT_CONNECT:
      throw ERpcTransportError(Format("Cannot connect to the payroll server at %s: %s", {server, detail}), sent);
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t pretransfer = 0;
      curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      if (pretransfer == 0)
        throw ERpcTransportError(Format("Cannot connect to the payroll server at %s: no connection within %d seconds",
                                        {server, ConnectTimeoutSeconds}), sent);
      throw ERpcTransportError(Format("The payroll server at %s stopped answering: nothing received for %d seconds",
                                      {server, StallSeconds}), sent);
    }
    case CURLE_PEER_FAILED_VERIFICATION:
      throw ERpcTransportError(
          Format("The certificate of the payroll server at %s cannot be verified: %s", {server, detail}), sent);
    case CURLE_SSL_CERTPROBLEM:
      throw ERpcTransportError(Format("Cannot load the client certificate file \"%s\" for the payroll server at %s: %s",
                                      {SSLCertFile, server, detail}), sent);
    case CURLE_SSL_CACERT_BADFILE:
      throw ERpcTransportError(
          Format("Cannot load the trusted root certificates file \"%s\" for the payroll server at %s: %s",
                 {SSLCaFile, server, detail}), sent);
    case CURLE_SSL_CONNECT_ERROR:
      throw ERpcTransportError(Format("TLS connection to the payroll server at %s failed: %s", {server, detail}), sent);
    case CURLE_FILESIZE_EXCEEDED:
      throw ERpcTransportError(Format("The payroll server at %s sent a response larger than %d bytes",
                                      {server, static_cast<long long>(MaxResponseBytes)}), sent);
    case CURLE_WRITE_ERROR:
      if (download.tooLarge)
        throw ERpcTransportError(Format("The payroll server at %s sent a response larger than %d bytes",
                                        {server, static_cast<long long>(MaxResponseBytes)}), sent);
      [[fallthrough]];
    default:
      throw ERpcTransportError(Format("The call to the payroll server at %s failed: %s", {server, detail}), sent);
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    throw ERpcTransportError(Format("The payroll server at %s answered with HTTP status %d", {server, status}), sent);
  return std::move(download.body);
}

}  // namespace tai
