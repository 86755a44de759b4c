/*
 * Checks redirection, which maps directory and file aliases from an ini-like text to real paths.
 * The text is split into its two sections, duplicates are refused on creation, and references such
 * as %Data% are expanded when an alias is looked up, so most errors appear at the lookup and not
 * before. The later tests follow a redirection file from locating it to opening it. Many
 * expectations are built from AppDir, Dir, In and Native, because the delimiters depend on the
 * platform.
 */
#include "common/base/redirection.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/base/commonfunctions.h"
#include "common/base/strutils.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::In;
using test::MessageOf;
using test::Native;

using test::ScopedEnv;
using test::TempFolder;

// Works without a file, which is why %ThisDir% is unknown here; duplicate aliases make this call
// throw.
std::shared_ptr<TGenericRedirection> FromText(const std::string& iniText) {
  return KwCreate<TGenericRedirection>(ReadRedirectionSections(iniText));
}

// The program's directory without its trailing delimiter, the form in which %AppDir% is inserted
// into a value.
std::string AppDir() { return ExcludeTrailingBackslash(ExeDir()); }

// A directory as the redirection gives it back: the platform's delimiter
// appended in place of the "/" the expectation ends with (the delimiters
// written in the value stay as written).
std::string Dir(std::string expected) {
  if (!expected.empty() && expected.back() == '/') expected.back() = PathDelim;
  return expected;
}

TEST(Redirection, DirectoryReferencesExpandThroughOtherDirectories) {
  // Logs needs two steps: %Data% leads to %AppDir%/data, and that to the program's directory.
  // Blanks around the name and the value are dropped.
  auto r = FromText(
      "[Directories]\n"
      "Data=%AppDir%/data\n"
      "Logs=%Data%/logs\n"
      "Spaced =   %data%/x  \n");
  EXPECT_EQ(r->GetDirectory("Logs"), Dir(AppDir() + "/data/logs/"));
  EXPECT_EQ(r->GetDirectory("spaced"), Dir(AppDir() + "/data/x/"));
}

TEST(Redirection, ExpansionOfValues) {
  struct Case {
    std::string value;
    std::string directory;  // GetDirectory of the alias "D"
  };
  // A reference inserts the other value without a delimiter of its own; one is appended to the
  // finished directory, unless it is empty or already ends with one. In "%tempdir%%other%" the two
  // middle signs close one reference and open the next, while outside a reference a pair stands
  // for one percent sign. Blanks inside a value are kept.
  const Case cases[] = {
      {"", ""},  // no delimiter appended to an empty path
      {"/plain", "/plain/"},
      {"/ends/", "/ends/"},
      {"/100%%/x", "/100%/x/"},
      {"%%%%", "%%/"},
#ifdef _WIN32
      {"C:\\Data\\", "C:\\Data\\"},  // a delimiter already there
#else
      {"C:\\Data\\", "C:\\Data\\/"},  // Windows separators are kept as written
#endif
      {"%TEMPDIR%", "<tmp>/"},
      {"%Other% / y", "/other / y/"},
      {"%tempdir%%other%", "<tmp>/other/"},
  };
  TempFolder folder;  // the temporary directory must exist
  ScopedEnv tmp("TMPDIR", folder.Path());
  for (const Case& c : cases) {
    // A fresh object for each value, since the value under test is part of the text.
    auto r = FromText("[Directories]\nD=" + c.value + "\nOther=/other\n");
    // A value that ends with a delimiter keeps it as written.
    const std::string expected = ReplaceAll(c.directory, "<tmp>", TempDir());
    EXPECT_EQ(r->GetDirectory("D"), !c.value.empty() && c.value.back() == '/' ? expected : Dir(expected)) << c.value;
  }
}

