// Who runs the program, and where: the names a shared record of the team
// keeps of its author. One implementation per platform
// (userandcomputer_posix.cpp, userandcomputer_windows.cpp).
#pragma once

#include <string>

namespace tai {

// The operating system's name of the user running the program ("anna");
// "unknown" when the system names none.
std::string OperatingSystemUser();

// The computer's name on the network ("PC-7", "frontdesk"); "unknown" when
// the system names none.
std::string ComputerName();

}  // namespace tai
