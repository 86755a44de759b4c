// Waiting for the team database's socket, one way per platform
// (pgsocket_posix.cpp, pgsocket_windows.cpp).
#pragma once

namespace tai {

// Returns once the socket can be read or `milliseconds` have passed.
void WaitForSocket(int socket, int milliseconds);

}  // namespace tai
