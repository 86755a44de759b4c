// "tavlora-aloha-import team" against a real PostgreSQL of the test's own:
// setup from empty and again, a newer schema refused; join with a clerk's
// own role (the address in a settings file of the test's own, the password
// in a secret store held in memory), refused with nothing stored; status
// before and after join and while the database is away; leave; libpq's
// password file; and the real program end to end.
#include "app/commands/teamcommand.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "app/commands/commandsupport.h"
#include "app/team/teamschema.h"
#include "app/team/teamsettings.h"
#include "common/base/childprocess.h"
#include "common/base/kwsettingsqt.h"
#include "tests/app/team/testdatabase.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

constexpr const char* kApplication = "tai-team-command-test";

struct TResult {
  int Status = 0;
  std::string Out, Err;
  bool Shows(const std::string& text) const {
    return Out.find(text) != std::string::npos || Err.find(text) != std::string::npos;
  }
};

std::ostream& operator<<(std::ostream& s, const TResult& r) {
  return s << "status " << r.Status << "\n--- out:\n" << r.Out << "--- err:\n" << r.Err;
}

class TeamCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database = new test::TestDatabase(); }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    TPgConnection admin(database->Admin());
    admin.ExecScript("DROP SCHEMA IF EXISTS tavlora CASCADE");
    SetUserSettingsDirectory(home / "config");
    settings = NewUserSettings(kSettingsOrganization, kApplication);
    previousStore = SetCommandSecretStore(store);
  }
  void TearDown() override { SetCommandSecretStore(previousStore); }

  TResult Run(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    TResult result;
    result.Status = RunTeamCommand(args, in, out, err, *settings);
    result.Out = out.str();
    result.Err = err.str();
    return result;
  }
  void SetUpSchema() {
    const TResult setup = Run({"setup", "--database", database->Uri("tavlora_admin"), "--password-stdin"},
                              database->AdminPassword + "\n");
    ASSERT_EQ(setup.Status, 0) << setup;
  }
  // A clerk's role and the address it joins with.
  std::string AddClerk(const std::string& name) {
    database->AddClerk(name);
    return database->Uri(name);
  }
  TResult Join(const std::string& uri, const std::string& password) {
    return Run({"join", "--database", uri, "--password-stdin"}, password + "\n");
  }
  std::string SettingsFileText() const {
    std::ifstream in(UserSettingsFileName(kSettingsOrganization, kApplication), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static int64_t Count(const std::string& sql) { return TPgConnection(database->Admin()).Exec(sql).Integer(0, 0); }
  // One import in the team's journal, recorded by a clerk.
  static void RecordAnImport(const std::string& clerk, const std::string& id) {
    TPgConnection connection({database->Uri(clerk), "pw-" + clerk, ""});
    connection.Exec(
        "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, record) "
        "VALUES ($1, 'payroll.example.com:9943', 1, 2, 3, 4, 'anna', 'PC-7', 'TAIJ1 begin')",
        {id});
  }

  static test::TestDatabase* database;
  test::TempFolder home;
  IkwSettingsPtr settings;
  std::shared_ptr<TMemorySecretStore> store = std::make_shared<TMemorySecretStore>();
  ISecretStorePtr previousStore;
};

test::TestDatabase* TeamCommandTest::database = nullptr;

TEST_F(TeamCommandTest, SetupFromEmptyThenAgainAndANewerSchemaIsRefused) {
  const std::string admin = "postgresql://tavlora_admin@127.0.0.1:" + std::to_string(database->Port) + "/tavlora";
  const int known = KnownTeamSchemaVersion();
  const TResult first =
      Run({"setup", "--database", database->Uri("tavlora_admin"), "--password-stdin"}, database->AdminPassword + "\n");
  ASSERT_EQ(first.Status, 0) << first;
  EXPECT_NE(first.Out.find("Set up the team database " + admin + " as role tavlora_admin: schema version " +
                           std::to_string(known) + " (it had none).\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.Out.find("GRANT tavlora_clerk TO anna;"), std::string::npos) << first;
  EXPECT_NE(first.Err.find("Connecting to the team database " + admin), std::string::npos) << first;
  EXPECT_FALSE(first.Shows(database->AdminPassword)) << first;
  // The role that ran it owns the tables.
  const TPgResult owners = TPgConnection(database->Admin())
                               .Exec("SELECT DISTINCT tableowner FROM pg_tables WHERE schemaname = 'tavlora'");
  ASSERT_EQ(owners.Rows(), 1);
  EXPECT_EQ(owners.Text(0, 0), "tavlora_admin");
  // setup stores nothing on this computer.
  EXPECT_EQ(StoredTeamAddress(*settings), "");
  EXPECT_TRUE(store->Entries().empty());

  const TResult again =
      Run({"setup", "--database", database->Uri("tavlora_admin"), "--password-stdin"}, database->AdminPassword + "\n");
  ASSERT_EQ(again.Status, 0) << again;
  EXPECT_EQ(again.Out, "The team database " + admin + " already has schema version " + std::to_string(known) +
                           ", the newest this program knows: nothing was changed.\n");
  EXPECT_EQ(Count("SELECT count(*) FROM tavlora.schema_version"), known);

  TPgConnection(database->Admin())
      .Exec("INSERT INTO tavlora.schema_version (version, description) VALUES ($1, 'from a newer program')",
            {std::to_string(known + 1)});
  const TResult newer =
      Run({"setup", "--database", database->Uri("tavlora_admin"), "--password-stdin"}, database->AdminPassword + "\n");
  EXPECT_EQ(newer.Status, 1) << newer;
  EXPECT_NE(newer.Err.find("newer than this program knows"), std::string::npos) << newer;
  EXPECT_NE(newer.Err.find("nothing was changed"), std::string::npos) << newer;
  EXPECT_EQ(newer.Out, "");
  EXPECT_EQ(Count("SELECT count(*) FROM tavlora.schema_version"), known + 1);
}

TEST_F(TeamCommandTest, UsageErrorsStoreNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 2, "usage: tavlora-aloha-import team setup|join|status|share|history|leave"},
           {{"--help"}, 0, "usage: tavlora-aloha-import team setup|join|status|share|history|leave"},
           {{"sharing"}, 2, "unknown command sharing"},
           {{"share", "--all"}, 2, "unexpected argument --all"},
           {{"history"}, 2, "--client CLIENT# is needed"},
           {{"history", "--company", "101"}, 2, "--client CLIENT# is needed"},
           {{"history", "--client", "C200", "--batch", "9"}, 2, "unexpected argument --batch"},
           {{"history", "--help"}, 0, "usage: tavlora-aloha-import team history --client CLIENT#"},
           {{"join"}, 2, "--database URI is needed"},
           {{"join", "--help"}, 0, "usage: tavlora-aloha-import team join --database URI"},
           {{"setup", "--database"}, 2, "unexpected argument --database"},
           {{"join", "--database", "postgresql://anna@db.example.com/tavlora", "--password", "hunter2"},
            2,
            "unexpected argument --password"},
           {{"join", "--database", "postgresql://anna:hunter2@db.example.com/tavlora"}, 2, "holds a password"},
           {{"setup", "--database", "host=db.example.com user=anna password=hunter2"}, 2, "holds a password"},
           {{"status", "--all"}, 2, "unexpected argument --all"},
           {{"leave", "now"}, 2, "unexpected argument now"},
           {{"status", "--help"}, 0, "usage: tavlora-aloha-import team status"},
       }) {
    const TResult r = Run(c.args);
    EXPECT_EQ(r.Status, c.status) << c.shown << "\n" << r;
    EXPECT_TRUE(r.Shows(c.shown)) << c.shown << "\n" << r;
    if (c.status == 2) {
      EXPECT_NE(r.Err.find("usage:"), std::string::npos) << r;
    }
    EXPECT_FALSE(r.Shows("hunter2")) << r;
  }
  EXPECT_EQ(StoredTeamAddress(*settings), "");
  EXPECT_TRUE(store->Entries().empty());
}

