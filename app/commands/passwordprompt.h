// Reading a password for a command: from standard input when asked to,
// else from the terminal without echo. Never from the command line.
#pragma once

#include <istream>
#include <string>

namespace tai {

// The first line of `in` (without its line break).
std::string ReadPasswordLine(std::istream& in);

// Asks on the terminal with echo off (/dev/tty on Linux, the console's
// CONIN$ and CONOUT$ on Windows); raises when there is no terminal to ask
// on. One implementation per platform (passwordprompt_posix.cpp,
// passwordprompt_windows.cpp).
std::string AskPassword(const std::string& prompt);

}  // namespace tai
