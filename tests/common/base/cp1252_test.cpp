#include "common/base/cp1252.h"

#include <gtest/gtest.h>

namespace tai {
namespace {

TEST(Cp1252, ConvertsBothWays) {
  const std::string bytes = "Caf\xE9 \x80 \x93quoted\x94 \x81";
  const std::string utf8 = Cp1252ToUtf8(bytes);
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\x81");
  EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeInvertedQuestionMarks) {
  // Cyrillic "Д", an emoji, and a stray continuation byte.
  EXPECT_EQ(Utf8ToCp1252("a\xD0\x94" "b\xF0\x9F\x98\x80" "c\x80"), "a\xBF" "b\xBF" "c\xBF");
  EXPECT_EQ(KeepCp1252Chars("x\xD0\x94y"), "x\xC2\xBFy");
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82"), "\xBF\xBF");  // a truncated sequence, byte by byte
}

}  // namespace
}  // namespace tai