TEST(Redirection, SyntaxErrors) {
  struct Case {
    std::string value;
    std::string message;
  };
  // "Stopped after" shows what had been expanded so far and not the source text: for
  // "%Other%/%Unfinished" it is "/o/", and for "%%%" the single percent sign that the first pair
  // gave.
  const Case cases[] = {
      {"/a%b", "Redirection: syntax error while parsing </a%b>.\r\nStopped after </a>"},
      {"x%", "Redirection: syntax error while parsing <x%>.\r\nStopped after <x>"},
      {"%%%", "Redirection: syntax error while parsing <%%%>.\r\nStopped after <%>"},
      {"%Other%/%Unfinished", "Redirection: syntax error while parsing <%Other%/%Unfinished>.\r\nStopped after </o/>"},
      {"%Log%/x", "Redirection: syntax error: Cannot expand <%Log%>"},  // a file alias
      {"%Nothing%", "Redirection: syntax error: Cannot expand <%Nothing%>"},
  };
  for (const Case& c : cases) {
    auto r = FromText("[Directories]\nD=" + c.value + "\nOther=/o\n[Filenames]\nLog=/var/log/x.log\n");
    EXPECT_EQ(MessageOf<ERedirectionSyntaxError>([&] { r->GetDirectory("D"); }), c.message) << c.value;
    // The same value as a file alias has to fail with the same message, so both lookups keep to
    // one set of expansion rules.
    auto f = FromText("[Directories]\nOther=/o\n[Filenames]\nF=" + c.value + "\nLog=/var/log/x.log\n");
    EXPECT_EQ(MessageOf<ERedirectionSyntaxError>([&] { f->GetFileName("F"); }), c.message) << c.value;
  }
}

TEST(Redirection, CircularReferences) {
  struct Case {
    std::string directories;
    std::string alias;
    std::string names;
  };
  // The chain starts with the alias as the caller wrote it and ends at the first name met again,
  // which need not be the first one: A leads into the loop of B and C and gives A,B,C,B.
  const Case cases[] = {
      {"A=%B%\nB=%A%", "A", "A,B,A"},
      {"A=%A%/x", "A", "A,A"},
      {"A=/x/%B%\nB=%C%\nC=%B%", "A", "A,B,C,B"},
      {"A=%b%\nB=%a%", "a", "a,b,a"},  // names compared in lower case, shown as written
  };
  for (const Case& c : cases) {
    auto r = FromText("[Directories]\n" + c.directories + "\n");
    EXPECT_EQ(MessageOf<ERedirectionSyntaxError>([&] { r->GetDirectory(c.alias); }),
              "Redirection: circular reference encountered: <" + c.names + ">")
        << c.directories;
  }
  // A file alias referring to a directory of the same name counts as circular.
  auto r = FromText("[Directories]\nLog=/var/log\n[Filenames]\nLog=%Log%/app.log\n");
  EXPECT_EQ(MessageOf<ERedirectionSyntaxError>([&] { r->GetFileName("Log"); }),
            "Redirection: circular reference encountered: <Log,Log>");
}

TEST(Redirection, MultiplyingReferencesStopWithAnError) {
  std::string text = "[Directories]\n";
  // Each alias refers twice to the next, as in L0=%L1%%L1%, so the length doubles at every level
  // without any name repeating in a chain; the check for circular references cannot stop this.
  for (int i = 0; i < 40; ++i)
    text += "L" + std::to_string(i) + "=%L" + std::to_string(i + 1) + "%%L" + std::to_string(i + 1) + "%\n";
  text += "L40=/0123456789\n";
  auto r = FromText(text);
  // L0 would be 2 to the power of 40 copies of an 11-character text, so expansion needs a limit of
  // its own, or it would exhaust memory.
  EXPECT_THROW(r->GetDirectory("L0"), ERedirectionSyntaxError);
  // Two levels above the end there are just four copies, and the object still answers after the
  // error.
  EXPECT_EQ(r->GetDirectory("L38"), Dir("/0123456789/0123456789/0123456789/0123456789/"));
}

