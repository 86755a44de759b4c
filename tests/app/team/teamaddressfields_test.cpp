// The team database's address as the window's two fields (address and
// user) make it and show it, read by libpq as the connection reads it; and
// the address a join from the window uses, with the saved password and root
// certificates of the same database.
#include "app/team/teamaddressfields.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include "app/team/teamsettings.h"
#include "common/base/kwsettingsqt.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

// The user libpq reads in an address.
std::string UserOf(const std::string& address) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
  if (error) PQfreemem(error);
  std::string user = "(does not read)";
  for (const PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::string(o->keyword) == "user") user = o->val ? o->val : "";
  if (options) PQconninfoFree(options);
  return user;
}

std::string ErrorOf(const TTeamAddressFields& fields) {
  try {
    return "no error: " + TeamAddressOfFields(fields);
  } catch (const ETeamDatabaseError& e) {
    return e.what();
  }
}

TEST(TeamAddressFieldsTest, TheUserGoesIntoTheAddressAndComesOutOfItAgain) {
  struct Case {
    TTeamAddressFields fields;
    std::string made;
    TTeamAddressFields shown;  // the made address in the two fields again
  };
  const Case cases[] = {
      {{"postgresql://db.example.com/tavlora", "anna"},
       "postgresql://anna@db.example.com/tavlora",
       {"postgresql://db.example.com/tavlora", "anna"}},
      // Several hosts for a standby, with the query kept.
      {{" postgresql://db1:5432,db2:5433/tavlora?target_session_attrs=read-write ", " anna "},
       "postgresql://anna@db1:5432,db2:5433/tavlora?target_session_attrs=read-write",
       {"postgresql://db1:5432,db2:5433/tavlora?target_session_attrs=read-write", "anna"}},
      {{"postgres://[::1]:5432/tavlora", "anna"}, "postgres://anna@[::1]:5432/tavlora", {"postgres://[::1]:5432/tavlora", "anna"}},
      // A user that is no plain word, written so that libpq reads it back.
      {{"postgresql://db/tavlora", "anna.b@bureau:x"},
       "postgresql://anna.b%40bureau%3Ax@db/tavlora",
       {"postgresql://db/tavlora", "anna.b@bureau:x"}},
      {{"postgresql://@db/tavlora", "anna"}, "postgresql://anna@db/tavlora", {"postgresql://db/tavlora", "anna"}},
      // The address's own user, with the field empty or the same.
      {{"postgresql://anna@db/tavlora", ""}, "postgresql://anna@db/tavlora", {"postgresql://db/tavlora", "anna"}},
      {{"postgresql://anna@db/tavlora", "anna"}, "postgresql://anna@db/tavlora", {"postgresql://db/tavlora", "anna"}},
      // A user in the query stays there.
      {{"postgresql://db/tavlora?user=anna", ""}, "postgresql://db/tavlora?user=anna", {"postgresql://db/tavlora?user=anna", ""}},
      // No user at all: libpq's default.
      {{"postgresql://db/tavlora", ""}, "postgresql://db/tavlora", {"postgresql://db/tavlora", ""}},
      // key=value words: the user as a word of its own, the others in libpq's order.
      {{"host=db dbname=tavlora", "anna"}, "host=db dbname=tavlora user=anna", {"dbname=tavlora host=db", "anna"}},
      {{"host=db  port = 5433", "o'neil \\ b"},
       "host=db  port = 5433 user='o\\'neil \\\\ b'",
       {"host=db port=5433", "o'neil \\ b"}},
      {{"host=db", ""}, "host=db", {"host=db", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.Address + " / " + c.fields.User);
    const std::string made = TeamAddressOfFields(c.fields);
    EXPECT_EQ(made, c.made);
    const TTeamAddressFields shown = TeamAddressFieldsOf(made);
    EXPECT_EQ(shown.Address, c.shown.Address);
    EXPECT_EQ(shown.User, c.shown.User);
    // What the fields show makes an address of the same user again.
    EXPECT_EQ(UserOf(TeamAddressOfFields(shown)), UserOf(made));
  }
  EXPECT_EQ(UserOf("postgresql://anna.b%40bureau%3Ax@db/tavlora"), "anna.b@bureau:x");
  EXPECT_EQ(UserOf("host=db user='o\\'neil \\\\ b'"), "o'neil \\ b");
}

TEST(TeamAddressFieldsTest, AnAddressThatCannotBeUsedIsRefusedAndNeverShown) {
  EXPECT_EQ(ErrorOf({"", "anna"}), "The team database's address is empty");
  EXPECT_EQ(ErrorOf({"postgresql://anna@db/tavlora", "bert"}),
            "The address names the user anna, the User field bert: give the user in one place");
  EXPECT_EQ(ErrorOf({"host=db user=anna", "bert"}),
            "The address names the user anna, the User field bert: give the user in one place");
  const std::string password =
      "The team database's address holds a password; give the address without it, and the password apart";
  EXPECT_EQ(ErrorOf({"postgresql://anna:s3cret@db/tavlora", ""}), password);
  EXPECT_EQ(ErrorOf({"postgresql://db/tavlora?password=s3cret", "anna"}), password);
  EXPECT_EQ(ErrorOf({"host=db password=s3cret", "anna"}), password);
  EXPECT_EQ(ErrorOf({"host=db dbname", "anna"}).rfind("The team database's address does not read: ", 0), 0u);
  // A stored address of that kind shows nothing of it.
  for (const std::string stored : {"postgresql://anna:s3cret@db/tavlora", "host=db user=anna password=s3cret",
                                   "host=db dbname", "", "  "}) {
    const TTeamAddressFields shown = TeamAddressFieldsOf(stored);
    EXPECT_EQ(shown.Address, "") << stored;
    EXPECT_EQ(shown.User, "") << stored;
  }
}

class TeamAddressToJoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserSettingsDirectory(home.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-team-address-test");
    ASSERT_TRUE(SaveTeamDatabase(*settings, store, {anna, "saved-pw", "/etc/bureau/roots.pem"}));
  }
  test::TempFolder home;
  IkwSettingsPtr settings;
  TMemorySecretStore store;
  const std::string anna = "postgresql://anna@db.example.com:5432/tavlora";
};

