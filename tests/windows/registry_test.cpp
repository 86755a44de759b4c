// The settings store in the registry, as Windows keeps it: every value the
// program writes is a string (REG_SZ) under
// HKEY_CURRENT_USER\Software\Quenvale\<the executable's name>, and a number
// value an earlier installation or an administrator left (REG_DWORD) reads
// as its decimal text.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/base/kwsettingsqt.h"
#include "common/base/widestring.h"

namespace tai {
namespace {

// The test program's own key, as the program's is named after its
// executable; and the key of the case that reads DWORDs (the cases run side
// by side, each as a program of its own, so each has a key of its own).
const std::wstring kKey = L"Software\\Quenvale\\test_windows";
const char* const kDwordApplication = "tai-registry-dword-test";
const std::wstring kDwordKey = L"Software\\Quenvale\\" + WideFromUtf8(kDwordApplication);

// The registry's type and text of a value under a key.
struct TStored {
  DWORD Type = REG_NONE;
  std::wstring Text;
  DWORD Number = 0;
};

TStored Stored(const std::wstring& parent, const std::wstring& subkey, const std::wstring& name) {
  TStored stored;
  BYTE data[4096] = {};
  DWORD size = sizeof data;
  const std::wstring key = subkey.empty() ? parent : parent + L"\\" + subkey;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY, &stored.Type, data, &size) !=
      ERROR_SUCCESS)
    return {};
  if (stored.Type == REG_SZ) stored.Text = reinterpret_cast<const wchar_t*>(data);
  if (stored.Type == REG_DWORD) stored.Number = *reinterpret_cast<const DWORD*>(data);
  return stored;
}

class RegistryStoreTest : public ::testing::Test {
 protected:
  // The case's key, empty at the start and removed at the end.
  void Own(const std::wstring& key) {
    key_ = key;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  void TearDown() override {
    if (!key_.empty()) ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }

 private:
  std::wstring key_;
};

TEST_F(RegistryStoreTest, TheProgramsValuesAreStringsUnderItsExecutablesKey) {
  Own(kKey);
  EXPECT_EQ(SettingsApplicationName(), "test_windows");
  EXPECT_EQ(UserSettingsFileName(kSettingsOrganization, SettingsApplicationName()),
            "\\HKEY_CURRENT_USER\\Software\\Quenvale\\test_windows");
  IkwSettingsPtr settings = NewApplicationSettings();
  settings->SetAsString("TavloraConnection\\APIServerAddress", "payroll.example.com");
  settings->SetAsInteger("TavloraConnection\\APIServerPort", 9944);
  settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
  settings->SetAsString("PerClientSettings\\1\\EDCodeMapping\\DataPacket", "<DATAPACKET Version=\"2.0\"/>");

  for (const auto& [subkey, name, text] :
       {std::tuple{L"TavloraConnection", L"APIServerAddress", L"payroll.example.com"},
        {L"TavloraConnection", L"APIServerPort", L"9944"},
        {L"TavloraConnection", L"SavePassword", L"1"},
        {L"PerClientSettings\\1\\EDCodeMapping", L"DataPacket", L"<DATAPACKET Version=\"2.0\"/>"}}) {
    const TStored stored = Stored(kKey, subkey, name);
    EXPECT_EQ(stored.Type, static_cast<DWORD>(REG_SZ)) << std::string(name, name + wcslen(name));
    EXPECT_EQ(stored.Text, text);
  }
}

TEST_F(RegistryStoreTest, ANumberLeftAsADwordReadsAsItsDecimalText) {
  Own(kDwordKey);
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (kDwordKey + L"\\TavloraConnection").c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD port = 9944, save = 1;
  ::RegSetValueExW(key, L"APIServerPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
  ::RegSetValueExW(key, L"SavePassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&save), sizeof save);
  ::RegCloseKey(key);

  IkwSettingsPtr settings = NewUserSettings(kSettingsOrganization, kDwordApplication);
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\APIServerPort"), "9944");
  EXPECT_EQ(settings->GetValue("TavloraConnection\\APIServerPort", 0).AsInt(), 9944);
  EXPECT_TRUE(settings->GetAsBoolean("TavloraConnection\\SavePassword"));
  // Written again, it is a string.
  settings->SetAsInteger("TavloraConnection\\APIServerPort", 9945);
  EXPECT_EQ(Stored(kDwordKey, L"TavloraConnection", L"APIServerPort").Type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(settings->GetAsString("TavloraConnection\\APIServerPort"), "9945");
}

}  // namespace
}  // namespace tai
