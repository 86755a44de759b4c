// The "Team database" group of the connection settings, offscreen, as an
// operator uses it, against a PostgreSQL server of the test's own: joining
// as a clerk checks the database on a worker under the wait window and only
// then stores the address and the password; an address that cannot be used
// is marked and never stored; a database that cannot be reached, or a
// secret store that keeps nothing, stores nothing; Cancel leaves everything
// as it was; leaving asks first. The window's secret store is a store in
// memory here (one that keeps, or one that answers as no store does).
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "app/gui/mainfm.h"
#include "app/gui/teamdatabasefrm.h"
#include "app/team/teamschema.h"
#include "app/team/teamsettings.h"
#include "common/base/kwsettingsqt.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/gui/logmessagemodel.h"
#include "common/gui/passwordedit.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "tests/app/team/testdatabase.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

using test::Settle;

class TeamDatabaseFrmTest : public test::GuiFixture {
 protected:
  std::unique_ptr<TMainFm> Open(const ISecretStorePtr& secrets) {
    auto window = std::make_unique<TMainFm>(Redirection());
    window->resize(1100, 760);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->TeamDatabaseFrame()->Bind(window->SettingsPtr(), secrets, window->LoggerPtr());
    window->PageControl()->setCurrentWidget(window->ConnectionPage());
    Settle();
    return window;
  }

  // The team's schema made by its administrator, and a clerk's role.
  static TPgAddress SetUpTeam(test::TestDatabase& database, const std::string& clerk) {
    TPgConnection admin(database.Admin());
    SetUpTeamSchema(admin);
    return database.AddClerk(clerk);
  }

