/*
 * Checks Base64 encoding against fixed texts, and decoding both against those and as the inverse
 * of encoding.
 */
#include "xmlrpc/mimebase64.h"

#include <gtest/gtest.h>

#include <string>

namespace tai {
namespace {

TEST(MimeBase64, EncodesTheStandardVectorsWithPadding) {
  // The last pair reaches the end of the alphabet: FB FF splits into the six-bit values 62, 63 and
  // 60, written "+/8".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(MimeBase64Encode(plain), encoded) << plain;
    EXPECT_EQ(MimeBase64Decode(encoded), plain) << encoded;
  }
}

TEST(MimeBase64, BreaksLinesAfterEvery76CharactersButNotAtTheEnd) {
  // 57 bytes fill exactly one line; 58 start a second one.
  const std::string one = MimeBase64Encode(std::string(57, '\0'));
  EXPECT_EQ(one, std::string(76, 'A'));
  const std::string two = MimeBase64Encode(std::string(58, '\0'));
  EXPECT_EQ(two, std::string(76, 'A') + "\r\nAA==");
  const std::string three = MimeBase64Encode(std::string(114, '\0'));
  // 114 bytes are two full lines, with a break between them and none after.
  EXPECT_EQ(three, std::string(76, 'A') + "\r\n" + std::string(76, 'A'));
}

TEST(MimeBase64, DecodingSkipsEveryCharacterOutsideTheAlphabet) {
  EXPECT_EQ(MimeBase64Decode("Zm9v\r\nYm Fy\n"), "foobar");
  EXPECT_EQ(MimeBase64Decode("*Zm9v!Ym@F.y-"), "foobar");
  EXPECT_EQ(MimeBase64Decode("Zm9vYg==\r\n"), "foob");
}

TEST(MimeBase64, EveryByteSurvivesTheRoundTripAtEveryLength) {
  std::string bytes;
  // Round n tests n bytes. As 37 is odd, n * 37 takes all 256 byte values within the first 256
  // rounds.
  for (int n = 0; n < 300; ++n) {
    EXPECT_EQ(MimeBase64Decode(MimeBase64Encode(bytes)), bytes) << n;
    bytes += static_cast<char>(n * 37);
  }
}

}  // namespace
}  // namespace tai
