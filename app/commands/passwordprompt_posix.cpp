// Asking for a password on the terminal (/dev/tty) with echo off.
#include "app/commands/passwordprompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "common/base/exceptions.h"

namespace tai {

// Opens the terminal itself, so the question works while standard input and output are redirected.
std::string AskPassword(const std::string& prompt) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) throw Exception("No terminal to ask for the password on; give it with --password-stdin");
  struct termios saved {};
  const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    struct termios quiet = saved;
    // Only echo is turned off; the saved settings must be put back before returning, or the user's
    // shell would stay silent.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  (void)!::write(tty, prompt.data(), prompt.size());
  std::string password;
  // Reading also ends at end of input or an error, returning what was typed so far.
  char c;
  while (::read(tty, &c, 1) == 1 && c != '\n' && c != '\r') password += c;
  (void)!::write(tty, "\n", 1);
  if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  ::close(tty);
  return password;
}

}  // namespace tai
