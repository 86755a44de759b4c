// The connection settings in a real settings file of a temporary directory,
// the saved password's encryption and the connection page's rules.
#include "common/tavapi/connectionsettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <fstream>
#include <map>

#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"
#include "common/tavapi/tavapikey.h"
#include "tests/common/messageof.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

using test::MessageOf;


TEST(PasswordEncryption, IsAes128EcbWithZeroFilledBlocksInUpperCaseHex) {
  // The FIPS-197 example: one block with key 00 01 ... 0F.
  const std::string fipsKey("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
  const std::string fipsPlain("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
  EXPECT_EQ(EncryptPassword(fipsPlain, fipsKey), "69C4E0D86A7B0430D8CDB78070B4C55A");

  struct Case {
    std::string password;
    size_t hexDigits;
  };
  const Case cases[] = {{"", 0},
                        {"a", 32},
                        {"sixteen-chars-pw", 32},
                        {"seventeen-chars-p", 64},
                        {"p\xC3\xA4ss w\xC3\xB6rd", 32}};
  for (const Case& c : cases) {
    std::string hex = EncryptPassword(c.password, kDefaultPasswordKey);
    EXPECT_EQ(hex.size(), c.hexDigits) << c.password;
    EXPECT_EQ(UpperCase(hex), hex);
    EXPECT_EQ(DecryptPassword(hex, kDefaultPasswordKey), c.password);
  }
  // The last block is filled with zero bytes, and a zero byte ends the password.
  EXPECT_EQ(EncryptPassword("a", kDefaultPasswordKey), EncryptPassword(std::string("a\0\0", 3), kDefaultPasswordKey));
  // The key is its first 16 bytes, filled with zero bytes.
  EXPECT_EQ(EncryptPassword("pw", "Kilo.Marble"), EncryptPassword("pw", std::string("Kilo.Marble\0\0", 13)));
  EXPECT_EQ(EncryptPassword("pw", "0123456789abcdefXYZ"), EncryptPassword("pw", "0123456789abcdef"));
  EXPECT_NE(EncryptPassword("pw", "Kilo.Marble"), EncryptPassword("pw", "kilo.marble"));
}

TEST(PasswordEncryption, RefusesWhatIsNotWholeBlocksOfHex) {
  // The cases are cut from this block of 32 digits: 30 digits are 15 bytes and 34 are 17, neither
  // a whole number of blocks. For bad digits the message names the failing pair, wherever it
  // stands.
  const std::string block = EncryptPassword("secret", kDefaultPasswordKey);
  const std::pair<std::string, std::string> cases[] = {
      {"ABC", "Invalid buffer size for decryption"},  // two bytes, the last from one digit
      {block.substr(0, 30), "Invalid buffer size for decryption"},
      {block + "00", "Invalid buffer size for decryption"},
      {"ZZ" + block.substr(2), "'ZZ' is not a valid integer value"},
      {std::string(30, '0') + "0g", "'0g' is not a valid integer value"},
  };
  for (const auto& [hex, message] : cases) {
    EXPECT_EQ(MessageOf([&] { DecryptPassword(hex, kDefaultPasswordKey); }), message) << hex;
  }
  // No digits are zero whole blocks, so this is valid input and the counterpart of encrypting an
  // empty password.
  EXPECT_EQ(DecryptPassword("", kDefaultPasswordKey), "");
}

// Gives each test its own settings file in a temporary directory, a captured development log, and
// two secret stores: one that is there and one that behaves like a desktop without a store. Tests
// write through SaveConnectionSettings or set old values by hand, then look at the settings, the
// raw file, the store and the log.
class ConnectionSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory must be set before the next two calls, so that the settings and their file
    // name refer to the temporary directory rather than to the user's own settings.
    SetUserSettingsDirectory(dir);
    settings = NewUserSettings(kSettingsOrganization, "tai-connection-test");
    fileName = UserSettingsFileName(kSettingsOrganization, "tai-connection-test");
  }

  // Reads the bytes of the file instead of asking the settings object, so a password is found
  // there whatever value name it was written under.
  std::string FileText() const {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Tests compare the complete list, so a leftover Password or PasswordHex fails them just as a
  // missing value does.
  std::vector<std::string> StoredNames() const {
    auto names = settings->GetValueNames("TavloraConnection");
    std::vector<std::string> result;
    for (int i = 0; i < names->Count(); ++i) result.push_back(names->Strings(i));
    return result;
  }
  std::string Logs() const {
    std::string all;
    for (const auto& line : devLog) all += line;
    return all;
  }

  // Declaration order matters from here on. dir is taken from folder, and dev attaches to keeper's
  // logger and writes into devLog, so folder, keeper and devLog must be built earlier and
  // destroyed later than the members that use them.
  test::TempFolder folder;
  std::string dir{folder.Path()};
  std::string fileName;
  IkwSettingsPtr settings;
  TCommonLoggerKeeper keeper;
  std::vector<std::string> devLog;
  ScopedEventSink dev{keeper.StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devLog))};
  TMemorySecretStore store;
  // Constructed with false, the store reports itself as not available, which sends saving and
  // loading down the path without a store.
  TMemorySecretStore noStore{false};
};

