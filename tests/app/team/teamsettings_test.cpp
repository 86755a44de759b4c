// The team database's address in the settings store (a real settings file
// of the test's own) and its password in a secret store: kept apart, read
// back as one address, refused with nothing stored where they cannot be
// kept, and removed together.
#include "app/team/teamsettings.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/base/kwsettingsqt.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

class TeamSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserSettingsDirectory(home.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-team-settings-test");
  }

  std::string SettingsFileText() const {
    std::ifstream in(UserSettingsFileName(kSettingsOrganization, "tai-team-settings-test"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  static std::string ErrorOf(const std::function<void()>& act) {
    try {
      act();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  test::TempFolder home;
  IkwSettingsPtr settings;
  TMemorySecretStore store;
  const std::string uri = "postgresql://anna@db.example.com:5432/tavlora?target_session_attrs=read-write";
  const std::string key = "team-database/postgresql://anna@db.example.com:5432/tavlora";
};

TEST_F(TeamSettingsTest, NotJoinedByDefaultThenTheAddressAndThePasswordKeptApartUntilLeft) {
  EXPECT_FALSE(TeamDatabaseAddress(*settings, store).has_value());
  EXPECT_EQ(ForgetTeamDatabase(*settings, store).WasJoined, false);

  EXPECT_TRUE(SaveTeamDatabase(*settings, store, {uri, "s3cret-pw", "/etc/bureau/roots.pem"}));
  EXPECT_EQ(settings->GetAsString(kTeamAddressValue), uri);
  ASSERT_EQ(store.Entries().size(), 1u);
  EXPECT_EQ(store.Entries().begin()->first, key);
  EXPECT_EQ(store.Entries().begin()->second, "s3cret-pw");
  EXPECT_EQ(SettingsFileText().find("s3cret-pw"), std::string::npos) << SettingsFileText();

  const std::optional<TPgAddress> address = TeamDatabaseAddress(*settings, store);
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->Uri, uri);
  EXPECT_EQ(address->Password, "s3cret-pw");
  EXPECT_EQ(address->RootCertificates, "/etc/bureau/roots.pem");

  const TTeamLeft left = ForgetTeamDatabase(*settings, store);
  EXPECT_TRUE(left.WasJoined);
  EXPECT_EQ(left.Database, "postgresql://anna@db.example.com:5432/tavlora");
  EXPECT_TRUE(left.PasswordRemoved);
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_FALSE(TeamDatabaseAddress(*settings, store).has_value());
  EXPECT_EQ(settings->GetChildNames("TeamDatabase")->Count() + settings->GetValueNames("TeamDatabase")->Count(), 0);
}

// Without a password libpq's password file answers: nothing goes to the
// store, and a machine without one joins all the same.
TEST_F(TeamSettingsTest, WithoutAPasswordNoStoreIsNeeded) {
  TMemorySecretStore none(false);
  EXPECT_TRUE(SaveTeamDatabase(*settings, none, {uri, "", ""}));
  const std::optional<TPgAddress> address = TeamDatabaseAddress(*settings, none);
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->Password, "");
  EXPECT_EQ(address->RootCertificates, "");
  EXPECT_TRUE(ForgetTeamDatabase(*settings, none).PasswordRemoved);
}

// What cannot be kept as it must be is refused, and the team joined before
// (or none) stays as it was.
TEST_F(TeamSettingsTest, WhatCannotBeKeptIsRefusedAndNothingChanges) {
  SaveTeamDatabase(*settings, store, {uri, "first-pw", ""});
  const std::string fileBefore = SettingsFileText();

  const std::string inAddress =
      ErrorOf([&] { SaveTeamDatabase(*settings, store, {"postgresql://ben:hunter2@db2.example.com/tavlora", "", ""}); });
  EXPECT_NE(inAddress.find("holds a password"), std::string::npos) << inAddress;
  EXPECT_EQ(inAddress.find("hunter2"), std::string::npos) << inAddress;

  TMemorySecretStore none(false);
  const std::string noStore =
      ErrorOf([&] { SaveTeamDatabase(*settings, none, {"postgresql://ben@db2.example.com/tavlora", "ben-pw", ""}); });
  EXPECT_NE(noStore.find("did not keep the password"), std::string::npos) << noStore;
  EXPECT_NE(noStore.find("nothing was stored"), std::string::npos) << noStore;

  EXPECT_EQ(SettingsFileText(), fileBefore);
  EXPECT_EQ(store.Entries().size(), 1u);
  EXPECT_EQ(TeamDatabaseAddress(*settings, store)->Password, "first-pw");
}

// Joining again replaces what was joined before, the password's entry with
// it: another address's entry goes, and so does this one's when no
// password is given this time.
TEST_F(TeamSettingsTest, JoiningAgainLeavesNoPasswordBehind) {
  SaveTeamDatabase(*settings, store, {uri, "first-pw", "/roots.pem"});
  const std::string other = "postgresql://anna@db2.example.com/tavlora";
  EXPECT_TRUE(SaveTeamDatabase(*settings, store, {other, "second-pw", ""}));
  ASSERT_EQ(store.Entries().size(), 1u);
  EXPECT_EQ(store.Entries().begin()->first, TeamSecretKey(other));
  EXPECT_EQ(TeamDatabaseAddress(*settings, store)->RootCertificates, "");

  EXPECT_TRUE(SaveTeamDatabase(*settings, store, {other, "", ""}));
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_EQ(TeamDatabaseAddress(*settings, store)->Password, "");
}

// A saved password the store does not give, and an address with a password
// written into the settings by hand: the reason, never a connection
// without them.
TEST_F(TeamSettingsTest, WhatCannotBeReadSaysWhy) {
  SaveTeamDatabase(*settings, store, {uri, "first-pw", ""});
  TMemorySecretStore emptied;
  EXPECT_NE(ErrorOf([&] { TeamDatabaseAddress(*settings, emptied); }).find("run \"team join\" again"),
            std::string::npos);
  TMemorySecretStore none(false);
  EXPECT_NE(ErrorOf([&] { TeamDatabaseAddress(*settings, none); }).find("secret store did not answer"),
            std::string::npos);

  // Leaving without a store that answers: the computer leaves, and says the
  // entry stays.
  const TTeamLeft left = ForgetTeamDatabase(*settings, none);
  EXPECT_TRUE(left.WasJoined);
  EXPECT_FALSE(left.PasswordRemoved);
  EXPECT_FALSE(TeamDatabaseAddress(*settings, store).has_value());

  settings->SetAsString(kTeamAddressValue, "postgresql://anna:hunter2@db.example.com/tavlora");
  const std::string handWritten = ErrorOf([&] { TeamDatabaseAddress(*settings, store); });
  EXPECT_NE(handWritten.find("holds a password"), std::string::npos) << handWritten;
  EXPECT_EQ(handWritten.find("hunter2"), std::string::npos) << handWritten;
}

}  // namespace
}  // namespace tai
