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

// The import journal's reason when a file stands where one of its folders
// should be: the system's words on Linux, the program's own on Windows,
// which name the file in the way.
inline std::string FileInTheWayText([[maybe_unused]] const std::string& file) {
#ifdef _WIN32
  return "\"" + file + "\" is a file, not a folder";
#else
  return "Not a directory";
#endif
}

// The import journal's reason when its file is a folder.
inline std::string IsAFolderText() {
#ifdef _WIN32
  return "it is a folder, not a file";
#else
  return "Is a directory";
#endif
}

}  // namespace tai::test
