/*
 * Converts text by calling Windows twice, first to measure and then to fill a string of exactly
 * that size. SystemErrorText builds on Utf8FromWide to turn the system's UTF-16 message into
 * UTF-8.
 */
#include "common/base/widestring.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

#include "common/base/strutils.h"

namespace tai {

std::wstring WideFromUtf8(std::string_view text) {
  // Windows treats a zero length as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The Windows functions take lengths as int; a larger size would be cut by the cast below.
  if (text.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long");
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long");
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  // Windows allocates the buffer and stores its address through the cast pointer. Inserts are
  // ignored because no arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  // Trimmed first, since the line break stands after the full stop and would hide it from the loop
  // below.
  if (length > 0 && buffer) text = Trim(Utf8FromWide(std::wstring_view(buffer, length)));
  while (!text.empty() && text.back() == '.') text.pop_back();
  if (buffer) ::LocalFree(buffer);
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

}  // namespace tai
