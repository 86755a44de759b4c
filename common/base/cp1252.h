// The one pair of text conversions of the program between UTF-8 (all text in
// memory) and the single-byte code page Windows-1252 (Aloha export files,
// the timeclock import file sent to the server, text from the server).
#pragma once

#include <string>
#include <string_view>

namespace tai {

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same number, as the platform's own conversion does.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252 bytes; a character the code page does not have, or a
// byte that is not valid UTF-8, becomes the inverted question mark (0xBF).
std::string Utf8ToCp1252(std::string_view text);

// Whether the bytes are UTF-8 throughout (shortest forms, no surrogates):
// text files that are not are taken as Windows-1252 where the program reads
// both (the manifest a spreadsheet saved in the ANSI code page).
bool IsUtf8(std::string_view bytes);

// Keeps only characters that Windows-1252 has: the round trip of the two
// functions above, used for character data read from the payroll server.
std::string KeepCp1252Chars(std::string_view text);

}  // namespace tai
