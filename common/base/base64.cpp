/*
 * Turns each three bytes into four characters by way of a 24-bit number cut into 6-bit indexes,
 * padding a shorter last group with "=". Base64Digit maps one character back to its index; it
 * gives -1 for "=" too, so a decoder has to handle padding itself.
 */
#include "common/base/base64.h"

#include <cstdint>

namespace tai {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::string_view bytes, size_t lineLength) {
  std::string out;
  const size_t encodedLength = (bytes.size() + 2) / 3 * 4;
  out.reserve(encodedLength + (lineLength ? encodedLength / lineLength * 2 : 0));
  size_t lineUsed = 0;
  auto put = [&](char c) {
    // Breaks before the next character, not after a full line, so 57 bytes at length 76 give one
    // line without a CR LF.
    if (lineLength && lineUsed == lineLength) {
      out += "\r\n";
      lineUsed = 0;
    }
    out += c;
    ++lineUsed;
  };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the unsigned casts, bytes from 0x80 up could sign-extend over their neighbours'
    // bits.
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits: "M" alone gives "TQ==".
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    put('=');
  }
  return out;
}

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace tai
