/*
 * Reads and appends to the journal with POSIX calls, using flock on the open descriptor to keep
 * programs apart. A reader takes a shared lock for one whole reading, while an appender takes the
 * exclusive lock in its constructor and keeps it until its descriptor is closed, so ReadAll
 * followed by AppendLine sees no other locked writer in between. Failures become
 * EImportJournalError, worded for reading or writing by the `writing` flag. Folders that gained a
 * new name are remembered at opening and flushed after the first append.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/journal/importjournal.h"
#include "app/journal/journalfile.h"
#include "common/base/format.h"

namespace tai {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    // Closing is also what releases the flock lock; nothing here unlocks explicitly.
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void CannotRead(const std::string& path, int error) {
  throw EImportJournalError(
      Format("The import journal \"%s\" cannot be read: %s", {path, std::string(std::strerror(error))}));
}

[[noreturn]] void CannotWrite(const std::string& path, const std::string& reason) {
  throw EImportJournalError(Format("The import journal \"%s\" cannot be written: %s", {path, reason}));
}

void Lock(int fd, int how, const std::string& path, bool writing) {
  // flock waits while a conflicting lock is held, and a signal can interrupt that wait, so EINTR
  // starts it again.
  while (::flock(fd, how) != 0)
    if (errno != EINTR) {
      if (writing) CannotWrite(path, std::strerror(errno));
      CannotRead(path, errno);
    }
}

// Reads from the start to the end.
std::string ReadFrom(int fd, const std::string& path, bool writing) {
  std::string text;
  char buffer[65536];
  for (off_t offset = 0;;) {
    // pread takes its own offset, so every reading starts at byte 0 whatever was read or written
    // through the descriptor before.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (writing) CannotWrite(path, std::strerror(errno));
      CannotRead(path, errno);
    }
    text.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
  return text;
}

// Flushes the folder's entries (a new file's or folder's name) to disk.
void FlushFolder(const fs::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder. Flushing is
  // best effort: a folder that cannot be opened or synced raises nothing.
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

}  // namespace

std::optional<std::string> ReadJournalFile(const std::string& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    // Nothing was ever journaled here.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    CannotRead(path, errno);
  }
  Lock(fd.Get(), LOCK_SH, path, false);
  return ReadFrom(fd.Get(), path, false);
}

struct TJournalAppender::TState {
  std::string Path;
  Descriptor Fd;
  // Created with the file: flushed once the first line is on disk.
  std::vector<fs::path> NewNames;
  explicit TState(std::string path, int fd) : Path(std::move(path)), Fd(fd) {}
};

TJournalAppender::TJournalAppender(const std::string& path) {
  const fs::path file(path);
  const fs::path folder = file.parent_path();
  std::error_code ec;
  // The folders to make, the outermost first.
  std::vector<fs::path> missing;
  // Climbs until a folder exists: for /a/b/c with only /a present, `missing` becomes /a/b, /a/b/c.
  // The root is its own parent, so the break keeps the loop from running for ever.
  for (fs::path f = folder; !f.empty() && !fs::exists(f, ec); f = f.parent_path()) {
    missing.insert(missing.begin(), f);
    if (f == f.parent_path()) break;
  }
  for (const fs::path& f : missing) {
    // EEXIST is accepted because another program may have made the folder since the look above.
    if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST) CannotWrite(path, std::strerror(errno));
  }
  if (!folder.empty() && !fs::is_directory(folder, ec)) CannotWrite(path, std::strerror(ENOTDIR));
  // Asked before the open below, which creates the file.
  const bool existed = fs::exists(file, ec);
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) CannotWrite(path, std::strerror(errno));
  // The state owns the descriptor from here on, so a throw from the steps below still closes it.
  state_ = std::make_unique<TState>(path, fd);
  Lock(fd, LOCK_EX, path, true);
  // The mode given to open applies only to a file it creates; this sets it on an existing one too.
  if (::fchmod(fd, 0600) != 0) CannotWrite(path, std::strerror(errno));
  // Each new name lives in the folder above it.
  if (!existed) state_->NewNames.push_back(folder);
  // Innermost first: with /a/b and /a/b/c made, the list is /a/b/c, /a/b, /a.
  for (auto f = missing.rbegin(); f != missing.rend(); ++f) state_->NewNames.push_back(f->parent_path());
}

TJournalAppender::~TJournalAppender() = default;

// Reads through the locked descriptor; ReadJournalFile on the same path would open another one and
// wait for this object's own lock.
std::string TJournalAppender::ReadAll() { return ReadFrom(state_->Fd.Get(), state_->Path, true); }

void TJournalAppender::AppendLine(const std::string& line) {
  const int fd = state_->Fd.Get();
  const std::string& path = state_->Path;
  std::string text = line + "\n";
  struct stat status {};
  if (::fstat(fd, &status) != 0) CannotWrite(path, std::strerror(errno));
  // Starting from a line break means an empty file gets no blank first line. A file ending in a
  // torn "abc" gets a break put in front of the new line.
  char last = '\n';
  if (status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) != 1) CannotWrite(path, std::strerror(errno));
  if (last != '\n') text.insert(text.begin(), '\n');

  size_t written = 0;
  // write may take only part of the text; O_APPEND puts the rest right behind it.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      CannotWrite(path, std::strerror(errno));
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) CannotWrite(path, std::strerror(errno));
  for (const fs::path& folder : state_->NewNames) FlushFolder(folder);
  // Later appends through this object need to flush only the file itself.
  state_->NewNames.clear();
}

}  // namespace tai
