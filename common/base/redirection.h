// Path redirection: every directory and file the program works with is named
// by an alias and looked up in the redirection file, an INI-style text file
// named like the executable with the extension ".red":
//
//   [Directories]
//   Queries=%AppDir%/queries
//   [Filenames]
//   Log=%LocalAppDataDir%/Tavlora/aloha.log
//
// Values may refer to directory aliases and to the built-in names WorkDir,
// AppDir, TempDir, AppDataDir, LocalAppDataDir, CommonAppDataDir and (for a
// redirection file) ThisDir as %Name%; "%%" stands for one "%".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/exceptions.h"
#include "common/base/kwobjects.h"

namespace tai {

class ERedirectionError : public Exception {
 public:
  using Exception::Exception;
};
// The redirection file is missing.
class ERedirectionFileNotFound : public ERedirectionError {
 public:
  using ERedirectionError::ERedirectionError;
};
// An alias is not in its section.
class ERedirectionNotFound : public ERedirectionError {
 public:
  using ERedirectionError::ERedirectionError;
};
// The redirection file's content is wrong.
class ERedirectionInvalid : public ERedirectionError {
 public:
  using ERedirectionError::ERedirectionError;
};
class ERedirectionDuplicateDirectory : public ERedirectionInvalid {
 public:
  using ERedirectionInvalid::ERedirectionInvalid;
};
class ERedirectionDuplicateFileName : public ERedirectionInvalid {
 public:
  using ERedirectionInvalid::ERedirectionInvalid;
};
// A value cannot be expanded.
class ERedirectionSyntaxError : public ERedirectionInvalid {
 public:
  using ERedirectionInvalid::ERedirectionInvalid;
};

class IRedirection {
 public:
  virtual ~IRedirection() = default;
  // The expanded path of a directory alias, ending with the directory
  // delimiter unless it is empty.
  virtual std::string GetDirectory(const std::string& alias) = 0;
  // The expanded path of a file alias.
  virtual std::string GetFileName(const std::string& alias) = 0;
  // The expanded paths of every file alias, in file order.
  virtual std::vector<std::string> GetFileNames() = 0;
  // One "Alias=path" line per directory and file alias, under "[Directories]"
  // and "[Filenames]"; an alias that cannot be expanded shows its error.
  virtual std::string Report() = 0;
};

// The "Alias=Path" lines of the two sections, as read (alias and path
// trimmed).
struct TRedirectionLines {
  std::vector<std::string> directories;
  std::vector<std::string> filenames;
};

// Reads the [Directories] and [Filenames] sections of INI text. Section names
// match without regard to letter case; a section given twice counts as one.
// Blank lines, comment lines (";" or "#") and lines without "=" are skipped.
TRedirectionLines ReadRedirectionSections(std::string_view iniText);

// Redirection over two lists of "Alias=Path" lines. Construction checks both
// lists for duplicate aliases (letter case counts) and raises
// ERedirectionDuplicateDirectory / ERedirectionDuplicateFileName.
class TGenericRedirection : public TkwInterfacedObject, public IRedirection {
 public:
  explicit TGenericRedirection(TRedirectionLines lines);

  std::string GetDirectory(const std::string& alias) override;
  std::string GetFileName(const std::string& alias) override;
  std::vector<std::string> GetFileNames() override;
  std::string Report() override;

  const std::vector<std::string>& Directories() const { return directories_; }
  const std::vector<std::string>& Filenames() const { return filenames_; }

 protected:
  // The value of a built-in name (letter case ignored), false when unknown.
  virtual bool ResolveBuiltIn(const std::string& name, std::string& value);

 private:
  std::string Lookup(const std::vector<std::string>& lines, const std::string& alias, const char* notFoundFmt);
  std::string Expand(const std::string& text, const std::string& chain);
  std::string ResolveReference(const std::string& name, const std::string& chain);

  std::vector<std::string> directories_;
  std::vector<std::string> filenames_;
};

// A redirection file on disk; adds the built-in name ThisDir, the directory
// that holds the file. A missing file raises ERedirectionFileNotFound.
class TRedirectionFile : public TGenericRedirection {
 public:
  explicit TRedirectionFile(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }

 protected:
  bool ResolveBuiltIn(const std::string& name, std::string& value) override;

 private:
  std::string fileName_;
};

// The current directory at program start. main() calls InitWorkDir first
// thing; without that it is captured on first use. Later changes of the
// current directory do not move it.
void InitWorkDir();
std::string WorkDir();

// The default redirection file for an executable: WorkDir + "/" + the
// executable's name with ".red", else the executable's full name with ".red",
// else, for a program installed under a prefix (PREFIX/bin/NAME), the one in
// its data folder, PREFIX/share/NAME/NAME.red; the first that exists. Raises
// ERedirectionFileNotFound naming the first two.
std::string LocateRedirectionFile(const std::string& exeFullName, const std::string& workDir);

// A new redirection over the default redirection file, read afresh.
std::shared_ptr<IRedirection> OpenRedirection();

}  // namespace tai