TTavAPIConnectionParam Params(std::string password, bool save) {
  TTavAPIConnectionParam p;
  // The port 9944 differs from the default 9943, so a port that was lost on the way shows up as a
  // difference instead of passing by accident.
  p.APIServerAddress = "api.example.com";
  p.APIServerPort = 9944;
  p.Username = "clerk@bureau";
  p.Password = std::move(password);
  p.SavePassword = save;
  return p;
}

void ExpectSameParams(const TTavAPIConnectionParam& got, const TTavAPIConnectionParam& expected) {
  EXPECT_EQ(got.APIServerAddress, expected.APIServerAddress);
  EXPECT_EQ(got.APIServerPort, expected.APIServerPort);
  EXPECT_EQ(got.Username, expected.Username);
  EXPECT_EQ(got.Password, expected.Password);
  EXPECT_EQ(got.SavePassword, expected.SavePassword);
}

// A store entry is named user@host:port. The user name here contains an @ itself, which is kept as
// it is, hence the two @ signs.
const std::string kSecretKey = "clerk@bureau@api.example.com:9944";

TEST_F(ConnectionSettingsTest, ASavedPasswordIsKeptInTheSecretStoreAndNowhereInTheSettings) {
  SaveConnectionSettings(Params("Sw0rdfish!", true), *settings, store);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"APIServerAddress", "APIServerPort", "SavePassword", "Username"}));
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\APIServerPort"), "9944");
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\SavePassword"), "1");
  EXPECT_EQ(store.Entries(), (std::map<std::string, std::string>{{kSecretKey, "Sw0rdfish!"}}));
  EXPECT_EQ(FileText().find("Sw0rdfish"), std::string::npos);
  EXPECT_EQ(FileText().find(EncryptPassword("Sw0rdfish!", kDefaultPasswordKey)), std::string::npos);

  auto restarted = NewUserSettings(kSettingsOrganization, "tai-connection-test");
  const size_t logged = devLog.size();
  ExpectSameParams(LoadConnectionSettings(keeper.Logger(), *restarted, store), Params("Sw0rdfish!", true));
  EXPECT_EQ(devLog.size(), logged) << Logs();  // loading what reads logs nothing
  EXPECT_EQ(Logs().find("Sw0rdfish"), std::string::npos);
}

TEST_F(ConnectionSettingsTest, WithoutSavePasswordNoPasswordIsKept) {
  SaveConnectionSettings(Params("Sw0rdfish!", true), *settings, store);
  // The two old forms are put in by hand, since saving with a store writes neither. The next save,
  // with SavePassword off, has to remove both of them along with the store's entry.
  settings->SetAsString("TavloraConnection\\Password", "legacy");
  settings->SetAsString("TavloraConnection\\PasswordHex", EncryptPassword("legacy", kDefaultPasswordKey));
  SaveConnectionSettings(Params("Sw0rdfish!", false), *settings, store);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"APIServerAddress", "APIServerPort", "SavePassword", "Username"}));
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\SavePassword"), "0");
  EXPECT_TRUE(store.Entries().empty());  // unchecking deletes the entry
  // The password given to the last save is gone: loading yields an empty one, while the address,
  // port and user are still there.
  ExpectSameParams(LoadConnectionSettings(keeper.Logger(), *settings, store), Params("", false));
}

