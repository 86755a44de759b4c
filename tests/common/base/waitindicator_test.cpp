/*
 * Checks the wait and progress indicators by what they leave behind: the screen cursor, a log of
 * calls or the text of a stream. Recording doubles take the place of real indicators, and the
 * tests compare their logs as whole lists, so order counts as much as content. The cursor and the
 * indicator slot are reached through free functions and outlive a single test, so a test that
 * changes them ends its waits and empties the slot before it returns. The last suite needs no
 * indicator: it runs a table of positions through the drawing arithmetic.
 */
#include "common/base/waitindicator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/base/exceptions.h"

namespace tai {
namespace {

// Records the calls it gets; can be told to fail.
class RecordingIndicator : public IWaitIndicator {
 public:
  // The log is held by reference, so it must outlive the indicator. Several indicators can share
  // one log, which shows the order of calls between them; the name tells them apart.
  explicit RecordingIndicator(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  bool failStart = false, failEnd = false;
  void StartWait(const std::string& m) override {
    log_.push_back(name_ + " start " + m);
    // Thrown after the call is logged, so a failing start still leaves its line, such as "2 start
    // m".
    if (failStart) throw Exception("start failed");
  }
  void EndWait() override {
    log_.push_back(name_ + " end");
    if (failEnd) throw Exception("end failed");
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class RecordingProgress : public IProgressIndicator {
 public:
  std::vector<std::string> log;
  // Format and maximum share one entry: "%d of %d (%d%%)" with 20 is logged as "%d of %d
  // (%d%%)/20".
  void StartProgress(const std::string& f, int max) override { log.push_back(f + "/" + std::to_string(max)); }
  void SetProgress(int p) override { log.push_back(std::to_string(p)); }
  void EndProgress() override { log.push_back("end"); }
};

TEST(HourglassWaitIndicator, NestsAndRestoresTheCursorOfBefore) {
  THourglassWaitIndicator hourglass;
  hourglass.EndWait();  // without a wait: nothing
  EXPECT_EQ(GetScreenCursor().Get(), TScreenCursor::Default);
  hourglass.StartWait("A");
  // The second wait makes the depth 2. The first EndWait brings it to 1 and must keep the
  // hourglass; only the one that reaches 0 restores the cursor.
  hourglass.StartWait("B");
  EXPECT_EQ(GetScreenCursor().Get(), TScreenCursor::HourGlass);
  hourglass.EndWait();
  EXPECT_EQ(GetScreenCursor().Get(), TScreenCursor::HourGlass);
  hourglass.EndWait();
  EXPECT_EQ(GetScreenCursor().Get(), TScreenCursor::Default);
  EXPECT_EQ(hourglass.Depth(), 0);
}

TEST(CombinedWaitIndicator, StartsBothAndEndsBothEvenWhenOneFails) {
  std::vector<std::string> log;
  auto first = std::make_shared<RecordingIndicator>(log, "1");
  auto second = std::make_shared<RecordingIndicator>(log, "2");
  TCombinedWaitIndicator combined(first, second);
  // The first indicator has started by the time the second throws, so the combination must end it
  // again or its wait would stay open. The second is not ended, as its wait never began.
  second->failStart = true;
  EXPECT_THROW(combined.StartWait("m"), Exception);
  EXPECT_EQ(log, (std::vector<std::string>{"1 start m", "2 start m", "1 end"}));
  log.clear();
  // The first one's failure must not keep the second from ending; the exception reaches the caller
  // only after both were called.
  first->failEnd = true;
  EXPECT_THROW(combined.EndWait(), Exception);
  EXPECT_EQ(log, (std::vector<std::string>{"1 end", "2 end"}));
}

TEST(WaitIndicatorSlot, ForwardsToTheIndicatorSetAndBackToAnHourglass) {
  std::vector<std::string> log;
  SetWaitIndicator(std::make_shared<RecordingIndicator>(log, "w"));
  {
    // The inner block makes the scope's destructor run before the log is compared; it is what logs
    // "w end".
    WaitScope wait("Getting data from Tavlora");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"w start Getting data from Tavlora", "w end"}));
  // The recorder refers to this test's local log, so it must leave the slot before the test
  // returns. The log staying at two entries shows that "x" no longer reaches it.
  SetWaitIndicator(nullptr);
  GetWaitIndicator().StartWait("x");
  EXPECT_EQ(GetScreenCursor().Get(), TScreenCursor::HourGlass);
  GetWaitIndicator().EndWait();
  EXPECT_EQ(GetScreenCursor().Get(), TScreenCursor::Default);
  EXPECT_EQ(log.size(), 2u);
}

TEST(WaitProgressIndicator, OpensAWaitForTheProgress) {
  std::vector<std::string> log;
  auto progress = std::make_shared<RecordingProgress>();
  TWaitProgressIndicator indicator(progress, std::make_shared<RecordingIndicator>(log, "w"));
  indicator.StartProgress("%d of %d (%d%%)", 20);
  indicator.SetProgress(5);
  indicator.EndProgress();
  EXPECT_EQ(progress->log, (std::vector<std::string>{"%d of %d (%d%%)/20", "5", "end"}));
  // The wait cannot show the numbers: its message is the format's text
  // before the first placeholder.
  EXPECT_EQ(log, (std::vector<std::string>{"w start Please wait", "w end"}));
}

TEST(WaitProgressIndicator, TheWaitMessageIsTheFormatsTextBeforeItsNumbers) {
  EXPECT_EQ(ProgressWaitMessage("Importing timeclock data: %d of %d"), "Importing timeclock data");
  EXPECT_EQ(ProgressWaitMessage("Converting record %d of %d (%d%%)"), "Converting record");
  // "%%" is no placeholder but a literal percent sign, so the cut comes at "%d". The space before
  // it is dropped while the comma stays, unlike the colon in the first case.
  EXPECT_EQ(ProgressWaitMessage("100%% done, %d left"), "100% done,");
  EXPECT_EQ(ProgressWaitMessage("Packing log files"), "Packing log files");
  EXPECT_EQ(ProgressWaitMessage("%d of %d"), "Please wait");
  EXPECT_EQ(ProgressWaitMessage(""), "Please wait");
}

TEST(StreamWaitIndicator, WritesEachMessageIndentedByNesting) {
  std::ostringstream out;
  TStreamWaitIndicator indicator(out);
  indicator.StartWait("Importing timeclock data");
  indicator.StartWait("Executing");
  indicator.EndWait();
  indicator.EndWait();
  // One EndWait more than there were waits: it must neither throw nor write. Ending writes nothing
  // at all, and each level of nesting indents by two spaces.
  indicator.EndWait();
  EXPECT_EQ(out.str(), "Importing timeclock data...\n  Executing...\n");
}

}  // namespace
}  // namespace tai

namespace tai {
namespace {

TEST(ProgressDrawing, PercentBarAndTextOfAPosition) {
  // Bar and percent are each computed from the position. In the last case 2000000 of 3000000 at
  // width 1000 gives a bar of 666, where scaling the truncated 66 percent would give 660.
  struct Case {
    int position, max, width;
    int percent, bar;
    std::string text;
  } cases[] = {
      {5, 20, 400, 25, 100, "5 of 20 (25%)"},
      {0, 0, 400, 0, 0, "0 of 0 (0%)"},        // no bar and no division by zero
      {7, 0, 400, 0, 0, "7 of 0 (0%)"},
      {1, 3, 100, 33, 33, "1 of 3 (33%)"},     // truncating
      {2, 3, 100, 66, 66, "2 of 3 (66%)"},
      {20, 20, 317, 100, 317, "20 of 20 (100%)"},
      {2000000, 3000000, 1000, 66, 666, "2000000 of 3000000 (66%)"},  // no overflow of position x 100
  };
  for (const Case& c : cases) {
    TProgressDrawing d = ProgressDrawing("%d of %d (%d%%)", c.position, c.max, c.width);
    EXPECT_EQ(d.Percent, c.percent) << c.text;
    EXPECT_EQ(d.BarWidth, c.bar) << c.text;
    EXPECT_EQ(d.Text, c.text);
  }
}

}  // namespace
}  // namespace tai
