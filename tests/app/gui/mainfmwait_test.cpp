// The window while it waits for the payroll server, offscreen, against the
// demo payroll server on loopback (real TLS), told to hold back its answer:
// the window's thread keeps running, the wait window offers Cancel, and a
// cancelled call leaves the data as they were; an import that has been sent
// can no longer be cancelled and is sent once.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include "common/gui/largewaitindicator.h"
#include "common/gui/windowtransferrunner.h"
#include "app/journal/importjournal.h"
#include "tests/app/gui/mainfmfixture.h"

namespace tai {
namespace {

using test::Sample;
using test::Settle;

// The server holds back its answers for 30 s; the operator acts a second
// and a half into the wait at the earliest, once the wait window shows what
// the case needs (on a busy machine that comes later). An import the server
// holds back is answered after 5 s.
constexpr int kStallSeconds = 30;
constexpr int kCancelAfterMs = 1500;
constexpr int kImportHeldSeconds = 5;

class MainFmWaitTest : public test::MainFmFixture {
 protected:
  // Runs `act` (which waits for the server) while a timer ticks every 100 ms
  // and, after `afterMs` and once `ready` holds (asked every 50 ms),
  // `during` runs once from the window's event loop (then `acted` is true).
  // Returns how long `act` took, in milliseconds.
  qint64 WhileWaiting(const std::function<void()>& act, int afterMs, const std::function<void()>& during,
                      const std::function<bool()>& ready) {
    ticks = 0;
    acted = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
    ticker.start(100);
    QTimer trigger;
    trigger.setInterval(50);
    QObject::connect(&trigger, &QTimer::timeout, [&] {
      if (!ready()) return;
      trigger.stop();
      acted = true;
      during();
    });
    QTimer::singleShot(afterMs, &trigger, [&trigger] { trigger.start(); });
    QElapsedTimer clock;
    clock.start();
    act();
    return clock.elapsed();
  }

  // The wait window as the operator sees it while the window waits.
  static TWaitIndicatorForm* WaitWindow(TMainFm& window) { return window.LargeWaitIndicator().Form(); }

  // Whether the wait window says that the import has been sent. (An import
  // opens the client and prepares its lines first, which on a busy machine
  // takes longer than any fixed time.)
  static bool ImportSent(TMainFm& window) {
    TWaitIndicatorForm* wait = WaitWindow(window);
    return wait && wait->Note()->isVisibleTo(wait) &&
           wait->Note()->text() == QString(TWindowTransferRunner::kImportSentNote);
  }

