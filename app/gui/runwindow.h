// The program without a command: its window.
#pragma once

#include <ostream>

namespace tai {

// Opens the main window and runs until it closes; returns the exit status.
// Without a display it says so on `err` and returns 1.
int RunWindow(int& argc, char** argv, std::ostream& err);

}  // namespace tai
