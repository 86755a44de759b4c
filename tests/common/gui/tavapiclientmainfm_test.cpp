// The application frame offscreen: start-up, the caption, the connection
// settings page and its storage.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include "common/base/kwsettingsqt.h"
#include "common/tavapi/connectionsettings.h"
#include "common/tavapi/keychainsecretstore.h"
#include "common/tavapi/secretstore.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/gui/passwordedit.h"
#include "common/gui/sendmailloggerviewframe.h"
#include "common/gui/statusbarprogress.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "common/logging/logsupportsettings.h"
#include "common/logging/logwriters.h"
#include "xmlrpc/transfer.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

// The tests open the whole application window over the fixture's redirection and settings. Letting
// one frame go out of scope and calling Open() again stands for a restart: whatever the second
// frame shows must have come from storage. Settings are checked through a fresh
// NewApplicationSettings(), so the tests see what was stored and not what a control still holds.
class FrameTest : public test::GuiFixture {
 protected:
  // The caller owns the frame, and its scope decides when the window goes. The exposure check is
  // an EXPECT because googletest's ASSERT macros cannot be used in a function that returns a
  // value.
  std::unique_ptr<TTavAPIClientMainFm> Open() {
    auto frame = std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, Redirection());
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
  }
  // The texts of the log list's rows.
  static std::vector<std::string> Rows(const TTavAPIClientMainFm& frame) {
    // New messages become rows when the model is told to show them. Without that call the rows
    // just logged could be missing from the result.
    TLogMessageModel& model = frame.LogView()->LoggerRichView()->Model();
    model.ShowNewRows();  // as the event loop does
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row) rows.push_back(model.CellText(row, 0));
    return rows;
  }
};

TEST_F(FrameTest, OpensWithItsPagesStatusBarAndLogView) {
  auto frame = Open();
  // The blank at the end belongs to the caption, and the comparison includes it.
  EXPECT_EQ(frame->windowTitle().toStdString(), "Tavlora Aloha Import 1.4.0.2642 ");
  EXPECT_EQ(frame->minimumSize(), QSize(800, 550));
  auto pages = Find<QTabWidget>(frame.get(), "PageControl1");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->widget(0)->objectName(), "TabSheet3");
  EXPECT_EQ(pages->tabText(0), "Connection settings");
  EXPECT_EQ(pages->widget(1)->objectName(), "TabSheet2");
  EXPECT_EQ(pages->tabText(1), "Import/Export");
  EXPECT_EQ(pages->widget(2)->objectName(), "tbshLog");
  EXPECT_EQ(pages->tabText(2), "Log");
  // The window starts on Import/Export, the second page, although the connection settings come
  // first.
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_NE(Find<TTavAPIConnectionParamFrm>(pages->widget(0), "TavFrame"), nullptr);
  EXPECT_NE(Find<TStatusPanel>(Find<QStatusBar>(frame.get(), "StatusBar1"), "StatusPanel"), nullptr);
  // The default log view is the one with the support buttons, on the "Log" page.
  auto view = dynamic_cast<TSendMailLoggerViewFrame*>(frame->LogView());
  // The cast gives null for a different kind of view, and the lines below use the pointer, so the
  // test has to stop here in that case.
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), pages->widget(2));
  EXPECT_EQ(view->ArchivePassword, kDefaultArchivePassword);
  EXPECT_EQ(view->SupportAddress, kDefaultSupportAddress);
  // The user log file is written from the start.
  EXPECT_EQ(view->Keeper().UserLogFileName(), test::Native(dir.Path()) + "/logs/user.log");  // %ThisDir%/logs/user.log
}

TEST_F(FrameTest, CaptionWithoutVersionInformation) {
  // Set before Open(), so the frame finds no version when it builds its caption. The leading 1.4
  // goes, while .0.2642 and the blank at the end stay.
  SetApplicationFileVersion("");
  auto frame = Open();
  EXPECT_EQ(frame->windowTitle().toStdString(), "Tavlora Aloha Import .0.2642 ");
}

TEST_F(FrameTest, WithoutARedirectionFileTheWindowOpensAndTheLogTellsWhy) {
  // The fixture's file is removed before the frame opens. Without it there is no user log file
  // name either, but the log on screen still has to take the message.
  std::filesystem::remove(redirectionFile);
  auto frame = Open();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->LogView()->Keeper().UserLogFileName().empty());
  const std::vector<std::string> rows = Rows(*frame);
  // Stops the test unless there is exactly one row, since rows[0] is read next.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("test.red"), std::string::npos) << rows[0];
  // Image 0 marks an error row.
  EXPECT_EQ(frame->LogView()->LoggerRichView()->Model().ItemAt(0).ImageIndex, 0);
  // The log still works.
  frame->Logger().LogEvent("still logging");
  // Rows() is called again because the list read earlier is a copy taken before this message.
  EXPECT_EQ(Rows(*frame).back(), "still logging");
}

