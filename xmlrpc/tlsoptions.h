// What the system's TLS needs of an exchange beyond the checks every
// platform makes (the server's chain and name are always verified).
#pragma once

#include <curl/curl.h>

namespace tai {

// Sets the platform's TLS options on a libcurl handle. One implementation
// per platform (tlsoptions_posix.cpp, tlsoptions_windows.cpp).
void SetPlatformTlsOptions(CURL* handle);

}  // namespace tai
