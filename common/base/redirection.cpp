/*
 * Turns directory and file aliases into paths by expanding the text of a redirection file. The
 * file is split into two lists of "Alias=Path" lines, the constructor checks both lists for
 * duplicates, and from then on each request finds its line and expands it anew. Expand and
 * ResolveReference call each other for nested references, handing down the chain of names being
 * expanded so that a circle is noticed. Since values are expanded only on request, a faulty value
 * does not stop the file from loading. The working directory is state shared by the whole process,
 * captured once under a mutex.
 */
#include "common/base/redirection.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>

#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace fs = std::filesystem;

namespace tai {

namespace {

// No real path comes near this; a longer expansion means the file's aliases
// multiply each other (A=%B%%B%, B=%C%%C% ...).
constexpr size_t kMaxExpandedLength = 32768;

// Cuts at the first "=", so a path may itself contain "=". In a line without one, find returns
// npos and both this and PathPart give the whole line, since npos + 1 wraps to 0.
std::string AliasPart(const std::string& line) { return line.substr(0, line.find('=')); }

std::string PathPart(const std::string& line) { return line.substr(line.find('=') + 1); }

// The first line whose alias equals Name without regard to letter case.
const std::string* FindLine(const std::vector<std::string>& lines, const std::string& name) {
  // The pointer leads into the caller's list and holds only as long as that list is unchanged.
  for (const std::string& line : lines)
    if (SameText(AliasPart(line), name)) return &line;
  return nullptr;
}

// Compares aliases exactly, while FindLine ignores letter case: "Log" and "LOG" pass this check
// together, and a lookup of either then finds whichever stands first. The exception type is a
// parameter so that each section reports its own error.
template <class EDuplicate>
void CheckDuplicates(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string alias = AliasPart(lines[i]);
    for (size_t j = i + 1; j < lines.size(); ++j)
      if (AliasPart(lines[j]) == alias) throw EDuplicate(Format("<%s> and <%s>", {lines[i], lines[j]}));
  }
}

// A missing file, or a name that is not a regular file, is told apart from one that exists but
// cannot be opened, so callers can catch ERedirectionFileNotFound alone. The text is read in
// binary and its line ends are left to SplitLines.
TRedirectionLines ReadRedirectionFileLines(const std::string& fileName) {
  std::error_code ec;
  const fs::path file = PathFromUtf8(fileName);
  if (!fs::is_regular_file(file, ec))
    throw ERedirectionFileNotFound(Format("Cannot find redirection file <%s>", {fileName}));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ERedirectionError(Format("Cannot read redirection file <%s>", {fileName}));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadRedirectionSections(text);
}

// An empty string stands for a current directory that cannot be determined.
std::string CurrentDir() {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  return ec ? std::string() : ExcludeTrailingBackslash(Utf8FromPath(dir));
}

// Guards workDir. An unset optional means not captured yet; an empty string means the capture
// failed, and that result is kept rather than tried again.
std::mutex workDirMutex;
std::optional<std::string> workDir;

}  // namespace

TRedirectionLines ReadRedirectionSections(std::string_view iniText) {
  // Drops a UTF-8 byte order mark. Left in place, it would hide the "[" of a header on the first
  // line, and that section's lines would be lost.
  if (StartsWith(iniText, "\xEF\xBB\xBF")) iniText.remove_prefix(3);
  TRedirectionLines result;
  // The list that receives the lines, null before the first header and inside sections of other
  // names, whose lines are thereby dropped.
  std::vector<std::string>* section = nullptr;
  for (const std::string& rawLine : SplitLines(iniText)) {
    std::string line = Trim(rawLine);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // For "[Directories]" the bracket is found at 12, so 11 characters are taken from position
      // 1. Without a closing bracket the rest of the line is the name.
      std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (SameText(name, "Directories"))
        section = &result.directories;
      else if (SameText(name, "Filenames"))
        section = &result.filenames;
      else
        section = nullptr;
      continue;
    }
    size_t eq = line.find('=');
    if (section == nullptr || eq == std::string::npos) continue;
    // Rejoined without blanks around the "=", so " Log = a=b" is stored as "Log=a=b" and AliasPart
    // needs no trimming.
    section->push_back(Trim(line.substr(0, eq)) + "=" + Trim(line.substr(eq + 1)));
  }
  return result;
}

TGenericRedirection::TGenericRedirection(TRedirectionLines lines)
    : directories_(std::move(lines.directories)), filenames_(std::move(lines.filenames)) {
  CheckDuplicates<ERedirectionDuplicateDirectory>(directories_);
  CheckDuplicates<ERedirectionDuplicateFileName>(filenames_);
}

