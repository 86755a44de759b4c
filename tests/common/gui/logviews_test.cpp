// The log views offscreen: the list and its panes, the employee columns, and
// the two support buttons with the real 7-Zip program and stand-ins for the
// desktop's programs.
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "common/base/strutils.h"
#include "common/gui/eeutilityloggerviewfrm.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/logging/logsupportsettings.h"
#include "common/gui/tavapiclientmainfm.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/base/systemtext.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/gui/guifixture.h"
#include "tests/common/logging/archivelisting.h"

namespace tai {
namespace {

namespace fs = std::filesystem;

class LogViewTest : public test::GuiFixture {
 protected:
  // A frame with the employee log view, on its "Log" page.
  std::unique_ptr<TTavAPIClientMainFm> Open(bool employeeView = false) {
    TTavAPIClientMainFm::TLogViewClass viewClass;
    if (employeeView) viewClass = [](QWidget* owner) { return new TEeUtilityLoggerViewFrm(owner); };
    auto frame = std::make_unique<TTavAPIClientMainFm>(viewClass, Redirection());
    frame->PageControl()->setCurrentWidget(frame->LogPage());
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
  }
  static TLoggerRichViewFrame& View(const TTavAPIClientMainFm& frame) { return *frame.LogView()->LoggerRichView(); }
  // The rows the list shows once the event loop has run.
  static int RowCount(const TTavAPIClientMainFm& frame) {
    View(frame).Model().ShowNewRows();
    return View(frame).Model().rowCount();
  }
  static QString Cell(const TTavAPIClientMainFm& frame, int row, int column) {
    return View(frame).Model().index(row, column).data().toString();
  }
  // Clicks a row of the list as the operator does.
  static void ClickRow(const TTavAPIClientMainFm& frame, int row) {
    QTreeView* list = View(frame).Messages();
    test::ClickRow(list, row, list->model()->columnCount() - 1);
  }
};

TEST_F(LogViewTest, MessagesForTheOperatorBecomeRowsWithTheirImages) {
  auto frame = Open();
  // The list and its panes, made when the page is first shown, fill it.
  QTest::qWait(0);
  EXPECT_GT(View(*frame).height(), frame->LogPage()->height() * 3 / 4);
  EXPECT_GT(View(*frame).Messages()->height(), 100);
  const int before = RowCount(*frame);
  ICommonLogger& log = frame->Logger();
  log.LogDebug("debug only");
  log.LogEvent("an event");
  log.LogWarning("a warning");
  log.LogError("an error");
  try {
    throw Exception("an exception");
  } catch (...) {
    log.StopException();
  }
  ASSERT_EQ(RowCount(*frame), before + 4);
  const TLogMessageModel& model = View(*frame).Model();
  const int expectedImages[] = {2, 1, 0, 0};
  const char* expectedTexts[] = {"an event", "a warning", "an error", "an exception"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(model.ItemAt(before + i).ImageIndex, expectedImages[i]);
    EXPECT_EQ(Cell(*frame, before + i, 0), expectedTexts[i]);
    EXPECT_FALSE(model.index(before + i, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  }
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Brief");
  EXPECT_EQ(model.index(before + 1, 0).data(Qt::ToolTipRole).toString(), "Warning");
}

TEST_F(LogViewTest, SelectingARowShowsItsDetailsAndTheContextOfItsBlocks) {
  auto frame = Open();
  ICommonLogger& log = frame->Logger();
  {
    LogBlock a(log, "A");
    log.LogContextItem("Component", "Tavlora connection");
    log.LogContextItem("Employee Code", "17");
    LogBlock b(log, "B");
    log.LogWarning("Rate missing", "Employee 17 has no rate");
  }
  log.LogEvent("later");
  const int row = RowCount(*frame) - 2;
  ClickRow(*frame, row);
  EXPECT_EQ(View(*frame).DetailsMemo()->toPlainText(), "Rate missing\n\nEmployee 17 has no rate");
  EXPECT_EQ(View(*frame).ContextMemo()->toPlainText(),
            "Tavlora Aloha Import application:\nA:\n  Component: Tavlora connection\n  Employee Code: 17\n\nB:");
  // The copy is of the moment of logging: later blocks do not change it.
  ClickRow(*frame, row + 1);
  EXPECT_EQ(View(*frame).ContextMemo()->toPlainText(), "Tavlora Aloha Import application:");
  EXPECT_EQ(View(*frame).DetailsMemo()->toPlainText(), "later\n\n");
}

TEST_F(LogViewTest, TheEmployeeViewShowsEmployeeAndComponentColumns) {
  auto frame = Open(true);
  const TLogMessageModel& model = View(*frame).Model();
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "*");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Employee #");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Message");
  EXPECT_EQ(View(*frame).Messages()->header()->sectionSize(0), 20);

  ICommonLogger& log = frame->Logger();
  {
    LogBlock a(log, "Converting");
    log.LogContextItem("Component", "Aloha conversion");
    log.LogContextItem("Employee Code", "1042");
    log.LogWarning("No rate");
  }
  log.LogEvent("plain");
  const int rows = RowCount(*frame);
  EXPECT_EQ(Cell(*frame, rows - 2, 0), "");
  EXPECT_EQ(model.index(rows - 2, 0).data(Qt::AccessibleTextRole).toString(), "Warning");
  EXPECT_EQ(Cell(*frame, rows - 2, 1), "1042");
  EXPECT_EQ(Cell(*frame, rows - 2, 2), "Aloha conversion: No rate");
  EXPECT_EQ(Cell(*frame, rows - 1, 1), "");
  EXPECT_EQ(Cell(*frame, rows - 1, 2), "plain");
}

TEST_F(LogViewTest, TwoEmployeeCodesShowAQuestionMarkAndTheLaterSinksMissTheMessage) {
  auto frame = Open(true);
  auto view = dynamic_cast<TSendMailLoggerViewFrame*>(frame->LogView());
  ICommonLogger& log = frame->Logger();
  {
    LogBlock a(log, "Employee");
    log.LogContextItem("Employee Code", "7");
    LogBlock b(log, "Other employee");
    log.LogContextItem("Employee Code", "8");
    log.LogWarning("Conflicting message");
  }
  log.LogWarning("Next message");
  const int rows = RowCount(*frame);
  EXPECT_EQ(Cell(*frame, rows - 2, 1), "?");
  EXPECT_EQ(Cell(*frame, rows - 2, 2), "Conflicting message");
  // The view stops that message's delivery: the session logs and the user
  // log file attached after it never see it; the next message goes on.
  EXPECT_EQ(view->SessionUserLog().Data().find("Conflicting message"), std::string::npos);
  EXPECT_EQ(test::ReadAll(dir / "logs/user.log").find("Conflicting message"), std::string::npos);
  EXPECT_NE(view->SessionUserLog().Data().find("Next message"), std::string::npos);
}

TEST_F(LogViewTest, PackAndOpenFolderMakesAnArchiveOnlyThePasswordOpensAndShowsItsFolder) {
  TAI_LINUX_ONLY("stand-in desktop programs as shell scripts");
  const std::string opened = FakeProgram("xdg-open");
  test::ScopedEnv path("PATH", PathWithFakes());
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  auto frame = Open();
  frame->Logger().LogEvent("something for support");
  QTest::mouseClick(Find<QPushButton>(frame.get(), "BitBtn2"), Qt::LeftButton);
  EXPECT_TRUE(Errors().empty()) << Errors().front();

  std::vector<fs::path> archives;
  for (const auto& entry : fs::directory_iterator(dir / "archives")) archives.push_back(entry.path());
  ASSERT_EQ(archives.size(), 1u);
  const std::string archive = archives[0].string();
  EXPECT_TRUE(archives[0].filename().string().starts_with("test_gui-debug-log-")) << archive;
  EXPECT_EQ(archives[0].extension(), ".7z");
  EXPECT_NE(test::TestArchive(archive, ""), 0);
  EXPECT_EQ(test::TestArchive(archive, kDefaultArchivePassword), 0);
  EXPECT_EQ(test::ArchiveEntries(archive, kDefaultArchivePassword),
            (std::vector<std::string>{"session-debug.log", "session-user.log", "user.log"}));
  EXPECT_NE(test::ArchiveEntry(archive, kDefaultArchivePassword, "session-user.log").find("something for support"),
            std::string::npos);

  ASSERT_TRUE(WaitForFile(opened));
  EXPECT_EQ(test::ReadAll(opened), (dir / "archives") + "\n");
  // The click is a block of its own in the log, and the password is in no log.
  auto view = dynamic_cast<TSendMailLoggerViewFrame*>(frame->LogView());
  EXPECT_NE(view->SessionDebugLog().Data().find("User clicked \"Pack debug log and open folder\""),
            std::string::npos);
  EXPECT_EQ(view->SessionDebugLog().Data().find(kDefaultArchivePassword), std::string::npos);
}

TEST_F(LogViewTest, SendByMailAttachesTheArchiveAndLeavesItForTheMailProgram) {
  TAI_LINUX_ONLY("stand-in desktop programs as shell scripts");
  const std::string mailed = FakeProgram("xdg-email");
  test::ScopedEnv path("PATH", PathWithFakes());
  auto frame = Open();
  QTest::mouseClick(Find<QPushButton>(frame.get(), "BitBtn1"), Qt::LeftButton);
  EXPECT_TRUE(Errors().empty());
  ASSERT_TRUE(fs::exists(mailed));
  const std::vector<std::string> args = SplitLines(test::ReadAll(mailed));
  ASSERT_EQ(args.size(), 7u) << test::ReadAll(mailed);
  EXPECT_EQ(args[0], "--utf8");
  EXPECT_EQ(args[1], "--subject");
  EXPECT_TRUE(args[2].starts_with("Debug log - Tavlora Aloha Import, ")) << args[2];
  EXPECT_EQ(args[2].size(), std::string("Debug log - Tavlora Aloha Import, yyyy.mm.dd hh:nn").size());
  EXPECT_EQ(args[3], "--attach");
  EXPECT_EQ(args[5], "--to");
  EXPECT_EQ(args[6], kDefaultSupportAddress);
  EXPECT_TRUE(fs::exists(args[4]));  // the mail program reads it when the message is sent
  EXPECT_EQ(fs::path(args[4]).parent_path(), fs::path(dir / "archives"));
}

TEST_F(LogViewTest, AMailProgramsRefusalIsShownAndTheArchiveRemoved) {
  TAI_LINUX_ONLY("stand-in desktop programs as shell scripts");
  FakeProgram("xdg-email", 1);
  test::ScopedEnv path("PATH", PathWithFakes());
  auto frame = Open();
  QTest::mouseClick(Find<QPushButton>(frame.get(), "BitBtn1"), Qt::LeftButton);
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{"The mail program refused the message; no message was sent."}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "archives"), fs::directory_iterator()), 0);
  EXPECT_TRUE(frame->isVisible());
}

