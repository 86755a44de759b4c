// A write the store takes only later: gnome-keyring's login keyring locked,
// so that the write waits for its unlock prompt, which the test's prompter
// (unlockprompter.h) answers a few seconds later, long after the store's
// wait has ended. Whatever the operator did meanwhile is what the keyring
// holds in the end, never the older write.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/kwsettingsqt.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/connectionsettings.h"
#include "common/tavapi/keychainsecretstore.h"
#include "tests/app/keychain/keychainmode.h"
#include "tests/app/keychain/secretservice.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

using test::PrivateSecretService;
using test::UnlockPrompter;

// Long enough for the store's wait to end and the operator to act before
// the prompt is answered.
constexpr int kAnswerAfterMs = 3000;

// In a fixture's SetUp: skips the test unless the keyring and the test's
// prompter are there.
#define TAI_NEED_UNLOCK_PROMPTER()                                                                  \
  do {                                                                                              \
    TAI_NEED_KEYCHAIN_MODE(true);                                                                   \
    if (!UnlockPrompter::Started())                                                                 \
      GTEST_SKIP() << "no unlock prompter: libgcr-base-3 is not installed here (Debian package "   \
                      "libgcr-base-3-1)";                                                           \
  } while (false)

// Locks the keyring; its next unlock prompt is answered after kAnswerAfterMs.
bool LockKeyringAndAnswerLater() {
  if (!PrivateSecretService::LockKeyring()) return false;
  UnlockPrompter::AnswerNext(kAnswerAfterMs, PrivateSecretService::kKeyringPassword);
  return true;
}

