// Test helper: the system's own words for a missing file, as the program
// passes them on ("No such file or directory" on Linux; Windows' message
// for ERROR_FILE_NOT_FOUND there).
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "common/base/widestring.h"
#endif

namespace tai::test {

inline std::string NoSuchFileText() {
#ifdef _WIN32
  return SystemErrorText(ERROR_FILE_NOT_FOUND);
#else
  return "No such file or directory";
#endif
}

}  // namespace tai::test
