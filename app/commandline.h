// The program's command line as the program takes text: UTF-8.
#pragma once

#include <string>
#include <vector>

namespace tai {

// The arguments after the program's own name, in UTF-8. On Linux they are
// main's as they are; on Windows main's are in the ANSI code page, which
// cannot hold every name, so they are read again from the wide command line
// (commandline_windows.cpp).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// What the program writes to a console is UTF-8: on Windows the console's
// output code page is UTF-8 while the program runs and is given back at exit;
// nothing to do on Linux.
void UseUtf8Console();

}  // namespace tai
