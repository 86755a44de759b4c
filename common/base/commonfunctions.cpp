#include "common/base/commonfunctions.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace fs = std::filesystem;

namespace tai {

namespace {

// Returns 0 to 15, or -1 for any other character, which HexDecode turns into an exception.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ExeDir() {
  std::string name = ModuleFileName();
  if (name.empty()) return {};
  return IncludeTrailingBackslash(Utf8FromPath(PathFromUtf8(name).parent_path()));
}

std::string ExeFileName() { return Utf8FromPath(PathFromUtf8(ModuleFileName()).filename()); }

std::string HexEncode(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    r += digits[b >> 4];
    r += digits[b & 0x0F];
  }
  return r;
}

std::string HexDecode(std::string_view hex) {
  std::string r;
  r.reserve(hex.size() / 2 + 1);
  for (size_t i = 0; i < hex.size(); i += 2) {
    // substr stops at the end of the text, so an odd last character forms a pair of one: "4F7"
    // gives the bytes 0x4F (4 * 16 + 15) and 0x07.
    std::string_view pair = hex.substr(i, 2);
    int value = 0;
    for (char c : pair) {
      int digit = HexDigit(c);
      if (digit < 0) throw EConvertError(Format("'%s' is not a valid integer value", {pair}));
      value = value * 16 + digit;
    }
    r += static_cast<char>(value);
  }
  return r;
}

std::string Pluralize(std::string_view word) {
  KwAssert(!word.empty());
  for (std::string_view ending : {"o", "s", "ch", "sh", "x"})
    if (EndsWith(word, ending)) return std::string(word) + "es";
  if (word.back() == 'y') return std::string(word.substr(0, word.size() - 1)) + "ies";
  return std::string(word) + "s";
}

std::string IncludeTrailingBackslash(std::string_view s) {
  std::string r(s);
  if (!r.empty() && !IsPathDelimiter(r.back())) r += PathDelim;
  return r;
}

std::string ExcludeTrailingBackslash(std::string_view s) {
  // At most one delimiter is removed, so "a//" becomes "a/" and a lone "/" becomes empty.
  if (!s.empty() && IsPathDelimiter(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string RandomNamePart(int count) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
  std::string text;
  for (int i = 0; i < count; ++i) text += letters[pick(random)];
  return text;
}

std::string TempDir() {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, and failure becomes an
  // empty string.
  fs::path dir = fs::temp_directory_path(ec);
  return ec ? std::string() : ExcludeTrailingBackslash(Utf8FromPath(dir));
}

std::string IfThen(bool condition, const std::string& whenTrue, const std::string& whenFalse) {
  return condition ? whenTrue : whenFalse;
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator) {
  std::string r;
  for (const std::string& item : items) {
    // The test looks at the text, not the position: with ",", the items "", "a", "" give "a,".
    if (!r.empty()) r += separator;
    r += item;
  }
  return r;
}

}  // namespace tai
