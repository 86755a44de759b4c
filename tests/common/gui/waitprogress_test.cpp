// The wait window and the status-bar progress of the frame, offscreen.
#include <QLabel>
#include <QStatusBar>

#include "common/gui/largewaitindicator.h"
#include "common/gui/statusbarprogress.h"
#include "common/gui/tavapiclientmainfm.h"
#include "tests/common/gui/guifixture.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

// The window is a member, so each test gets a new one, built but not yet shown, and it goes before
// the base fixture does.
class WaitTest : public test::GuiFixture {
 protected:
  std::unique_ptr<TTavAPIClientMainFm> frame =
      std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, Redirection());
  // A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
  // runs on.
  void Show() {
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
};

TEST_F(WaitTest, NestedWaitsListTheirMessagesAndTheLastEndClosesTheWindow) {
  Show();
  // The wait is started through the global access and checked through the frame's own indicator,
  // which shows that the two are connected.
  IWaitIndicator& wait = GetWaitIndicator();
  TLargeWaitIndicator& large = frame->LargeWaitIndicator();
  wait.StartWait("Getting data from Tavlora");
  ASSERT_NE(large.Form(), nullptr);
  EXPECT_TRUE(large.Form()->isVisible());
  EXPECT_EQ(large.Form()->windowTitle(), "Tavlora Aloha Import - Please wait");
  EXPECT_EQ(large.Form()->Message()->text(), "Getting data from Tavlora");
  EXPECT_TRUE(large.Form()->Message()->font().bold());
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Centred on the main window.
  EXPECT_LE((large.Form()->geometry().center() - frame->frameGeometry().center()).manhattanLength(), 2);

  // A nested wait adds its message as a new line below the earlier ones; the window stays the
  // same.
  wait.StartWait("Getting client data from Tavlora");
  EXPECT_EQ(large.Form()->Message()->text(), "Getting data from Tavlora\nGetting client data from Tavlora");
  // EndWait names no message: it takes away the one that was started last.
  wait.EndWait();
  EXPECT_EQ(large.Form()->Message()->text(), "Getting data from Tavlora");
  // The last end destroys the form and takes the cursor back, so a pointer from Form() must not be
  // used after it.
  wait.EndWait();
  EXPECT_EQ(large.Form(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(large.Messages().empty());
}

TEST_F(WaitTest, WhileTheMainWindowIsHiddenTheWaitWindowIsMadeButNotShown) {
  TLargeWaitIndicator& large = frame->LargeWaitIndicator();
  large.StartWait("Starting");
  ASSERT_NE(large.Form(), nullptr);
  EXPECT_FALSE(large.Form()->isVisible());
  large.EndWait();
  EXPECT_EQ(large.Form(), nullptr);
}

TEST_F(WaitTest, AnEndWithoutAWaitIsAnAssertionFailure) {
  EXPECT_EQ(test::MessageOf<EAssertionFailed>([&] { frame->LargeWaitIndicator().EndWait(); }),
            "EndWait without StartWait");
}

TEST_F(WaitTest, ClosingTheWindowReturnsToAPlainHourglass) {
  frame.reset();
  // The indicator is fetched anew after the reset, because a reference taken earlier could point
  // into the destroyed window.
  GetWaitIndicator().StartWait("after the window");
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  GetWaitIndicator().EndWait();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

class ProgressTest : public WaitTest {
 protected:
  // The panel as painted now, and whether a point of it has the bar's colour.
  QImage Panel() { return frame->StatusPanel()->grab().toImage(); }
  // Looks at the bottom row and wants the exact highlight colour. The x counts pixels of the
  // image, so callers take their positions from the image's width.
  bool Filled(const QImage& image, int x) {
    return image.pixelColor(x, image.height() - 1) == frame->StatusPanel()->palette().color(QPalette::Active, QPalette::Highlight);
  }
};

TEST_F(ProgressTest, FiveOfTwentyFillsAQuarterAndShowsTheNumbers) {
  Show();
  IProgressIndicator& progress = frame->ProgressIndicator();
  progress.StartProgress("Converting record %d of %d (%d%%)", 20);
  // A progress is a wait too.
  ASSERT_NE(frame->LargeWaitIndicator().Form(), nullptr);
  // The wait window gets the format's text up to the first number, without the space before it.
  EXPECT_EQ(frame->LargeWaitIndicator().Form()->Message()->text(), "Converting record");
  progress.SetProgress(5);
  const QImage image = Panel();
  const int quarter = image.width() / 4;
  EXPECT_TRUE(Filled(image, 1));
  // 5 of 20 is 25%, so the bar ends at a quarter of the width; the points just beside that edge
  // leave room for rounding.
  EXPECT_TRUE(Filled(image, quarter - 1));
  EXPECT_FALSE(Filled(image, quarter + 2));
  EXPECT_FALSE(Filled(image, image.width() - 1));
  // The pixels only tell colours, so the text is checked on the drawing computed for the same
  // width.
  EXPECT_EQ(ProgressDrawing("Converting record %d of %d (%d%%)", 5, 20, image.width()).Text,
            "Converting record 5 of 20 (25%)");
  progress.EndProgress();
  EXPECT_EQ(frame->LargeWaitIndicator().Form(), nullptr);
  // Needs a new grab, as the earlier image is a snapshot and would still hold the bar.
  EXPECT_FALSE(Filled(Panel(), 1));
}

TEST_F(ProgressTest, MaxZeroDrawsNoBar) {
  Show();
  frame->ProgressIndicator().StartProgress("%d of %d (%d%%)", 0);
  // With a maximum of 0 a share would mean dividing by zero; position 3 must leave even column 1
  // unpainted.
  frame->ProgressIndicator().SetProgress(3);
  EXPECT_FALSE(Filled(Panel(), 1));
  frame->ProgressIndicator().EndProgress();
}

TEST_F(ProgressTest, TheHandlerOfBeforeDrawsAfterTheProgressAndComesBack) {
  Show();
  int before = 0;
  // Set before the progress starts, because this is the handler that has to be kept and put back.
  frame->StatusPanel()->DrawHandler = [&](QPainter&, const QRect&) { ++before; };
  TStatusBarProgressIndicator progress(frame->StatusBar(), frame->StatusPanel());
  progress.StartProgress("%d", 2);
  progress.SetProgress(1);
  Panel();
  EXPECT_GT(before, 0);
  progress.EndProgress();
  EXPECT_EQ(progress.Max(), 0);
  EXPECT_TRUE(progress.Format().empty());
  // Counted after the end, so a higher number can only come from the handler that was put back.
  const int count = before;
  Panel();
  EXPECT_GT(before, count);  // the old handler is back and draws alone
  // A format that cannot be filled draws nothing and raises nothing.
  progress.StartProgress("%s %q", 1);
  Panel();
  progress.EndProgress();
}

}  // namespace
}  // namespace tai
