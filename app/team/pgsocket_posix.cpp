#include "app/team/pgsocket.h"

#include <poll.h>

namespace tai {

void WaitForSocket(int socket, int milliseconds) {
  if (socket < 0) return;
  pollfd fd{socket, POLLIN, 0};
  ::poll(&fd, 1, milliseconds);
}

}  // namespace tai