// Without a mail program the archive is kept and its folder opened, so that
// it can be sent another way; the message says where it is.
TEST_F(LogViewTest, WithoutAMailProgramTheArchiveStaysAndItsFolderOpens) {
  TAI_LINUX_ONLY("stand-in desktop programs as shell scripts");
  FakeProgram("xdg-email", 3);
  const std::string opened = FakeProgram("xdg-open");
  test::ScopedEnv path("PATH", PathWithFakes());
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  auto frame = Open();
  QTest::mouseClick(Find<QPushButton>(frame.get(), "BitBtn1"), Qt::LeftButton);
  std::vector<fs::path> archives;
  for (const auto& entry : fs::directory_iterator(dir / "archives")) archives.push_back(entry.path());
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(test::TestArchive(archives[0].string(), kDefaultArchivePassword), 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "No mail program was found to compose the message; no message was sent. The debug log is "
                          "packed into \"" + archives[0].string() + "\"; its folder has been opened."}));
  ASSERT_TRUE(WaitForFile(opened));
  EXPECT_EQ(test::ReadAll(opened), (dir / "archives") + "\n");
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(LogViewTest, AMissing7ZipIsAnErrorBoxAndTheWindowStaysOpen) {
  WriteRedirection("Log=%ThisDir%/logs/user.log\nSevenZipDll=%ThisDir%/no-7zz\n");
  auto frame = Open();
  QTest::mouseClick(Find<QPushButton>(frame.get(), "BitBtn2"), Qt::LeftButton);
  // %ThisDir% is the folder as the system gives it.
  const std::string expected = "Cannot run \"" + test::Native(dir.Path()) + "/no-7zz\": " + test::NoSuchFileText();
  EXPECT_EQ(Errors(), std::vector<std::string>{expected});
  EXPECT_TRUE(frame->isVisible());
  // Logged once, with the context of the click.
  const int rows = RowCount(*frame);
  EXPECT_EQ(Cell(*frame, rows - 1, 0).toStdString(), expected);
  ClickRow(*frame, rows - 1);
  EXPECT_NE(View(*frame).ContextMemo()->toPlainText().toStdString().find(
                "User clicked \"Pack debug log and open folder\":"),
            std::string::npos);
  // The wait and the hourglass are over.
  EXPECT_EQ(frame->LargeWaitIndicator().Form(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(LogViewTest, TensOfThousandsOfMessagesAreRowsOfOneModel) {
  auto frame = Open(true);
  const int before = RowCount(*frame);
  for (int i = 0; i < 20000; ++i) frame->Logger().LogWarningFmt("Warning %d", {i});
  EXPECT_EQ(RowCount(*frame), before + 20000);
  QTest::qWait(0);
  // The list follows the newest row and created no widget per row.
  QTreeView* list = View(*frame).Messages();
  EXPECT_LT(list->findChildren<QWidget*>().size(), 20);
  EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->model()->index(before + 19999, 2))));
}

