// Text between this program's UTF-8 and the UTF-16 of Windows' own
// functions (Windows only: used by the *_windows.cpp sources), and Windows'
// own words for an error code.
#pragma once

#include <string>
#include <string_view>

namespace tai {

// UTF-16 of UTF-8 text; a byte that is not UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// Windows' message for a system error code (GetLastError()) in UTF-8,
// without the full stop and line break Windows ends it with (it is quoted
// inside sentences of the program's own, as strerror's text is on Linux);
// "error <code>" when Windows has no text for it.
std::string SystemErrorText(unsigned long error);

}  // namespace tai