  // The operator types into a field of the group, replacing what it held.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  static void EnterTeamDatabase(TMainFm& window, const std::string& address, const std::string& user,
                                const std::string& password) {
    TTeamDatabaseFrm* team = window.TeamDatabaseFrame();
    Type(team->AddressEdit(), address);
    Type(team->UserEdit(), user);
    Type(team->PasswordEdit(), password);
  }
  static void PressJoin(TMainFm& window) {
    QTest::mouseClick(window.TeamDatabaseFrame()->JoinButton(), Qt::LeftButton);
    Settle();
  }
  static std::string StatusOf(TMainFm& window) {
    return window.TeamDatabaseFrame()->StatusLine()->text().toStdString();
  }
  // The control with the keyboard focus, where a key goes.
  static QWidget* Focused(QWidget* window) {
    return QApplication::focusWidget() ? QApplication::focusWidget() : window;
  }
  static bool Marked(QLineEdit* edit) { return edit->palette().color(QPalette::Base) == QColor(255, 221, 221); }

  // What the settings store holds of the team database, read afresh.
  static std::string StoredAddress() { return NewApplicationSettings()->GetAsString(kTeamAddressValue); }
  std::string SettingsText() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Everything the log shows and the user log file holds.
  std::string LogText(TMainFm& window) const {
    TLogMessageModel& model = window.LogView()->LoggerRichView()->Model();
    model.ShowNewRows();
    std::string text;
    for (int row = 0; row < model.rowCount(); ++row)
      for (int column = 0; column < model.columnCount(); ++column) text += model.CellText(row, column) + "\n";
    std::ifstream in(dir / "logs/user.log", std::ios::binary);
    return text + std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(TeamDatabaseFrmTest, WithoutATeamTheGroupSaysSoAndEveryControlHasANameAndAKey) {
  auto window = Open(std::make_shared<TMemorySecretStore>());
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TTeamDatabaseFrm* team = window->TeamDatabaseFrame();
  EXPECT_EQ(StatusOf(*window), "No team database: the mappings and the journal stay on this PC");
  EXPECT_FALSE(team->JoinButton()->isEnabled());   // no address yet
  EXPECT_FALSE(team->LeaveButton()->isEnabled());  // nothing to leave
  EXPECT_EQ(team->PasswordEdit()->echoMode(), QLineEdit::Password);
  // Below the payroll server's settings, on the same page.
  const QWidget* tavlora = window->TavFrame();
  EXPECT_TRUE(window->ConnectionPage()->isAncestorOf(team));
  EXPECT_GE(team->mapTo(window.get(), QPoint()).y(), tavlora->mapTo(window.get(), QPoint()).y() + tavlora->height());

  // What a screen reader reads.
  const std::pair<QWidget*, const char*> names[] = {{team->AddressEdit(), "Team database address"},
                                                    {team->UserEdit(), "Team database user"},
                                                    {team->PasswordEdit(), "Team database password"},
                                                    {team->JoinButton(), "Join"},
                                                    {team->LeaveButton(), "Leave team"}};
  for (const auto& [control, name] : names) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr) << name;
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), name);
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(team->JoinButton())->text(QAccessible::Description).toStdString(),
            StatusOf(*window));
  EXPECT_GE(test::ExpectEveryControlNamed(window.get()), 5);

  // The keys: Alt+D, Alt+E and Alt+W reach the fields, Tab goes on to Join.
  QTest::keyClick(Focused(window.get()), Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), team->AddressEdit());
  QTest::keyClick(Focused(window.get()), Qt::Key_E, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), team->UserEdit());
  QTest::keyClick(Focused(window.get()), Qt::Key_W, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), team->PasswordEdit());
  QTest::keyClicks(team->AddressEdit(), "postgresql://127.0.0.1:1/tavlora");
  EXPECT_TRUE(team->JoinButton()->isEnabled());
  team->AddressEdit()->setFocus();
  for (QWidget* next : {static_cast<QWidget*>(team->UserEdit()), static_cast<QWidget*>(team->PasswordEdit()),
                        static_cast<QWidget*>(team->JoinButton())}) {
    QTest::keyClick(Focused(window.get()), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  // Typing stored nothing.
  EXPECT_EQ(StoredAddress(), "");
}

TEST_F(TeamDatabaseFrmTest, AnAddressWithAPasswordOrOneThatDoesNotReadIsMarkedAndNeverStored) {
  auto store = std::make_shared<TMemorySecretStore>();
  auto window = Open(store);
  TTeamDatabaseFrm* team = window->TeamDatabaseFrame();
  const std::string holdsPassword =
      "The team database's address holds a password; give the address without it, and the password apart";
  const struct {
    std::string address, user, problem;
  } cases[] = {
      {"postgresql://anna:s3cret@127.0.0.1:1/tavlora", "", holdsPassword},
      {"postgresql://127.0.0.1:1/tavlora?password=s3cret", "anna", holdsPassword},
      {"host=127.0.0.1 password=s3cret", "anna", holdsPassword},
      {"host=127.0.0.1 dbname", "anna", "The team database's address does not read: "},
      {"postgresql://anna@127.0.0.1:1/tavlora", "bert",
       "The address names the user anna, the User field bert: give the user in one place"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EnterTeamDatabase(*window, c.address, c.user, "pw");
    EXPECT_TRUE(Marked(team->AddressEdit()));
    EXPECT_EQ(team->AddressEdit()->toolTip().toStdString().rfind(c.problem, 0), 0u)
        << team->AddressEdit()->toolTip().toStdString();
    // The platform reads the problem out with the field.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(team->AddressEdit())->text(QAccessible::Description),
              team->AddressEdit()->toolTip());
    EXPECT_FALSE(team->JoinButton()->isEnabled());
    PressJoin(*window);
    EXPECT_EQ(StoredAddress(), "");
    EXPECT_TRUE(store->Entries().empty());
  }
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(SettingsText().find("s3cret"), std::string::npos);
  // Put right, the mark goes and Join can be pressed.
  Type(team->AddressEdit(), "postgresql://127.0.0.1:1/tavlora");
  EXPECT_FALSE(Marked(team->AddressEdit()));
  EXPECT_TRUE(team->AddressEdit()->toolTip().startsWith("The team's PostgreSQL database"));
  EXPECT_TRUE(team->JoinButton()->isEnabled());
  EXPECT_EQ(LogText(*window).find("s3cret"), std::string::npos);
}

TEST_F(TeamDatabaseFrmTest, JoiningAsAClerkShowsWhatItIsConnectedToAndStoresTheAddressAndThePassword) {
  test::TestDatabase database;
  const TPgAddress anna = SetUpTeam(database, "anna");
  const std::string host = "postgresql://127.0.0.1:" + std::to_string(database.Port) + "/tavlora";
  auto store = std::make_shared<TMemorySecretStore>();
  {
    auto window = Open(store);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EnterTeamDatabase(*window, host, "anna", anna.Password);
    EXPECT_EQ(StoredAddress(), "");  // nothing while typing
    // Alt+I presses Join (the button shows its press first).
    const std::string before = StatusOf(*window);
    QTest::keyClick(Focused(window.get()), Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return StatusOf(*window) != before; }, 10000));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_EQ(StatusOf(*window), "Connected to " + anna.Uri + " (schema version " +
                                     std::to_string(KnownTeamSchemaVersion()) +
                                     "): no mappings yet, and the team's journal records 0 imports");
    EXPECT_EQ(StoredAddress(), anna.Uri);
    EXPECT_TRUE(NewApplicationSettings()->GetAsBoolean(kTeamSavePasswordValue));
    ASSERT_EQ(store->Entries().size(), 1u);
    EXPECT_EQ(store->Entries().begin()->first, TeamSecretKey(anna.Uri));
    EXPECT_EQ(store->Entries().begin()->second, anna.Password);
    // The password is shown nowhere now and was written nowhere else.
    TTeamDatabaseFrm* team = window->TeamDatabaseFrame();
    EXPECT_EQ(team->PasswordEdit()->Password(), "");
    EXPECT_EQ(team->PasswordEdit()->placeholderText(), "Saved in the desktop's secret store");
    EXPECT_TRUE(team->LeaveButton()->isEnabled());
    const std::string log = LogText(*window);
    EXPECT_NE(log.find("Joined the team database " + anna.Uri + " as role anna"), std::string::npos) << log;
    EXPECT_EQ(log.find(anna.Password), std::string::npos);
    EXPECT_EQ(SettingsText().find(anna.Password), std::string::npos);
  }
  // The next start shows the address and the user apart, not yet checked;
  // Join checks it again with the saved password.
  auto window = Open(store);
  TTeamDatabaseFrm* team = window->TeamDatabaseFrame();
  EXPECT_EQ(team->AddressEdit()->text().toStdString(), host);
  EXPECT_EQ(team->UserEdit()->text().toStdString(), "anna");
  EXPECT_EQ(team->PasswordEdit()->text(), "");
  EXPECT_EQ(StatusOf(*window), "This computer uses the team database " + anna.Uri +
                                   "; not checked since the program started (Join checks it)");
  PressJoin(*window);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(StatusOf(*window).rfind("Connected to " + anna.Uri, 0), 0u) << StatusOf(*window);
  EXPECT_EQ(store->Entries().begin()->second, anna.Password);
}