  std::string UserLog() const {
    std::ifstream in(dir / "logs/user.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Connected, the two 101 samples open and mapped, batch 3 of payroll 2
  // chosen (it has earnings: the operator will be asked, and says Yes).
  std::unique_ptr<TMainFm> ReadyToImport() {
    auto window = OpenConnected();
    OpenFiles(*window, {Sample("extpay.101"), Sample("extpay2.101")});
    QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
    MapTheSampleFiles(*window);
    ChooseBatch(*window, 2, 3);
    window->UpdateActions();
    EXPECT_TRUE(window->RunAction()->isEnabled());
    dialogs->answers = {true};
    return window;
  }

  // No error, the import's own answer shown, one import received, and
  // nothing that starts server work reached the server after it.
  void ExpectTheImportAloneWasAnswered() const {
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown.back().text.rfind("Timeclock import completed", 0), 0u) << dialogs->shown.back().text;
    EXPECT_EQ(server.Imports()->Count(), 1);
    const std::vector<std::string> methods = server.CalledMethods();
    const auto import = std::find(methods.begin(), methods.end(), "tav.sb.TCImport");
    ASSERT_NE(import, methods.end());
    for (auto method = import + 1; method != methods.end(); ++method)
      EXPECT_TRUE(*method != "tav.sb.connect" && *method != "tav.runQBQuery" && *method != "tav.sb.openClient" &&
                  *method != "tav.sb.TCImport")
          << *method << " reached the server after the import";
  }

  int ticks = 0;
  bool acted = false;  // whether `during` of the last WhileWaiting ran
};

TEST_F(MainFmWaitTest, ARefreshStalledByTheServerKeepsTheWindowAliveAndCancelLeavesEverythingAsItWas) {
  auto window = OpenConnected();
  ChooseCompany(*window, "Heron Grill Downtown");
  ASSERT_TRUE(window->EDCodeFrame()->HasMatchTable());
  const size_t clientRows = window->Cache().DatasetByName("TMP_CL").RecordCount();

  server.SetDelay("tav.runQBQuery", kStallSeconds);
  QString waitText;
  QElapsedTimer cancelled;
  const qint64 took = WhileWaiting(
      [&] { GetTavloraData(*window); }, kCancelAfterMs,
      [&] {
        TWaitIndicatorForm* wait = WaitWindow(*window);
        waitText = wait->Message()->text();
        EXPECT_TRUE(wait->isVisible());
        EXPECT_TRUE(wait->isModal());
        EXPECT_EQ(wait->CancelButton()->text(), "Cancel");
        QTest::keyClick(wait, Qt::Key_Escape);  // Escape presses Cancel
        cancelled.start();
      },
      [&] { return window->LargeWaitIndicator().CancelOffered(); });
  const qint64 afterCancel = cancelled.elapsed();

  EXPECT_TRUE(acted) << "Cancel was never offered";
  EXPECT_TRUE(waitText.startsWith("Getting data from Tavlora")) << waitText.toStdString();
  // The call ended at the Cancel, long before the server would have answered,
  // and the window's thread ran all along.
  EXPECT_LT(took, (kStallSeconds - 10) * 1000);
  EXPECT_LT(afterCancel, 3000);  // about a second: the exchange's next progress report
  EXPECT_GE(ticks, kCancelAfterMs / 100 / 2);
  // No error box, and everything as before the call.
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(WaitWindow(*window), nullptr);
  ASSERT_TRUE(window->Cache().HasCompany());
  EXPECT_EQ(window->Cache().GetCompany().CoName, "Heron Grill Downtown");
  EXPECT_EQ(window->Cache().DatasetByName("TMP_CL").RecordCount(), clientRows);
  EXPECT_EQ(window->CompanyFrame()->CompanyBox()->currentText(), "Heron Grill Downtown");
  EXPECT_TRUE(window->EDCodeFrame()->HasMatchTable());

  // The session still works, and so does the next refresh.
  server.SetDelay("tav.runQBQuery", 0);
  GetTavloraData(*window);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(window->Cache().GetCompany().CoName, "Heron Grill Downtown");

  window.reset();
  const std::string log = UserLog();
  EXPECT_NE(log.find("Cancelled by the operator"), std::string::npos);
}

TEST_F(MainFmWaitTest, ACancelledChangeOfClientKeepsTheCompanyAndItsPagesAndTheNextChoiceFetchesAnew) {
  auto window = OpenConnected();
  const TTavCompanyDef before = window->Cache().GetCompany();
  ASSERT_TRUE(window->EDCodeFrame()->HasMatchTable());

  server.SetDelay("tav.sb.openClient", kStallSeconds);
  TLookupComboBox* clients = window->CompanyFrame()->ClientBox();
  const qint64 took = WhileWaiting(
      [&] { ChooseInList(clients, "Bayside Catering"); }, kCancelAfterMs,
      [&] { QTest::mouseClick(WaitWindow(*window)->CancelButton(), Qt::LeftButton); },
      [&] { return window->LargeWaitIndicator().CancelOffered(); });
  EXPECT_TRUE(acted) << "Cancel was never offered";
  EXPECT_LT(took, (kStallSeconds - 10) * 1000);
  EXPECT_TRUE(dialogs->shown.empty());
  ASSERT_TRUE(window->Cache().HasCompany());
  EXPECT_EQ(window->Cache().GetCompany().CoNbr, before.CoNbr);
  EXPECT_EQ(window->Cache().GetCompany().ClNbr, before.ClNbr);
  EXPECT_EQ(window->Cache().FetchedClients().count(2), 0u);
  EXPECT_EQ(window->CompanyFrame()->CompanyBox()->currentText(), QString::fromStdString(before.CoName));
  EXPECT_TRUE(window->EDCodeFrame()->HasMatchTable());

  server.SetDelay("tav.sb.openClient", 0);
  ChooseInList(clients, "Bayside Catering");
  EXPECT_TRUE(Errors().empty());
  ASSERT_TRUE(window->Cache().HasCompany());
  EXPECT_EQ(window->Cache().GetCompany().CustomCoNbr, "301");
}

TEST_F(MainFmWaitTest, AnImportStalledAfterItsRequestWasSentOffersNoCancelAndIsSentOnce) {
  auto window = ReadyToImport();

  server.SetDelay("tav.sb.TCImport", kImportHeldSeconds);
  bool offered = true;
  WhileWaiting(
      [&] { PressImport(*window); }, kCancelAfterMs,
      [&] {
        offered = window->LargeWaitIndicator().CancelOffered();
        QTest::keyClick(WaitWindow(*window), Qt::Key_Escape);  // changes nothing now
      },
      [&] { return ImportSent(*window); });
  EXPECT_TRUE(acted) << "the wait window never said that the import was sent";
  EXPECT_FALSE(offered);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown.back().text.rfind("Timeclock import completed", 0), 0u) << dialogs->shown.back().text;
  EXPECT_EQ(server.Imports()->Count(), 1);
}

TEST_F(MainFmWaitTest, AnImportCancelledBeforeItsRequestWentOutSendsNothing) {
  auto window = ReadyToImport();

  // The import opens the client first: the operator cancels while that waits.
  server.SetDelay("tav.sb.openClient", kStallSeconds);
  WhileWaiting(
      [&] { PressImport(*window); }, kCancelAfterMs, [&] { QTest::keyClick(WaitWindow(*window), Qt::Key_Escape); },
      [&] { return window->LargeWaitIndicator().CancelOffered(); });
  EXPECT_TRUE(acted) << "Cancel was never offered";
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(dialogs->shown.size(), 1u);  // the question only
  server.SetDelay("tav.sb.openClient", 0);
  EXPECT_EQ(server.Imports()->Count(), 0);
  for (const std::string& method : server.CalledMethods()) EXPECT_NE(method, "tav.sb.TCImport");
  // The import journal knows that it never reached the server: it holds
  // nothing against importing the files again.
  for (const TJournalEntry& entry : TImportJournal(TImportJournal::UserJournalPath()).Read().Entries)
    EXPECT_FALSE(entry.MayHaveBeenReceived());
}

// The operator closes the wait window as a window manager lets them (its
// close button, Alt+F4) while an import the server holds back is out, and
// presses "Refresh Tavlora data" and picks another client: nothing of it
// reaches the server, and the import's answer comes, once.
TEST_F(MainFmWaitTest, ClosingTheWaitWindowAndPressingRefreshDuringAnImportStartsNothing) {
  auto window = ReadyToImport();
  const TTavCompanyDef company = window->Cache().GetCompany();

  server.SetDelay("tav.sb.TCImport", kImportHeldSeconds);
  bool stillShown = false;
  WhileWaiting(
      [&] { PressImport(*window); }, kCancelAfterMs,
      [&] {
        TWaitIndicatorForm* wait = WaitWindow(*window);
        ASSERT_NE(wait->windowHandle(), nullptr);
        wait->windowHandle()->close();  // as the platform delivers the window manager's close
        Settle();
        stillShown = wait->isVisible() && WaitWindow(*window) == wait;
        QTest::mouseClick(Find<QToolButton>(window.get(), "BitBtn4"), Qt::LeftButton);
        QTest::keyClick(window->CompanyFrame()->ClientBox(), Qt::Key_Down);
        QTest::keyClick(window->CompanyFrame()->ClientBox(), Qt::Key_Return);
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);  // "Import timeclock data" once more
        Settle();
      },
      [&] { return ImportSent(*window); });
  server.SetDelay("tav.sb.TCImport", 0);

