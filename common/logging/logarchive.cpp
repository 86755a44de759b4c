#include "common/logging/logarchive.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"

namespace fs = std::filesystem;

namespace tai {

namespace {

// A private folder beside the archive where the entries are put under the
// names they get in the archive; removed with everything in it.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& directory)
      : path_(PathFromUtf8(CreateUniqueFolder(directory, ".packing-"))) {}
  ~StagingFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const fs::path& Path() const { return path_; }

  // Copies a file in under its own name; returns that name.
  std::string AddFile(const std::string& fileName) {
    const std::string name = Utf8FromPath(PathFromUtf8(fileName).filename());
    std::error_code ec;
    fs::copy_file(PathFromUtf8(fileName), path_ / PathFromUtf8(name), fs::copy_options::overwrite_existing, ec);
    if (ec) throw EFileError("Cannot open file \"" + fileName + "\". " + ec.message());
    return name;
  }

  std::string AddContent(const std::string& name, const std::string& content) {
    std::ofstream out(path_ / PathFromUtf8(name), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) throw EFileError("Cannot create file \"" + Utf8FromPath(path_ / PathFromUtf8(name)) + "\"");
    return name;
  }

 private:
  fs::path path_;
};

// The last non-blank line of the program's output: its own account of what
// went wrong.
std::string LastLine(const std::string& output) {
  std::vector<std::string> lines = SplitLines(output);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!Trim(*it).empty()) return Trim(*it);
  return {};
}

}  // namespace

std::string LogArchiveFileName(const std::string& directory, const std::string& programName, TDateTime time) {
  return IncludeTrailingBackslash(directory) + programName + "-debug-log-" + FormatDateTime("yyyy-mm-dd-hhnn", time) +
         ".7z";
}

std::string PackLogs(TCommonLoggerKeeper& keeper, const TMemoryStream& sessionUserLog,
                     const TMemoryStream& sessionDebugLog, const TLogPackRequest& request) {
  WaitScope wait("Packing log files");
  KwAssert(!request.Password.empty(), "The log archive has no password");

  const std::string archive = LogArchiveFileName(request.Directory, request.ProgramName, request.Time);
  std::error_code ec;
  fs::create_directories(PathFromUtf8(request.Directory), ec);
  if (ec) throw EFileError("Cannot create folder \"" + request.Directory + "\": " + ec.message());

  StagingFolder staging(request.Directory);
  std::vector<std::string> entries;
  if (!keeper.UserLogFileName().empty()) {
    keeper.CloseUserLogFile();
    entries.push_back(staging.AddFile(keeper.UserLogFileName()));
  }
  entries.push_back(staging.AddContent("session-user.log", sessionUserLog.Data()));
  if (!keeper.DevLogFileName().empty()) {
    keeper.CloseDevLogFile();
    entries.push_back(staging.AddFile(keeper.DevLogFileName()));
  }
  entries.push_back(staging.AddContent("session-debug.log", sessionDebugLog.Data()));

  // The archive is made inside the staging folder and then moved over any
  // archive of the same name, so a failed pack leaves the old one alone.
  const std::string packed = Utf8FromPath(staging.Path() / "archive.7z");
  std::vector<std::string> args = {"a", "-t7z", "-mx=5", "-p", "-y", "-bso0", "-bsp0", packed, "--"};
  args.insert(args.end(), entries.begin(), entries.end());
  TProcessResult result =
      RunProcess(request.SevenZipProgram, args, request.Password + "\n", Utf8FromPath(staging.Path()));
  if (result.ExitCode != 0) {
    std::string reason = LastLine(result.Output);
    throw EOSError("7-Zip could not pack the log files (exit code " + std::to_string(result.ExitCode) + ")" +
                   (reason.empty() ? std::string(".") : ": " + reason));
  }
  fs::rename(PathFromUtf8(packed), PathFromUtf8(archive), ec);
  if (ec) throw EFileError("Cannot create file \"" + archive + "\". " + ec.message());
  return archive;
}

}  // namespace tai