TEST_F(ConnectionSettingsTest, ChangingTheServerOrUserMovesTheEntryToItsNewName) {
  SaveConnectionSettings(Params("Sw0rdfish!", true), *settings, store);
  TTavAPIConnectionParam other = Params("Sw0rdfish!", true);
  other.Username = "clerk2";
  SaveConnectionSettings(other, *settings, store);
  // Comparing the whole map shows that the entry under the old name is gone as well as that the
  // new one exists. Otherwise each change of user or port would leave a password behind.
  EXPECT_EQ(store.Entries(), (std::map<std::string, std::string>{{"clerk2@api.example.com:9944", "Sw0rdfish!"}}));
  other.APIServerPort = 9943;
  SaveConnectionSettings(other, *settings, store);
  EXPECT_EQ(store.Entries(), (std::map<std::string, std::string>{{"clerk2@api.example.com:9943", "Sw0rdfish!"}}));
  other.Password = "";  // an emptied password is no saved password
  SaveConnectionSettings(other, *settings, store);
  EXPECT_TRUE(store.Entries().empty());
}

// Without a secret store the password is kept for the session only, unless
// AllowObfuscatedPassword asks for the old PasswordHex form; with a store,
// the store is used all the same.
TEST_F(ConnectionSettingsTest, WithoutAStoreThePasswordIsKeptOnlyWhereTheSettingAllowsIt) {
  struct Case {
    const char* allow;  // nullptr: absent
    bool storeThere;
    bool hexWritten;
  };
  // An absent setting and "0" both mean that no hex is written. In the last case the setting is
  // "1" but a store is there, so the password goes to the store and PasswordHex stays empty.
  const Case cases[] = {{nullptr, false, false}, {"0", false, false}, {"1", false, true}, {"1", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allow ? c.allow : "absent") + (c.storeThere ? " with a store" : " without a store"));
    settings->DeleteNode("TavloraConnection");
    if (c.allow) settings->SetAsString("TavloraConnection\\AllowObfuscatedPassword", c.allow);
    TMemorySecretStore caseStore(c.storeThere);
    SaveConnectionSettings(Params("Sw0rdfish!", true), *settings, caseStore);
    EXPECT_EQ(settings->GetAsString("TavloraConnection\\PasswordHex"),
              c.hexWritten ? EncryptPassword("Sw0rdfish!", kDefaultPasswordKey) : "");
    EXPECT_EQ(caseStore.Entries().size(), c.storeThere ? 1u : 0u);
    EXPECT_EQ(FileText().find("Sw0rdfish"), std::string::npos);
    // The operator's choice is remembered even where the password itself could not be kept.
    EXPECT_EQ(settings->GetAsString("TavloraConnection\\SavePassword"), "1");
    // Where neither place holds the password, loading returns an empty one without raising, and it
    // has to be typed again.
    const bool kept = c.storeThere || c.hexWritten;
    EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, caseStore).Password, kept ? "Sw0rdfish!" : "");
  }
}

