#include "app/journal/importjournal.h"
#include "app/journal/journalfile.h"
#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/widestring.h"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace tai {

namespace fs = std::filesystem;

// The folders made here, and the journal itself, take the protection of the
// folder they are made in: the user's local application data is open only to
// the user (and the administrators), so nothing is changed on them.

namespace {

// Closes the handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

[[noreturn]] void CannotRead(const std::string& path, const std::string& reason) {
  throw EImportJournalError(Format("The import journal \"%s\" cannot be read: %s", {path, reason}));
}

[[noreturn]] void CannotWrite(const std::string& path, const std::string& reason) {
  throw EImportJournalError(Format("The import journal \"%s\" cannot be written: %s", {path, reason}));
}

[[noreturn]] void Fail(const std::string& path, bool writing, DWORD error) {
  if (writing) CannotWrite(path, SystemErrorText(error));
  CannotRead(path, SystemErrorText(error));
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Every byte the file may ever have; shared for reading, exclusive for
// appending. Other handles wait in LockFileEx while a conflicting lock is
// held, as flock waits on Linux.
void Lock(HANDLE file, DWORD flags, const std::string& path, bool writing) {
  OVERLAPPED whole{};
  if (!::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) Fail(path, writing, ::GetLastError());
}

// Reads from the start to the end.
std::string ReadFrom(HANDLE file, const std::string& path, bool writing) {
  std::string text;
  char buffer[65536];
  for (uint64_t offset = 0;;) {
    OVERLAPPED position = At(offset);
    DWORD n = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &n, &position)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      Fail(path, writing, error);
    }
    if (n == 0) break;
    text.append(buffer, n);
    offset += n;
  }
  return text;
}

// Whether the name exists, and as what.
enum class TKind { Missing, Folder, File };
TKind KindOf(const fs::path& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return TKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TKind::Folder : TKind::File;
}

// Flushes the folder's entries (a new file's or folder's name) to disk
// where the file system allows it; nothing is lost where it does not.
void FlushFolder(const fs::path& folder) {
  Handle dir(::CreateFileW(folder.empty() ? L"." : folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (dir.Get() != INVALID_HANDLE_VALUE) ::FlushFileBuffers(dir.Get());
}

}  // namespace

std::optional<std::string> ReadJournalFile(const std::string& path) {
  Handle file(::CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Nothing was ever journaled here (a file in the place of a folder
    // included).
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
      return std::nullopt;
    // Windows says "Access is denied" of a folder opened as a file.
    if (error == ERROR_ACCESS_DENIED && KindOf(PathFromUtf8(path)) == TKind::Folder)
      CannotRead(path, "it is a folder, not a file");
    Fail(path, false, error);
  }
  Lock(file.Get(), 0, path, false);
  return ReadFrom(file.Get(), path, false);
}

struct TJournalAppender::TState {
  std::string Path;
  Handle File;
  // Created with the file: flushed once the first line is on disk.
  std::vector<fs::path> NewNames;
  explicit TState(std::string path, HANDLE file) : Path(std::move(path)), File(file) {}
};

TJournalAppender::TJournalAppender(const std::string& path) {
  const fs::path file = PathFromUtf8(path);
  const fs::path folder = file.parent_path();
  // The folders to make, the outermost first.
  std::vector<fs::path> missing;
  for (fs::path f = folder; !f.empty() && KindOf(f) == TKind::Missing; f = f.parent_path()) {
    missing.insert(missing.begin(), f);
    if (f == f.parent_path()) break;
  }
  // A file where a folder should be: the first name that exists.
  const fs::path existing = missing.empty() ? folder : missing.front().parent_path();
  if (!existing.empty() && KindOf(existing) == TKind::File)
    CannotWrite(path, Format("\"%s\" is a file, not a folder", {Utf8FromPath(existing)}));
  for (const fs::path& f : missing) {
    if (!::CreateDirectoryW(f.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      CannotWrite(path, SystemErrorText(::GetLastError()));
  }
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) CannotWrite(path, SystemErrorText(::GetLastError()));
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  state_ = std::make_unique<TState>(path, handle);
  Lock(handle, LOCKFILE_EXCLUSIVE_LOCK, path, true);
  // Each new name lives in the folder above it.
  if (!existed) state_->NewNames.push_back(folder);
  for (auto f = missing.rbegin(); f != missing.rend(); ++f) state_->NewNames.push_back(f->parent_path());
}

TJournalAppender::~TJournalAppender() = default;

std::string TJournalAppender::ReadAll() { return ReadFrom(state_->File.Get(), state_->Path, true); }

void TJournalAppender::AppendLine(const std::string& line) {
  const HANDLE file = state_->File.Get();
  const std::string& path = state_->Path;
  std::string text = line + "\n";
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) CannotWrite(path, SystemErrorText(::GetLastError()));
  const uint64_t end = static_cast<uint64_t>(size.QuadPart);
  if (end > 0) {
    char last = '\n';
    OVERLAPPED position = At(end - 1);
    DWORD n = 0;
    if (!::ReadFile(file, &last, 1, &n, &position) || n != 1) CannotWrite(path, SystemErrorText(::GetLastError()));
    if (last != '\n') text.insert(text.begin(), '\n');
  }

  // Only this handle writes while the lock is held: the end stays where it is.
  size_t written = 0;
  while (written < text.size()) {
    OVERLAPPED position = At(end + written);
    DWORD n = 0;
    if (!::WriteFile(file, text.data() + written, static_cast<DWORD>(text.size() - written), &n, &position))
      CannotWrite(path, SystemErrorText(::GetLastError()));
    written += n;
  }
  if (!::FlushFileBuffers(file)) CannotWrite(path, SystemErrorText(::GetLastError()));
  for (const fs::path& folder : state_->NewNames) FlushFolder(folder);
  state_->NewNames.clear();
}

}  // namespace tai
