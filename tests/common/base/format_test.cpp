/*
 * Checks the conversions between numbers and text: Format with its specifiers, FloatToStr,
 * StrToInt and StrToFloat. Tables pair an input with its exact text, and refused input has to
 * raise EConvertError, for the parsers with a message that quotes the text as it was given.
 */
#include "common/base/format.h"

#include <gtest/gtest.h>

#include "common/base/exceptions.h"

namespace tai {
namespace {

struct FormatCase {
  const char* fmt;
  std::vector<Variant> args;
  const char* expected;
};

TEST(Format, FormatsTheSpecifiersTheProgramUses) {
  // Width is a minimum: 123456.000 has ten characters and is not cut to nine. An index also moves
  // the position for what follows, so "%1:s %s" takes "b" and then "c". With "%*d" the width is
  // itself an argument, 4 before the value 7. A negative number that rounds to zero loses its
  // sign.
  const FormatCase cases[] = {
      {"%s (run #%d)", {"1/2/2026", 3}, "1/2/2026 (run #3)"},
      {"%9.3f sec | ", {0.0}, "    0.000 sec | "},
      {"%9.3f sec | ", {12.3456}, "   12.346 sec | "},
      {"%9.3f sec | ", {123456.0}, "123456.000 sec | "},
      {"%.3f", {2.0005}, "2.001"},  // 2.0005 is 2.000499999... in binary
      {"%.2f", {0.125}, "0.13"},    // an exact tie rounds away from zero
      {"%.2f", {-0.125}, "-0.13"},
      {"%.2f", {-0.001}, "0.00"},
      {"%f", {1}, "1.00"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%0:s-%1:s-%0:s", {"a", "b"}, "a-b-a"},
      {"%1:s %s", {"a", "b", "c"}, "b c"},
      {"100%%", {}, "100%"},
      {"%% in alias name: <%s>", {"x%"}, "% in alias name: <x%>"},
      {"<%%%s%%>", {"Name"}, "<%Name%>"},
      {"[%5s|%-5s]", {"ab", "cd"}, "[   ab|cd   ]"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%5d|%-5d|%.4d", {42, 42, 42}, "   42|42   |0042"},
      {"%d", {-7}, "-7"},
      {"%x", {255}, "FF"},
      {"%*d", {4, 7}, "   7"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%g", {1e20}, "1E20"},
      {"%s", {Variant()}, ""},
      {"%s", {true}, "True"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, RefusesMissingOrMismatchedArguments) {
  // Arguments are not converted to suit the specifier: a whole number is accepted for %f, but a
  // fraction for %d or numeric text for %f is not.
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {"1.5"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"only one"}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("50%", {}), EConvertError);
}

TEST(FloatToStr, GeneralFormatWithFifteenSignificantDigits) {
  // Fifteen digits hide the binary error of 0.1 + 0.2. The notation changes with size:
  // 123456789012345 has fifteen digits and is written out, 1e15 needs sixteen and gets an
  // exponent; at the small end 0.00001 is still written out and 0.000009 is not.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.00005, "0.00005"},
      {0.000009, "9E-6"},
      {1.5e-7, "1.5E-7"},
      {12.34, "12.34"},
      {7.5, "7.5"},
      {1234.5678, "1234.5678"},
      {0.01, "0.01"},
      {99999.995, "99999.995"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(FloatToStr(value), expected) << value;
}

TEST(StrToInt, AcceptsThePlatformFormsAndNamesTheTextOtherwise) {
  // A leading zero does not mean octal, and "$" introduces hex: 1 * 16 + 15 = 31.
  EXPECT_EQ(StrToInt("012"), 12);
  EXPECT_EQ(StrToInt("-3"), -3);
  EXPECT_EQ(StrToInt("  7"), 7);
  EXPECT_EQ(StrToInt("$1F"), 31);
  EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
  // Blanks are accepted in front but not behind, and 2147483648 is one more than 32 signed bits
  // can hold.
  for (const char* bad : {"X12", "", "1 2", "12 ", "2147483648", "0x", "+"}) {
    try {
      StrToInt(bad);
      // Unlike FAIL, this does not leave the test, so the remaining texts are still tried.
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
    }
  }
}

TEST(StrToFloat, AcceptsDecimalTextAndNamesTheTextOtherwise) {
  EXPECT_DOUBLE_EQ(StrToFloat(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-1E3"), -1000);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  // The decimal sign is the point, and the words "nan" and "inf", which the C library would parse,
  // are refused.
  for (const char* bad : {"1,5", "abc", "", "1e", "nan", "inf"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

}  // namespace
}  // namespace tai