TEST_F(FrameTest, ArchivePasswordAndSupportAddressAreSettings) {
  {
    // The block lets go of the settings object before the frame opens and reads the values.
    IkwSettingsPtr settings = NewApplicationSettings();
    settings->SetAsString("LogSupport\\ArchivePassword", "Bureau-007");
    settings->SetAsString("LogSupport\\SupportAddress", "help@bureau.example");
  }
  auto frame = Open();
  auto view = dynamic_cast<TSendMailLoggerViewFrame*>(frame->LogView());
  EXPECT_EQ(view->ArchivePassword, "Bureau-007");
  EXPECT_EQ(view->SupportAddress, "help@bureau.example");
  // Neither reaches a log.
  const std::string logs = view->SessionDebugLog().Data() + view->SessionUserLog().Data();
  EXPECT_EQ(logs.find("Bureau-007"), std::string::npos);
  EXPECT_EQ(logs.find(kDefaultArchivePassword), std::string::npos);
  // This line must be found. It shows that the searches above ran over real log text and did not
  // pass merely because the logs were empty.
  EXPECT_NE(logs.find("Caption: Tavlora Aloha Import 1.4.0.2642 "), std::string::npos);
}

TEST_F(FrameTest, LoadingDoesNotSaveAndEveryChangeIsStoredAtOnceAndShownAfterARestart) {
#ifdef _WIN32
  // Windows has its Credential Manager: the password is saved there.
  const std::string key = ConnectionSecretKey("payroll.example.com", 9944, "clerk");
  TCommonLoggerKeeper storeLog;
  const ISecretStorePtr store = NewDesktopSecretStore(storeLog.LoggerPtr());
  // Removes the password from the user's real credential store when the test ends, even if a check
  // fails or the test returns early.
  struct Forget {
    ISecretStorePtr store;
    std::string key;
    ~Forget() { store->Delete(key); }
  } forget{store, key};
  // An entry left by an earlier run would make the read below succeed without the frame having
  // saved anything.
  store->Delete(key);
#endif
  {
    auto frame = Open();
    // Has to be checked before the next write to the settings, which would create the file itself.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));  // loading saved nothing
    // No secret store on Linux here: the obfuscated form, as the setting allows.
    NewApplicationSettings()->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
    auto address = Find<QLineEdit>(frame.get(), "APIServerEdit");
    auto user = Find<QLineEdit>(frame.get(), "UserNameEdit");
    auto password = Find<TPasswordEdit>(frame.get(), "PasswordEdit");
    auto save = Find<QCheckBox>(frame.get(), "cbSavePassword");
    // The blanks around the address are dropped, and the text is split at the colon into the host
    // and port 9944, which are stored as separate values.
    QTest::keyClicks(address, " payroll.example.com:9944 ");
    // Stored at once, before any other control changes.
    EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\APIServerAddress"), "payroll.example.com");
    EXPECT_EQ(NewApplicationSettings()->GetAsInteger("TavloraConnection\\APIServerPort"), 9944);
    QTest::keyClicks(user, "clerk");
    QTest::keyClicks(password, "s3cret!");
    // The password is typed but the box is not ticked yet, so nothing of it may be stored.
    EXPECT_TRUE(NewApplicationSettings()->GetAsString("TavloraConnection\\PasswordHex").empty());
    // Ticking the box is itself a change, so the password already typed is stored now without
    // being typed again.
    QTest::mouseClick(save, Qt::LeftButton);
#ifdef _WIN32
    // Here the password goes to the credential store under the key made of host, port and user,
    // and the settings stay empty.
    EXPECT_TRUE(NewApplicationSettings()->GetAsString("TavloraConnection\\PasswordHex").empty());
    EXPECT_EQ(store->Read(key).Secret, "s3cret!");
#else
    EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\PasswordHex"),
              EncryptPassword("s3cret!", kDefaultPasswordKey));
#endif
    EXPECT_TRUE(frame->TavFrame()->IsComplete());
  }
  // The first frame was destroyed at the end of the block, so everything below was loaded from
  // storage.
  auto frame = Open();
  EXPECT_EQ(Find<QLineEdit>(frame.get(), "APIServerEdit")->text(), "payroll.example.com:9944");
  EXPECT_EQ(Find<QLineEdit>(frame.get(), "UserNameEdit")->text(), "clerk");
  auto password = Find<TPasswordEdit>(frame.get(), "PasswordEdit");
  // Seven blanks for the seven characters of s3cret!: the edit shows the length, and Password()
  // gives the real text.
  EXPECT_EQ(password->text(), QString(7, ' '));  // the real password is not the window text
  EXPECT_EQ(password->Password(), "s3cret!");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Find<QCheckBox>(frame.get(), "cbSavePassword")->isChecked());
