// The memory of this process, for the memory benchmarks.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace tai::bench {

// A "Vm..." line of /proc/self/status in bytes: "VmRSS" resident now,
// "VmHWM" resident at its peak; 0 when absent.
inline long StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
      return std::stol(line.substr(length + 1)) * 1024;
  return 0;
}

inline long ResidentBytes() { return StatusBytes("VmRSS"); }

}  // namespace tai::bench