// Earlier installations kept the password in the settings: PasswordHex, or
// plain Password before that. Read in that order, it is moved into the
// store as soon as it is read (and the old form deleted); without a store
// the settings stay as they are until the next save.
TEST_F(ConnectionSettingsTest, AnOldFormIsReadAndMovedIntoTheStore) {
  struct Case {
    const char* name;
    const char* hexOf;  // the password PasswordHex holds; nullptr: none
    const char* plain;  // Password; nullptr: none
    const char* loaded;
    bool badHex = false;  // a PasswordHex that does not decrypt
  };
  // Where two forms exist the loaded password shows which one won: PasswordHex goes before
  // Password, and Password is the fallback when PasswordHex does not decrypt.
  const Case cases[] = {
      {"PasswordHex", "from hex", nullptr, "from hex"},
      {"plain Password", nullptr, "old plain", "old plain"},
      {"both", "from hex", "old plain", "from hex"},
      {"a PasswordHex that does not read", nullptr, "old plain", "old plain", true},
  };
  for (const Case& c : cases) {
    for (bool storeThere : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (storeThere ? " with a store" : " without a store"));
      settings->DeleteNode("TavloraConnection");
      settings->SetAsString("TavloraConnection\\APIServerAddress", "api.example.com");
      settings->SetAsInteger("TavloraConnection\\APIServerPort", 9944);
      settings->SetAsString("TavloraConnection\\Username", "clerk@bureau");
      settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
      if (c.hexOf)
        settings->SetAsString("TavloraConnection\\PasswordHex", EncryptPassword(c.hexOf, kDefaultPasswordKey));
      // "0011" is valid hex but just two bytes, not a block of 16, so decrypting it fails and
      // loading has to go on to the plain Password.
      if (c.badHex) settings->SetAsString("TavloraConnection\\PasswordHex", "0011");
      if (c.plain) settings->SetAsString("TavloraConnection\\Password", c.plain);
      TMemorySecretStore caseStore(storeThere);

      // Loading has a side effect here: besides returning the password it writes it to the store
      // and deletes the old values, which the checks below look for.
      ExpectSameParams(LoadConnectionSettings(keeper.Logger(), *settings, caseStore), Params(c.loaded, true));
      if (storeThere) {
        EXPECT_EQ(caseStore.Entries(), (std::map<std::string, std::string>{{kSecretKey, c.loaded}}));
        EXPECT_EQ(StoredNames(),
                  (std::vector<std::string>{"APIServerAddress", "APIServerPort", "SavePassword", "Username"}));
        EXPECT_NE(Logs().find("The saved password was moved into the desktop's secret store"), std::string::npos);
      } else {
        // Without a store loading changes nothing. PasswordHex is empty just in the case that
        // never set it, and even one that cannot be decrypted stays in place.
        EXPECT_EQ(settings->GetAsString("TavloraConnection\\PasswordHex").empty(), !c.hexOf && !c.badHex);
        EXPECT_EQ(settings->GetAsString("TavloraConnection\\Password"), c.plain ? c.plain : "");
      }
    }
  }
}

TEST_F(ConnectionSettingsTest, TheStoresEntryWinsOverAnOldFormWhichIsDeleted) {
  settings->SetAsString("TavloraConnection\\APIServerAddress", "api.example.com");
  settings->SetAsInteger("TavloraConnection\\APIServerPort", 9944);
  settings->SetAsString("TavloraConnection\\Username", "clerk@bureau");
  settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
  // The three sources hold three different passwords, so the result tells which one was used:
  // "current" from the store, "stale" from PasswordHex or "staler" from Password.
  settings->SetAsString("TavloraConnection\\PasswordHex", EncryptPassword("stale", kDefaultPasswordKey));
  settings->SetAsString("TavloraConnection\\Password", "staler");
  store.Write(kSecretKey, "current");
  EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, store).Password, "current");
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"APIServerAddress", "APIServerPort", "SavePassword", "Username"}));
  // Deleting the old forms must not first copy them over the store's newer entry.
  EXPECT_EQ(store.Entries().at(kSecretKey), "current");
}

TEST_F(ConnectionSettingsTest, AValueThatCannotBeReadIsLoggedAndTheOthersStillLoad) {
  SaveConnectionSettings(Params("Sw0rdfish!", true), *settings, noStore);
  settings->SetAsString("TavloraConnection\\PasswordHex", "0011");
  settings->SetAsString("TavloraConnection\\APIServerPort", "not a port");
  TTavAPIConnectionParam expected = Params("", true);
  expected.APIServerPort = 9943;  // a port that is not a number reads as the default
  ExpectSameParams(LoadConnectionSettings(keeper.Logger(), *settings, noStore), expected);
  EXPECT_NE(Logs().find("Invalid buffer size for decryption"), std::string::npos) << Logs();

  // One byte is not a whole block either, yet the message is about the digits: the digits are
  // converted before the size is checked.
  settings->SetAsString("TavloraConnection\\PasswordHex", "XY");
  EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, noStore).Password, "");
  EXPECT_NE(Logs().find("'XY' is not a valid integer value"), std::string::npos) << Logs();
}

