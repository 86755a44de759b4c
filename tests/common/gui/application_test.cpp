// The application object: numbers keep the C notation whatever the
// desktop's locale (the ctest entry application.decimal_comma_locale runs
// this under a German locale made for the test).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/base/format.h"

namespace tai {
namespace {

TEST(ApplicationTest, NumbersReadAndWriteWithAPointWhateverTheDesktopsLocale) {
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  double value = 0;
  ASSERT_TRUE(TryStrToFloat("12.5", value));
  EXPECT_EQ(value, 12.5);
  EXPECT_EQ(Format("%.2f", {8.25}), "8.25");
}

}  // namespace
}  // namespace tai
