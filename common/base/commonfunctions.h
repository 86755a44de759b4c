// Small stateless helpers shared across the program: where the executable
// lives, reading a whole file and writing one whole, hexadecimal text,
// English plurals, trailing path delimiters, paths from and to UTF-8 text,
// new names of the program's own, the temporary directory and the user's
// special folders, and two string helpers. The parts that ask the
// operating system are in commonfunctions_posix.cpp and
// commonfunctions_windows.cpp.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tai {

// The platform's directory delimiter: '\\' on Windows, '/' elsewhere.
// Windows takes '/' as a delimiter too (IsPathDelimiter).
#ifdef _WIN32
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

// Whether the character ends a path's directory: PathDelim, or '/' (which
// Windows also reads as one).
constexpr bool IsPathDelimiter(char c) { return c == PathDelim || c == '/'; }

// Special folders, by their CSIDL numbers. On Linux the XDG folders, on
// Windows the known folders.
constexpr int CSIDL_APPDATA = 26;         // roaming application data: $XDG_CONFIG_HOME or ~/.config; %APPDATA%
constexpr int CSIDL_LOCAL_APPDATA = 28;   // local application data: $XDG_DATA_HOME or ~/.local/share; %LOCALAPPDATA%
constexpr int CSIDL_COMMON_APPDATA = 35;  // all users: first of $XDG_CONFIG_DIRS, or /etc/xdg; %ProgramData%
constexpr int CSIDL_PROFILE = 40;         // the user's home: $HOME; %USERPROFILE%

// Paths are UTF-8 text in the program. A std::filesystem::path made from a
// std::string (and a file stream opened with one) reads it in the ANSI code
// page on Windows, so every path that reaches the file system goes through
// these two.
std::filesystem::path PathFromUtf8(std::string_view path);
std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen of a path (on Windows of its wide name); null when the file
// cannot be opened, with errno set.
std::FILE* OpenStdioFile(const std::filesystem::path& file, const char* mode);

// The full file name of the running executable; empty if it cannot be found.
std::string ModuleFileName();
// The directory of the running executable, with its trailing delimiter.
std::string ExeDir();
// The file name of the running executable, without directory, with extension.
std::string ExeFileName();

// The whole file as one byte string. The file is opened read-only and holds
// an exclusive lock while it is read (flock on Linux, which other programs
// may ignore; LockFileEx on Windows). A lock another reader holds is waited
// for up to kReadLockWaitMs (it holds it only while it reads: two programs
// reading the same query file at once both read it). A missing, unreadable
// or locked file raises EFileError: Cannot open file "<name>". <reason>
inline constexpr int kReadLockWaitMs = 1000;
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

// S with the directory delimiter appended unless it already ends with one
// (IsPathDelimiter); empty S stays empty.
std::string IncludeTrailingBackslash(std::string_view s);
// S without a last directory delimiter (IsPathDelimiter; unchanged when it
// has none).
std::string ExcludeTrailingBackslash(std::string_view s);

// Writes the file whole: into a new temporary file beside it, named after it
// and of this write's own ("<file>.<random letters>.new": two programs
// writing the same file at once never share one), flushed to disk (fsync;
// FlushFileBuffers on Windows) and then renamed over the file, so that a
// reader, or a program or system that dies meanwhile, finds the old file or
// the new one, never a part. A failure leaves the old file as it was and no
// temporary file; it raises EFileError: Cannot write the file "<name>":
// <reason> (on Windows also when the file is open in a program that keeps
// others from replacing it, as a spreadsheet does).
void WriteFileReplacing(const std::string& fileName, std::string_view content);

// `count` letters and digits drawn at random: the part of a new file's or
// folder's name that keeps it apart from every other program's.
std::string RandomNamePart(int count);

// A new folder of its own inside `directory` (which exists), named `prefix`
// and six random characters, open only to the user (mode 0700 on Linux; on
// Windows it takes the protection of the folder it is in). Raises EFileError:
// Cannot create folder "<directory>": <reason>
std::string CreateUniqueFolder(const std::string& directory, const std::string& prefix);

// The user's temporary directory without trailing delimiter ($TMPDIR, else
// /tmp on Linux; GetTempPath's on Windows); empty if the system gives none.
std::string TempDir();

// The path of a special folder given by its CSIDL number (see above), without
// trailing delimiter; empty for other numbers and when it cannot be
// determined. Relative XDG paths are ignored, as the XDG rules require. On
// Windows the environment's %APPDATA%, %LOCALAPPDATA%, %ProgramData% and
// %USERPROFILE% (when absolute) come before the known folders they name.
std::string SpecialFolderPath(int csidl);

// WhenTrue or WhenFalse.
std::string IfThen(bool condition, const std::string& whenTrue, const std::string& whenFalse);

// The items in order; Separator goes before an item only when the text built
// so far is not empty.
std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator);

}  // namespace tai