#ifndef _WIN32
  // The settings file is the user's alone.
  EXPECT_EQ(std::filesystem::status(SettingsFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

TEST_F(FrameTest, TheWindowOpensAtTheSizeItWasClosedAt) {
  QSize usual;
  {
    auto frame = Open();
    usual = frame->size();
    // The size is changed by an offset from the usual one, so a window that merely opened at its
    // default size would fail the check.
    frame->resize(usual + QSize(111, 77));
    test::Settle();
    // The size is stored on closing, so the window is closed explicitly before it is destroyed.
    // True means that the close was not refused.
    EXPECT_TRUE(frame->close());
  }
  {
    auto frame = Open();
    EXPECT_EQ(frame->size(), usual + QSize(111, 77));
    // The second round stores the maximized state over the plain size from the first.
    frame->showMaximized();
    // Lets the change of window state arrive before the window is closed and its state stored.
    test::Settle();
    EXPECT_TRUE(frame->close());
  }
  auto frame = Open();
  EXPECT_TRUE(frame->isMaximized());
}

// A stored value the window cannot use: it opens at its usual size, says so
// in the log, and the other settings are read as ever.
TEST_F(FrameTest, AStoredSizeThatCannotBeReadLeavesTheUsualSize) {
  QSize usual;
  {
    auto frame = Open();
    // Measured while no placement is stored, so this is the size the window falls back to.
    usual = frame->size();
  }
  // The first value is not base64 at all. The second has the right alphabet but is no placement
  // the window accepts, so it has to be refused at a later step.
  for (const char* stored : {"not base64 at all!", "aGVsbG8gd29ybGQ="}) {
    SCOPED_TRACE(stored);
    {
      IkwSettingsPtr settings = NewApplicationSettings();
      settings->SetAsString("Window\\Placement", stored);
      // Stored next to the bad placement to show that refusing the one does not stop the other
      // from being read.
      settings->SetAsString("TavloraConnection\\Username", "clerk");
    }
    auto frame = Open();
    EXPECT_EQ(frame->size(), usual);
    EXPECT_EQ(Find<QLineEdit>(frame.get(), "UserNameEdit")->text(), "clerk");
    const std::vector<std::string> rows = Rows(*frame);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "The window's stored size and place are not valid; the window opens at its usual size."),
              rows.end());
  }
}

// While the address does not read (a port missing, not a number or out of
// range) the field says so and nothing is stored or logged as an error; the
// next address that reads is stored at once.
TEST_F(FrameTest, AnAddressThatDoesNotReadIsMarkedAndNotStoredUntilItReadsAgain) {
  auto frame = Open();
  auto address = Find<QLineEdit>(frame.get(), "APIServerEdit");
  // The usual colour and hint are kept, because the mark must be taken off completely once the
  // address reads again.
  const QColor usualBase = address->palette().color(QPalette::Base);
  const QString usualTip = address->toolTip();
  QTest::keyClicks(address, "host");
  // A host without a port is complete: it is stored with the default port, 9943, which the loop
  // below expects to find untouched.
  EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\APIServerAddress"), "host");
  // No port, not a number, and the values just outside the range at both ends: 0 is one below 1,
  // and 65536 is one above 65535.
  for (const char* text : {"host:", "host:x", "host:0", "host:65536"}) {
    SCOPED_TRACE(text);
    address->setText(text);
    EXPECT_NE(address->palette().color(QPalette::Base), usualBase);
    EXPECT_EQ(address->toolTip(), "The port after the colon must be a number from 1 to 65535");
    EXPECT_EQ(address->accessibleDescription(), address->toolTip());
    EXPECT_FALSE(frame->TavFrame()->IsComplete());
    EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\APIServerAddress"), "host");
    EXPECT_EQ(NewApplicationSettings()->GetAsInteger("TavloraConnection\\APIServerPort"), 9943);
  }
  // A change elsewhere waits for the address too, and is stored with it.
  QTest::keyClicks(Find<QLineEdit>(frame.get(), "UserNameEdit"), "clerk");
  // The settings are stored together, so a user name typed while the address does not read is held
  // back as well.
  EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\Username"), "");
  // This one change stores both the new port and the user name that was waiting for it.
  address->setText("host:9950");
  EXPECT_EQ(address->palette().color(QPalette::Base), usualBase);
  EXPECT_EQ(address->toolTip(), usualTip);
  EXPECT_TRUE(address->accessibleDescription().isEmpty());
  EXPECT_EQ(NewApplicationSettings()->GetAsInteger("TavloraConnection\\APIServerPort"), 9950);
  EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\Username"), "clerk");
  TLogMessageModel& model = frame->LogView()->LoggerRichView()->Model();
  model.ShowNewRows();
  // The rows are walked in the model because a message at error level would carry image 0. A bad
  // address is shown at the field and is no error in the log.
  for (int row = 0; row < model.rowCount(); ++row)
    EXPECT_NE(model.ItemAt(row).ImageIndex, 0) << model.CellText(row, 0);  // no error
  EXPECT_TRUE(Errors().empty());
}