std::string TGenericRedirection::GetDirectory(const std::string& alias) {
  std::string path = Lookup(directories_, alias, "Cannot find redirection for directory alias <%s>");
  return IncludeTrailingBackslash(path);
}

std::string TGenericRedirection::GetFileName(const std::string& alias) {
  return Lookup(filenames_, alias, "Cannot find redirection for file alias <%s>");
}

// One alias that cannot be expanded raises, and no list is returned; Report is the method that
// carries on past errors.
std::vector<std::string> TGenericRedirection::GetFileNames() {
  std::vector<std::string> names;
  for (const std::string& line : filenames_) names.push_back(GetFileName(AliasPart(line)));
  return names;
}

std::string TGenericRedirection::Report() {
  std::string report;
  auto section = [&](const char* title, const std::vector<std::string>& lines, bool directories) {
    report += title;
    report += '\n';
    for (const std::string& line : lines) {
      std::string alias = AliasPart(line);
      std::string path;
      // Caught for each alias, so one bad value puts its message in its own line and the remaining
      // aliases are still listed.
      try {
        path = directories ? GetDirectory(alias) : GetFileName(alias);
      } catch (const ERedirectionError& e) {
        path = "(" + e.Message() + ")";
      }
      report += alias + "=" + path + "\n";
    }
  };
  section("[Directories]", directories_, true);
  section("[Filenames]", filenames_, false);
  return report;
}

// ResolveReference asks here before it searches the directory aliases, so inside a value a
// built-in name wins over an alias of the same name. GetDirectory itself does not ask here:
// GetDirectory("AppDir") needs a line in the section.
bool TGenericRedirection::ResolveBuiltIn(const std::string& name, std::string& value) {
  if (SameText(name, "WorkDir"))
    value = WorkDir();
  else if (SameText(name, "AppDir"))
    value = ExcludeTrailingBackslash(ExeDir());
  else if (SameText(name, "TempDir"))
    value = TempDir();
  else if (SameText(name, "AppDataDir"))
    value = SpecialFolderPath(CSIDL_APPDATA);
  else if (SameText(name, "LocalAppDataDir"))
    value = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
  else if (SameText(name, "CommonAppDataDir"))
    value = SpecialFolderPath(CSIDL_COMMON_APPDATA);
  else
    return false;
  return true;
}

// The chain starts with the requested alias itself, so a value that refers to its own alias is
// caught at the first reference. "%" is refused in an alias because it delimits the names in that
// chain. The second Trim removes blanks that the expansion brought to either end.
std::string TGenericRedirection::Lookup(const std::vector<std::string>& lines, const std::string& alias,
                                        const char* notFoundFmt) {
  const std::string* line = FindLine(lines, alias);
  if (line == nullptr) throw ERedirectionNotFound(Format(notFoundFmt, {alias}));
  if (alias.find('%') != std::string::npos)
    throw ERedirectionSyntaxError(Format("Redirection: syntax error: %% in alias name: <%s>", {alias}));
  return Trim(Expand(Trim(PathPart(*line)), "%" + alias + "%"));
}

// A scan in three states: Normal copies characters, Percent follows a "%"
// ("%%" gives one "%"), Name collects a reference up to its closing "%".
std::string TGenericRedirection::Expand(const std::string& text, const std::string& chain) {
  // In "%AppDir%/q" the first "%" leads to Percent, "A" starts the name, the next "%" resolves it
  // and "/q" is copied. A name has at least one character, because "%%" is consumed in Percent.
  enum class State { Normal, Percent, Name };
  State state = State::Normal;
  std::string result, name;
  for (char c : text) {
    switch (state) {
      case State::Normal:
        if (c == '%')
          state = State::Percent;
        else
          result += c;
        break;
      case State::Percent:
        if (c == '%') {
          result += '%';
          state = State::Normal;
        } else {
          name.assign(1, c);
          state = State::Name;
        }
        break;
      case State::Name:
        if (c == '%') {
          result += ResolveReference(name, chain);
          // The circle check does not stop this growth, as no name repeats within a chain. If each
          // alias names the next one twice, a single character grows to 32768 after 15 levels,
          // which still passes, and the 16th raises.
          if (result.size() > kMaxExpandedLength)
            throw ERedirectionSyntaxError(Format("Redirection: expanded path too long while parsing <%s>", {text}));
          state = State::Normal;
        } else {
          name += c;
        }
        break;
    }
  }
  // The text ended inside a reference, after a lone "%" or a name without its closing "%". The
  // message shows what had been expanded before it.
  if (state != State::Normal)
    throw ERedirectionSyntaxError(
        Format("Redirection: syntax error while parsing <%s>.\r\nStopped after <%s>", {text, result}));
  return result;
}

