#include "xmlrpc/tlsoptions.h"

namespace tai {

// OpenSSL checks no revocation unless told to, as browsers on Linux do not.
void SetPlatformTlsOptions(CURL*) {}

}  // namespace tai
