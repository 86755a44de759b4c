// The program's window offscreen: its log view and its start page.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QAccessible>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QToolButton>
#include <QApplication>
#include <QTabWidget>

#include "app/gui/filesopenfrm.h"
#include "app/gui/mainfm.h"
#include "common/base/kwsettingsqt.h"
#include "common/tavapi/connectionsettings.h"
#include "common/gui/eeutilityloggerviewfrm.h"
#include "common/gui/loggerrichviewframe.h"
#include "tests/common/base/nativepath.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

class MainFmTest : public test::GuiFixture {
 protected:
  std::unique_ptr<TMainFm> Open() {
    auto window = std::make_unique<TMainFm>(Redirection());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
  static void SaveCompleteConnectionSettings() {
    TTavAPIConnectionParam params;
    params.APIServerAddress = "payroll.example.com";
    params.Username = "clerk";
    params.Password = "pw";
    params.SavePassword = true;
    // The window tests have no secret store: the obfuscated form, as the
    // setting allows.
    IkwSettingsPtr settings = NewApplicationSettings();
    settings->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
    TMemorySecretStore noStore(false);
    SaveConnectionSettings(params, *settings, noStore);
  }
};

TEST_F(MainFmTest, WithoutCompleteConnectionSettingsItOpensOnThem) {
  auto window = Open();
  EXPECT_EQ(window->PageControl()->currentWidget()->objectName(), "TabSheet3");
  EXPECT_NE(dynamic_cast<TEeUtilityLoggerViewFrm*>(window->LogView()), nullptr);
  EXPECT_EQ(window->LogView()->LoggerRichView()->Model().columnCount(), 3);
}

TEST_F(MainFmTest, ThePagesComeInOrderAndTheBarsAboveThem) {
  auto window = Open();
  QTabWidget* pages = window->PageControl();
  const std::pair<const char*, const char*> expected[] = {
      {"TabSheet3", "Connection settings"},
      {"tbshEdMap", "E/D Mapping"},
      {"tbshJobToDBDTMapiing", "Job to D/B/D/T Mapiing"},
      {"tbshJobMapping", "Job Mapping"},
      {"tbshBatchIDtoDBDTMapping", "Batch ID to D/B/D/T Mapping"},
      {"TabSheet2", "Import"},
      {"tbshLog", "Log"}};
  ASSERT_EQ(pages->count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(pages->widget(i)->objectName().toStdString(), expected[i].first);
    EXPECT_EQ(pages->tabText(i).toStdString(), expected[i].second);
  }
  // "Job code" is the first choice: its page shows, the other two do not.
  EXPECT_TRUE(pages->isTabVisible(2));
  EXPECT_FALSE(pages->isTabVisible(3));
  EXPECT_FALSE(pages->isTabVisible(4));
  // The bars stand above the pages, the company bar first.
  auto company = Find<QWidget>(window.get(), "pnlCompany");
  auto files = Find<QWidget>(window.get(), "pnlTop");
  EXPECT_EQ(company->height(), 41);
  EXPECT_EQ(files->height(), 96);
  EXPECT_LT(company->mapTo(window.get(), QPoint()).y(), files->mapTo(window.get(), QPoint()).y());
  EXPECT_LT(files->mapTo(window.get(), QPoint()).y(), pages->mapTo(window.get(), QPoint()).y());
  EXPECT_EQ(window->ConnectToTav()->text().remove('&'), "Get Tavlora data");
  EXPECT_FALSE(window->ConnectToTav()->isEnabled());  // the settings are incomplete
  EXPECT_FALSE(window->RunAction()->isEnabled());
}

TEST_F(MainFmTest, WithCompleteConnectionSettingsItOpensOnTheWorkPage) {
  SaveCompleteConnectionSettings();
  auto window = Open();
  EXPECT_EQ(window->PageControl()->currentWidget()->objectName(), "TabSheet2");
}

// An operator types an address with its port key by key: every address
// that reads is stored at once, "127.0.0.1:" (no port yet) is not, and
// nothing is logged as an error on the way.
TEST_F(MainFmTest, AnAddressTypedKeyByKeyIsStoredWheneverItReadsAndNothingIsLoggedAsAnError) {
  auto window = Open();
  auto address = Find<QLineEdit>(window.get(), "APIServerEdit");
  address->setFocus();
  const std::string typed = "127.0.0.1:5";
  for (size_t i = 0; i < typed.size(); ++i) {
    QTest::keyClick(address, typed[i]);
    const std::string text = typed.substr(0, i + 1);
    SCOPED_TRACE(text);
    ASSERT_EQ(address->text().toStdString(), text);
    // What the store holds: the text itself while it has no colon, still
    // "127.0.0.1" on the default port at the colon, then the port.
    const bool atColon = text == "127.0.0.1:";
    const bool withPort = text == "127.0.0.1:5";
    IkwSettingsPtr settings = NewApplicationSettings();
    EXPECT_EQ(settings->GetAsString("TavloraConnection\\APIServerAddress"),
              atColon || withPort ? "127.0.0.1" : text);
    EXPECT_EQ(settings->GetAsInteger("TavloraConnection\\APIServerPort"), withPort ? 5 : 9943);
    EXPECT_EQ(address->toolTip().startsWith("The port after the colon"), atColon);
  }
  TLogMessageModel& model = window->LogView()->LoggerRichView()->Model();
  model.ShowNewRows();
  for (int row = 0; row < model.rowCount(); ++row)
    EXPECT_NE(model.ItemAt(row).ImageIndex, 0) << model.CellText(row, 0);  // no error
  window->LogView()->Keeper().StopUserLogFile();
  ASSERT_TRUE(std::filesystem::exists(dir / "logs/user.log"));
  std::ifstream userLog(dir / "logs/user.log");
  const std::string userLogText((std::istreambuf_iterator<char>(userLog)), std::istreambuf_iterator<char>());
  EXPECT_EQ(userLogText.find("not a valid"), std::string::npos) << userLogText;
  EXPECT_EQ(userLogText.find("xception"), std::string::npos) << userLogText;
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MainFmTest, EveryControlOfEveryPageHasAnAccessibleName) {
  auto window = Open();
  // Each page once on screen, so that what is made on first show exists.
  for (int i = 0; i < window->PageControl()->count(); ++i) {
    window->PageControl()->setTabVisible(i, true);
    window->PageControl()->setCurrentIndex(i);
    test::Settle();
  }
  const int controls = test::ExpectEveryControlNamed(window.get());
  EXPECT_GE(controls, 40);
}

TEST_F(MainFmTest, TheBarsWorkFromTheKeyboard) {
  SaveCompleteConnectionSettings();
  auto window = Open();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Tab goes through the bars top to bottom, then into the pages (the
  // lists and the source choice wait for a company).
  Find<QWidget>(window.get(), "BitBtn4")->setFocus();
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "BitBtn4");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "btnOpen");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "mmFiles");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(QApplication::focusWidget() == window->PageControl() ||
              window->PageControl()->isAncestorOf(QApplication::focusWidget()));
  // Alt+O opens the file dialog (the button shows its press first).
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
  for (int i = 0; i < 100 && fileDialog->asked.empty(); ++i) QTest::qWait(10);
  ASSERT_EQ(fileDialog->asked.size(), 1u);
  EXPECT_EQ(fileDialog->asked[0].Filter, "Aloha export files (extpay*.*)");
  // The buttons show their mnemonics.
  EXPECT_EQ(Find<QToolButton>(window.get(), "btnOpen")->text(), "&Open Aloha files");
  EXPECT_EQ(Find<QToolButton>(window.get(), "BitBtn4")->text(), "&Get Tavlora data");
  EXPECT_EQ(Find<QToolButton>(window.get(), "btnRun")->text(), "I&mport timeclock data");
}

