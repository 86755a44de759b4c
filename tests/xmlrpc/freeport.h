// Test helper: a loopback port that was free a moment ago and has no
// listener (bound to port 0, read back, closed).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tai::test {

inline int FreeLoopbackPort() {
#ifdef _WIN32
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  using TLength = int;
#else
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  using TLength = socklen_t;
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    TLength length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
#ifdef _WIN32
  ::closesocket(s);
  ::WSACleanup();
#else
  ::close(s);
#endif
  return port;
}

}  // namespace tai::test
