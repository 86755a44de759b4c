#include "common/base/commonfunctions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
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

std::string ModuleFileName() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ExeDir() {
  std::string name = ModuleFileName();
  if (name.empty()) return {};
  return IncludeTrailingBackslash(fs::path(name).parent_path().string());
}

std::string ExeFileName() { return fs::path(ModuleFileName()).filename().string(); }

std::string ReadFileToString(const std::string& fileName) {
  FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) RaiseFileError("Cannot open file \"%s\". %s", fileName, errno);
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) RaiseFileError("Cannot open file \"%s\". %s", fileName, errno);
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

std::string HexEncode(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    r += digits[b >> 4];
    r += digits[b & 0x0F];
  }
  return r;
}

std::string HexDecode(std::string_view hex) {
  std::string r;
  r.reserve(hex.size() / 2 + 1);
  for (size_t i = 0; i < hex.size(); i += 2) {
    std::string_view pair = hex.substr(i, 2);
    int value = 0;
    for (char c : pair) {
      int digit = HexDigit(c);
      if (digit < 0) throw EConvertError(Format("'%s' is not a valid integer value", {pair}));
      value = value * 16 + digit;
    }
    r += static_cast<char>(value);
  }
  return r;
}

std::string Pluralize(std::string_view word) {
  KwAssert(!word.empty());
  for (std::string_view ending : {"o", "s", "ch", "sh", "x"})
    if (EndsWith(word, ending)) return std::string(word) + "es";
  if (word.back() == 'y') return std::string(word.substr(0, word.size() - 1)) + "ies";
  return std::string(word) + "s";
}

std::string IncludeTrailingBackslash(std::string_view s) {
  std::string r(s);
  if (!r.empty() && r.back() != PathDelim) r += PathDelim;
  return r;
}

std::string ExcludeTrailingBackslash(std::string_view s) {
  if (!s.empty() && s.back() == PathDelim) s.remove_suffix(1);
  return std::string(s);
}

void WriteFileReplacing(const std::string& fileName, std::string_view content) {
  const fs::path target(fileName);
  fs::path temporary = target;
  temporary += ".new";
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw EFileError(Format("Cannot write the file \"%s\": %s", {fileName, reason}));
  };
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) fail(std::strerror(errno));
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) fail("it could not be written completely");
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) fail(ec.message());
}

std::string TempDir() {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  return ec ? std::string() : ExcludeTrailingBackslash(dir.string());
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

std::string IfThen(bool condition, const std::string& whenTrue, const std::string& whenFalse) {
  return condition ? whenTrue : whenFalse;
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator) {
  std::string r;
  for (const std::string& item : items) {
    if (!r.empty()) r += separator;
    r += item;
  }
  return r;
}

}  // namespace tai