TEST(Redirection, BuiltInNames) {
  // Two folders, so that %TempDir% and %ThisDir% cannot be mistaken for one another.
  TempFolder folder, tmpFolder;
  ScopedEnv tmp("TMPDIR", tmpFolder.Path() + "/");
  ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
  ScopedEnv data("XDG_DATA_HOME", "/x/data");
  ScopedEnv dirs("XDG_CONFIG_DIRS", "/x/common:/etc/xdg");
  // The names are tested through file aliases because GetFileName appends no delimiter, so the
  // inserted value is seen exactly. The odd spellings show that case does not matter.
  std::string file = folder.Write("sub/app.red",
                                  "[Filenames]\n"
                                  "Work=%WorkDir%\n"
                                  "App=%appdir%\n"
                                  "Temp=%TempDir%\n"
                                  "AppData=%AppDataDir%\n"
                                  "LocalAppData=%LOCALAPPDATADIR%\n"
                                  "CommonAppData=%CommonAppDataDir%\n"
                                  "This=%ThisDir%\n");
  auto r = KwCreate<TRedirectionFile>(file);
  // Where a value depends on the machine, the expectation asks the same helper; the Linux rows are
  // literal because the variables above fix them.
  const std::pair<const char*, std::string> cases[] = {
      {"Work", WorkDir()},
      {"App", AppDir()},
      {"Temp", TempDir()},
#ifdef _WIN32
      {"AppData", SpecialFolderPath(CSIDL_APPDATA)},
      {"LocalAppData", SpecialFolderPath(CSIDL_LOCAL_APPDATA)},
      {"CommonAppData", SpecialFolderPath(CSIDL_COMMON_APPDATA)},
#else
      {"AppData", "/x/config"},
      {"LocalAppData", "/x/data"},
      {"CommonAppData", "/x/common"},
#endif
      {"This", Native(folder.Path() + "/sub")},
  };
  for (const auto& [alias, value] : cases) EXPECT_EQ(r->GetFileName(alias), value) << alias;

  // ThisDir belongs to a redirection file only.
  EXPECT_THROW(FromText("[Filenames]\nF=%ThisDir%\n")->GetFileName("F"), ERedirectionSyntaxError);
}

TEST(Redirection, BuiltInsWinInsideReferencesOnly) {
  TempFolder tmpFolder;
  ScopedEnv tmp("TMPDIR", tmpFolder.Path());
  // The text defines an alias with the name of a built-in. Inside a reference the built-in is
  // used, while a direct lookup still finds the alias.
  auto r = FromText("[Directories]\nTempDir=/mine\nD=%TempDir%/x\n");
  EXPECT_EQ(r->GetDirectory("D"), Dir(TempDir() + "/x/"));
  EXPECT_EQ(r->GetDirectory("TempDir"), Dir("/mine/"));
}

