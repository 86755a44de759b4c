// The parts of the common functions that ask the operating system
// (Windows): paths as the system takes them, the executable's path, reading
// a file under a lock, writing one whole, a private folder, the special
// folders (known folders).
// The program's headers come first: shlobj.h defines the CSIDL numbers as
// macros (of the same values), which would rename the program's constants.
#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/widestring.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;

namespace tai {

namespace {

// Closes a file handle (and so releases its locks) on every way out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::string SystemReason(DWORD error) {
  if (error == ERROR_LOCK_VIOLATION) return "The file is locked by another process.";
  return SystemErrorText(error);
}

[[noreturn]] void RaiseFileError(const char* fmt, const std::string& fileName, DWORD error) {
  throw EFileError(Format(fmt, {fileName, SystemReason(error)}));
}

// The known folder's path, or empty.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string result;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = Utf8FromWide(path);
  ::CoTaskMemFree(path);
  return result;
}

}  // namespace

// The wide text Windows' file functions take; a byte that is not UTF-8
// becomes U+FFFD, so such a name names no file instead of raising.
fs::path PathFromUtf8(std::string_view path) { return fs::path(WideFromUtf8(path)); }

std::string Utf8FromPath(const fs::path& path) { return Utf8FromWide(path.native()); }

std::FILE* OpenStdioFile(const fs::path& file, const char* mode) {
  return ::_wfopen(file.c_str(), WideFromUtf8(mode).c_str());
}

std::string ModuleFileName() {
  // Long paths: the buffer grows until the whole name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return Utf8FromWide(buffer);
    }
    if (buffer.size() >= 32768 * 2) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ReadFileToString(const std::string& fileName) {
  // Shared with every reader and writer, as a POSIX open is; the lock below
  // keeps the others out while the file is read.
  FileHandle file(::CreateFileW(PathFromUtf8(fileName).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) RaiseFileError("Cannot open file \"%s\". %s", fileName, ::GetLastError());
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLockWaitMs);
  for (;;) {
    OVERLAPPED whole{};
    if (::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
      break;
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= until)
      RaiseFileError("Cannot open file \"%s\". %s", fileName, error);
    ::Sleep(10);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr))
      RaiseFileError("Cannot read file \"%s\". %s", fileName, ::GetLastError());
    if (n == 0) break;
    content.append(buffer, n);
  }
  // Closing the handle releases the lock.
  return content;
}

void WriteFileReplacing(const std::string& fileName, std::string_view content) {
  const fs::path target = PathFromUtf8(fileName);
  fs::path temporary;
  auto fail = [&](DWORD error) {
    if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
    throw EFileError(Format("Cannot write the file \"%s\": %s", {fileName, SystemErrorText(error)}));
  };
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    fs::path name = target;
    name += PathFromUtf8("." + RandomNamePart(8) + ".new");
    // Created here, never one that exists.
    handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      temporary = name;
    } else {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) fail(error);
    }
  }
  if (handle == INVALID_HANDLE_VALUE) fail(ERROR_FILE_EXISTS);
  DWORD error = ERROR_SUCCESS;
  {
    FileHandle file(handle);  // closed before a failure removes it
    for (std::string_view rest = content; !rest.empty() && error == ERROR_SUCCESS;) {
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(std::min<size_t>(rest.size(), 1 << 20));
      if (::WriteFile(file.Get(), rest.data(), size, &written, nullptr)) rest.remove_prefix(written);
      else error = ::GetLastError();
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.Get())) error = ::GetLastError();
  }
  if (error != ERROR_SUCCESS) fail(error);
  // Refused while a program holds the file open without sharing its
  // deletion (a spreadsheet showing it).
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail(::GetLastError());
}

std::string CreateUniqueFolder(const std::string& directory, const std::string& prefix) {
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::string name = IncludeTrailingBackslash(directory) + prefix + RandomNamePart(6);
    if (::CreateDirectoryW(PathFromUtf8(name).c_str(), nullptr)) return name;
    error = ::GetLastError();
  }
  throw EFileError(Format("Cannot create folder \"%s\": %s", {directory, SystemErrorText(error)}));
}

// The folder Windows names in the environment variable (which every
// process gets from the user's profile, and which a test or an administrator
// may point elsewhere) when it is set to an absolute path, else the known
// folder itself.
static std::string FolderOf(const wchar_t* variable, REFKNOWNFOLDERID id) {
  std::wstring value(32768, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
  if (length > 0 && length < value.size()) {
    value.resize(length);
    if (fs::path(value).is_absolute()) return Utf8FromWide(value);
  }
  return KnownFolder(id);
}

std::string SpecialFolderPath(int csidl) {
  std::string path;
  switch (csidl) {
    case CSIDL_APPDATA:
      path = FolderOf(L"APPDATA", FOLDERID_RoamingAppData);
      break;
    case CSIDL_LOCAL_APPDATA:
      path = FolderOf(L"LOCALAPPDATA", FOLDERID_LocalAppData);
      break;
    case CSIDL_COMMON_APPDATA:
      path = FolderOf(L"ProgramData", FOLDERID_ProgramData);
      break;
    case CSIDL_PROFILE:
      path = FolderOf(L"USERPROFILE", FOLDERID_Profile);
      break;
    default:
      break;
  }
  return ExcludeTrailingBackslash(path);
}

}  // namespace tai
