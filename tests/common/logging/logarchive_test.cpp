// Packing the logs with the real 7-Zip program.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/base/childprocess.h"
#include "common/base/strutils.h"
#include "common/logging/logarchive.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/base/systemtext.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/logging/archivelisting.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

namespace fs = std::filesystem;
using test::MessageOf;
using test::TempFolder;

TEST(LogArchive, ArchiveNameOfAMinute) {
  // The 59 seconds are cut off, not rounded: 05:06:59 gives 0506 and not 0507.
  const TDateTime time = EncodeDateTime({2026, 3, 4, 5, 6, 59, 0});
  EXPECT_EQ(LogArchiveFileName("/var/logs", "tavlora-aloha-import", time),
            test::In("/var/logs", "tavlora-aloha-import-debug-log-2026-03-04-0506.7z"));
  // A directory that already ends in a slash gets no second separator.
  EXPECT_EQ(LogArchiveFileName("/var/logs/", "p", time), "/var/logs/p-debug-log-2026-03-04-0506.7z");
}

// Holds one complete, working request; each test changes just the part it is about. The folder is
// declared first and so destroyed last, after the keeper that may still have a log file open in
// it.
struct PackFixture : ::testing::Test {
  TempFolder dir;
  TCommonLoggerKeeper keeper;
  TMemoryStream sessionUser, sessionDebug;
  TLogPackRequest request;

  PackFixture() {
    request.SevenZipProgram = test::kSevenZip;
    // Nothing here creates this folder, so packing has to make both levels itself.
    request.Directory = dir / "archives/new";
    request.ProgramName = "tool";
    request.Password = "Secret-99";
    request.Time = EncodeDateTime({2026, 12, 15, 9, 41, 0, 0});
    // The two session logs differ in their text, so mixing them up would show in the archive.
    sessionUser.Write("user session\r\n");
    sessionDebug.Write("debug session\r\n");
  }
};

TEST_F(PackFixture, WithAUserLogFileTheArchiveHoldsItAndBothSessionLogsBehindThePassword) {
  keeper.StartUserLogFile(dir / "logs/user.log");
  keeper.Logger().LogEvent("written before packing");
  const std::string archive = PackLogs(keeper, sessionUser, sessionDebug, request);
  EXPECT_EQ(archive, test::In(dir / "archives/new", "tool-debug-log-2026-12-15-0941.7z"));

  // Any exit code but 0 will do, since the point is only that the entries cannot be read.
  EXPECT_NE(test::TestArchive(archive, ""), 0);  // no password, no content
  EXPECT_NE(test::TestArchive(archive, "wrong"), 0);
  EXPECT_EQ(test::TestArchive(archive, "Secret-99"), 0);
  // The entries carry bare file names: logs/user.log is stored as user.log, without its folder.
  EXPECT_EQ(test::ArchiveEntries(archive, "Secret-99"),
            (std::vector<std::string>{"session-debug.log", "session-user.log", "user.log"}));
  EXPECT_EQ(test::ArchiveEntry(archive, "Secret-99", "session-user.log"), "user session\r\n");
  EXPECT_NE(test::ArchiveEntry(archive, "Secret-99", "user.log").find("written before packing"), std::string::npos);
  // The 7zAES in the method shows that the content is encrypted as well as compressed.
  EXPECT_NE(test::ArchiveListing(archive, "Secret-99").find("Method = LZMA2:12 7zAES"), std::string::npos);

  // The user log was closed for packing and reopens, appending, at the next entry.
  keeper.Logger().LogEvent("written after packing");
  // The keeper is still alive, so the new entry must reach the disk without waiting for the
  // logger's end. Had the file been reopened from scratch, the first entry would be gone.
  const std::string text = test::ReadAll(dir / "logs/user.log");
  EXPECT_NE(text.find("written before packing"), std::string::npos);
  EXPECT_NE(text.find("written after packing"), std::string::npos);
  // Nothing is left beside the archive.
  EXPECT_EQ(std::distance(fs::directory_iterator(request.Directory), fs::directory_iterator()), 1);
}

TEST_F(PackFixture, WithoutAUserLogFileOnlyTheSessionLogs) {
  // No user log was started here; that is no error, the archive just holds one entry less.
  const std::string archive = PackLogs(keeper, sessionUser, sessionDebug, request);
  EXPECT_EQ(test::ArchiveEntries(archive, "Secret-99"),
            (std::vector<std::string>{"session-debug.log", "session-user.log"}));
}

TEST_F(PackFixture, PackingTwiceInAMinuteReplacesTheFirstArchive) {
  const std::string first = PackLogs(keeper, sessionUser, sessionDebug, request);
  // Packing must leave the session stream as it was: this text has to land behind the first line,
  // with nothing consumed.
  sessionUser.Write("more\r\n");
  // A TDateTime counts days, so this adds 30 of a day's 86400 seconds: 09:41:00 becomes 09:41:30
  // and the file name stays the same.
  request.Time += 30.0 / 86400;  // half a minute later
  const std::string second = PackLogs(keeper, sessionUser, sessionDebug, request);
  EXPECT_EQ(first, second);
  // The added line proves that the second archive took the place of the first, which the equal
  // names alone would not.
  EXPECT_EQ(test::ArchiveEntry(second, "Secret-99", "session-user.log"), "user session\r\nmore\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(request.Directory), fs::directory_iterator()), 1);
}

TEST_F(PackFixture, FailuresLeaveNoArchiveAndSayWhy) {
  request.Password.clear();
  // An empty password is refused, so that no unencrypted archive is made.
  EXPECT_EQ(MessageOf<EAssertionFailed>([&] { PackLogs(keeper, sessionUser, sessionDebug, request); }),
            "The log archive has no password");

  request.Password = "Secret-99";
  request.SevenZipProgram = dir / "no-7zz";
  EXPECT_EQ(MessageOf<EOSError>([&] { PackLogs(keeper, sessionUser, sessionDebug, request); }),
            "Cannot run \"" + (dir / "no-7zz") + "\": " + test::NoSuchFileText());

#ifndef _WIN32
  // (Windows has no program that only fails; the exit code reaches the
  // program alike there, as the child process tests show.)
  request.SevenZipProgram = "false";
  // The program "false" starts properly and ends with exit code 1, unlike the missing program
  // above, which never starts.
  EXPECT_EQ(MessageOf<EOSError>([&] { PackLogs(keeper, sessionUser, sessionDebug, request); }),
            "7-Zip could not pack the log files (exit code 1).");
#endif
  // A directory iterator throws when its folder does not exist, so this also shows that the folder
  // was made before the program failed.
  EXPECT_EQ(std::distance(fs::directory_iterator(request.Directory), fs::directory_iterator()), 0);

  // The real program is back, so that only the folder can be the cause of the next failure.
  request.SevenZipProgram = test::kSevenZip;
  dir.Write("file-not-folder", "x");
  // A folder cannot be made below a plain file, whatever rights the user running the test has.
  request.Directory = dir / "file-not-folder/archives";
  EXPECT_NE(MessageOf<EFileError>([&] { PackLogs(keeper, sessionUser, sessionDebug, request); })
                .find("Cannot create folder"),
            std::string::npos);
}

}  // namespace
}  // namespace tai
