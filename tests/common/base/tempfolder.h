// Test helpers: a temporary folder removed with everything in it at the end
// of the test, and an environment variable set (or unset) for one test.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "common/base/commonfunctions.h"

namespace tai::test {

// The environment variable that names the folder of the user's local
// application data (the import journal's, the learned matches'): a test
// points it into a folder of its own.
#ifdef _WIN32
inline constexpr const char* kDataHomeVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";
#endif

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    for (;;) {
      const std::filesystem::path folder =
          std::filesystem::temp_directory_path() / ("tai-test-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(folder)) {
        path_ = folder.generic_string();
        break;
      }
    }
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's full path, without trailing delimiter.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file (creating its folders) and returns its full name.
  std::string Write(const std::string& name, const std::string& content) const {
    std::filesystem::path file = PathFromUtf8(path_ + "/" + name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return Utf8FromPath(file);
  }

 private:
  std::string path_;
};

// Sets the environment variable (value == nullopt unsets it).
inline void SetEnv(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  ::_putenv_s(name, value ? value->c_str() : "");
#else
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
#endif
}

class ScopedEnv {
 public:
  // value == nullopt unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(name, value);
  }
  ~ScopedEnv() { Set(name_.c_str(), old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void Set(const char* name, const std::optional<std::string>& value) { SetEnv(name, value); }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tai::test
