// A secret store that never answers: the name of the Secret Service owned on
// the test's bus (keychain_main.cpp, --no-secret-store) by an object whose
// thread never takes its calls. The store's calls end at their timeout and
// the event loop keeps running meanwhile; the store is then taken as
// missing, and a job still running holds up nothing when the store goes.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "common/base/kwsettingsqt.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"
#include "common/tavapi/keychainsecretstore.h"
#include "tests/app/keychain/keychainmode.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

// Owns org.freedesktop.secrets and leaves every call to it unanswered until
// it goes.
class HangingSecretService {
 public:
  HangingSecretService()
      : connection_(QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                  QStringLiteral("tai-hanging-secret-service"))) {
    // The object is registered from its own thread, so that what the bus
    // connection hangs on it lives there too; then that thread stops taking
    // calls until the service goes.
    thread_.reset(QThread::create([this] {
      Registered = connection_.registerService(QStringLiteral("org.freedesktop.secrets")) &&
                   connection_.registerObject(QStringLiteral("/org/freedesktop/secrets"), &service_,
                                              QDBusConnection::ExportAllContents);
      registered_.release();
      release_.acquire();
    }));
    service_.moveToThread(thread_.get());
    thread_->start();
    registered_.acquire();
  }
  ~HangingSecretService() {
    connection_.unregisterObject(QStringLiteral("/org/freedesktop/secrets"));
    connection_.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tai-hanging-secret-service"));
    release_.release();
    thread_->wait();
  }
  bool Registered = false;

 private:
  QDBusConnection connection_;
  QSemaphore registered_;
  QSemaphore release_;
  std::unique_ptr<QThread> thread_;
  QObject service_;
};

class HangingSecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { TAI_NEED_KEYCHAIN_MODE(false); }
  std::string Logs() const {
    std::string all;
    for (const auto& line : devLog) all += line;
    return all;
  }
  TCommonLoggerKeeper keeper;
  std::vector<std::string> devLog;
  ScopedEventSink dev{keeper.StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devLog))};
};

TEST_F(HangingSecretStoreTest, AStoreThatDoesNotAnswerIsNoStoreAfterTheTimeoutAndHoldsNothingUp) {
  auto hanging = std::make_unique<HangingSecretService>();
  ASSERT_TRUE(hanging->Registered);
  int ticks = 0;  // the event loop's, while the store is asked
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(20);

  QElapsedTimer took;
  took.start();
  {
    TKeychainSecretStore store(keeper.LoggerPtr(), std::chrono::milliseconds(1000));
    EXPECT_FALSE(store.Available());
    EXPECT_GE(took.elapsed(), 900);
    EXPECT_LT(took.elapsed(), 4000);
    EXPECT_GT(ticks, 10);
    const qint64 asked = took.elapsed();
    EXPECT_EQ(store.Write("clerk@payroll.example.com:9944", "Sw0rdfish!"), TSecretAnswer::NoStore);
    EXPECT_EQ(store.Read("clerk@payroll.example.com:9944").Answer, TSecretAnswer::NoStore);
    EXPECT_LT(took.elapsed() - asked, 200);  // not asked again
  }
  EXPECT_LT(took.elapsed(), 1000 + 1500);
  EXPECT_NE(Logs().find("The desktop's secret store could not read the saved password: no answer within 1 seconds"),
            std::string::npos)
      << Logs();
  EXPECT_EQ(Logs().find("Sw0rdfish"), std::string::npos);

  // Once the service is gone the bus answers the job left running, which
  // then ends and deletes itself.
  hanging.reset();
  QTest::qWait(1000);
}

// Destroying the store while its job is still out runs no event loop: a
// timer due (the window's retry to keep the password, say) does not fire in
// the destructor, when the window's members may be gone already.
TEST_F(HangingSecretStoreTest, DestroyingTheStoreWithAJobOutRunsNoEventLoop) {
  auto hanging = std::make_unique<HangingSecretService>();
  ASSERT_TRUE(hanging->Registered);
  auto store = std::make_unique<TKeychainSecretStore>(keeper.LoggerPtr(), std::chrono::milliseconds(300));
  EXPECT_FALSE(store->Available());
  EXPECT_TRUE(store->ChangesPending());  // the read is still out
  EXPECT_EQ(store->Write("clerk@payroll.example.com:9944", "Sw0rdfish!"), TSecretAnswer::NoStore);
  EXPECT_EQ(store->PasswordsHeld(), 1u);  // kept for after the read
  bool fired = false;
  QTimer::singleShot(0, [&fired] { fired = true; });
  QElapsedTimer took;
  took.start();
  store.reset();
  EXPECT_FALSE(fired);
  EXPECT_LT(took.elapsed(), 200);

  // Once the service is gone the bus answers the job left running, which
  // ends on its own.
  hanging.reset();
  QTest::qWait(1000);
  EXPECT_TRUE(fired);
}

// The window comes up before the store is asked; the saved password is read
// under the wait window, whose Cancel ends the wait (the store then counts
// as missing, and the page says so).
class HangingStoreWindowTest : public test::GuiFixture {
 protected:
  void SetUp() override { TAI_NEED_KEYCHAIN_MODE(false); }
};

TEST_F(HangingStoreWindowTest, TheWindowShowsFirstAndTheWaitForTheStoreOffersCancel) {
  auto hanging = std::make_unique<HangingSecretService>();
  ASSERT_TRUE(hanging->Registered);
  {
    IkwSettingsPtr settings = NewApplicationSettings();
    settings->SetAsString("TavloraConnection\\APIServerAddress", "payroll.example.com");
    settings->SetAsString("TavloraConnection\\Username", "clerk");
    settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
  }
  QElapsedTimer took;
  took.start();
  bool offered = false;
  QString waitText;
  qint64 shownAt = -1;
  auto frame = std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, Redirection());
  bool exposedMeanwhile = false;
  QTimer::singleShot(1500, [&] {
    exposedMeanwhile = frame->windowHandle() && frame->windowHandle()->isExposed();
    TWaitIndicatorForm* wait = frame->LargeWaitIndicator().Form();
    if (!wait) return;
    offered = frame->LargeWaitIndicator().CancelOffered();
    waitText = wait->Message()->text();
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
  });
  frame->show();
  shownAt = took.elapsed();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QTest::qWait(100);
  // The store was not asked before the window came, and the window was on
  // screen while the store was asked.
  EXPECT_LT(shownAt, 1000);
  EXPECT_TRUE(exposedMeanwhile);
  EXPECT_TRUE(offered);
  EXPECT_EQ(waitText.toStdString(), "Waiting for the desktop's secret store");
  EXPECT_LT(took.elapsed(), 10'000);  // the Cancel, not the time-out, ended the wait
  EXPECT_EQ(frame->LargeWaitIndicator().Form(), nullptr);
  frame->PageControl()->setCurrentWidget(frame->ConnectionPage());
  test::Settle();
  EXPECT_TRUE(Find<QLabel>(frame.get(), "lblNoSecretStore")->isVisible());
  frame.reset();
  hanging.reset();
  QTest::qWait(500);
}

}  // namespace
}  // namespace tai
