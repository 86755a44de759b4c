// Test helpers: paths as the program writes them on this platform. Where
// the program joins names it puts the platform's delimiter ("\" on
// Windows); what the system gives (a folder of the file system) is in the
// platform's notation throughout.
#pragma once

#include <string>

#include "common/base/commonfunctions.h"

namespace tai::test {

// The path in the platform's notation: on Windows with "\" throughout.
inline std::string Native(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

// A name under the folder, joined as the program joins them: the folder as
// given, then the platform's delimiter between every further name.
inline std::string In(const std::string& folder, const std::string& relative) {
  return IncludeTrailingBackslash(folder) + Native(relative);
}

}  // namespace tai::test
