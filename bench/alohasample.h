// Synthetic Aloha export files for the benchmarks.
#pragma once

#include <cstdio>
#include <string>

namespace tai::bench {

inline std::string PadLine(std::string s) { return s + std::string(80 - s.size(), ' '); }

// A file of `records` one-line data records (employee, SSN, job, rate,
// hours and declared tips): about 1.6 MB for 20,000 records.
inline std::string MakeExportText(int records) {
  std::string text = PadLine("A001101002 1z") + "\r\n";
  char buf[128];
  for (int i = 0; i < records; ++i) {
    std::snprintf(buf, sizeof buf, "B003%06d005    900-11-%04d008%06d011%08d012%08d020 T%08dz", i % 50000,
                  i % 10000, i % 7 * 10, 21300 + i % 500, 3250 + i % 100, 21000 + i % 3000);
    text += PadLine(buf) + "\r\n";
  }
  text += PadLine("Cz") + "\r\n";
  return text;
}

}  // namespace tai::bench