std::string TGenericRedirection::ResolveReference(const std::string& name, const std::string& chain) {
  // The percent signs on both sides make this match whole names: "%Dir%" is not found in
  // "%AppDir%". The chain holds only the names enclosing this one, so using an alias twice side by
  // side is allowed. This runs before the built-in names, so a line "TempDir=%TempDir%" counts as
  // circular when looked up.
  if (LowerCase(chain).find(LowerCase("%" + name + "%")) != std::string::npos) {
    // Makes the chain readable: "%A%%B%" becomes "A,B", and a reference back to A is reported as
    // "A,B,A".
    std::string names = ReplaceAll(ReplaceAll(chain, "%%", ","), "%", "");
    throw ERedirectionSyntaxError(Format("Redirection: circular reference encountered: <%s,%s>", {names, name}));
  }
  std::string value;
  if (ResolveBuiltIn(name, value)) return value;
  // Only directory aliases can be referred to; a file alias inside a value ends in the error
  // below.
  if (const std::string* line = FindLine(directories_, name))
    return Expand(Trim(PathPart(*line)), chain + "%" + name + "%");
  throw ERedirectionSyntaxError(Format("Redirection: syntax error: Cannot expand <%%%s%%>", {name}));
}

namespace {
// Made absolute at construction, so that ThisDir does not move when the current directory changes
// later. If that fails, the name is kept as given.
std::string FullName(const std::string& fileName) {
  std::error_code ec;
  fs::path full = fs::absolute(PathFromUtf8(fileName), ec);
  return ec ? fileName : Utf8FromPath(full.lexically_normal());
}
}  // namespace

// The base class is built before fileName_ is set. That works because its constructor only checks
// the lines and expands nothing, so the override below is not called too early.
TRedirectionFile::TRedirectionFile(const std::string& fileName)
    : TGenericRedirection(ReadRedirectionFileLines(fileName)), fileName_(FullName(fileName)) {}

bool TRedirectionFile::ResolveBuiltIn(const std::string& name, std::string& value) {
  if (SameText(name, "ThisDir")) {
    value = ExcludeTrailingBackslash(Utf8FromPath(PathFromUtf8(fileName_).parent_path()));
    return true;
  }
  return TGenericRedirection::ResolveBuiltIn(name, value);
}

void InitWorkDir() {
  std::lock_guard<std::mutex> guard(workDirMutex);
  if (!workDir) workDir = CurrentDir();
}

// InitWorkDir releases the mutex before it is locked again here, as std::mutex must not be locked
// twice by one thread. Once set, workDir is not reset, so it holds a value at this point.
std::string WorkDir() {
  InitWorkDir();
  std::lock_guard<std::mutex> guard(workDirMutex);
  return *workDir;
}

std::string LocateRedirectionFile(const std::string& exeFullName, const std::string& workDirectory) {
  const fs::path exe = PathFromUtf8(exeFullName);
  std::string exeName = Utf8FromPath(exe.filename());
  std::string first = ExcludeTrailingBackslash(workDirectory) + PathDelim +
                      Utf8FromPath(fs::path(exe.filename()).replace_extension(".red"));
  std::string second = Utf8FromPath(fs::path(exe).replace_extension(".red"));
  const fs::path stem = exe.stem();
  // For /opt/x/bin/foo this leads to /opt/x/share/foo/foo.red. The extension is appended, not
  // replaced, so a stem with a dot of its own keeps it: foo.1.exe gives foo.1.red.
  fs::path installedRed = stem;
  installedRed += ".red";
  std::string installed = Utf8FromPath((exe.parent_path() / ".." / "share" / stem / installedRed).lexically_normal());
  std::error_code ec;
  if (fs::is_regular_file(PathFromUtf8(first), ec)) return first;
  if (fs::is_regular_file(PathFromUtf8(second), ec)) return second;
  if (fs::is_regular_file(PathFromUtf8(installed), ec)) return installed;
  // When the working directory is the executable's own, both candidates are one path, and the
  // message names it once.
  if (PathFromUtf8(first).lexically_normal() == PathFromUtf8(second).lexically_normal())
    throw ERedirectionFileNotFound(Format("Cannot find redirection file for %s (<%s>)", {exeName, first}));
  throw ERedirectionFileNotFound(
      Format("Cannot find redirection file for %s (<%s> nor <%s>)", {exeName, first, second}));
}

std::shared_ptr<IRedirection> OpenRedirection() {
  return KwCreate<TRedirectionFile>(LocateRedirectionFile(ModuleFileName(), WorkDir()));
}

}  // namespace tai