// Drags the URLs over the window and drops them, as the desktop does;
// whether the window took the drag.
bool DropOn(QWidget* window, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = window->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}

TEST_F(MainFmTest, DroppedAlohaFilesAreOpenedAndTheDialogStartsWhereTheyCameFrom) {
  const std::string samples = std::string(TAI_SOURCE_DIR) + "/samples";
  {
    auto window = Open();
    EXPECT_FALSE(DropOn(window.get(), {QUrl("https://example.com/extpay.101")}));
    EXPECT_FALSE(DropOn(window.get(), {QUrl::fromLocalFile(QString::fromStdString(samples + "/missing.101"))}));
    EXPECT_TRUE(window->LoadedFiles().empty());
    ASSERT_TRUE(DropOn(window.get(), {QUrl::fromLocalFile(QString::fromStdString(samples + "/extpay.101")),
                                      QUrl::fromLocalFile(QString::fromStdString(samples + "/extpay2.101"))}));
    ASSERT_EQ(window->LoadedFiles().size(), 2u);
    EXPECT_EQ(window->FilesOpenFrame()->FilesMemo()->toPlainText().toStdString(),
              test::Native(samples + "/extpay.101\n" + samples + "/extpay2.101"));
    // Files of two Aloha companies dropped: refused like a choice in the dialog.
    EXPECT_TRUE(DropOn(window.get(), {QUrl::fromLocalFile(QString::fromStdString(samples + "/extpay.101")),
                                      QUrl::fromLocalFile(QString::fromStdString(samples + "/extpay.202"))}));
    EXPECT_TRUE(window->LoadedFiles().empty());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text.find("contain data for different companies (101 and 202)"), std::string::npos);
  }
  // Another run: the open dialog starts in the folder the files came from.
  auto window = Open();
  window->FilesOpenFrame()->FileOpen1()->trigger();
  ASSERT_EQ(fileDialog->asked.size(), 1u);
  EXPECT_EQ(fileDialog->asked[0].Directory, test::Native(samples));
}

}  // namespace
}  // namespace tai