TEST_F(ConnectionSettingsTest, ThePasswordKeyIsASettingAndChangingItReEncryptsTheSavedPassword) {
  // The password key matters just for the PasswordHex form, so the test needs this setting
  // together with the store that is not available.
  settings->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
  EXPECT_EQ(PasswordKey(*settings), "Kilo.Marble");
  SaveConnectionSettings(Params("Sw0rdfish!", true), *settings, noStore);
  const std::string oldHex = settings->GetAsString("TavloraConnection\\PasswordHex");

  // Changing the key has to decrypt the saved password with the old key and encrypt it with the
  // new one. Storing the new key alone would leave a PasswordHex that no longer gives back the
  // password.
  SetPasswordKey(*settings, "a site's own key");
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\PasswordKey"), "a site's own key");
  EXPECT_EQ(PasswordKey(*settings), "a site's own key");
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\PasswordHex"), EncryptPassword("Sw0rdfish!", "a site's own key"));
  EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, noStore).Password, "Sw0rdfish!");
  SaveConnectionSettings(Params("changed", true), *settings, noStore);  // saving uses the key in force
  EXPECT_EQ(DecryptPassword(settings->GetAsString("TavloraConnection\\PasswordHex"), "a site's own key"), "changed");

  SetPasswordKey(*settings, "");  // back to the default
  // An empty key removes the value instead of storing an empty text, so PasswordKey returns to the
  // default, and the saved password is encrypted again to match.
  EXPECT_EQ(settings->GetValueNames("TavloraConnection")->IndexOf("PasswordKey"), -1);
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\PasswordHex"), EncryptPassword("changed", "Kilo.Marble"));
  // Both texts were made with the default key, so they differ because the password itself changed
  // in between.
  EXPECT_NE(oldHex, settings->GetAsString("TavloraConnection\\PasswordHex"));

  settings->SetAsString("TavloraConnection\\PasswordHex", "ABC");
  // The old PasswordHex has to be decrypted before the new key is stored. "ABC" fails at that
  // step, so the error leaves the key as it was.
  EXPECT_EQ(MessageOf([&] { SetPasswordKey(*settings, "other"); }), "Invalid buffer size for decryption");
  EXPECT_EQ(PasswordKey(*settings), "Kilo.Marble");  // nothing changed
}

TEST_F(ConnectionSettingsTest, TheApplicationKeyIsASettingWithTheBuiltInDefault) {
  settings->SetAsString("TavloraConnection\\ApplicationKey", "SITE-KEY");
  ApplyStoredApplicationKey(*settings);
  EXPECT_EQ(TavApplicationKey(), "SITE-KEY");
  // With the setting gone, applying again must bring the built-in key back rather than keep
  // "SITE-KEY". The key is global to the program, so this also leaves it at its default for tests
  // that run later.
  settings->DeleteValue("TavloraConnection\\ApplicationKey");
  ApplyStoredApplicationKey(*settings);
  EXPECT_EQ(TavApplicationKey(), "TAVLORA-ALOHA-IMPORT");
}

