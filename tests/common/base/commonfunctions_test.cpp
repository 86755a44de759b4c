#include "common/base/commonfunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/exceptions.h"
#include "tests/common/base/systemtext.h"
#include "tests/common/base/heldfilelock.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

using test::HeldFileLock;
using test::ScopedEnv;
using test::TempFolder;

TEST(CommonFunctions, ExecutableNameAndDirectory) {
  std::string full = ModuleFileName();
  ASSERT_FALSE(full.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(full));
#ifdef _WIN32
  EXPECT_EQ(ExeFileName(), "test_base.exe");
#else
  EXPECT_EQ(ExeFileName(), "test_base");
#endif
  EXPECT_EQ(ExeDir().back(), PathDelim);
  // The directory ends with its delimiter, so it can be joined to a name by plain concatenation;
  // stripping it inside ExeDir would break such callers.
  EXPECT_EQ(ExeDir() + ExeFileName(), full);
}

TEST(CommonFunctions, ReadFileToStringReadsEveryByte) {
  TempFolder folder;
  // The length is given because the bytes contain a zero, where a constructor taking the pointer
  // alone would stop: 4 for "line", 2 for the line break, 1 zero, 1 for FF and 4 for " end" make
  // 12.
  std::string bytes("line\r\n\0\xFF end", 12);
  EXPECT_EQ(ReadFileToString(folder.Write("data.bin", bytes)), bytes);
  EXPECT_EQ(ReadFileToString(folder.Write("empty.txt", "")), "");
}

TEST(CommonFunctions, ReadFileToStringOfMissingFileNamesIt) {
  TempFolder folder;
  std::string name = folder / "missing.txt";
  try {
    ReadFileToString(name);
    FAIL() << "no exception";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". " + test::NoSuchFileText());
  }
  EXPECT_THROW(ReadFileToString(folder.Path()), EFileError);  // a directory
}

// A lock taken through one descriptor or handle also conflicts with another one in the same
// process, so no second program is needed. It stays held during the whole first read, which
// therefore has to give up and name the file.
TEST(CommonFunctions, ReadFileToStringRefusesALockedFileAndReleasesItsOwnLock) {
  TempFolder folder;
  std::string name = folder.Write("locked.txt", "content");
  HeldFileLock lock(name);
  ASSERT_TRUE(lock.Held());
  try {
    ReadFileToString(name);
    ADD_FAILURE() << "no exception";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". The file is locked by another process.");
  }
  lock.Release();
  EXPECT_EQ(ReadFileToString(name), "content");
  // Retake does not wait: it succeeds only if the read has already dropped its lock, not merely if
  // the content came back right.
  EXPECT_TRUE(lock.Retake());  // the read let go of its lock
}

// Two programs reading the same query file at once: the second waits for
// the first one's lock instead of failing.
TEST(CommonFunctions, ReadFileToStringWaitsBrieflyForAnotherReadersLock) {
  TempFolder folder;
  std::string name = folder.Write("shared.rwq", "query");
  HeldFileLock lock(name);
  ASSERT_TRUE(lock.Held());
  std::thread reader([&] {
    // Letting go after a fifth of the allowed wait makes the read meet the lock first, yet leaves
    // it four fifths of the time to succeed.
    std::this_thread::sleep_for(std::chrono::milliseconds(kReadLockWaitMs / 5));
    lock.Release();
  });
  EXPECT_EQ(ReadFileToString(name), "query");
  // The thread uses the lock by reference, so it has to end before the lock goes out of scope;
  // destroying a thread that was not joined would also terminate the program.
  reader.join();
}

// The file is replaced whole through a temporary file of this write's own,
// which never stays behind: another program's "<file>.new" is left alone,
// and a file that cannot be replaced (here by a folder of that name) stays
// as it was, with nothing new beside it.
TEST(CommonFunctions, WriteFileReplacingGoesThroughATemporaryFileOfItsOwn) {
  TempFolder folder;
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder.Path())))
      found.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::string file = folder.Write("report.csv", "an earlier report");
  folder.Write("report.csv.new", "another program's");
  WriteFileReplacing(file, "the new report");
  EXPECT_EQ(ReadFileToString(file), "the new report");
  EXPECT_EQ(ReadFileToString(file + ".new"), "another program's");
  EXPECT_EQ(names(), (std::vector<std::string>{"report.csv", "report.csv.new"}));

  const std::string taken = folder / "taken";
  std::filesystem::create_directories(PathFromUtf8(taken + "/inside"));
  try {
    WriteFileReplacing(taken, "x");
    ADD_FAILURE() << "no exception";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot write the file \"" + taken + "\": ", 0), 0u) << e.Message();
  }
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(taken + "/inside")));
  EXPECT_EQ(names(), (std::vector<std::string>{"report.csv", "report.csv.new", "taken"}));
}

