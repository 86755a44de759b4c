// The saved password in Windows' Credential Manager: a generic credential
// "tavlora-aloha-import/<user>@<host>:<port>" read back through the
// Credential API itself, and nothing of the password in the registry.
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include <string>

#include "common/base/kwsettingsqt.h"
#include "common/base/widestring.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"
#include "common/tavapi/connectionsettings.h"
#include "common/tavapi/credentialsecretstore.h"

namespace tai {
namespace {

// The credential as the Credential Manager holds it.
struct TCredential {
  // Stays false when the read fails, with the other fields zero or empty.
  bool Found = false;
  DWORD Type = 0;
  DWORD Persist = 0;
  std::string UserName;
  std::string Blob;
};

TCredential ReadCredential(const std::string& target) {
  TCredential result;
  PCREDENTIALW credential = nullptr;
  // Any failure counts as not found. On success the API allocates the structure, which has to be
  // released with CredFree.
  if (!::CredReadW(WideFromUtf8(target).c_str(), CRED_TYPE_GENERIC, 0, &credential)) return result;
  result.Found = true;
  result.Type = credential->Type;
  result.Persist = credential->Persist;
  // The API may return a null user name, which must not be converted.
  if (credential->UserName) result.UserName = Utf8FromWide(credential->UserName);
  // The blob has a length and no terminator, so it is copied by size, and before CredFree gives
  // the memory back.
  result.Blob.assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  ::CredFree(credential);
  return result;
}

// Every value under the registry key and its subkeys, as "name=text" lines
// (strings as they are, other types as their bytes).
std::string RegistryText(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  // A missing key yields an empty text, not an error.
  if (::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string text;
  // Enumeration goes by index until the call no longer succeeds. Both lengths are input and
  // output, so they are set anew for each value; otherwise the length of one value would limit the
  // next.
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameLength = 512, type = 0;
    BYTE data[8192];
    DWORD size = sizeof data;
    if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    std::string value = type == REG_SZ ? Utf8FromWide(reinterpret_cast<const wchar_t*>(data))
                                       : std::string(reinterpret_cast<const char*>(data), size);
    text += Utf8FromWide(name) + "=" + value + "\n";
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameLength = 512;
    if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The subkey's name is relative to the open key, so the recursion must come before that key is
    // closed.
    text += RegistryText(key, name);
  }
  ::RegCloseKey(key);
  return text;
}

// The cases run side by side, each as a program of its own: each has a
// registry key and a user of its own and removes only those.
class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the application name, which gives each case its own key. The key
    // is deleted before the settings are opened, so remains of an aborted run cannot influence the
    // case.
    application = std::string("tai-credential-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    key = L"Software\\Quenvale\\" + WideFromUtf8(application);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    settings = NewUserSettings(kSettingsOrganization, application);
  }
  void TearDown() override {
    // The user is empty if the case stopped before choosing one. Deleting an entry that is already
    // gone is harmless, so this also works after a case that deleted its own.
    if (!user.empty()) store.Delete(user + "@payroll.example.com:9944");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  }
  std::string Logs() const {
    std::string all;
    for (const auto& line : devLog) all += line;
    return all;
  }

  std::string application;
  std::wstring key;
  std::string user;  // whose credential the case writes
  IkwSettingsPtr settings;
  TCommonLoggerKeeper keeper;
  // Declared before the sink that writes into it, and so destroyed after it.
  std::vector<std::string> devLog;
  ScopedEventSink dev{keeper.StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devLog))};
  TCredentialSecretStore store{keeper.LoggerPtr()};
};