TEST_F(TeamDatabaseFrmTest, ADatabaseThatCannotBeUsedOrAStoreThatKeepsNothingStoresNothing) {
  test::TestDatabase database;
  const TPgAddress anna = SetUpTeam(database, "anna");
  const std::string port = std::to_string(database.Port);
  auto store = std::make_shared<TMemorySecretStore>();
  auto window = Open(store);

  // A database without the team's schema.
  EnterTeamDatabase(*window, "postgresql://127.0.0.1:" + port + "/postgres", "tavlora_admin", database.AdminPassword);
  PressJoin(*window);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "The team database postgresql://tavlora_admin@127.0.0.1:" + port +
                             "/postgres has no schema of Tavlora Aloha Import yet: run \"team setup\" on it first");
  EXPECT_EQ(StatusOf(*window), Errors()[0] + "\nNothing was stored: the mappings and the journal stay on this PC");

  // The database stopped.
  database.Stop();
  EnterTeamDatabase(*window, "postgresql://127.0.0.1:" + port + "/tavlora", "anna", anna.Password);
  PressJoin(*window);
  ASSERT_EQ(Errors().size(), 2u);
  const std::string cannot = "Cannot connect to the team database " + anna.Uri + ": ";
  EXPECT_EQ(Errors()[1].rfind(cannot, 0), 0u) << Errors()[1];
  EXPECT_EQ(StatusOf(*window).rfind(cannot, 0), 0u) << StatusOf(*window);
  EXPECT_NE(StatusOf(*window).find("\nNothing was stored: the mappings and the journal stay on this PC"),
            std::string::npos);
  EXPECT_EQ(StoredAddress(), "");
  EXPECT_TRUE(store->Entries().empty());
  // What was typed stays for another try.
  EXPECT_EQ(window->TeamDatabaseFrame()->PasswordEdit()->Password().toStdString(), anna.Password);

  // Back, and joined; then stopped again: another try changes nothing.
  database.Start();
  PressJoin(*window);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(StoredAddress(), anna.Uri);
  database.Stop();
  EnterTeamDatabase(*window, "postgresql://127.0.0.1:" + port + "/tavlora", "bert", "pw-bert");
  PressJoin(*window);
  ASSERT_EQ(Errors().size(), 3u);
  EXPECT_EQ(StatusOf(*window).rfind("Cannot connect to the team database postgresql://bert@", 0), 0u);
  EXPECT_NE(StatusOf(*window).find("\nNothing was changed: this computer still uses the team database " + anna.Uri),
            std::string::npos)
      << StatusOf(*window);
  EXPECT_EQ(StoredAddress(), anna.Uri);
  ASSERT_EQ(store->Entries().size(), 1u);
  EXPECT_EQ(store->Entries().begin()->second, anna.Password);

  // A desktop whose store keeps nothing: the check succeeds, nothing is stored.
  database.Start();
  window->TeamDatabaseFrame()->Bind(window->SettingsPtr(), std::make_shared<TMemorySecretStore>(false),
                                    window->LoggerPtr());
  EnterTeamDatabase(*window, "postgresql://127.0.0.1:" + port + "/tavlora", "tavlora_admin", database.AdminPassword);
  PressJoin(*window);
  ASSERT_EQ(Errors().size(), 4u);
  EXPECT_EQ(Errors()[3].rfind("The desktop's secret store did not keep the password of the team database "
                              "postgresql://tavlora_admin@",
                              0),
            0u)
      << Errors()[3];
  EXPECT_EQ(StoredAddress(), anna.Uri);
  EXPECT_EQ(LogText(*window).find(database.AdminPassword), std::string::npos);
  EXPECT_EQ(SettingsText().find(database.AdminPassword), std::string::npos);
}