TEST(Redirection, WorkDirIsCapturedOnce) {
  // Makes sure the directory has been captured before the test changes it, whichever test ran
  // first.
  InitWorkDir();
  std::string before = WorkDir();
  TempFolder folder;
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
  InitWorkDir();
  EXPECT_EQ(WorkDir(), before);
  // Going back comes before the temporary folder is destroyed at the end of the scope, and later
  // tests need the old current directory.
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST(Redirection, AliasLookupIgnoresCaseButDuplicateCheckDoesNot) {
  // The two spellings pass as different names when duplicates are looked for, but a lookup ignores
  // case and stops at the first, so neither spelling reaches "/second".
  auto r = FromText("[Directories]\nData=/first\nDATA=/second\n[Filenames]\nLog=/a.log\n");
  EXPECT_EQ(r->GetDirectory("data"), Dir("/first/"));
  EXPECT_EQ(r->GetDirectory("DATA"), Dir("/first/"));
  EXPECT_EQ(r->GetFileName("LOG"), "/a.log");
}

TEST(Redirection, DuplicateAliasesMakeTheWholeFileInvalid) {
  EXPECT_EQ(MessageOf<ERedirectionDuplicateFileName>(
                [] { FromText("[Directories]\nD=/d\n[Filenames]\nLog = a.log\nOther=o\nLog=b.log\n"); }),
            "<Log=a.log> and <Log=b.log>");
  // Directories are checked first, pairs in order of their first line.
  EXPECT_EQ(MessageOf<ERedirectionDuplicateDirectory>([] {
              // File names come first in the text, yet the directory error is the one raised. A is
              // reported before B because its first line is earlier, although B's pair is complete
              // sooner.
              FromText("[Filenames]\nF=1\nF=2\n[Directories]\nA=1\nB=2\nB=3\nA=4\n");
            }),
            "<A=1> and <A=4>");
  // Both are invalid-file errors.
  EXPECT_THROW(FromText("[Directories]\nA=1\nA=1\n"), ERedirectionInvalid);
}

TEST(Redirection, MissingAliases) {
  // Each lookup keeps to its own section: F exists only as a file and D only as a directory.
  auto r = FromText("[Directories]\nD=/d\n%P%=/p\n[Filenames]\nF=/f\n");
  EXPECT_EQ(MessageOf<ERedirectionNotFound>([&] { r->GetDirectory("F"); }),
            "Cannot find redirection for directory alias <F>");
  EXPECT_EQ(MessageOf<ERedirectionNotFound>([&] { r->GetFileName("D"); }),
            "Cannot find redirection for file alias <D>");
  EXPECT_EQ(MessageOf<ERedirectionNotFound>([&] { r->GetFileName("%X%"); }),
            "Cannot find redirection for file alias <%X%>");
  // The alias is searched for before its name is examined: "%X%" above does not exist and is "not
  // found", whereas this one exists and is refused for its percent signs.
  EXPECT_EQ(MessageOf<ERedirectionSyntaxError>([&] { r->GetDirectory("%p%"); }),
            "Redirection: syntax error: % in alias name: <%p%>");
}

TEST(Redirection, ReadsOnlyItsTwoSectionsByIniRules) {
  auto r = FromText(
      "\xEF\xBB\xBF"
      "Stray=/before/any/section\r\n"
      "[ directories ]\r\n"
      "; a comment=with equals\r\n"
      "# another=comment\r\n"
      "\r\n"
      "no equals sign here\r\n"
      "  Queries  =  /q  \r\n"
      "[Other]\r\n"
      "Hidden=/h\r\n"
      "[FILENAMES]\r\n"
      "Log=/l.log\r\n"
      "[Directories]\r\n"
      "Archives=/arch\r\n");
  // Section names match despite case and inner blanks, and the second [Directories] block adds to
  // the first. Comments, the line without an equals sign and entries outside the two sections
  // leave no trace.
  EXPECT_EQ(r->Directories(), (std::vector<std::string>{"Queries=/q", "Archives=/arch"}));
  EXPECT_EQ(r->Filenames(), (std::vector<std::string>{"Log=/l.log"}));
  EXPECT_EQ(r->GetDirectory("Queries"), Dir("/q/"));
  EXPECT_THROW(r->GetDirectory("Hidden"), ERedirectionNotFound);
  EXPECT_THROW(r->GetDirectory("Stray"), ERedirectionNotFound);
}

TEST(Redirection, FileNamesAndReport) {
  auto r = FromText("[Directories]\nD=/d\nBad=%Nope%\n[Filenames]\nA=%D%a.txt\nB=/b.txt\n");
  // %D% brings no delimiter with it, so "%D%a.txt" becomes "/da.txt"; whoever writes the value has
  // to put the slash in.
  EXPECT_EQ(r->GetFileNames(), (std::vector<std::string>{"/da.txt", "/b.txt"}));
  // A directory that cannot be expanded is shown with its error in parentheses, so one bad alias
  // does not stop the report.
  EXPECT_EQ(r->Report(),
            "[Directories]\nD=" + Dir("/d/") + "\nBad=(Redirection: syntax error: Cannot expand <%Nope%>)\n"
            "[Filenames]\nA=/da.txt\nB=/b.txt\n");
}

TEST(Redirection, MissingRedirectionFile) {
  TempFolder folder;
  std::string name = folder / "none.red";
  EXPECT_EQ(MessageOf<ERedirectionFileNotFound>([&] { KwCreate<TRedirectionFile>(name); }),
            "Cannot find redirection file <" + name + ">");
  // The path exists but is no file, and counts as missing.
  EXPECT_THROW(KwCreate<TRedirectionFile>(folder.Path()), ERedirectionFileNotFound);  // a directory
}

TEST(Redirection, LocatingTheDefaultFile) {
  TempFolder folder;
  std::string work = folder / "work", bin = folder / "bin";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(bin);
  // The program itself is never created: its name alone decides where to look.
  std::string exe = bin + "/app.exe";

  EXPECT_EQ(MessageOf<ERedirectionFileNotFound>([&] { LocateRedirectionFile(exe, work); }),
            "Cannot find redirection file for app.exe (<" + In(work, "app.red") + "> nor <" + bin + "/app.red>)");  // beside the program as its name is given
  // When the work directory is the program's own, the place is named once, even though one is
  // written with a trailing slash.
  EXPECT_EQ(MessageOf<ERedirectionFileNotFound>([&] { LocateRedirectionFile(exe, bin + "/"); }),
            "Cannot find redirection file for app.exe (<" + In(bin, "app.red") + ">)");

  // The files appear in the reverse of their priority, so each new one has to take over from the
  // one found before.
  std::string beside = folder.Write("bin/app.red", "");
  EXPECT_EQ(LocateRedirectionFile(exe, work), beside);
  folder.Write("work/app.red", "");
  EXPECT_EQ(LocateRedirectionFile(exe, work), In(work, "app.red"));  // the work directory comes first

  folder.Write("bin/tool.red", "");
  EXPECT_EQ(LocateRedirectionFile(bin + "/tool", work), bin + "/tool.red");  // no extension to replace
}

// An installed program (PREFIX/bin/NAME) falls back on the file in its data
// folder, PREFIX/share/NAME/NAME.red, whose %ThisDir% is that folder.
TEST(Redirection, LocatingTheInstalledFile) {
  TempFolder folder;
  std::string work = folder / "work", bin = folder / "usr/bin", exe = bin + "/app.exe";
  // At first this is the one file present, so it is found only after the two usual places have
  // failed.
  std::string installed = folder.Write("usr/share/app/app.red", "[Directories]\nQueries=%ThisDir%/queries\n");
  EXPECT_EQ(LocateRedirectionFile(exe, work), Native(installed));
  // %ThisDir% follows the file that was located and not the program, so the queries are sought in
  // the data folder.
  EXPECT_EQ(KwCreate<TRedirectionFile>(LocateRedirectionFile(exe, work))->GetDirectory("Queries"),
            Dir(Native(folder / "usr/share/app") + "/queries/"));

  std::string beside = folder.Write("usr/bin/app.red", "");
  EXPECT_EQ(LocateRedirectionFile(exe, work), beside);  // the two first places come first
  folder.Write("work/app.red", "");
  EXPECT_EQ(LocateRedirectionFile(exe, work), In(work, "app.red"));

  // Another program's data folder is not looked at.
  EXPECT_EQ(MessageOf<ERedirectionFileNotFound>([&] { LocateRedirectionFile(bin + "/other", bin); }),
            "Cannot find redirection file for other (<" + In(bin, "other.red") + ">)");
}

// The real default file beside the test program (the work directory of the
// test run is the same folder or holds no such file).
TEST(Redirection, OpenRedirectionReadsTheDefaultFileAfreshEachTime) {
  // The name is derived from the running program, with ".exe" removed on Windows, because
  // OpenRedirection takes no argument.
  std::string file = ExeDir() + std::filesystem::path(ExeFileName()).stem().string() + ".red";
  // Deletes the file also when an assertion fails or an exception leaves the test; a leftover
  // beside the program could be picked up by a later run.
  struct Remove {
    std::string name;
    ~Remove() { std::filesystem::remove(name); }
  } remove{file};
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the next line reads it.
  std::ofstream(file) << "[Filenames]\nLog=%ThisDir%/first.log\n";
  auto first = OpenRedirection();
  EXPECT_EQ(first->GetFileName("Log"), AppDir() + "/first.log");
  std::ofstream(file) << "[Filenames]\nLog=%ThisDir%/second.log\n";
  auto second = OpenRedirection();
  // Both objects are still alive, so different pointers prove that the second call did not hand
  // out the first object again.
  EXPECT_NE(first, second);
  EXPECT_EQ(second->GetFileName("Log"), AppDir() + "/second.log");
}

}  // namespace
}  // namespace tai