  EXPECT_TRUE(stillShown);
  ExpectTheImportAloneWasAnswered();
  ASSERT_TRUE(window->Cache().HasCompany());
  EXPECT_EQ(window->Cache().GetCompany().CoNbr, company.CoNbr);
  EXPECT_EQ(window->Cache().GetCompany().ClNbr, company.ClNbr);
}

// A screen reader or voice control presses buttons through the
// accessibility interface (AT-SPI on Linux, UI Automation on Windows, both
// through Qt's accessible interfaces), which no input filter sees.
struct TPressed {
  std::string Name;
  bool Disabled = false;
};

TPressed PressAsAScreenReaderDoes(QWidget* control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  if (!accessible || !accessible->actionInterface()) return {"(not accessible)", false};
  TPressed pressed{accessible->text(QAccessible::Name).remove('&').toStdString(), accessible->state().disabled};
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  return pressed;
}

// During an import the server holds back, "Refresh Tavlora data",
// "Check mappings" and "Import timeclock data" pressed through the
// accessibility interface, and the actions triggered by code, start nothing;
// the screen reader hears them as unavailable, the import's own answer
// comes, and everything is back once it has.
TEST_F(MainFmWaitTest, NothingPressedThroughTheAccessibilityInterfaceDuringAnImportRuns) {
  auto window = ReadyToImport();
  const TTavCompanyDef company = window->Cache().GetCompany();

  server.SetDelay("tav.sb.TCImport", kImportHeldSeconds);
  std::vector<TPressed> pressed;
  bool actionsDisabled = false;
  WhileWaiting(
      [&] { PressImport(*window); }, kCancelAfterMs,
      [&] {
        for (const char* name : {"BitBtn4", "btnCheck", "btnRun"})
          pressed.push_back(PressAsAScreenReaderDoes(Find<QToolButton>(window.get(), name)));
        pressed.push_back(PressAsAScreenReaderDoes(window->CompanyFrame()->ClientBox()));
        actionsDisabled = !window->ConnectToTav()->isEnabled() && !window->RunAction()->isEnabled() &&
                          !window->CheckAction()->isEnabled() &&
                          !window->EDCodeFrame()->BinderFrm1()->AutoMapAction()->isEnabled();
        window->UpdateActions();  // the enable rules, run during the wait, change nothing
        actionsDisabled = actionsDisabled && !window->ConnectToTav()->isEnabled();
        window->ConnectToTav()->trigger();
        window->EDCodeFrame()->BinderFrm1()->RemoveAllAction()->trigger();
        QTest::qWait(300);  // a pressed button clicks 100 ms later
      },
      [&] { return ImportSent(*window); });
  server.SetDelay("tav.sb.TCImport", 0);

  ASSERT_TRUE(acted) << "the wait window never said that the import was sent";
  ASSERT_EQ(pressed.size(), 4u);
  EXPECT_EQ(pressed[0].Name, "Refresh Tavlora data");
  for (const TPressed& control : pressed) EXPECT_TRUE(control.Disabled) << control.Name;
  EXPECT_TRUE(actionsDisabled);
  ExpectTheImportAloneWasAnswered();
  // The matches are all there, and the window works as before.
  EXPECT_TRUE(window->EDCodeFrame()->BinderFrm1()->RemoveAllAction()->isEnabled());
  EXPECT_EQ(window->Cache().GetCompany().CoNbr, company.CoNbr);
  window->UpdateActions();
  EXPECT_TRUE(window->ConnectToTav()->isEnabled());
  EXPECT_TRUE(window->RunAction()->isEnabled());
  EXPECT_TRUE(Find<QToolButton>(window.get(), "BitBtn4")->isEnabled());
  EXPECT_TRUE(window->CompanyFrame()->ClientBox()->isEnabled());
}

// The first "Get Tavlora data", held up by the server, pressed again through
// the accessibility interface: one login reaches the server, and the data
// come.
TEST_F(MainFmWaitTest, GetTavloraDataPressedAgainThroughTheAccessibilityInterfaceLogsInOnce) {
  auto window = Open();
  EnterConnectionSettings(*window, Address());
  server.Reset();
  server.SetDelay("tav.runQBQuery", 1);
  TPressed pressed;
  WhileWaiting(
      [&] { GetTavloraData(*window); }, kCancelAfterMs,
      [&] {
        pressed = PressAsAScreenReaderDoes(Find<QToolButton>(window.get(), "BitBtn4"));
        QTest::qWait(300);
      },
      [&] { return window->LargeWaitIndicator().CancelOffered(); });
  server.SetDelay("tav.runQBQuery", 0);

  ASSERT_TRUE(acted) << "Cancel was never offered";
  EXPECT_EQ(pressed.Name, "Get Tavlora data");
  EXPECT_TRUE(pressed.Disabled);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  const std::vector<std::string> methods = server.CalledMethods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "tav.sb.connect"), 1);
  ASSERT_TRUE(window->Cache().HasCompany());
  EXPECT_EQ(window->Cache().GetCompany().CustomCoNbr, "101");
}

}  // namespace
}  // namespace tai
