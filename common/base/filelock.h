// A lock that every program of the user respects: an exclusive lock on a
// lock file (made when missing, readable only by the user), held for as long
// as the object lives. Taking it waits while another program (or another
// object of this one) holds it. One implementation per platform:
// filelock_posix.cpp (flock), filelock_windows.cpp (LockFileEx).
#pragma once

#include <cstdint>
#include <string>

namespace tai {

class TFileLock {
 public:
  // Raises EFileError naming the file when the lock file cannot be made or
  // locked.
  explicit TFileLock(const std::string& path);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  // The lock file's descriptor (POSIX) or handle (Windows); -1 when none.
  std::intptr_t handle_ = -1;
};

// The lock file of a name in the user's local data folder
// (".../tavlora-aloha-import/<name>.lock"); the folder is made when missing.
std::string UserLockFilePath(const std::string& name);

}  // namespace tai
