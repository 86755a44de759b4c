/*
 * Checks how logger events become text entries and how these reach a string list, a memory stream
 * with or without a size limit, or a user log file. In the fixture tests an event passes through
 * the keeper's stateful logger to both writers, and each adds its entries to its own list. The
 * stream tests write to the output directly, with no logger. The file tests drive a keeper and
 * look at what is left on disk, also where the file cannot be opened and logging must still not
 * throw.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

namespace fs = std::filesystem;

// Replaces the time column ("%9.3f sec | ") at the start of each line of a
// developer entry by "T|", after checking its form.
std::string WithoutTimes(const std::string& entry) {
  // The column is 16 characters: nine for the number and seven for " sec | ". With three decimals
  // the point is at index 5, as in "    0.012 sec | ". Continuation lines have 16 blanks there and
  // come out as " |". Any other form returns a text that fails the caller's comparison and shows
  // the entry.
  std::string out;
  size_t pos = 0;
  while (pos < entry.size()) {
    size_t eol = entry.find("\r\n", pos);
    // Without a further line break eol is npos, and the huge count makes substr take the rest of
    // the entry.
    std::string line = entry.substr(pos, eol - pos);
    std::string column = line.substr(0, 16);
    if (column.size() == 16 && column.compare(9, 7, " sec | ") == 0 && column[5] == '.') out += "T|";
    else if (column == std::string(16, ' ')) out += " |";
    else return "bad time column in: " + entry;
    out += line.substr(16) + "\n";
    // An entry that ends in CRLF leaves pos at its size, so no empty last line is added.
    pos = eol == std::string::npos ? entry.size() : eol + 2;
  }
  return out;
}

std::string ReadAll(const fs::path& p) {
  // Binary mode keeps CR LF as stored; text mode on Windows would turn it into LF and the
  // comparisons would fail.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A keeper with a user writer and a developer writer over string lists.
class WritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keeper.StatefulLogger().AddEventSink(user);
    keeper.StatefulLogger().AddEventSink(dev);
  }
  // The sinks are taken off while the keeper, the writers and the lists they fill still exist.
  void TearDown() override {
    keeper.StatefulLogger().RemoveEventSink(user);
    keeper.StatefulLogger().RemoveEventSink(dev);
  }
  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The lists must exist before the outputs made over them, and the keeper before the
  // reference to its logger.
  std::vector<std::string> userEntries, devEntries;
  TCommonLoggerKeeper keeper;
  ICommonLogger& log = keeper.Logger();
  ILoggerEventSinkPtr user =
      std::make_shared<TPlainTextUserLogWriter>(std::make_shared<TStringsLogOutput>(userEntries));
  ILoggerEventSinkPtr dev =
      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devEntries));
};

TEST_F(WritersTest, UserEntryWithoutContextIsOneLine) {
  log.LogEvent("Imported", "");
  ASSERT_EQ(userEntries.size(), 1u);
  EXPECT_EQ(userEntries[0], "Event: Imported\r\n");
}

TEST_F(WritersTest, UserEntryShowsDetailsAndTheContextOfBlocksThatHaveItems) {
  // The blocks stay open as long as these objects live, so all three are open when the warning is
  // logged.
  LogBlock a(log, "Timeclock import");
  log.LogContextItem("Company#", "100");
  // This block has no items, so the expected context leaves out even its name.
  LogBlock b(log, "No context here");
  LogBlock c(log, "Tavlora call");
  log.LogContextItem("Query", "line 1\r\nline 2");
  // A lone LF does not count as a line break here: the value stays behind its tag as it is, while
  // the CRLF in Query moves that value to indented lines.
  log.LogContextItem("Plain", "a\nb");
  log.LogWarning("Lines rejected", "3 of 10");
  ASSERT_EQ(userEntries.size(), 1u);
  EXPECT_EQ(userEntries[0],
            "Warning: Lines rejected\r\n"
            "3 of 10\r\n"
            "Context:\r\n"
            "Timeclock import\r\n"
            "Company#: 100\r\n"
            "Tavlora call\r\n"
            "Query: \r\n    line 1\r\n    line 2\r\n"
            "Plain: a\nb\r\n");
}

TEST_F(WritersTest, DebugGoesToTheDeveloperLogOnly) {
  // Drops whatever the writer received before this point, so the count below covers this test's
  // own call.
  devEntries.clear();
  log.LogDebug("detail", "");
  EXPECT_TRUE(userEntries.empty());
  ASSERT_EQ(devEntries.size(), 1u);
  EXPECT_EQ(WithoutTimes(devEntries[0]), "T|Debug: detail\n");
}

TEST_F(WritersTest, DeveloperEntriesAreIndentedByDepthAndContinuedUnderTheTimeColumn) {
  devEntries.clear();
  {
    // The end of this scope closes the block, which gives the fourth entry, "leave Loading".
    LogBlock block(log, "Loading");
    log.LogContextItem("File", "x.123");
    log.LogEvent("Two lines", "first\r\nsecond");
  }
  ASSERT_EQ(devEntries.size(), 4u);
  EXPECT_EQ(WithoutTimes(devEntries[0]), "T|    enter Loading\n");
  EXPECT_EQ(WithoutTimes(devEntries[1]), "T|    File = x.123\n");
  // The message and its two detail lines form a single entry; the second and third lines have
  // blanks in place of the time.
  EXPECT_EQ(WithoutTimes(devEntries[2]), "T|    Event: Two lines\n |    first\n |    second\n");
  EXPECT_EQ(WithoutTimes(devEntries[3]), "T|    leave Loading\n");
}

TEST(StreamLogOutput, WritesEachEntryWithALineBreakAtThePosition) {
  TMemoryStream stream;
  TStreamLogOutput out(stream);
  out.Write("a");
  out.Write("b\r\n");
  // The line break is added even to an entry that already ends with one, so "b\r\n" is followed by
  // an empty line.
  EXPECT_EQ(stream.Data(), "a\r\nb\r\n\r\n");
  // Writing at position 1 overwrites instead of inserting: "c\r\n" replaces the three bytes
  // "\r\nb", and the position moves from 1 to 4.
  stream.SetPosition(1);
  out.Write("c");
  EXPECT_EQ(stream.Data(), "ac\r\n\r\n\r\n");
  EXPECT_EQ(stream.Position(), 4u);
}

// The stream keeps the newest whole entries within its limit, after the
// note; nothing but a drop changes what it holds.
TEST(StreamLogOutput, WithALimitKeepsTheNewestWholeEntriesAfterANote) {
  TMemoryStream stream;
  TStreamLogOutput out(stream, 2048);
  std::vector<std::string> written;
  for (int i = 0; i < 200; ++i) {
    // The filler runs from 0 to 60 characters, so the entries differ in length and a drop has to
    // find where they really end.
    written.push_back("entry " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 7) * 10, 'x'));
    out.Write(written.back());
    ASSERT_LE(stream.Size(), 2048u) << i;
  }
  const std::string note = OlderEntriesNote(2048) + "\r\n\r\n";
  EXPECT_EQ(OlderEntriesNote(2048), "Older entries were dropped: this log keeps the newest entries, up to 2 kB.");
  const std::string data = stream.Data();
  ASSERT_EQ(data.compare(0, note.size(), note), 0) << data;
  // What follows the note is the newest entries, each whole, in order,
  // down to the last one written.
  std::vector<std::string> kept;
  // No entry written above holds a line break, so each CRLF after the note ends exactly one entry.
  for (size_t at = note.size(); at < data.size();) {
    const size_t end = data.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    kept.push_back(data.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GT(kept.size(), 10u);
  // Fewer entries kept than written proves that the limit really took effect.
  ASSERT_LT(kept.size(), written.size());
  EXPECT_EQ(kept, std::vector<std::string>(written.end() - static_cast<std::ptrdiff_t>(kept.size()), written.end()));
}

TEST(StreamLogOutput, AnEntryLargerThanTheLimitStaysAloneAfterTheNote) {
  TMemoryStream stream;
  TStreamLogOutput out(stream, 1024);
  out.Write("small");
  const std::string large(5000, 'L');
  // The entry is over the limit by itself, yet it is kept whole: 5000 characters against 1024. The
  // next write then drops it.
  out.Write(large);
  EXPECT_EQ(stream.Data(), OlderEntriesNote(1024) + "\r\n\r\n" + large + "\r\n");
  out.Write("next");
  EXPECT_EQ(stream.Data(), OlderEntriesNote(1024) + "\r\n\r\nnext\r\n");
}

TEST(StreamLogOutput, MemorySizesReadAsAPersonWritesThem) {
  // A larger unit is used when the size is a whole number of it: 1536 * 1024 is one and a half MB
  // and so reads in kB, and 1500 is no multiple of 1024 and stays in bytes.
  const std::pair<size_t, const char*> cases[] = {
      {16u * 1024 * 1024, "16 MB"}, {64u * 1024, "64 kB"}, {1536u * 1024, "1536 kB"}, {100, "100 bytes"}, {1500, "1500 bytes"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(MemorySizeText(bytes), text);
}

class UserLogFileTest : public ::testing::Test {
 protected:
  test::TempFolder folder;
  // Built from folder, which must therefore stay declared before it.
  fs::path dir{folder.Path()};
};

TEST_F(UserLogFileTest, CreatesTheFolderAppendsAcrossRunsAndReopensAfterClose) {
  const fs::path file = dir / "nested" / "user.log";
  {
    TCommonLoggerKeeper keeper;
    keeper.StartUserLogFile(file.string());
    EXPECT_EQ(keeper.UserLogFileName(), file.string());
    EXPECT_EQ(keeper.DevLogFileName(), "");
    keeper.Logger().LogEvent("first", "");
    // Closing keeps the file name in force: the next user entry, "second", opens the file again
    // and is appended. Stopping clears the name, so "after stop" does not reach the file.
    keeper.CloseUserLogFile();
    keeper.Logger().LogDebug("not for users", "");
    keeper.Logger().LogError("second", "");
    keeper.StopUserLogFile();
    EXPECT_EQ(keeper.UserLogFileName(), "");
    keeper.Logger().LogEvent("after stop", "");
  }
  {
    TCommonLoggerKeeper keeper;
    keeper.StartUserLogFile(file.string());
    keeper.Logger().LogEvent("next run", "");
  }
  // The user entry ends with CRLF and the output adds another, hence the empty line after each.
  EXPECT_EQ(ReadAll(file), "Event: first\r\n\r\nError: second\r\n\r\nEvent: next run\r\n\r\n");
}

TEST_F(UserLogFileTest, AnUnwritableFileLosesEntriesWithoutError) {
  fs::create_directories(dir);
  const fs::path file = dir / "user.log";
  // The file has to exist before its permissions can be reduced to reading.
  std::ofstream(file) << "";
  fs::permissions(file, fs::perms::owner_read);
  // Root writes through permissions (Wine run by root too).
  if (std::ofstream(file, std::ios::app)) GTEST_SKIP() << "this user writes to read-only files";
  TCommonLoggerKeeper keeper;
  EXPECT_NO_THROW(keeper.StartUserLogFile(file.string()));
  EXPECT_NO_THROW(keeper.Logger().LogEvent("lost", ""));
  EXPECT_EQ(ReadAll(file), "");
}

TEST_F(UserLogFileTest, AFileNameThatIsAFolderLosesEntriesWithoutError) {
  fs::create_directories(dir / "user.log");
  TCommonLoggerKeeper keeper;
  EXPECT_NO_THROW(keeper.StartUserLogFile((dir / "user.log").string()));
  EXPECT_NO_THROW(keeper.Logger().LogEvent("lost", ""));
  // The folder must still be there, not replaced by a file.
  EXPECT_TRUE(fs::is_directory(dir / "user.log"));
}

TEST_F(UserLogFileTest, AFolderThatCannotBeMadeLosesEntriesWithoutError) {
  fs::create_directories(dir);
  // A regular file in the place of the parent folder makes creating that folder fail.
  std::ofstream(dir / "blocker") << "a file where a folder should be";
  TCommonLoggerKeeper keeper;
  EXPECT_NO_THROW(keeper.StartUserLogFile((dir / "blocker" / "user.log").string()));
  EXPECT_NO_THROW(keeper.Logger().LogEvent("lost", ""));
}

}  // namespace
}  // namespace tai