// A stored port the address cannot carry shows marked, and stays stored
// until the operator gives one that reads.
TEST_F(FrameTest, AStoredPortOutOfRangeIsMarkedWhenLoaded) {
  {
    IkwSettingsPtr settings = NewApplicationSettings();
    settings->SetAsString("TavloraConnection\\APIServerAddress", "host");
    settings->SetAsInteger("TavloraConnection\\APIServerPort", 70000);
  }
  auto frame = Open();
  auto address = Find<QLineEdit>(frame.get(), "APIServerEdit");
  // The port is shown as it was stored, not cut to the range or replaced by the default, so the
  // operator can see what is wrong.
  EXPECT_EQ(address->text(), "host:70000");
  EXPECT_EQ(address->toolTip(), "The port after the colon must be a number from 1 to 65535");
  EXPECT_FALSE(frame->TavFrame()->IsComplete());
  // A change in another field is what would normally store everything. With the address marked it
  // must not, so 70000 is still there afterwards.
  QTest::keyClicks(Find<QLineEdit>(frame.get(), "UserNameEdit"), "clerk");
  EXPECT_EQ(NewApplicationSettings()->GetAsInteger("TavloraConnection\\APIServerPort"), 70000);
}

TEST_F(FrameTest, TheAddressHelpShowsItsText) {
  auto frame = Open();
  // The help button is on the first page, and the window opens on the second; the page has to be
  // in front for the click.
  frame->PageControl()->setCurrentIndex(0);
  QTest::mouseClick(Find<QToolButton>(frame.get(), "SpeedButton1"), Qt::LeftButton);
  // The fixture's scripted dialogs record the message instead of waiting for an operator, so the
  // test carries on and can read its kind and text.
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TScriptedDialogs::Shown::Information);
  EXPECT_EQ(dialogs->shown[0].text, APIServerAddressHelpText());
}

TEST_F(FrameTest, ConnectionFrameReadsItsControlsByTheCoreRules) {
  // The frame is used on its own, without the main window around it.
  TTavAPIConnectionParamFrm frame;
  struct Case {
    const char* address;
    const char* user;
    const char* password;
    bool complete;
  } cases[] = {
      {"server", "u", "p", true},     {" server:9944 ", "u", "p", true}, {"a:b:c", "u", "p", false},
      {"   ", "u", "p", false},       {"server", "  ", "p", false},      {"server", "u", "", false},
      {"server", "u", " ", true},  // a blank password is a password
      {"server:", "u", "p", false},   {"server:0", "u", "p", false},
  };
  // One frame serves all the cases; each sets all three fields, so nothing is carried over from
  // the case before.
  for (const Case& c : cases) {
    Find<QLineEdit>(&frame, "APIServerEdit")->setText(c.address);
    Find<QLineEdit>(&frame, "UserNameEdit")->setText(c.user);
    Find<TPasswordEdit>(&frame, "PasswordEdit")->setText(c.password);
    EXPECT_EQ(frame.IsComplete(), c.complete) << c.address << "/" << c.user << "/" << c.password;
  }
  TTavAPIConnectionParam params;
  params.APIServerAddress = "host";
  params.APIServerPort = 9943;
  params.Username = "clerk";
  params.Password = "pw";
  frame.SetParams(params);
  EXPECT_EQ(Find<QLineEdit>(&frame, "APIServerEdit")->text(), "host");  // the default port is not shown
  // A port other than the default, with blanks around it, has to come back as the bare host and
  // the number 1234.
  Find<QLineEdit>(&frame, "APIServerEdit")->setText(" host:1234 ");
  TTavAPIConnectionParam read = frame.GetParams();
  EXPECT_EQ(read.APIServerAddress, "host");
  EXPECT_EQ(read.APIServerPort, 1234);
  // The password was never typed, only set through SetParams(), and must come back unchanged
  // although the edit does not show it.
  EXPECT_EQ(read.Password, "pw");
  // The operator replaces the password.
  auto password = Find<TPasswordEdit>(&frame, "PasswordEdit");
  // With the whole text selected, the first key replaces the old password, so the result is the
  // new one alone and not an addition to it.
  password->selectAll();
  QTest::keyClicks(password, "new");
  EXPECT_EQ(frame.GetParams().Password, "new");
}

}  // namespace
}  // namespace tai