TEST(ConnectionAddress, ReadsHostAndPortFromTheAddressText) {
  const std::string portProblem = "The port after the colon must be a number from 1 to 65535";
  struct Case {
    std::string text;
    std::string host;
    int32_t port;  // 0: the address does not read
  };
  // A single colon separates host and port; with more than one colon the whole text is the host
  // and the port is the default 9943. Blanks are trimmed at the ends of the text but not before
  // the colon, so "server :9944" gives the host "server ". The port must be a number from 1 to
  // 65535, and a text that fails this still yields its host.
  const Case cases[] = {
      {"host", "host", 9943},
      {"host:9943", "host", 9943},
      {"host:65535", "host", 65535},
      {"host:1", "host", 1},
      {"  server:9944 \t", "server", 9944},
      {" 10.0.0.5 ", "10.0.0.5", 9943},
      {"a:b:c", "a:b:c", 9943},  // taken whole
      {"server :9944", "server ", 9944},
      // Not yet an address, as while "host:9944" is being typed, or never one.
      {":", "", 0},
      {"host:", "host", 0},
      {"host:x", "host", 0},
      {"host:x1", "host", 0},
      {"host:0", "host", 0},
      {"host:-1", "host", 0},
      {"host:65536", "host", 0},
      {"host:99999999999999999999", "host", 0},
  };
  for (const Case& c : cases) {
    const TAPIServerAddress address = ParseAPIServerAddress(c.text);
    EXPECT_EQ(address.Host, c.host) << c.text;
    if (c.port != 0) {
      EXPECT_TRUE(address.IsValid()) << c.text << ": " << address.Problem;
      EXPECT_EQ(address.Port, c.port) << c.text;
      EXPECT_EQ(ConnectionParamsFromTexts(c.text, "u", "p", true).APIServerPort, c.port) << c.text;
    } else {
      EXPECT_FALSE(address.IsValid()) << c.text;
      EXPECT_EQ(address.Problem, portProblem) << c.text;
      // The three entry points must agree on a bad address: parsing reports a Problem, building
      // the parameters raises the same text, and the completeness check answers false without
      // raising.
      EXPECT_EQ(MessageOf([&] { ConnectionParamsFromTexts(c.text, "u", "p", true); }), portProblem) << c.text;
      EXPECT_FALSE(IsConnectionComplete(c.text, "u", "p")) << c.text;
    }
  }
  // The default port is left out, and parsing "server" puts 9943 back, so formatting and parsing
  // are inverse for both forms.
  EXPECT_EQ(FormatAPIServerAddress("server", 9943), "server");
  EXPECT_EQ(FormatAPIServerAddress("server", 9944), "server:9944");

  TTavAPIConnectionParam p = ConnectionParamsFromTexts(" server:1 ", "  clerk ", " pw ", true);
  EXPECT_EQ(p.APIServerAddress, "server");
  EXPECT_EQ(p.APIServerPort, 1);
  EXPECT_EQ(p.Username, "clerk");
  EXPECT_EQ(p.Password, " pw ");  // never trimmed
  EXPECT_TRUE(p.SavePassword);
}

TEST(ConnectionAddress, IsCompleteWithAnAddressAUserAndAPassword) {
  struct Case {
    std::string address, user, password;
    bool complete;
  };
  // This check is stricter than parsing: "a:b:c" reads as a host but does not count as complete. A
  // user name of blanks counts as empty, because user names are trimmed; a password of one blank
  // counts as given, because passwords are not.
  const Case cases[] = {
      {"server", "clerk", "pw", true},      {"server:9944", "clerk", "pw", true},
      {"server:", "clerk", "pw", false},    {"a:b:c", "clerk", "pw", false},
      {"  ", "clerk", "pw", false},         {"server", " ", "pw", false},
      {"server", "clerk", "", false},       {"server", "clerk", " ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsConnectionComplete(c.address, c.user, c.password), c.complete)
        << c.address << "|" << c.user << "|" << c.password;
  }
}

TEST(ConnectionAddress, HelpTextHasItsSixteenLinesEndedByCrLf) {
  std::string text = APIServerAddressHelpText();
  ASSERT_TRUE(EndsWith(text, "\r\n"));
  // Once the CR LF pairs are taken out, no single CR or LF may be left over.
  EXPECT_EQ(ReplaceAll(text, "\r\n", "").find_first_of("\r\n"), std::string::npos);
  // The final CR LF is cut off first, as it would otherwise produce an empty 17th line. Splitting
  // at LF leaves a CR at the end of the other lines, which TrimRight removes below together with
  // trailing blanks.
  std::vector<std::string> lines = SplitString(text.substr(0, text.size() - 2), '\n');
  for (std::string& line : lines) line = TrimRight(line);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "Please contact your service bureau to obtain this address.");
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(StartsWith(lines[2], "Service Bureau: The Tavlora API service is configured"));
  EXPECT_EQ(lines[5], "1.       Is the API server name correct? Check with your Service Bureau.");
  EXPECT_EQ(lines[9], "Servername and TCP port override:");
  EXPECT_EQ(lines[13], "4.       You can specify the custom TCP port in the API server field using the syntax below");
  EXPECT_EQ(lines[14], "         tavlora-api.example.com:<TCPPORT>");
  EXPECT_EQ(lines[15], "         like tavlora-api.example.com:9944");
}

}  // namespace
}  // namespace tai
