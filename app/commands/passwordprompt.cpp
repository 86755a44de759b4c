/*
 * Reads one line; an empty or ended stream gives an empty password.
 */
#include "app/commands/passwordprompt.h"

namespace tai {

std::string ReadPasswordLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace tai
