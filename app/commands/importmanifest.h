// The manifest of a bureau's run: a CSV file with the header
// "client,company,batch,files" and one import a line. "files" holds one or
// more file names or wildcard patterns separated by blanks, relative to the
// manifest's folder; the files of one line are one selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tai {

struct TManifestLine {
  int Line = 0;  // in the file, the header being line 1
  std::string Client, Company;  // the numbers users see
  int32_t Batch = 0;            // the batch's internal number
  std::vector<std::string> Patterns;  // as written
  std::vector<std::string> Files;     // the files they match, in order, each once
};

// What is wrong with one line of the manifest.
struct TManifestProblem {
  int Line = 0;
  std::string Message;
};

struct TImportManifest {
  std::vector<TManifestLine> Lines;  // every line whose client, company and batch could be read
  std::vector<TManifestProblem> Problems;  // in the file's order
};

// Reads the manifest: a missing column, a batch that is not a number, a
// pattern that matches no file and the same batch of a client on two lines
// are problems of their lines. Blank lines are skipped. Raises EFileError
// when the file cannot be read.
TImportManifest ReadImportManifest(const std::string& path);

// The files a pattern names: relative to `folder` unless absolute, with
// the wildcards *, ? and [...] in its names; sorted. None when nothing
// matches (a plain name that does not exist matches nothing). As the
// platform matches names (importmanifest_posix.cpp: glob, letter case
// counts; importmanifest_windows.cpp: letter case does not count, "\" and
// "/" both separate folders).
std::vector<std::string> MatchFilePattern(const std::string& folder, const std::string& pattern);

// "line 3: <message>".
std::string ManifestProblemText(const TManifestProblem& problem);

}  // namespace tai