namespace tai {
namespace {

TEST_F(FrameTest, EveryControlHasAnAccessibleName) {
  auto frame = Open();
  const int controls = test::ExpectEveryControlNamed(frame.get());
  // A walk that found no controls would have nothing to complain about; the lower limit shows that
  // it did reach them.
  EXPECT_GE(controls, 10);
}

TEST_F(FrameTest, TheConnectionPageWorksFromTheKeyboard) {
  auto frame = Open();
  // Focus changes and Alt shortcuts work in the active window, so the rest of the test depends on
  // this.
  QApplication::setActiveWindow(frame.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  // Ctrl+Tab goes back round to the first page; its controls follow in order.
  frame->PageControl()->setFocus();
  // From page 1, where the window opens, the two presses go to page 2 and then round to page 0.
  QTest::keyClick(frame->PageControl(), Qt::Key_Tab, Qt::ControlModifier);
  QTest::keyClick(frame->PageControl(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(frame->PageControl()->currentWidget(), frame->ConnectionPage());
  auto address = Find<QLineEdit>(frame.get(), "APIServerEdit");
  address->setFocus();
  QTest::keyClicks(address, "server");
  // From here the keys go to whichever widget has the focus, as they would for an operator, so a
  // wrong tab order shows up in the next name checked.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "UserNameEdit");
  QTest::keyClicks(QApplication::focusWidget(), "clerk");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "PasswordEdit");
  QTest::keyClicks(QApplication::focusWidget(), "pw");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "cbSavePassword");
  // Space ticks the box, so the whole page can be filled in without a mouse.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(Find<QCheckBox>(frame.get(), "cbSavePassword")->isChecked());
  EXPECT_TRUE(frame->TavFrame()->IsComplete());
  // The address help comes last in the frame, after the settings it helps
  // with, and Shift+Tab goes back the same way.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "SpeedButton1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // It is enough that the focus has left the frame; which widget gets it next is left open.
  EXPECT_FALSE(frame->TavFrame()->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "SpeedButton1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "cbSavePassword");
  // The labels' mnemonics reach their edits.
  QTest::keyClick(frame.get(), Qt::Key_U, Qt::AltModifier);
  // Alt+U was sent to the window while the focus was on the check box, so it is the label's
  // mnemonic that brought the focus here.
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "UserNameEdit");
}

// Keeping the password waits for the end of a wait for the payroll server,
// trying again every moment; once the window has closed (keeping the
// password itself) no such try is left to run.
TEST_F(FrameTest, ClosingTheWindowStopsItsRetryToKeepThePassword) {
  auto frame = Open();
  std::vector<std::string> devLog;
  ScopedEventSink dev{frame->LogView()->Keeper().StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devLog))};
  const auto kept = [&devLog] {
    return std::count_if(devLog.begin(), devLog.end(), [](const std::string& line) {
      return line.find("enter Keeping the saved password") != std::string::npos;
    });
  };
  std::atomic<bool> answer{false};
  QTimer::singleShot(50, frame.get(), [&frame] { frame->KeepPassword(); });  // during the wait: tried again later
  QTimer::singleShot(400, [&answer] { answer = true; });
  TTransferControl control;
  GetTransferRunner()->Run(control, [&answer](TTransferControl&) {
    while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::string();
  });
  EXPECT_EQ(kept(), 0);
  frame->close();  // at once, before the retry is due
  EXPECT_EQ(kept(), 1);
  QTest::qWait(600);
  EXPECT_EQ(kept(), 1);
}

}  // namespace
}  // namespace tai
