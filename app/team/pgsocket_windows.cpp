#include "app/team/pgsocket.h"

#include <winsock2.h>

namespace tai {

void WaitForSocket(int socket, int milliseconds) {
  if (socket < 0) return;
  WSAPOLLFD fd{};
  fd.fd = static_cast<SOCKET>(socket);
  fd.events = POLLRDNORM;
  ::WSAPoll(&fd, 1, milliseconds);
}

}  // namespace tai
