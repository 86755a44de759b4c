// The manifest's file patterns as Windows names files: letter case does not
// count, "\" and "/" both separate folders, and a pattern may start with a
// drive ("C:\payroll\*.101") or a network share. The wildcards are those of
// the other platforms: * any run of characters, ? one character, [...] one
// of a set ("[0-9]", "[!x]").
#include "app/commands/importmanifest.h"
#include "common/base/commonfunctions.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace tai {

namespace fs = std::filesystem;

namespace {

bool HasWildcard(const std::wstring& name) { return name.find_first_of(L"*?[") != std::wstring::npos; }

// The name as Windows compares names: in capitals, whatever the user's
// language.
std::wstring Folded(const std::wstring& name) {
  if (name.empty()) return name;
  std::wstring folded(name.size(), L'\0');
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                                     folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
  return length == static_cast<int>(name.size()) ? folded : name;
}

// The length of the set that starts at `at` ("[" to its "]"), or 0 when it
// is not closed (the "[" is then a character of its own). A "]" right after
// "[", "[!" or "[^" belongs to the set.
size_t SetLength(std::wstring_view pattern, size_t at) {
  size_t end = at + 1;
  if (end < pattern.size() && (pattern[end] == L'!' || pattern[end] == L'^')) ++end;
  if (end < pattern.size() && pattern[end] == L']') ++end;
  while (end < pattern.size() && pattern[end] != L']') ++end;
  return end < pattern.size() ? end - at + 1 : 0;
}

// Whether the character is one of the set (written without its brackets).
bool InSet(std::wstring_view set, wchar_t c) {
  bool negated = false;
  size_t i = 0;
  if (i < set.size() && (set[i] == L'!' || set[i] == L'^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  while (i < set.size()) {
    if (i + 2 < set.size() && set[i + 1] == L'-') {
      if (set[i] <= c && c <= set[i + 2]) found = true;
      i += 3;
    } else {
      if (set[i] == c) found = true;
      ++i;
    }
  }
  return found != negated;
}

// Whether the name matches the pattern (both folded); a "*" takes as few
// characters as it can and more when the rest does not match.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  size_t p = 0, n = 0;
  size_t starPattern = std::wstring_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const wchar_t c = pattern[p];
      if (c == L'*') {
        starPattern = ++p;
        starName = n;
        continue;
      }
      if (c == L'?') {
        ++p;
        ++n;
        continue;
      }
      const size_t set = c == L'[' ? SetLength(pattern, p) : 0;
      if (set > 0) {
        if (InSet(pattern.substr(p + 1, set - 2), name[n])) {
          p += set;
          ++n;
          continue;
        }
      } else if (c == name[n]) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starPattern == std::wstring_view::npos) return false;
    p = starPattern;
    n = ++starName;
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The entries of each folder whose names match the pattern.
std::vector<fs::path> MatchIn(const std::vector<fs::path>& folders, const std::wstring& pattern) {
  const std::wstring folded = Folded(pattern);
  std::vector<fs::path> found;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec))
      if (Matches(folded, Folded(it->path().filename().native()))) found.push_back(it->path());
  }
  return found;
}

}  // namespace

std::vector<std::string> MatchFilePattern(const std::string& folder, const std::string& pattern) {
  const fs::path wanted = PathFromUtf8(pattern);
  std::vector<fs::path> candidates = {wanted.has_root_path() ? wanted.root_path()
                                                             : PathFromUtf8(folder.empty() ? "." : folder)};
  for (const fs::path& part : wanted.relative_path()) {
    if (part.empty()) continue;  // after a closing delimiter
    if (HasWildcard(part.native())) {
      candidates = MatchIn(candidates, part.native());
    } else {
      for (fs::path& candidate : candidates) candidate /= part;
    }
    if (candidates.empty()) break;
  }
  std::vector<fs::path> files;
  for (const fs::path& candidate : candidates) {
    std::error_code ignored;
    if (fs::is_regular_file(candidate, ignored)) files.push_back(candidate);
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::vector<std::string> names;
  for (const fs::path& file : files) names.push_back(Utf8FromPath(file));
  return names;
}

}  // namespace tai
