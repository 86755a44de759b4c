// The desktop's file manager: showing a file in its folder.
#pragma once

#include <string>

namespace tai {

// Opens the file's folder in the file manager with the file selected. On
// Linux the freedesktop FileManager1 service on the session bus, and where no
// file manager offers that, the folder with xdg-open
// (desktopshell_posix.cpp); on Windows Explorer (desktopshell_windows.cpp).
// Raises EOSError when none can be started.
void ShowFileInFolder(const std::string& fileName);

}  // namespace tai
