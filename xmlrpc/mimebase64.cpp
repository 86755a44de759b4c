/*
 * Encodes through the shared Base64Encode with a fixed line length, and decodes with a lookup
 * table and a bit buffer that gives out a byte as soon as eight bits are there.
 */
#include "xmlrpc/mimebase64.h"

#include <array>
#include <cstdint>

#include "common/base/base64.h"

namespace tai {

namespace {

constexpr size_t kLineLength = 76;

// The value of each character of the alphabet; -1 for every other byte.
std::array<int8_t, 256> DecodeTable() {
  std::array<int8_t, 256> table;
  for (int c = 0; c < 256; ++c) table[c] = static_cast<int8_t>(Base64Digit(static_cast<char>(c)));
  return table;
}

}  // namespace

std::string MimeBase64Encode(std::string_view bytes) { return Base64Encode(bytes, kLineLength); }

std::string MimeBase64Decode(std::string_view text) {
  static const std::array<int8_t, 256> table = DecodeTable();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    int8_t v = table[static_cast<unsigned char>(c)];
    if (v < 0) continue;
    // For "aGk=", two characters make 12 bits: 'h' goes out, 4 stay. The third makes 10: 'i' goes
    // out, and the last 2 are dropped.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      out += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return out;
}

}  // namespace tai
