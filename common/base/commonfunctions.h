// Small stateless helpers shared across the program: where the executable
// lives, reading a whole file, hexadecimal text, English plurals, trailing
// path delimiters, the temporary directory and the user's special folders,
// and two string helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tai {

// The platform's directory delimiter.
constexpr char PathDelim = '/';

// Special folders, by their CSIDL numbers.
constexpr int CSIDL_APPDATA = 26;         // roaming application data: $XDG_CONFIG_HOME or ~/.config
constexpr int CSIDL_LOCAL_APPDATA = 28;   // local application data: $XDG_DATA_HOME or ~/.local/share
constexpr int CSIDL_COMMON_APPDATA = 35;  // all users: first of $XDG_CONFIG_DIRS, or /etc/xdg
constexpr int CSIDL_PROFILE = 40;         // the user's home: $HOME

// The full file name of the running executable; empty if it cannot be found.
std::string ModuleFileName();
// The directory of the running executable, with its trailing delimiter.
std::string ExeDir();
// The file name of the running executable, without directory, with extension.
std::string ExeFileName();

// The whole file as one byte string. The file is opened read-only and holds
// an exclusive advisory lock (flock) while it is read. A missing, unreadable
// or locked file raises EFileError: Cannot open file "<name>". <reason>
std::string ReadFileToString(const std::string& fileName);

// Each byte as two upper-case hexadecimal digits.
std::string HexEncode(std::string_view bytes);
// The reverse of HexEncode: every two characters give one byte, an odd last
// character is read alone. A pair that is not hexadecimal raises EConvertError
// "'<pair>' is not a valid integer value".
std::string HexDecode(std::string_view hex);

// English plural of a non-empty word (an assertion failure when empty):
// "o", "s", "ch", "sh", "x" endings (exact letter case) take "es", a final
// lower-case "y" becomes "ies", every other word takes "s".
std::string Pluralize(std::string_view word);

// S with the directory delimiter appended unless it already ends with one;
// empty S stays empty.
std::string IncludeTrailingBackslash(std::string_view s);
// S without a last directory delimiter (unchanged when it has none).
std::string ExcludeTrailingBackslash(std::string_view s);

// Writes the file whole: into a temporary file beside it, which then
// replaces it, so that a reader, or a program that dies meanwhile, finds the
// old file or the new one, never a part. Raises EFileError naming the file.
void WriteFileReplacing(const std::string& fileName, std::string_view content);

// The user's temporary directory ($TMPDIR, else /tmp) without trailing
// delimiter; empty if the system gives none.
std::string TempDir();

// The path of a special folder given by its CSIDL number (see above), without
// trailing delimiter; empty for other numbers and when it cannot be
// determined. Relative XDG paths are ignored, as the XDG rules require.
std::string SpecialFolderPath(int csidl);

// WhenTrue or WhenFalse.
std::string IfThen(bool condition, const std::string& whenTrue, const std::string& whenFalse);

// The items in order; Separator goes before an item only when the text built
// so far is not empty.
std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator);

}  // namespace tai
