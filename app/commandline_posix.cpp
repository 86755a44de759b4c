#include "app/commandline.h"

namespace tai {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// Terminals take the bytes as they are, and they are UTF-8.
void UseUtf8Console() {}

}  // namespace tai
