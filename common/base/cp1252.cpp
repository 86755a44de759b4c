/*
 * Converts text between Windows-1252 and UTF-8 and checks whether bytes are well-formed UTF-8.
 * Both directions use kHigh for the bytes 0x80 to 0x9F; the other bytes equal their code points.
 * DecodeUtf8 drives both Utf8ToCp1252 and IsUtf8: the first replaces what it rejects, the second
 * stops there.
 */
#include "common/base/cp1252.h"

#include <cstdint>

namespace tai {

namespace {

// Code points of the bytes 0x80-0x9F.
const char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kReplacement = static_cast<char>(0xBF);  // inverted question mark

// Writes at most three bytes, enough for the values in kHigh and for single bytes. For example,
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // The table's index is the byte's offset from 0x80: 0x20AC is at 0 and gives 0x80, 0x0178 is at
  // 31 and gives 0x9F.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  return kReplacement;
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns false for an
// invalid sequence (i then advances by one byte).
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  int extra;
  // The smallest code point that needs this sequence length; anything below it is an overlong
  // form.
  char32_t min;
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F, extra = 1, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F, extra = 2, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07, extra = 3, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // i + extra is the index of the sequence's last byte, so this rejects a sequence cut off by the
  // end of the text before any byte past it is read.
  if (i + extra >= text.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[i + k]);
    // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh and a
    // valid character there is kept.
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // The whole sequence is passed before its value is checked, so an overlong form such as C0 80, a
  // surrogate or a value above 0x10FFFF yields one replacement, not one per byte.
  i += extra + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  return true;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else if (c < 0xA0) AppendUtf8(out, kHigh[c - 0x80]);
    else AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    if (DecodeUtf8(text, i, cp)) out += ToCp1252(cp);
    else out += kReplacement;
  }
  return out;
}

bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  char32_t cp;
  while (i < bytes.size())
    if (!DecodeUtf8(bytes, i, cp)) return false;
  return true;
}

// The round trip turns each character without a Windows-1252 byte, and each invalid sequence, into
// an inverted question mark; the others come back unchanged.
std::string KeepCp1252Chars(std::string_view text) { return Cp1252ToUtf8(Utf8ToCp1252(text)); }

}  // namespace tai
