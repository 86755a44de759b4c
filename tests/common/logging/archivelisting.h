// Test helper: what a 7z archive holds, read with the 7-Zip program. The
// password goes on the command line here: it is the test's own.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/childprocess.h"
#include "common/base/strutils.h"
#include "tests/common/logging/sevenzip.h"

namespace tai::test {

inline std::string ReadAll(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The status of "7zz t": 0 when every entry reads back with the password
// (an empty password: none given; stdin is closed, so no prompt waits).
inline int TestArchive(const std::string& archive, const std::string& password) {
  std::vector<std::string> args = {"t", "-bso0", "-bsp0"};
  if (!password.empty()) args.push_back("-p" + password);
  args.push_back(archive);
  return RunProcess(kSevenZip, args).ExitCode;
}

// The entries' names, sorted (7-Zip stores them in an order of its own).
inline std::vector<std::string> ArchiveEntries(const std::string& archive, const std::string& password) {
  TProcessResult r = RunProcess(kSevenZip, {"l", "-slt", "-p" + password, archive});
  std::vector<std::string> names;
  bool inEntries = false;
  for (const std::string& line : SplitLines(r.Output)) {
    if (line == "----------") inEntries = true;
    if (inEntries && line.rfind("Path = ", 0) == 0) names.push_back(line.substr(7));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The technical listing of the archive (sizes, methods).
inline std::string ArchiveListing(const std::string& archive, const std::string& password) {
  return RunProcess(kSevenZip, {"l", "-slt", "-p" + password, archive}).Output;
}

// One entry's content.
inline std::string ArchiveEntry(const std::string& archive, const std::string& password, const std::string& name) {
  return RunProcess(kSevenZip, {"e", "-so", "-bso0", "-bse0", "-bsp0", "-p" + password, archive, name}).Output;
}

}  // namespace tai::test