TEST_F(TeamCommandTest, JoinWithAClerksRoleStoresTheAddressAndThePasswordApart) {
  SetUpSchema();
  const std::string uri = AddClerk("anna_join");
  RecordAnImport("anna_join", "before-join");
  const TResult joined = Join(uri, "pw-anna_join");
  ASSERT_EQ(joined.Status, 0) << joined;
  EXPECT_NE(joined.Out.find("Joined the team database " + uri + " as role anna_join (schema version " +
                            std::to_string(KnownTeamSchemaVersion()) + "): no mappings yet, and the team's journal records 1 import.\n"),
            std::string::npos)
      << joined;
  EXPECT_NE(joined.Out.find("The password is kept in the desktop's secret store."), std::string::npos) << joined;
  EXPECT_EQ(StoredTeamAddress(*settings), uri);
  EXPECT_EQ(store->Entries(), (std::map<std::string, std::string>{{"team-database/" + uri, "pw-anna_join"}}));
  EXPECT_FALSE(joined.Shows("pw-anna_join")) << joined;
  EXPECT_NE(SettingsFileText().find("tavlora"), std::string::npos);
  EXPECT_EQ(SettingsFileText().find("pw-anna_join"), std::string::npos) << SettingsFileText();
}

// Whatever stops a join stores nothing: the team joined before (here: one
// of another clerk) stays as it was, with its password.
TEST_F(TeamCommandTest, AJoinThatFailsStoresNothing) {
  SetUpSchema();
  const std::string before = AddClerk("ben_before");
  ASSERT_EQ(Join(before, "pw-ben_before").Status, 0);
  const std::string settingsBefore = SettingsFileText();
  const auto entriesBefore = store->Entries();
  const std::string uri = AddClerk("carl_refused");

  struct Case {
    std::string why;
    std::vector<std::string> args;
    std::string password;
    std::string shown;
    bool storeAnswers = true;
  };
  for (const Case& c : std::vector<Case>{
           {"a wrong password", {"--database", uri}, "not-the-password", "password authentication failed"},
           {"a database that cannot be reached",
            {"--database", "postgresql://carl_refused@127.0.0.1:1/tavlora"},
            "pw-carl_refused",
            "Cannot connect to the team database postgresql://carl_refused@127.0.0.1:1/tavlora"},
           {"a database without the team's schema",
            {"--database", database->Uri("carl_refused", "postgres")},
            "pw-carl_refused",
            "has no schema of Tavlora Aloha Import yet: run \"team setup\""},
           {"a file of root certificates that does not exist",
            {"--database", uri, "--root-certificates", home / "no-such-roots.pem"},
            "pw-carl_refused",
            "does not exist"},
           {"a secret store that does not keep the password",
            {"--database", uri},
            "pw-carl_refused",
            "did not keep the password",
            false},
       }) {
    auto refusing = std::make_shared<TMemorySecretStore>(false);
    if (!c.storeAnswers) SetCommandSecretStore(refusing);
    std::vector<std::string> args = {"join", "--password-stdin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TResult r = Run(args, c.password + "\n");
    SetCommandSecretStore(store);
    EXPECT_EQ(r.Status, 1) << c.why << "\n" << r;
    EXPECT_NE(r.Err.find("tavlora-aloha-import team join: error: "), std::string::npos) << c.why << "\n" << r;
    EXPECT_TRUE(r.Shows(c.shown)) << c.why << "\n" << r;
    EXPECT_FALSE(r.Shows(c.password)) << c.why << "\n" << r;
    EXPECT_EQ(SettingsFileText(), settingsBefore) << c.why;
    EXPECT_EQ(store->Entries(), entriesBefore) << c.why;
    EXPECT_TRUE(refusing->Entries().empty()) << c.why;
  }
}

TEST_F(TeamCommandTest, StatusBeforeAndAfterJoinAndWhileTheDatabaseIsAway) {
  const TResult alone = Run({"status"});
  EXPECT_EQ(alone.Status, 0) << alone;
  EXPECT_NE(alone.Out.find("This computer has joined no team database"), std::string::npos) << alone;

  SetUpSchema();
  const std::string uri = AddClerk("dora_status");
  ASSERT_EQ(Join(uri, "pw-dora_status").Status, 0);
  RecordAnImport("dora_status", "after-join-1");
  RecordAnImport("dora_status", "after-join-2");
  const std::string known = std::to_string(KnownTeamSchemaVersion());
  const TResult joined = Run({"status"});
  EXPECT_EQ(joined.Status, 0) << joined;
  EXPECT_EQ(joined.Out, "This computer has joined the team database " + uri +
                            ".\n"
                            "Password: kept in the desktop's secret store\n"
                            "Reachable now: yes, logged in as role dora_status\n"
                            "Schema version: " +
                            known + " (this program knows " + known +
                            ")\n"
                            "Shared: no mappings yet, and the team's journal records 2 imports\n");

  database->Stop();
  const TResult away = Run({"status"});
  database->Start();
  EXPECT_EQ(away.Status, 1) << away;
  EXPECT_NE(away.Out.find("This computer has joined the team database " + uri + ".\n"), std::string::npos) << away;
  EXPECT_NE(away.Out.find("Reachable now: no: Cannot connect to the team database " + uri), std::string::npos)
      << away;
  EXPECT_FALSE(away.Shows("pw-dora_status")) << away;
  EXPECT_EQ(StoredTeamAddress(*settings), uri);  // still joined

  const TResult back = Run({"status"});
  EXPECT_EQ(back.Status, 0) << back;
  EXPECT_NE(back.Out.find("Reachable now: yes"), std::string::npos) << back;

  // A schema the team dropped meanwhile: reached, and why it cannot be used.
  TPgConnection(database->Admin()).ExecScript("DROP SCHEMA tavlora CASCADE");
  const TResult noSchema = Run({"status"});
  EXPECT_EQ(noSchema.Status, 1) << noSchema;
  EXPECT_NE(noSchema.Out.find("Schema version: 0"), std::string::npos) << noSchema;
  EXPECT_NE(noSchema.Out.find("run \"team setup\""), std::string::npos) << noSchema;
}

TEST_F(TeamCommandTest, LeaveRemovesTheAddressAndThePasswordAndTheTeamsDataStay) {
  const TResult nothing = Run({"leave"});
  EXPECT_EQ(nothing.Status, 0) << nothing;
  EXPECT_NE(nothing.Out.find("nothing to leave"), std::string::npos) << nothing;

  SetUpSchema();
  const std::string uri = AddClerk("erin_leave");
  ASSERT_EQ(Join(uri, "pw-erin_leave").Status, 0);
  RecordAnImport("erin_leave", "kept");
  const TResult left = Run({"leave"});
  EXPECT_EQ(left.Status, 0) << left;
  EXPECT_EQ(left.Out, "This computer left the team database " + uri + "; the team's data stay in the database.\n");
  EXPECT_EQ(StoredTeamAddress(*settings), "");
  EXPECT_TRUE(store->Entries().empty());
  EXPECT_NE(Run({"status"}).Out.find("This computer has joined no team database"), std::string::npos);
  EXPECT_EQ(Count("SELECT count(*) FROM tavlora.journal_import"), 1);
}

// A clerk's computer shares what its settings hold; the history then says
// who mapped what, where and when, without a payroll server.
TEST_F(TeamCommandTest, ShareCopiesThisComputersMappingsAndHistoryListsWhoMadeThem) {
  const TResult alone = Run({"share"});
  EXPECT_EQ(alone.Status, 1) << alone;
  EXPECT_TRUE(alone.Shows("This computer has joined no team database: run \"team join\" first")) << alone;

  SetUpSchema();
  const std::string uri = AddClerk("gina_share");
  ASSERT_EQ(Join(uri, "pw-gina_share").Status, 0);
  const TResult noServer = Run({"share"});
  EXPECT_EQ(noServer.Status, 1) << noServer;
  EXPECT_TRUE(noServer.Shows("The connection settings name no payroll server")) << noServer;

  // The job page as the program of earlier versions stored it.
  settings->SetAsString("TavloraConnection\\APIServerAddress", "Payroll.Example.com");
  settings->SetAsString(
      "PerClientSettings\\7\\PerCompanySettings\\12\\JobsMapping\\DataPacket",
      "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD "
      "attrname=\"LEFT_CODE\" fieldtype=\"string\" WIDTH=\"6\"/><FIELD attrname=\"RIGHT_DESCRIPTION\" "
      "fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"RIGHT_TRUE_DESCRIPTION\" fieldtype=\"string\" "
      "WIDTH=\"40\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW LEFT_CODE=\"10\" RIGHT_DESCRIPTION=\"SERVER\" "
      "RIGHT_TRUE_DESCRIPTION=\"Server\"/></ROWDATA></DATAPACKET>");
  const TResult shared = Run({"share"});
  EXPECT_EQ(shared.Status, 0) << shared;
  EXPECT_EQ(shared.Out,
            "Copied to the team database " + uri +
                ", as the mappings of the payroll server payroll.example.com:9943: 1 mapping page, 0 companies' "
                "options and 0 learned pairs that the team did not have.\n")
      << shared;
  const TResult again = Run({"share"});
  EXPECT_TRUE(again.Shows("The team had 1 page and 0 companies' options the same already.")) << again;

  const TResult history = Run({"history", "--client", "7", "--company", "12"});
  EXPECT_EQ(history.Status, 0) << history;
  EXPECT_NE(history.Out.find(" (role gina_share): client #7, company #12, jobs: \"10\" mapped to \"SERVER Server\"\n"),
            std::string::npos)
      << history;
  const TResult none = Run({"history", "--client", "C999"});
  EXPECT_EQ(none.Status, 0) << none;
  EXPECT_EQ(none.Out, "The team's history holds no change of the mappings of client C999.\n");
}

// Without a password given, libpq's own password file answers; nothing goes
// to the secret store.
TEST_F(TeamCommandTest, LibpqsPasswordFileIsHonoured) {
  SetUpSchema();
  const std::string uri = AddClerk("finn_pgpass");
  const std::string passFile = home.Write("pgpass", "*:*:*:finn_pgpass:pw-finn_pgpass\n");
  std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  test::ScopedEnv pgpass("PGPASSFILE", passFile);

  const TResult joined = Join(uri, "");
  ASSERT_EQ(joined.Status, 0) << joined;
  EXPECT_NE(joined.Out.find("No password is saved"), std::string::npos) << joined;
  EXPECT_TRUE(store->Entries().empty());
  const TResult status = Run({"status"});
  EXPECT_EQ(status.Status, 0) << status;
  EXPECT_NE(status.Out.find("Password: none saved"), std::string::npos) << status;
  EXPECT_NE(status.Out.find("Reachable now: yes, logged in as role finn_pgpass"), std::string::npos) << status;

  std::filesystem::remove(passFile);
  const TResult without = Run({"status"});
  EXPECT_EQ(without.Status, 1) << without;
  EXPECT_NE(without.Out.find("Reachable now: no"), std::string::npos) << without;
}

// The real program with a settings folder of its own and no desktop secret
// store (no session bus), as on a terminal server: set up, a join with a
// password the missing store cannot keep (refused, nothing stored), a join
// without a terminal through libpq's password file, status, leave.
TEST_F(TeamCommandTest, TheProgramSetsUpJoinsAndTellsItsStatus) {
  TAI_LINUX_ONLY("the program run through env and setsid");
  const std::string passFile = home.Write("pgpass", "*:*:*:gus_program:pw-gus_program\n");
  std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // setsid: no terminal to ask for a password on, whatever runs the tests.
  auto run = [&](const std::vector<std::string>& args, const std::string& input = {}) {
    std::vector<std::string> all = {"-w",
                                    "env",
                                    "XDG_CONFIG_HOME=" + home / "program-config",
                                    "XDG_DATA_HOME=" + home / "program-data",
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus",
                                    "PGPASSFILE=" + passFile,
                                    TAI_PROGRAM,
                                    "team"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess("setsid", all, input);
  };
  const TProcessResult setup =
      run({"setup", "--database", database->Uri("tavlora_admin"), "--password-stdin"}, database->AdminPassword + "\n");
  ASSERT_EQ(setup.ExitCode, 0) << setup.Output;
  EXPECT_NE(setup.Output.find("Set up the team database"), std::string::npos) << setup.Output;
  const std::string uri = AddClerk("gus_program");

  const TProcessResult noStore = run({"join", "--database", uri, "--password-stdin"}, "pw-gus_program\n");
  EXPECT_EQ(noStore.ExitCode, 1) << noStore.Output;
  EXPECT_NE(noStore.Output.find("did not keep the password"), std::string::npos) << noStore.Output;
  const std::string settingsFile = home / "program-config/Quenvale/tavlora-aloha-import.conf";
  const auto settingsText = [&] {
    std::ifstream in(settingsFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(settingsText().find("TeamDatabase"), std::string::npos) << settingsText();

  const TProcessResult joined = run({"join", "--database", uri});
  ASSERT_EQ(joined.ExitCode, 0) << joined.Output;
  EXPECT_NE(joined.Output.find("Joined the team database " + uri + " as role gus_program"), std::string::npos)
      << joined.Output;
  EXPECT_NE(settingsText().find(uri), std::string::npos) << settingsText();

  const TProcessResult status = run({"status"});
  EXPECT_EQ(status.ExitCode, 0) << status.Output;
  EXPECT_NE(status.Output.find("Reachable now: yes, logged in as role gus_program"), std::string::npos)
      << status.Output;
  EXPECT_EQ(status.Output.find("pw-gus_program"), std::string::npos) << status.Output;

  const TProcessResult left = run({"leave"});
  EXPECT_EQ(left.ExitCode, 0) << left.Output;
  EXPECT_NE(run({"status"}).Output.find("This computer has joined no team database"), std::string::npos);
}

}  // namespace
}  // namespace tai
