#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/filelock.h"
#include "common/base/format.h"
#include "common/base/widestring.h"

#include <windows.h>

#include <filesystem>

namespace tai {

// The lock covers every byte the file may ever have; other handles, of this
// program or another, wait in LockFileEx until the handle is closed.
TFileLock::TFileLock(const std::string& path) {
  const HANDLE file = ::CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw EFileError(Format("Cannot open the lock file \"%s\": %s", {path, SystemErrorText(::GetLastError())}));
  OVERLAPPED whole{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    throw EFileError(Format("Cannot lock the file \"%s\": %s", {path, SystemErrorText(error)}));
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

TFileLock::~TFileLock() {
  // Closing the handle releases the lock.
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// The folder takes the protection of the user's local application data,
// which only the user (and the administrators) may open.
std::string UserLockFilePath(const std::string& name) {
  const std::string data = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
  if (data.empty()) throw EFileError("The user has no data folder for the lock file " + name);
  const std::filesystem::path folder = PathFromUtf8(data) / "tavlora-aloha-import";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return Utf8FromPath(folder / PathFromUtf8(name + ".lock"));
}

}  // namespace tai
