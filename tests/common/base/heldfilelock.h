// Test helper: a file held locked the way another program holds it, as the
// program's own reading sees it (flock on Linux, LockFileEx on Windows).
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "common/base/widestring.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tai::test {

class HeldFileLock {
 public:
  explicit HeldFileLock(const std::string& fileName) {
#ifdef _WIN32
    handle_ = ::CreateFileW(WideFromUtf8(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED at{};
    held_ = handle_ != INVALID_HANDLE_VALUE &&
            ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at);
#else
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  }
  ~HeldFileLock() {
    Release();
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

  // Whether the lock was taken.
  bool Held() const { return held_; }

  // Lets the lock go (the file stays open); true when it could be taken
  // again at once afterwards, that is, nobody else holds it now.
  void Release() {
    if (!held_) return;
#ifdef _WIN32
    OVERLAPPED at{};
    ::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &at);
#else
    ::flock(fd_, LOCK_UN);
#endif
    held_ = false;
  }
  bool Retake() {
#ifdef _WIN32
    OVERLAPPED at{};
    held_ = ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at);
#else
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
    return held_;
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

}  // namespace tai::test
