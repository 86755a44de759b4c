// The parts of the common functions that ask the operating system (Linux
// and other POSIX systems): paths as the system takes them, the
// executable's path, reading a file under a lock, writing one whole, a
// private folder, the special folders (XDG).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"

namespace fs = std::filesystem;

namespace tai {

namespace {

// Closes a file descriptor (and so releases its flock) on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string SystemReason(int error) {
  if (error == EWOULDBLOCK) return "The file is locked by another process.";
  return std::strerror(error);
}

[[noreturn]] void RaiseFileError(const char* fmt, const std::string& fileName, int error) {
  throw EFileError(Format(fmt, {fileName, SystemReason(error)}));
}

// Writes the whole text; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// An environment variable; empty when unset.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// An absolute XDG directory, or empty (the XDG rules ignore relative ones).
std::string AbsoluteOrEmpty(const std::string& path) {
  return !path.empty() && path[0] == PathDelim ? path : std::string();
}

// Home-based default: $HOME + suffix, or empty without a home.
std::string UnderHome(const char* suffix) {
  std::string home = AbsoluteOrEmpty(Env("HOME"));
  return home.empty() ? std::string() : IncludeTrailingBackslash(home) + suffix;
}

std::string FirstConfigDir() {
  std::string dirs = Env("XDG_CONFIG_DIRS");
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string entry = AbsoluteOrEmpty(dirs.substr(start, colon - start));
    if (!entry.empty()) return entry;
    start = colon + 1;
  }
  return "/etc/xdg";
}

}  // namespace

// File names are bytes here; the program's UTF-8 passes as it is.
fs::path PathFromUtf8(std::string_view path) { return fs::path(std::string(path)); }

std::string Utf8FromPath(const fs::path& path) { return path.string(); }

std::FILE* OpenStdioFile(const fs::path& file, const char* mode) { return std::fopen(file.c_str(), mode); }

std::string ModuleFileName() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ReadFileToString(const std::string& fileName) {
  FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) RaiseFileError("Cannot open file \"%s\". %s", fileName, errno);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLockWaitMs);
  while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= until)
      RaiseFileError("Cannot open file \"%s\". %s", fileName, error);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError("Cannot read file \"%s\". %s", fileName, errno);
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

void WriteFileReplacing(const std::string& fileName, std::string_view content) {
  const fs::path target = PathFromUtf8(fileName);
  fs::path temporary;
  auto fail = [&](int error) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    throw EFileError(Format("Cannot write the file \"%s\": %s", {fileName, std::string(std::strerror(error))}));
  };
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    fs::path name = target;
    name += "." + RandomNamePart(8) + ".new";
    // Created here, never one that exists, with the permissions the user's
    // umask gives a new file.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) temporary = name;
    else if (errno != EEXIST) fail(errno);
  }
  if (fd < 0) fail(EEXIST);
  {
    FileDescriptor file(fd);
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) fail(errno);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
  // The new name on disk too.
  const fs::path folder = target.parent_path();
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

std::string CreateUniqueFolder(const std::string& directory, const std::string& prefix) {
  std::string pattern = IncludeTrailingBackslash(directory) + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw EFileError(Format("Cannot create folder \"%s\": %s", {directory, std::string(std::strerror(errno))}));
  return pattern;
}

std::string SpecialFolderPath(int csidl) {
  std::string path;
  switch (csidl) {
    case CSIDL_APPDATA:
      path = AbsoluteOrEmpty(Env("XDG_CONFIG_HOME"));
      if (path.empty()) path = UnderHome(".config");
      break;
    case CSIDL_LOCAL_APPDATA:
      path = AbsoluteOrEmpty(Env("XDG_DATA_HOME"));
      if (path.empty()) path = UnderHome(".local/share");
      break;
    case CSIDL_COMMON_APPDATA:
      path = FirstConfigDir();
      break;
    case CSIDL_PROFILE:
      path = AbsoluteOrEmpty(Env("HOME"));
      break;
    default:
      break;
  }
  return ExcludeTrailingBackslash(path);
}

}  // namespace tai
