// Auto-map on the table of realistic cases: no wrong suggestion, and at
// least nine codes in ten found.
#include <iomanip>
#include <iostream>

#include <gtest/gtest.h>

#include "tests/common/binder/automapcases.h"

namespace tai {
namespace {

struct TScore {
  int Expected = 0;  // cases with a code to find
  int Found = 0;
  int Wrong = 0;     // a suggestion other than the expected one (or one where none is)
  int Suggested = 0;
};

TScore Judge(const std::string& prefix) {
  const test::TAutoMapCaseSet set = test::ReadAutoMapCases(prefix);
  const std::vector<std::string> answers = test::AutoMapAnswers(set);
  TScore score;
  for (size_t i = 0; i < set.Cases.size(); ++i) {
    const test::TAutoMapCase& c = set.Cases[i];
    const std::string& answer = answers[i];
    score.Expected += c.Expected.empty() ? 0 : 1;
    score.Suggested += answer.empty() ? 0 : 1;
    if (!answer.empty() && answer == c.Expected) ++score.Found;
    if (!answer.empty() && answer != c.Expected) {
      ++score.Wrong;
      ADD_FAILURE() << c.Table << ": \"" << c.Left << "\" suggested " << answer << ", expected "
                    << (c.Expected.empty() ? "none" : c.Expected) << " (" << c.Note << ")";
    }
    if (answer.empty() && !c.Expected.empty())
      std::cout << "  not found: " << c.Table << " \"" << c.Left << "\" -> " << c.Expected << " (" << c.Note << ")\n";
  }
  std::cout << std::fixed << std::setprecision(1) << prefix << ": " << set.Cases.size() << " cases, "
            << score.Suggested << " suggestions, precision "
            << (score.Suggested ? 100.0 * score.Found / score.Suggested : 100.0) << " %, recall "
            << 100.0 * score.Found / score.Expected << " % (" << score.Found << " of " << score.Expected << ")\n";
  return score;
}

const std::string kCases = std::string(TAI_SOURCE_DIR) + "/tests/common/binder/data/automap/";

TEST(AutoMapCases, NoWrongSuggestionAndNineCodesInTenFound) {
  const TScore score = Judge(kCases);
  EXPECT_EQ(score.Wrong, 0);
  EXPECT_GE(10 * score.Found, 9 * score.Expected);
}

// A second set, written apart and left out while the rules and figures were
// chosen on the first.
TEST(AutoMapCases, HeldOutSetToo) {
  const TScore score = Judge(kCases + "holdout-");
  EXPECT_EQ(score.Wrong, 0);
  EXPECT_GE(10 * score.Found, 9 * score.Expected);
}

}  // namespace
}  // namespace tai

