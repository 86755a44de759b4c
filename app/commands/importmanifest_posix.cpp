// The manifest's file patterns as the system matches them (POSIX glob).
#include <glob.h>

#include <filesystem>

#include "app/commands/importmanifest.h"

namespace tai {

namespace {

// The pattern's wildcards stay, the folder's characters are taken as they are.
std::string EscapeForGlob(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::vector<std::string> MatchFilePattern(const std::string& folder, const std::string& pattern) {
  const std::string full =
      !pattern.empty() && pattern[0] == '/' ? pattern : EscapeForGlob(folder.empty() ? "." : folder) + "/" + pattern;
  glob_t found{};
  std::vector<std::string> files;
  if (::glob(full.c_str(), 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      std::error_code ignored;
      if (std::filesystem::is_regular_file(found.gl_pathv[i], ignored)) files.push_back(found.gl_pathv[i]);
    }
  ::globfree(&found);
  return files;
}

}  // namespace tai