TEST_F(CredentialStoreTest, EntriesAreGenericCredentialsKeptReadAndDeleted) {
  user = "entries";
  const std::string entry = user + "@payroll.example.com:9944";
  const std::string target = "tavlora-aloha-import/" + entry;
  EXPECT_EQ(store.TargetName(entry), target);
  EXPECT_TRUE(store.Available());
  EXPECT_EQ(store.Read(entry).Answer, TSecretAnswer::NotFound);
  // The second secret is written over the first without a delete in between. It contains spaces
  // and characters of two and three UTF-8 bytes, and the blob must hold exactly those bytes.
  for (const std::string secret : {"Sw0rdfish!", "p\xC3\xA4ss w\xC3\xB6rd \xE2\x82\xAC"}) {
    ASSERT_EQ(store.Write(entry, secret), TSecretAnswer::Done);
    const TCredential held = ReadCredential(target);
    ASSERT_TRUE(held.Found);
    EXPECT_EQ(held.Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(held.Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    // The user name is the part of the entry before the @.
    EXPECT_EQ(held.UserName, "entries");
    EXPECT_EQ(held.Blob, secret);
    const TSecretRead read = store.Read(entry);
    EXPECT_EQ(read.Answer, TSecretAnswer::Done);
    EXPECT_EQ(read.Secret, secret);
  }
  EXPECT_EQ(store.Delete(entry), TSecretAnswer::Done);
  EXPECT_FALSE(ReadCredential(target).Found);
  EXPECT_EQ(store.Read(entry).Answer, TSecretAnswer::NotFound);
  EXPECT_EQ(store.Delete(entry), TSecretAnswer::Done);  // nothing left to delete
  // The log is searched after all operations, so a secret written by any of them would be found.
  EXPECT_EQ(Logs().find("Sw0rdfish"), std::string::npos);
}

TEST_F(CredentialStoreTest, ASavedPasswordIsInTheCredentialManagerAndNothingOfItInTheRegistry) {
  user = "saver";
  TTavAPIConnectionParam params;
  params.APIServerAddress = "payroll.example.com";
  params.APIServerPort = 9944;
  params.Username = user;
  params.Password = "Sw0rdfish!";
  params.SavePassword = true;
  SaveConnectionSettings(params, *settings, store);
  EXPECT_EQ(ReadCredential("tavlora-aloha-import/saver@payroll.example.com:9944").Blob, "Sw0rdfish!");
  const std::string registry = RegistryText(HKEY_CURRENT_USER, key);
  // Shows that the dump covers the key the settings really use; without it, the absence checks
  // below would also pass on an empty text.
  EXPECT_NE(registry.find("Username=saver"), std::string::npos) << registry;
  // Looks for the plain password, the name of the value that could hold it, and its encrypted
  // form.
  for (const std::string& form : {std::string("Sw0rdfish"), std::string("PasswordHex"),
                                  EncryptPassword("Sw0rdfish!", kDefaultPasswordKey)})
    EXPECT_EQ(registry.find(form), std::string::npos) << form << " in\n" << registry;

  // A later session, with a store of its own.
  TCredentialSecretStore later(keeper.LoggerPtr());
  // New store and settings objects make sure that the password comes from what was saved, not from
  // memory.
  auto restarted = NewUserSettings(kSettingsOrganization, application);
  const TTavAPIConnectionParam loaded = LoadConnectionSettings(keeper.Logger(), *restarted, later);
  EXPECT_EQ(loaded.Password, "Sw0rdfish!");
  EXPECT_TRUE(loaded.SavePassword);
}

// An earlier installation kept the password in the registry in its
// obfuscated form: the first start moves it into the Credential Manager.
TEST_F(CredentialStoreTest, AnEarlierInstallationsPasswordInTheRegistryMovesIntoTheCredentialManager) {
  user = "hexclerk";
  settings->SetAsString("TavloraConnection\\APIServerAddress", "payroll.example.com");
  settings->SetAsInteger("TavloraConnection\\APIServerPort", 9944);
  settings->SetAsString("TavloraConnection\\Username", user);
  settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
  // The old form is produced with the same function and key that loading has to reverse.
  const std::string hex = EncryptPassword("from hex", kDefaultPasswordKey);
  settings->SetAsString("TavloraConnection\\PasswordHex", hex);
  // Confirms that the old value is really in the registry, so its later absence means that it was
  // removed.
  ASSERT_NE(RegistryText(HKEY_CURRENT_USER, key).find(hex), std::string::npos);

  // Loading alone does the move; nothing is saved explicitly in between.
  EXPECT_EQ(LoadConnectionSettings(keeper.Logger(), *settings, store).Password, "from hex");
  EXPECT_EQ(ReadCredential("tavlora-aloha-import/hexclerk@payroll.example.com:9944").Blob, "from hex");
  const std::string registry = RegistryText(HKEY_CURRENT_USER, key);
  EXPECT_EQ(registry.find(hex), std::string::npos) << registry;
  EXPECT_EQ(registry.find("PasswordHex"), std::string::npos) << registry;
}

}  // namespace
}  // namespace tai