TEST_F(TeamDatabaseFrmTest, CancelWhileTheDatabaseStallsLeavesEverythingAsItWas) {
  test::TestDatabase database;
  const TPgAddress anna = SetUpTeam(database, "anna");
  // The administrator holds the journal, so that reading what the team
  // shares waits.
  TPgConnection admin(database.Admin());
  admin.Exec("BEGIN");
  admin.Exec("LOCK TABLE tavlora.journal_import IN ACCESS EXCLUSIVE MODE");
  auto store = std::make_shared<TMemorySecretStore>();
  auto window = Open(store);
  TTeamDatabaseFrm* team = window->TeamDatabaseFrame();
  EnterTeamDatabase(*window, "postgresql://127.0.0.1:" + std::to_string(database.Port) + "/tavlora", "anna",
                    anna.Password);
  const std::string before = StatusOf(*window);

  bool sawWait = false;
  QString waitText;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TLargeWaitIndicator& wait = window->LargeWaitIndicator();
    if (sawWait || !wait.CancelOffered()) return;
    sawWait = true;
    waitText = wait.Form()->Message()->text();
    // The group's buttons are disabled while the window waits.
    EXPECT_FALSE(team->JoinButton()->isEnabled());
    EXPECT_FALSE(team->LeaveButton()->isEnabled());
    QTest::keyClick(wait.Form(), Qt::Key_Escape);  // Escape presses Cancel
  });
  poll.start();
  QElapsedTimer clock;
  clock.start();
  PressJoin(*window);
  poll.stop();
  EXPECT_TRUE(sawWait) << "Cancel was never offered";
  EXPECT_LT(clock.elapsed(), 20000);  // long before the statement's time-out
  EXPECT_TRUE(waitText.startsWith("Checking the team database " + QString::fromStdString(anna.Uri)))
      << waitText.toStdString();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(StatusOf(*window), before);
  EXPECT_EQ(StoredAddress(), "");
  EXPECT_TRUE(store->Entries().empty());
  EXPECT_TRUE(team->JoinButton()->isEnabled());
  admin.Exec("ROLLBACK");
}

TEST_F(TeamDatabaseFrmTest, LeaveAsksNoKeepsEverythingAndYesForgetsTheAddressAndThePassword) {
  // Joined before (no database is needed to leave it).
  auto store = std::make_shared<TMemorySecretStore>();
  const std::string uri = "postgresql://anna@db.example.com:5432/tavlora";
  ASSERT_TRUE(SaveTeamDatabase(*NewApplicationSettings(), *store, {uri, "pw-anna", ""}));
  auto window = Open(store);
  TTeamDatabaseFrm* team = window->TeamDatabaseFrame();
  EXPECT_EQ(team->AddressEdit()->text(), "postgresql://db.example.com:5432/tavlora");
  EXPECT_EQ(team->UserEdit()->text(), "anna");
  ASSERT_TRUE(team->LeaveButton()->isEnabled());

  QTest::mouseClick(team->LeaveButton(), Qt::LeftButton);  // answered No
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TScriptedDialogs::Shown::Question);
  EXPECT_EQ(dialogs->shown[0].defaultAnswer, TDefaultAnswer::No);
  EXPECT_EQ(dialogs->shown[0].text.rfind("Leave the team database " + uri + "?", 0), 0u) << dialogs->shown[0].text;
  EXPECT_EQ(StoredAddress(), uri);
  EXPECT_EQ(store->Entries().size(), 1u);
  EXPECT_TRUE(team->LeaveButton()->isEnabled());

  dialogs->answers = {true};
  QTest::mouseClick(team->LeaveButton(), Qt::LeftButton);
  EXPECT_EQ(StoredAddress(), "");
  EXPECT_TRUE(store->Entries().empty());
  EXPECT_EQ(StatusOf(*window), TTeamDatabaseFrm::kNoTeamText);
  EXPECT_EQ(team->AddressEdit()->text(), "");
  EXPECT_EQ(team->UserEdit()->text(), "");
  EXPECT_FALSE(team->LeaveButton()->isEnabled());
  EXPECT_TRUE(Errors().empty());
  EXPECT_NE(LogText(*window).find("Left the team database " + uri), std::string::npos);
}

}  // namespace
}  // namespace tai
