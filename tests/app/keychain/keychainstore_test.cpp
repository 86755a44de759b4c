// The saved password in a real secret store: gnome-keyring's Secret Service
// on the test's own session bus (keychain_main.cpp), read back by the
// program and by secret-tool; the settings file read byte by byte.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/commands/commandsupport.h"
#include "app/commands/demosetupcommand.h"
#include "app/commands/importcommand.h"
#include "common/base/childprocess.h"
#include "common/base/kwsettingsqt.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"
#include "common/tavapi/connectionsettings.h"
#include "common/tavapi/keychainsecretstore.h"
#include "tests/app/keychain/keychainmode.h"
#include "tests/app/keychain/secretservice.h"
#include "tests/common/base/tempfolder.h"
#include "tests/app/commands/storedemocompany.h"
#include "tests/common/demoserver.h"

namespace tai {
namespace {

using test::PrivateSecretService;

// Gives each test a settings file in a temporary folder, a log collected in memory and the store
// under test. The tests write through the program's own functions and check the result from
// outside, with PrivateSecretService::Lookup and the raw bytes of the file, so that a matching
// mistake in writing and reading would not go unnoticed.
class SecretStoreTest : public ::testing::Test {
 protected:
  // The mode check comes first because a skip returns from SetUp at once, leaving settings null;
  // gtest then does not run the test body. The directory must be set before NewUserSettings, so
  // that the settings file is the one in this test's folder.
  void SetUp() override {
    TAI_NEED_KEYCHAIN_MODE(true);
    SetUserSettingsDirectory(folder.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-keychain-test");
  }
  // Opens the file anew at each call, so it sees what has reached the disk. A file that cannot be
  // opened gives an empty string, in which every check for absent text would pass.
  std::string FileText() const {
    std::ifstream in(UserSettingsFileName(kSettingsOrganization, "tai-keychain-test"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // All that was logged since the fixture was built, joined without separators.
  std::string Logs() const {
    std::string all;
    for (const auto& line : devLog) all += line;
    return all;
  }
  // Writes the connection with SavePassword on but no password in any form; a test adds the form
  // it needs. The entry's key in the store follows from these values as user@server:port.
  void StoreConnection(const std::string& user) {
    settings->SetAsString("TavloraConnection\\APIServerAddress", "payroll.example.com");
    settings->SetAsInteger("TavloraConnection\\APIServerPort", 9944);
    settings->SetAsString("TavloraConnection\\Username", user);
    settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
  }

  test::TempFolder folder;
  IkwSettingsPtr settings;
  TCommonLoggerKeeper keeper;
  std::vector<std::string> devLog;
  // Declared after devLog and keeper, which it uses: members are built in this order and destroyed
  // in reverse, so both outlive the sink.
  ScopedEventSink dev{keeper.StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devLog))};
  TKeychainSecretStore store{keeper.LoggerPtr()};
};

TEST_F(SecretStoreTest, EntriesAreKeptReadAndDeletedInTheDesktopsStore) {
  const std::string key = "entries@payroll.example.com:9944";
  EXPECT_TRUE(store.Available());
  EXPECT_EQ(store.Read(key).Answer, TSecretAnswer::NotFound);
  // The second secret has a space and characters of two and three bytes in UTF-8. It goes to the
  // same key, so this round also shows that a write replaces the earlier secret.
  for (const std::string secret : {"Sw0rdfish!", "p\xC3\xA4ss w\xC3\xB6rd \xE2\x82\xAC"}) {
    ASSERT_EQ(store.Write(key, secret), TSecretAnswer::Done);
    EXPECT_EQ(PrivateSecretService::Lookup(key), secret);  // the store's own reading
    const TSecretRead read = store.Read(key);
    EXPECT_EQ(read.Answer, TSecretAnswer::Done);
    EXPECT_EQ(read.Secret, secret);
  }
  EXPECT_EQ(store.Delete(key), TSecretAnswer::Done);
  // Lookup also returns an empty string when secret-tool fails, so the NotFound answer on the next
  // line is needed to tell that the entry is gone.
  EXPECT_EQ(PrivateSecretService::Lookup(key), "");
  EXPECT_EQ(store.Read(key).Answer, TSecretAnswer::NotFound);
  EXPECT_EQ(store.Delete(key), TSecretAnswer::Done);  // nothing left to delete
  EXPECT_EQ(Logs().find("Sw0rdfish"), std::string::npos);
}

TEST_F(SecretStoreTest, ASavedPasswordIsInTheStoreAndNothingOfItInTheSettingsFile) {
  TTavAPIConnectionParam params;
  params.APIServerAddress = "payroll.example.com";
  params.APIServerPort = 9944;
  params.Username = "saver";
  params.Password = "Sw0rdfish!";
  params.SavePassword = true;
  SaveConnectionSettings(params, *settings, store);
  EXPECT_EQ(PrivateSecretService::Lookup("saver@payroll.example.com:9944"), "Sw0rdfish!");
  const std::string file = FileText();
  // Shows that the file was written and read; without it the searches below would also pass on an
  // empty text.
  EXPECT_NE(file.find("saver"), std::string::npos) << file;
  // The encoded value is searched for as well as its key name, so it would be found under another
  // name too.
  for (const std::string& form : {std::string("Sw0rdfish"), std::string("PasswordHex"),
                                  EncryptPassword("Sw0rdfish!", kDefaultPasswordKey)})
    EXPECT_EQ(file.find(form), std::string::npos) << form << " in\n" << file;

  // A later session, with a store of its own.
  TKeychainSecretStore later(keeper.LoggerPtr());
  // New settings and store objects under the same names: the password can only come back through
  // the file and the desktop's store, not from the objects that saved it.
  auto restarted = NewUserSettings(kSettingsOrganization, "tai-keychain-test");
  const TTavAPIConnectionParam loaded = LoadConnectionSettings(keeper.Logger(), *restarted, later);
  EXPECT_EQ(loaded.Password, "Sw0rdfish!");
  EXPECT_TRUE(loaded.SavePassword);
}

TEST_F(SecretStoreTest, OldFormsOfEarlierInstallationsAreMovedIntoTheStoreAtStartUp) {
  struct Case {
    const char* user;
    const char* value;
    std::string stored;
  };
  // Each case has its own user and so its own key in the store; the entry made by the first cannot
  // satisfy the lookup of the second.
  const Case cases[] = {{"hexclerk", "PasswordHex", EncryptPassword("from hex", kDefaultPasswordKey)},
                        {"plainclerk", "Password", "old plain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Clears what the previous case left, so that only one old form is present at a time.
    settings->DeleteNode("TavloraConnection");
    StoreConnection(c.user);
    settings->SetAsString(std::string("TavloraConnection\\") + c.value, c.stored);
    const std::string password = c.value == std::string("Password") ? "old plain" : "from hex";
    // The old form must be on disk before loading, or its absence afterwards would prove nothing.
    ASSERT_NE(FileText().find(c.stored), std::string::npos);

    // Loading does the move itself: this one call returns the password, puts it in the store and
    // removes the old value from the file.
    EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, store).Password, password);
    EXPECT_EQ(PrivateSecretService::Lookup(std::string(c.user) + "@payroll.example.com:9944"), password);
    const std::string file = FileText();
    EXPECT_EQ(file.find(c.stored), std::string::npos) << file;
    // The line break is part of the search because "Password=" alone would also match the end of
    // "SavePassword=", which stays in the file.
    EXPECT_EQ(file.find("\nPassword="), std::string::npos) << file;
    EXPECT_EQ(file.find("PasswordHex"), std::string::npos) << file;
    EXPECT_NE(Logs().find("The saved password was moved into the desktop's secret store"), std::string::npos);
  }
}

// The main job from a terminal, with the password the demo setup kept in
// the store: nothing asks for it, nothing of it is in the settings.
TEST_F(SecretStoreTest, AHeadlessImportReadsTheStoredPassword) {
  test::DemoServer server;
  // An import journal of the test's own: no earlier test's import refuses this one.
  test::ScopedEnv dataHome{"XDG_DATA_HOME", folder / "import-data"};
  const TRedirectionProvider redirection = server.Redirection();
  const std::string sample = std::string(TAI_SOURCE_DIR) + "/samples/extpay.101";
  ASSERT_TRUE(test::StoreDemoCompany(server, *settings, redirection, "HERON", "101", sample));
  // The key holds the port this server got, so it is built at run time.
  EXPECT_EQ(PrivateSecretService::Lookup("demo@127.0.0.1:" + std::to_string(server.Port)), "demo");
  EXPECT_EQ(FileText().find("PasswordHex"), std::string::npos);
  server.Reset();

  std::istringstream nothing;  // no --password-stdin and no terminal: only the store has it
  std::ostringstream out, err;
  EXPECT_EQ(RunImportCommand({"--client", "HERON", "--company", "101", "--batch", "2", sample}, nothing, out, err,
                             *settings, redirection),
            0)
      << err.str();
  EXPECT_NE(out.str().find("Accepted 47, rejected 0 of 47 lines."), std::string::npos) << out.str() << err.str();
}

// The program itself, as a script or a terminal runs it (without a
// terminal here): demo-setup keeps the password in the store, and import
// finds it there with nothing on its standard input.
TEST_F(SecretStoreTest, TheProgramsImportFindsThePasswordItsDemoSetupKeptInTheStore) {
  test::DemoServer server;
  test::ScopedEnv dataHome{"XDG_DATA_HOME", folder / "program-data"};
  const std::string work = folder / "work";
  std::filesystem::create_directories(work);
  // The program is a separate process and cannot be given a TRedirectionProvider as in the test
  // above; the redirection goes as a file into the folder passed to both runs.
  std::filesystem::copy_file(server.WriteRedirection(), work + "/tavlora-aloha-import.red");
  const std::string sample = std::string(TAI_SOURCE_DIR) + "/samples/extpay.101";
  const std::string address = "127.0.0.1:" + std::to_string(server.Port);
  // setsid starts the program in a new session without a controlling terminal, so it cannot prompt
  // there. With -w it waits and passes on the program's exit code, which the check below relies
  // on.
  const TProcessResult setup =
      RunProcess("setsid", {"-w", TAI_PROGRAM, "demo-setup", "--server", address, "--user", "demo", "--password-stdin",
                            "--client", "HERON", "--company", "101", sample},
                 "demo\n", work);
  ASSERT_EQ(setup.ExitCode, 0) << setup.Output;
  EXPECT_EQ(PrivateSecretService::Lookup("demo@" + address), "demo");
  // SetUserSettingsDirectory acts on the test's process only, so the program's file is looked for
  // under XDG_CONFIG_HOME, which PrivateSecretService sets.
  const std::string settingsFile = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quenvale/tavlora-aloha-import.conf";
  ASSERT_TRUE(std::filesystem::exists(settingsFile));
  std::ifstream in(settingsFile, std::ios::binary);
  const std::string settingsText((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(settingsText.find("PasswordHex"), std::string::npos) << settingsText;
  EXPECT_NE(settingsText.find("SavePassword="), std::string::npos) << settingsText;
  server.Reset();

  // Neither server, user nor password is given, and standard input is empty: the first two must
  // come from the settings, the password from the store.
  const TProcessResult import = RunProcess(
      "setsid", {"-w", TAI_PROGRAM, "import", "--client", "HERON", "--company", "101", "--batch", "2", sample}, "",
      work);
  EXPECT_EQ(import.ExitCode, 0) << import.Output;
  EXPECT_NE(import.Output.find("Accepted 47, rejected 0 of 47 lines."), std::string::npos) << import.Output;
}

// No secret store on the session bus: nothing is kept, nothing readable
// is written, and the store says so in the log once, with its own message.
class NoSecretStoreTest : public SecretStoreTest {
 protected:
  // Repeats the base's steps instead of calling it, since the base skips in exactly the mode this
  // class needs.
  void SetUp() override {
    TAI_NEED_KEYCHAIN_MODE(false);
    SetUserSettingsDirectory(folder.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-keychain-test");
  }
};

TEST_F(NoSecretStoreTest, NothingIsKeptAndTheObfuscatedFormOnlyWithTheSetting) {
  QElapsedTimer took;
  took.start();
  // This call alone must cause the message checked below, as nothing else has used the store yet.
  EXPECT_FALSE(store.Available());
  EXPECT_LT(took.elapsed(), 5000);  // the bus says at once that no one has the name
  EXPECT_NE(Logs().find("The desktop's secret store could not read the saved password: "), std::string::npos)
      << Logs();

  // The port keeps its default; no key is looked up in this test, so its value does not matter.
  TTavAPIConnectionParam params;
  params.APIServerAddress = "payroll.example.com";
  params.Username = "clerk";
  params.Password = "Sw0rdfish!";
  params.SavePassword = true;
  SaveConnectionSettings(params, *settings, store);
  EXPECT_EQ(FileText().find("PasswordHex"), std::string::npos) << FileText();
  // SavePassword was on, yet loading gives an empty password rather than an error.
  EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, store).Password, "");

  settings->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
  // The same parameters are saved again, so the setting alone accounts for the different result.
  SaveConnectionSettings(params, *settings, store);
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\PasswordHex"),
            EncryptPassword("Sw0rdfish!", kDefaultPasswordKey));
  // Here the encoded value is read from the settings, with no store to move it to.
  EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, store).Password, "Sw0rdfish!");
  EXPECT_EQ(FileText().find("Sw0rdfish"), std::string::npos);
  EXPECT_EQ(Logs().find("Sw0rdfish"), std::string::npos);
}

}  // namespace
}  // namespace tai