// Kept open all day, the list holds the newest messages within its budget;
// the first row says where the older ones are, the log file holds them all,
// and the rows kept are selected and read as before.
TEST_F(LogViewTest, TheListKeepsTheNewestMessagesWithinItsBudgetAndTheLogFileKeepsAll) {
  auto frame = Open(true);
  TLogMessageModel& model = View(*frame).Model();
  constexpr size_t kBudget = 64 * 1024;
  model.SetMemoryBudget(kBudget);
  ICommonLogger& log = frame->Logger();
  const int before = RowCount(*frame);
  const std::string details(300, 'd');
  int logged = 0;
  auto logUntilDropped = [&](size_t dropped) {
    while (model.DroppedMessages() <= dropped && logged < 10000) {
      LogBlock block(log, "Converting");
      log.LogContextItem("Component", "Aloha conversion");
      log.LogContextItem("Employee Code", std::to_string(1000 + logged));
      log.LogWarningFmt("Warning %d", {logged++}, details);
      RowCount(*frame);  // the list shows each row as it comes
    }
  };
  logUntilDropped(0);
  ASSERT_GT(model.DroppedMessages(), 0u);
  // The operator selects the newest row; more messages push older ones out.
  ClickRow(*frame, RowCount(*frame) - 1);
  const int selected = logged - 1;
  logUntilDropped(model.DroppedMessages());
  for (int i = 0; i < 20; ++i) log.LogWarningFmt("Warning %d", {logged++}, details);
  const int rows = RowCount(*frame);
  EXPECT_LE(model.MemoryUsed(), kBudget);
  EXPECT_EQ(static_cast<size_t>(rows - 1) + model.DroppedMessages(), static_cast<size_t>(before + logged));
  const int selectedRow = rows - 1 - (logged - 1 - selected);
  const QModelIndexList selection = View(*frame).Messages()->selectionModel()->selectedRows();
  ASSERT_EQ(selection.size(), 1);
  EXPECT_EQ(selection.front().row(), selectedRow);

  // The first row says where the older messages are.
  const std::string logFile = test::Native(dir.Path()) + "/logs/user.log";
  EXPECT_EQ(Cell(*frame, 0, 2), "Older messages are in the log file");
  EXPECT_EQ(model.index(0, 0).data(Qt::AccessibleTextRole).toString(), "Information");
  ClickRow(*frame, 0);
  EXPECT_EQ(View(*frame).DetailsMemo()->toPlainText().toStdString(),
            "Older messages are in the log file\n\nThis list keeps the newest messages, up to 64 kB.\n"
            "The log file holds every message: " + logFile);
  // The last row is the newest message; the row selected before is still
  // there and shows its message with its context.
  EXPECT_EQ(Cell(*frame, rows - 1, 2), QString("Warning %1").arg(logged - 1));
  EXPECT_EQ(Cell(*frame, selectedRow, 2), QString("Aloha conversion: Warning %1").arg(selected));
  ClickRow(*frame, selectedRow);
  EXPECT_EQ(View(*frame).DetailsMemo()->toPlainText().toStdString(),
            "Warning " + std::to_string(selected) + "\n\n" + details);
  EXPECT_NE(View(*frame).ContextMemo()->toPlainText().indexOf(QString("Employee Code: %1").arg(1000 + selected)), -1);

  // The log file holds every message.
  std::ifstream in(logFile, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i : {0, 1, selected, logged - 1})
    EXPECT_NE(file.find("Warning: Warning " + std::to_string(i) + "\r\n"), std::string::npos) << i;
  size_t warnings = 0;
  for (size_t at = file.find("Warning: Warning "); at != std::string::npos; at = file.find("Warning: Warning ", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, static_cast<size_t>(logged));
}

}  // namespace
}  // namespace tai