TEST_F(TeamAddressToJoinTest, AnEmptyPasswordTakesTheOneSavedForTheSameDatabaseAndUser) {
  // The same database and user, written otherwise.
  TPgAddress address = TeamAddressToJoin(*settings, store, "postgresql://anna@db.example.com/tavlora?port=5432", "");
  EXPECT_EQ(address.Uri, "postgresql://anna@db.example.com/tavlora?port=5432");
  EXPECT_EQ(address.Password, "saved-pw");
  EXPECT_EQ(address.RootCertificates, "/etc/bureau/roots.pem");
  // A password typed wins.
  address = TeamAddressToJoin(*settings, store, anna, "typed-pw");
  EXPECT_EQ(address.Password, "typed-pw");
  EXPECT_EQ(address.RootCertificates, "/etc/bureau/roots.pem");
  // Another user or another database: nothing of the stored one.
  for (const std::string other : {"postgresql://bert@db.example.com:5432/tavlora", "postgresql://anna@db2.example.com/tavlora"}) {
    address = TeamAddressToJoin(*settings, store, other, "");
    EXPECT_EQ(address.Password, "") << other;
    EXPECT_EQ(address.RootCertificates, "") << other;
  }
}

TEST_F(TeamAddressToJoinTest, ASavedPasswordTheStoreDoesNotGiveStopsTheJoinAndAStoredAddressThatIsNotUsedIsIgnored) {
  TMemorySecretStore emptied;
  try {
    TeamAddressToJoin(*settings, emptied, anna, "");
    ADD_FAILURE() << "no error";
  } catch (const ETeamDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "The password of the team database " + anna +
                                         " is no longer in the desktop's secret store: run \"team join\" again");
  }
  // A typed password needs nothing of the store.
  EXPECT_EQ(TeamAddressToJoin(*settings, emptied, anna, "typed-pw").Password, "typed-pw");
  // A stored address with a password in it (written by hand) is not used.
  settings->SetAsString(kTeamAddressValue, "postgresql://anna:old@db.example.com:5432/tavlora");
  const TPgAddress address = TeamAddressToJoin(*settings, store, anna, "");
  EXPECT_EQ(address.Password, "");
  EXPECT_EQ(address.RootCertificates, "");
}

}  // namespace
}  // namespace tai
