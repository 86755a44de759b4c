#include "xmlrpc/tlsoptions.h"

namespace tai {

// Schannel checks each certificate's revocation and, by default, fails when
// the revocation list or the responder cannot be reached: behind a firewall,
// or for a private authority (TrustedRoots) whose certificates name no
// revocation address, nothing would connect. As browsers do, a revocation
// that cannot be checked does not stop the connection; a certificate known
// to be revoked still does.
void SetPlatformTlsOptions(CURL* handle) { curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, CURLSSLOPT_REVOKE_BEST_EFFORT); }

}  // namespace tai
