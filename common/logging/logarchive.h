// Packing the logs for support: the user log file, the session logs kept in
// memory and the developer log file, in one password-protected 7z archive
// made by the 7-Zip program (compression level 5, the password given on the
// program's standard input, never on its command line).
#pragma once

#include <string>

#include "common/base/datetime.h"
#include "common/base/memorystream.h"
#include "common/logging/commonloggerkeeper.h"

namespace tai {

// The archive's name: the directory with a trailing delimiter, the program
// name, "-debug-log-", the time as yyyy-mm-dd-hhnn and ".7z". Two packs in
// the same minute get the same name.
std::string LogArchiveFileName(const std::string& directory, const std::string& programName, TDateTime time);

struct TLogPackRequest {
  std::string SevenZipProgram;  // the 7-Zip program (the "SevenZipDll" alias)
  std::string Directory;        // where the archive goes; made when missing
  std::string ProgramName;      // the executable's name without extension
  std::string Password;         // must not be empty
  TDateTime Time = 0;
};

// Packs, in this order: the keeper's user log file (closed first; the next
// entry reopens it) under its own name, the session user log as
// "session-user.log", the keeper's developer log file (closed first) under
// its own name, and the session developer log as "session-debug.log". An
// archive of the same name is replaced. Shows the wait "Packing log files".
// Returns the archive's full name. An empty password is an assertion
// failure; a 7-Zip program that cannot run or fails raises.
std::string PackLogs(TCommonLoggerKeeper& keeper, const TMemoryStream& sessionUserLog,
                     const TMemoryStream& sessionDebugLog, const TLogPackRequest& request);

}  // namespace tai
