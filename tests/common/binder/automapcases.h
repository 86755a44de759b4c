// The table of Auto-map cases (data/automap/): right tables of realistic
// restaurant E/D codes, jobs and departments, and left codes with the right
// code a careful clerk maps each to, or none. A case passes only when
// Auto-map suggests exactly that.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tai::test {

struct TAutoMapCase {
  std::string Table;
  std::string Left;
  std::string Expected;  // empty: must stay unmatched
  std::string Note;
};

struct TAutoMapTable {
  std::string Kind;  // "ed", "job" or "dbdt"
  std::vector<std::pair<std::string, std::string>> Rows;  // code, description
};

struct TAutoMapCaseSet {
  std::map<std::string, TAutoMapTable> Tables;
  std::vector<TAutoMapCase> Cases;
};

// The set of files "<prefix>tables.csv" and "<prefix>cases.csv".
TAutoMapCaseSet ReadAutoMapCases(const std::string& prefix);

// The right code Auto-map suggests for each case ("" for none), in order,
// as Auto-map gives them (one left code per right row of a unique side).
std::vector<std::string> AutoMapAnswers(const TAutoMapCaseSet& set);

}  // namespace tai::test
