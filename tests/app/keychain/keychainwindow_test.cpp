// The connection settings page over a real secret store (gnome-keyring on
// the test's own bus) and over a bus without one, offscreen, through the
// page's controls as the operator uses them.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <fstream>
#include <iterator>

#include "common/base/kwsettingsqt.h"
#include "common/gui/passwordedit.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "common/tavapi/connectionsettings.h"
#include "tests/app/keychain/keychainmode.h"
#include "tests/app/keychain/secretservice.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

using test::PrivateSecretService;

const char* const kNote = "No secret store on this desktop: the password is kept only until the program closes";

class KeychainWindowTest : public test::GuiFixture {
 protected:
  std::unique_ptr<TTavAPIClientMainFm> Open() {
    auto frame = std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, Redirection());
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QTest::qWait(50);  // the saved password is read once the window is on screen
    frame->PageControl()->setCurrentWidget(frame->ConnectionPage());
    return frame;
  }
  std::string FileText() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // The operator fills in the page.
  static void Enter(TTavAPIClientMainFm& frame, const QString& user, const QString& password) {
    Type(Find<QLineEdit>(&frame, "APIServerEdit"), "payroll.example.com:9944");
    Type(Find<QLineEdit>(&frame, "UserNameEdit"), user);
    Type(Find<QLineEdit>(&frame, "PasswordEdit"), password);
  }
  static QLabel* Note(TTavAPIClientMainFm& frame) { return Find<QLabel>(&frame, "lblNoSecretStore"); }
};

class KeyringWindowTest : public KeychainWindowTest {
 protected:
  void SetUp() override { TAI_NEED_KEYCHAIN_MODE(true); }
};

TEST_F(KeyringWindowTest, ThePageKeepsThePasswordInTheStoreAndUncheckingRemovesTheEntry) {
  const std::string key = "clerk@payroll.example.com:9944";
  {
    auto frame = Open();
    Enter(*frame, "clerk", "s3cret!");
    QTest::mouseClick(Find<QCheckBox>(frame.get(), "cbSavePassword"), Qt::LeftButton);
    EXPECT_EQ(PrivateSecretService::Lookup(key), "s3cret!");
    EXPECT_FALSE(Note(*frame)->isVisible());
    // Every user name typed on the way had its entry for a moment; none stays.
    EXPECT_EQ(PrivateSecretService::Lookup("c@payroll.example.com:9944"), "");
    EXPECT_EQ(PrivateSecretService::Lookup("cler@payroll.example.com:9944"), "");
  }
  EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
  EXPECT_EQ(FileText().find("PasswordHex"), std::string::npos) << FileText();

  auto frame = Open();  // the next session reads it from the store
  auto password = Find<TPasswordEdit>(frame.get(), "PasswordEdit");
  EXPECT_EQ(password->Password(), "s3cret!");
  EXPECT_EQ(password->text(), QString(7, ' '));
  auto save = Find<QCheckBox>(frame.get(), "cbSavePassword");
  ASSERT_TRUE(save->isChecked());

  save->setFocus();
  QTest::keyClick(save, Qt::Key_Space);  // unchecked from the keyboard
  EXPECT_FALSE(save->isChecked());
  EXPECT_EQ(PrivateSecretService::Lookup(key), "");
  EXPECT_FALSE(Note(*frame)->isVisible());
  EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\SavePassword"), "0");
  EXPECT_EQ(password->Password(), "s3cret!");  // still there for this session
  EXPECT_EQ(FileText().find("s3cret"), std::string::npos);
}

// A write to the store for every letter typed would be slow, and a store
// that answered late could keep the first letters: the password is kept
// whole once the operator leaves the field.
TEST_F(KeyringWindowTest, ThePasswordIsKeptWholeWhenTheFieldIsLeftNeverLetterByLetter) {
  const std::string key = "clerk@payroll.example.com:9944";
  auto frame = Open();
  Type(Find<QLineEdit>(frame.get(), "APIServerEdit"), "payroll.example.com:9944");
  Type(Find<QLineEdit>(frame.get(), "UserNameEdit"), "clerk");
  QTest::mouseClick(Find<QCheckBox>(frame.get(), "cbSavePassword"), Qt::LeftButton);
  auto password = Find<QLineEdit>(frame.get(), "PasswordEdit");
  Type(password, "s3cret!");
  EXPECT_EQ(PrivateSecretService::Lookup(key), "");  // nothing while typing
  QTest::keyClick(password, Qt::Key_Tab);
  EXPECT_FALSE(password->hasFocus());
  EXPECT_EQ(PrivateSecretService::Lookup(key), "s3cret!");
  // A new password replaces it when the field is left again.
  Type(password, "n3w!");
  EXPECT_EQ(PrivateSecretService::Lookup(key), "s3cret!");
  QTest::keyClick(password, Qt::Key_Return);
  EXPECT_EQ(PrivateSecretService::Lookup(key), "n3w!");
}

class NoStoreWindowTest : public KeychainWindowTest {
 protected:
  void SetUp() override { TAI_NEED_KEYCHAIN_MODE(false); }
};

TEST_F(NoStoreWindowTest, ThePageSaysThePasswordIsKeptForTheSessionOnlyAndSavesNothing) {
  {
    auto frame = Open();
    Enter(*frame, "clerk", "s3cret!");
    EXPECT_FALSE(Note(*frame)->isVisible());
    auto save = Find<QCheckBox>(frame.get(), "cbSavePassword");
    QTest::mouseClick(save, Qt::LeftButton);
    QLabel* note = Note(*frame);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), kNote);
    EXPECT_EQ(note->accessibleName().toStdString(), kNote);
    EXPECT_EQ(save->accessibleDescription().toStdString(), kNote);
    EXPECT_TRUE(dialogs->shown.empty());  // no message box
    EXPECT_EQ(Find<TPasswordEdit>(frame.get(), "PasswordEdit")->Password(), "s3cret!");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(save->accessibleDescription().isEmpty());
    QTest::mouseClick(save, Qt::LeftButton);
  }
  EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
  EXPECT_EQ(FileText().find("PasswordHex"), std::string::npos) << FileText();

  auto frame = Open();  // the next session: the box as it was, the password gone
  EXPECT_TRUE(Find<QCheckBox>(frame.get(), "cbSavePassword")->isChecked());
  EXPECT_EQ(Find<TPasswordEdit>(frame.get(), "PasswordEdit")->Password(), "");
  EXPECT_TRUE(Note(*frame)->isVisible());
}

TEST_F(NoStoreWindowTest, WithTheSettingThePasswordIsKeptInTheObfuscatedFormAndNoNoteShows) {
  NewApplicationSettings()->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
  {
    auto frame = Open();
    Enter(*frame, "clerk", "s3cret!");
    QTest::mouseClick(Find<QCheckBox>(frame.get(), "cbSavePassword"), Qt::LeftButton);
    EXPECT_FALSE(Note(*frame)->isVisible());
  }
  EXPECT_EQ(NewApplicationSettings()->GetAsString("TavloraConnection\\PasswordHex"),
            EncryptPassword("s3cret!", kDefaultPasswordKey));
  EXPECT_EQ(FileText().find("s3cret"), std::string::npos);
  auto frame = Open();
  EXPECT_EQ(Find<TPasswordEdit>(frame.get(), "PasswordEdit")->Password(), "s3cret!");
}

}  // namespace
}  // namespace tai