TEST(CommonFunctions, HexEncodeAndDecode) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {std::string("\x0A\xFF", 2), "0AFF"},
      {std::string("\0 Az", 4), "0020417A"},
  };
  for (const auto& [bytes, hex] : cases) {
    EXPECT_EQ(HexEncode(bytes), hex);
    EXPECT_EQ(HexDecode(hex), bytes);
  }
  // Encoding writes upper-case digits, while decoding takes either case.
  EXPECT_EQ(HexDecode("0aff"), std::string("\x0A\xFF", 2));
  EXPECT_EQ(HexDecode("41F"), std::string("A\x0F", 2));  // an odd last digit alone
}

TEST(CommonFunctions, HexDecodeOfNonHexPairRaisesConversionError) {
  // Decoding goes pair by pair, so "41 1" fails at its second pair, " 1". A blank, a sign or an
  // "0x" prefix is refused, although a number parser might let some of them pass.
  for (const char* bad : {"4G", "41 1", "0x", "-1"}) {
    EXPECT_THROW(HexDecode(bad), EConvertError) << bad;
  }
  try {
    HexDecode("41zz");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // The message quotes the bad pair alone: "41" was decoded before "zz" failed.
    EXPECT_STREQ(e.what(), "'zz' is not a valid integer value");
  }
}

TEST(CommonFunctions, Pluralize) {
  // The ending decides, and it is matched in lower case: "ch", "sh", "s", "x" and "o" take "es", a
  // final "y" turns into "ies" whatever stands before it, and the rest, upper-case endings
  // included, take a plain "s".
  const std::pair<const char*, const char*> cases[] = {
      {"Branch", "Branches"}, {"Division", "Divisions"}, {"Team", "Teams"},    {"Category", "Categories"},
      {"Box", "Boxes"},       {"Hero", "Heroes"},       {"Day", "Daies"},      {"BOX", "BOXs"},
      {"Bus", "Buses"},       {"Dish", "Dishes"},       {"DAY", "DAYs"},       {"y", "ies"},
  };
  for (const auto& [word, plural] : cases) EXPECT_EQ(Pluralize(word), plural) << word;
  EXPECT_THROW(Pluralize(""), EAssertionFailed);
}

TEST(CommonFunctions, TrailingDelimiter) {
  // An empty string stays empty in both directions, since adding a delimiter would turn "no path"
  // into the root. The root itself loses its one delimiter and becomes empty.
  struct Case {
    const char* s;
    const char* included;
    const char* excluded;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"", "", ""},
      {"C:\\", "C:\\", "C:"},
      {"C:\\tmp", "C:\\tmp\\", "C:\\tmp"},
      {"C:\\tmp\\", "C:\\tmp\\", "C:\\tmp"},
      {"dir/", "dir/", "dir"},  // Windows reads '/' as a delimiter too
  };
#else
  const Case cases[] = {
      {"", "", ""},
      {"/", "/", ""},
      {"/tmp", "/tmp/", "/tmp"},
      {"/tmp/", "/tmp/", "/tmp"},
      {"dir\\", "dir\\/", "dir\\"},  // a Windows delimiter is an ordinary character here
  };
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(IncludeTrailingBackslash(c.s), c.included) << c.s;
    EXPECT_EQ(ExcludeTrailingBackslash(c.s), c.excluded) << c.s;
  }
}

TEST(CommonFunctions, TempDirHasNoTrailingDelimiter) {
  // On Windows this returns from the test at once, so it stands before the environment is touched.
  TAI_LINUX_ONLY("$TMPDIR");
  TempFolder folder;
  {
    ScopedEnv tmp("TMPDIR", folder.Path() + "/");
    EXPECT_EQ(TempDir(), folder.Path());
  }
  // A value left in one of these four variables could name another directory, so they are all
  // unset before the fallback is expected.
  ScopedEnv tmp("TMPDIR", std::nullopt);
  ScopedEnv tmp2("TMP", std::nullopt);
  ScopedEnv temp("TEMP", std::nullopt);
  ScopedEnv tempdir("TEMPDIR", std::nullopt);
  EXPECT_EQ(TempDir(), "/tmp");
}

