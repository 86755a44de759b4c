/*
 * Implements the lock with flock on a descriptor that the object keeps open until its destructor.
 * The lock belongs to that one opening of the file, so two objects in the same process exclude
 * each other as well.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/filelock.h"
#include "common/base/format.h"

namespace tai {

TFileLock::TFileLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw EFileError(Format("Cannot open the lock file \"%s\": %s", {path, std::string(std::strerror(errno))}));
  // A signal may interrupt the wait; only other errors end it.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved first because close may change errno.
    const int error = errno;
    ::close(fd);
    throw EFileError(Format("Cannot lock the file \"%s\": %s", {path, std::string(std::strerror(error))}));
  }
  handle_ = fd;
}

TFileLock::~TFileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
}

std::string UserLockFilePath(const std::string& name) {
  const std::string data = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
  if (data.empty()) throw EFileError("The user has no data folder for the lock file " + name);
  const std::filesystem::path folder = std::filesystem::path(data) / "tavlora-aloha-import";
  std::error_code ec;
  // Errors are ignored here; an unusable folder shows when TFileLock opens the file.
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  return (folder / (name + ".lock")).string();
}

}  // namespace tai