// The prompt has been answered and the keyring can be read again without
// another one.
bool WaitForTheAnswer() { return QTest::qWaitFor([] { return !UnlockPrompter::Prompting(); }, 20'000); }

TTavAPIConnectionParam Params(const std::string& user, const std::string& password, bool save) {
  TTavAPIConnectionParam params;
  params.APIServerAddress = "payroll.example.com";
  params.APIServerPort = 9944;
  params.Username = user;
  params.Password = password;
  params.SavePassword = save;
  return params;
}

std::string Entry(const std::string& user) { return user + "@payroll.example.com:9944"; }

class PendingSecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAI_NEED_UNLOCK_PROMPTER();
    SetUserSettingsDirectory(folder.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-keychain-pending-test");
  }
  // The operator's save, as the window makes it.
  void Save(TKeychainSecretStore& store, const TTavAPIConnectionParam& params) {
    const std::string previous = StoredSecretKey(*settings);
    SaveConnectionValues(params, *settings);
    SaveConnectionPassword(params, *settings, store, previous);
  }

  test::TempFolder folder;
  IkwSettingsPtr settings;
  TCommonLoggerKeeper keeper;
};

TEST_F(PendingSecretStoreTest, WhatTheOperatorDidWhileAWriteWaitedForTheUnlockPromptIsWhatTheStoreHolds) {
  struct Change {
    std::string user, password;
    bool save;
  };
  struct Case {
    const char* name;
    std::string user;             // whose password "older" is written first
    std::vector<Change> changes;  // the operator's, while that write waits
    size_t held;                  // passwords the store holds meanwhile
    std::map<std::string, std::string> expected;  // the keyring's entries in the end ("": none)
  };
  const Case cases[] = {
      {"Save password unticked", "untick", {{"untick", "older", false}}, 0, {{"untick", ""}}},
      {"a new password", "renew", {{"renew", "newer", true}}, 1, {{"renew", "newer"}}},
      {"two new passwords", "twice", {{"twice", "newer", true}, {"twice", "newest", true}}, 1, {{"twice", "newest"}}},
      {"the password emptied", "empty", {{"empty", "", true}}, 0, {{"empty", ""}}},
      {"another user", "first", {{"second", "older", true}}, 1, {{"first", ""}, {"second", "older"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKeychainSecretStore store(keeper.LoggerPtr(), std::chrono::milliseconds(500));
    ASSERT_TRUE(store.Available());
    ASSERT_TRUE(LockKeyringAndAnswerLater());
    Save(store, Params(c.user, "older", true));  // waits half a second, then goes on without the store
    EXPECT_FALSE(store.Available());
    EXPECT_TRUE(store.ChangesPending());
    for (const Change& change : c.changes) Save(store, Params(change.user, change.password, change.save));
    ASSERT_TRUE(UnlockPrompter::Prompting()) << "the prompt was answered before the operator's change";
    EXPECT_EQ(store.PasswordsHeld(), c.held);

    ASSERT_TRUE(WaitForTheAnswer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.ChangesPending(); }, 10'000));
    EXPECT_EQ(store.PasswordsHeld(), 0u);  // handed over: none left in memory
    for (const auto& [user, secret] : c.expected) EXPECT_EQ(PrivateSecretService::Lookup(Entry(user)), secret) << user;
    // The store answered: it counts as there again, and is waited for again.
    EXPECT_TRUE(store.Available());
    EXPECT_EQ(store.Write(Entry("again"), "straight"), TSecretAnswer::Done);
    EXPECT_EQ(PrivateSecretService::Lookup(Entry("again")), "straight");
  }
}

// The object goes (the window closed) while its change waits: destroying it
// waits for nothing, and the change is still made once the store answers,
// after the older write.
TEST_F(PendingSecretStoreTest, AChangeKeptWhenTheObjectGoesIsStillMadeAfterTheOlderWrite) {
  auto store = std::make_unique<TKeychainSecretStore>(keeper.LoggerPtr(), std::chrono::milliseconds(500));
  ASSERT_TRUE(store->Available());
  ASSERT_TRUE(LockKeyringAndAnswerLater());
  Save(*store, Params("leaving", "older", true));
  Save(*store, Params("leaving", "older", false));
  ASSERT_TRUE(UnlockPrompter::Prompting());
  bool fired = false;  // whether an event loop ran while the object went
  QTimer::singleShot(0, [&fired] { fired = true; });
  store.reset();
  EXPECT_FALSE(fired);

  ASSERT_TRUE(WaitForTheAnswer());
  QTest::qWait(1000);  // the older write lands, then the delete kept for after it
  EXPECT_EQ(PrivateSecretService::Lookup(Entry("leaving")), "");
}

// The same through the window: the operator ticks "Save password", the
// store waits for its unlock prompt, the operator cancels the wait and types
// another password; once the prompt is answered the keyring holds that one.
class PendingStoreWindowTest : public test::GuiFixture {
 protected:
  void SetUp() override { TAI_NEED_UNLOCK_PROMPTER(); }
};

TEST_F(PendingStoreWindowTest, APasswordTypedAfterTheWaitWasCancelledIsTheOneTheKeyringKeeps) {
  auto frame = std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, Redirection());
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QTest::qWait(50);  // the saved password is read once the window is on screen
  frame->PageControl()->setCurrentWidget(frame->ConnectionPage());
  const auto type = [](QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type(Find<QLineEdit>(frame.get(), "APIServerEdit"), "payroll.example.com:9944");
  type(Find<QLineEdit>(frame.get(), "UserNameEdit"), "windowclerk");
  auto password = Find<QLineEdit>(frame.get(), "PasswordEdit");
  type(password, "older");

  ASSERT_TRUE(LockKeyringAndAnswerLater());
  // The operator cancels the wait once it offers Cancel.
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    TWaitIndicatorForm* wait = frame->LargeWaitIndicator().Form();
    if (!wait || !frame->LargeWaitIndicator().CancelOffered()) return;
    cancel.stop();
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
  });
  cancel.start(50);
  QTest::mouseClick(Find<QCheckBox>(frame.get(), "cbSavePassword"), Qt::LeftButton);
  EXPECT_FALSE(cancel.isActive());  // the wait was cancelled
  EXPECT_TRUE(Find<QLabel>(frame.get(), "lblNoSecretStore")->isVisible());

  type(password, "n3wer!");
  QTest::keyClick(password, Qt::Key_Return);
  ASSERT_TRUE(UnlockPrompter::Prompting()) << "the prompt was answered before the operator's change";

  ASSERT_TRUE(WaitForTheAnswer());
  EXPECT_TRUE(QTest::qWaitFor([] { return PrivateSecretService::Lookup(Entry("windowclerk")) == "n3wer!"; }, 10'000))
      << PrivateSecretService::Lookup(Entry("windowclerk"));
  QTest::qWait(500);
  EXPECT_EQ(PrivateSecretService::Lookup(Entry("windowclerk")), "n3wer!");  // and stays
}

}  // namespace
}  // namespace tai
