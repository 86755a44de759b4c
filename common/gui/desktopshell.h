// The desktop's file manager: showing a file in its folder.
#pragma once

#include <string>

namespace tai {

// Opens the file's folder in the file manager with the file selected (the
// freedesktop FileManager1 service on the session bus); where no file
// manager offers that, opens the folder with xdg-open. Raises when neither
// can be started.
void ShowFileInFolder(const std::string& fileName);

}  // namespace tai