#ifdef _WIN32
TEST(CommonFunctions, SpecialFolderPathFollowsTheEnvironmentThenTheKnownFolders) {
  TempFolder folder;
  const std::string local = folder.Path() + "\\Local";
  {
    ScopedEnv variable("LOCALAPPDATA", local + "\\");
    EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), local);
  }
  {
    // A relative value is passed over in favour of the folder the system knows; that folder
    // differs between machines, so the test says only what it must not be.
    ScopedEnv variable("APPDATA", "relative\\Roaming");
    const std::string known = SpecialFolderPath(CSIDL_APPDATA);
    EXPECT_FALSE(known.empty());
    EXPECT_NE(known, "relative\\Roaming");
  }
  EXPECT_EQ(SpecialFolderPath(5), "");
}
#endif

TEST(CommonFunctions, SpecialFolderPathFollowsXdg) {
  TAI_LINUX_ONLY("the XDG folders");
  using Env = std::optional<std::string>;
  struct Case {
    Env home, configHome, dataHome, configDirs;
    int csidl;
    std::string expected;
  };
  // Unset and set but empty are different inputs here, and the table shows both leading to the
  // default folder.
  const Env unset;
  // An absolute value wins and loses its trailing slash; a relative one is ignored. From the
  // colon-separated list the first absolute entry is taken, so "rel:/second" gives "/second".
  // Without HOME there is nothing to build a default on, and the result is empty.
  const Case cases[] = {
      {"/h/u", unset, unset, unset, CSIDL_APPDATA, "/h/u/.config"},
      {"/h/u/", "/cfg/", unset, unset, CSIDL_APPDATA, "/cfg"},
      {"/h/u", "relative/cfg", unset, unset, CSIDL_APPDATA, "/h/u/.config"},
      {"/h/u", "", unset, unset, CSIDL_APPDATA, "/h/u/.config"},
      {unset, unset, unset, unset, CSIDL_APPDATA, ""},
      {"/h/u", unset, unset, unset, CSIDL_LOCAL_APPDATA, "/h/u/.local/share"},
      {"/h/u", unset, "/data", unset, CSIDL_LOCAL_APPDATA, "/data"},
      {unset, unset, unset, unset, CSIDL_COMMON_APPDATA, "/etc/xdg"},
      {unset, unset, unset, "", CSIDL_COMMON_APPDATA, "/etc/xdg"},
      {unset, unset, unset, "/opt/xdg/:/etc/xdg", CSIDL_COMMON_APPDATA, "/opt/xdg"},
      {unset, unset, unset, "rel:/second", CSIDL_COMMON_APPDATA, "/second"},
      {"/h/u/", unset, unset, unset, CSIDL_PROFILE, "/h/u"},
      {unset, unset, unset, unset, CSIDL_PROFILE, ""},
      {"/h/u", unset, unset, unset, 5, ""},
  };
  for (const Case& c : cases) {
    // Each row sets or unsets all four variables, so neither the real environment nor the previous
    // row can influence the result.
    ScopedEnv home("HOME", c.home);
    ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    ScopedEnv configDirs("XDG_CONFIG_DIRS", c.configDirs);
    EXPECT_EQ(SpecialFolderPath(c.csidl), c.expected)
        << "csidl " << c.csidl << ", HOME " << c.home.value_or("(unset)");
  }
}

TEST(CommonFunctions, IfThenAndJoinStrings) {
  EXPECT_EQ(IfThen(true, "yes", "no"), "yes");
  EXPECT_EQ(IfThen(false, "yes", "no"), "no");

  // Leading empty items vanish together with their separator, while one after some text keeps it:
  // "A", "", "B" gives two line breaks in a row.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"", "A", "B"}, "A\r\nB"},
      {{"A", "", "B"}, "A\r\n\r\nB"},
      {{"", ""}, ""},
      {{"A"}, "A"},
  };
  for (const auto& [items, joined] : cases) EXPECT_EQ(JoinStrings(items, "\r\n"), joined);
}

}  // namespace
}  // namespace tai
