// The settings store over QSettings files in a private temporary directory,
// and over a scripted accessor for what a Linux settings file cannot hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "common/base/kwsettings.h"
#include "common/base/kwsettingsqt.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

namespace fs = std::filesystem;

// The fixture, its raw reads and the tests below pass this one name, so their stores and accessors
// all meet in the same settings file.
const char* const kApp = "tai-settings-test";

// Copies the list into a vector, so that one comparison checks contents, order and length together
// and a failure prints the names.
std::vector<std::string> Items(const IkwStringListReader& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

// A file that cannot be opened gives empty text, not an error.
std::string FileText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mask drops the file type bits that stat also returns and keeps the permission bits, so the
// result compares directly with a value such as 0600. A failed stat is recorded but does not end
// the test.
mode_t FileMode(const std::string& fileName) {
  struct stat st {};
  EXPECT_EQ(::stat(fileName.c_str(), &st), 0) << fileName;
  return st.st_mode & 07777;
}

class SettingsTest : public ::testing::Test {
 protected:
  // The directory has to be set first: the file name and the store made after it must lie in the
  // temporary folder, not among the user's real settings.
  void SetUp() override {
    SetUserSettingsDirectory(dir);
    fileName = UserSettingsFileName(kSettingsOrganization, kApp);
    settings = NewUserSettings(kSettingsOrganization, kApp);
  }

  // The raw text and type of a stored value, read past the store.
  std::string RawText(const std::string& key, const std::string& name, TkwRegDataType* type = nullptr) {
    // An accessor of its own reads what reached the file, whatever the store under test may hold
    // or convert. Opening with false keeps this check from creating the key it looks for. The root
    // path already ends in a delimiter, so the key is simply appended.
    auto accessor = NewQtRegistryAccessor(kSettingsOrganization, kApp);
    if (!accessor->OpenKey(settings->GetRootPath() + key, false)) return "(no key)";
    if (type) *type = accessor->GetDataType(name);
    // The type is asked first to tell a missing value from one that holds empty text.
    std::string text = accessor->GetDataType(name) == TkwRegDataType::None ? "(no value)" : accessor->ReadString(name);
    accessor->CloseKey();
    return text;
  }

  // Creates the organisation's folder, which need not exist before the store's first write. The
  // stream is a temporary, so the file is closed and complete when this returns.
  void WriteFile(const std::string& text) {
    fs::create_directories(fs::path(fileName).parent_path());
    std::ofstream(fileName, std::ios::binary) << text;
  }

  // Declared before dir, which is initialised from it. Members are destroyed in reverse order, so
  // the store is released before the folder is removed.
  test::TempFolder folder;
  std::string dir{folder.Path()};
  std::string fileName;
  IkwSettingsPtr settings;
};

TEST_F(SettingsTest, TheApplicationStoreLivesUnderTheOrganisationAndExecutableName) {
#ifdef _WIN32
  const char* extension = ".ini";  // Qt's name of a settings file on Windows
#else
  const char* extension = ".conf";
#endif
  EXPECT_EQ(fileName, dir + "/Quenvale/tai-settings-test" + extension);
  EXPECT_EQ(settings->GetRootPath(), "Software\\Quenvale\\tai-settings-test\\");
  // The name comes from the running test program, not from kApp, so renaming that executable
  // changes what is expected here.
  EXPECT_EQ(SettingsApplicationName(), "test_settings");
  EXPECT_EQ(NewApplicationSettings()->GetRootPath(), "Software\\Quenvale\\test_settings\\");
}

// The stored form differs from a Variant's own text for booleans: false is kept as "0", where
// AsString gives "False".
TEST_F(SettingsTest, EveryValueIsStoredAsText) {
  struct Case {
    Variant value;
    std::string stored;
  };
  const Case cases[] = {
      {Variant("plain text"), "plain text"},
      {Variant("a, b; @c=d \\ \"q\" \xC3\xBC"), "a, b; @c=d \\ \"q\" \xC3\xBC"},  // QSettings' own quoting
      {Variant(-5), "-5"},
      {Variant(9943), "9943"},
      {Variant(true), "1"},
      {Variant(false), "0"},
      {Variant(2.5), "2.5"},
      {Variant(-0.125), "-0.125"},
  };
  for (const Case& c : cases) {
    settings->SetValue("Enc\\V", c.value);
    // Reset for every case, because RawText leaves the type untouched when the key does not open;
    // a String left from the previous case would then pass.
    TkwRegDataType type = TkwRegDataType::None;
    EXPECT_EQ(RawText("Enc", "V", &type), c.stored) << c.stored;
    EXPECT_EQ(type, TkwRegDataType::String);
    EXPECT_EQ(settings->GetAsString("Enc\\V"), c.stored);
  }
  // A new store, as after a restart, reads the same file.
  settings->SetAsString("Enc\\Kept", "x=1");
  EXPECT_EQ(NewUserSettings(kSettingsOrganization, kApp)->GetAsString("Enc\\Kept"), "x=1");
}

// The default's type picks the conversion, and text that does not convert gives back the default
// itself. So the result has the default's type, except with an unassigned default, where the
// stored text comes back as it is.
TEST_F(SettingsTest, ReadingConvertsToTheTypeOfTheDefault) {
  struct Case {
    std::string stored;  // empty: the value is missing, its key exists
    Variant defaultValue;
    Variant expected;
  };
  // The numbers show where a conversion stops: 99999999999 is beyond the 32-bit maximum of
  // 2147483647 and gives the default 7, while "2.5" read with the integer default 0 gives 0, not a
  // rounded 2. Any nonzero number is true, hence "-5" as a boolean.
  const Case cases[] = {
      {"-5", Variant(0), Variant(-5)},
      {"-5", Variant(false), Variant(true)},
      {"0", Variant(true), Variant(false)},
      {"TRUE", Variant(false), Variant(true)},
      {"fAlSe", Variant(true), Variant(false)},
      {"yes", Variant(true), Variant(true)},  // not a boolean: the default
      {"abc", Variant(7), Variant(7)},        // not a number: the default
      {"99999999999", Variant(7), Variant(7)},
      {" 12", Variant(0), Variant(12)},
      {"2.5", Variant(0.0), Variant(2.5)},
      {"2,5", Variant(1.0), Variant(1.0)},
      {"2.5", Variant(0), Variant(0)},
      {"", Variant("default"), Variant("")},  // a missing value of an existing key reads as empty text
      {"", Variant(9943), Variant(9943)},
      {"", Variant(true), Variant(true)},
      {"text", Variant(), Variant("text")},
  };
  for (const Case& c : cases) {
    // Writing empty text deletes V, so the cases with empty stored text need a second value to
    // keep the key in being. Without it the text case would return "default" instead of "".
    settings->SetAsString("Conv\\Other", "keeps the key");
    settings->SetAsString("Conv\\V", c.stored);
    Variant got = settings->GetValue("Conv\\V", c.defaultValue);
    // The type is checked apart from the value, since VarEquals takes 1 and 1.0 as equal.
    EXPECT_EQ(got.Type(), c.expected.Type()) << c.stored;
    EXPECT_TRUE(VarEquals(got, c.expected)) << c.stored << " gave " << got.AsString();
  }
  // The typed getters take no default: text that does not convert reads as 0 or false, as the last
  // two checks show.
  settings->SetAsInteger("Conv\\I", -5);
  EXPECT_EQ(settings->GetAsInteger("Conv\\I"), -5);
  EXPECT_TRUE(settings->GetAsBoolean("Conv\\I"));
  EXPECT_EQ(settings->GetAsFloat("Conv\\I"), -5.0);
  settings->SetAsFloat("Conv\\F", 1e20);
  EXPECT_EQ(settings->GetAsFloat("Conv\\F"), 1e20);
  settings->SetAsString("Conv\\S", "not a number");
  EXPECT_EQ(settings->GetAsInteger("Conv\\S"), 0);
  EXPECT_FALSE(settings->GetAsBoolean("Conv\\S"));
}

// Here the key itself is missing, so even a text default comes back. In an existing key a missing
// value reads as empty text instead.
TEST_F(SettingsTest, AMissingKeyGivesTheDefault) {
  EXPECT_EQ(settings->GetValue("TavloraConnection\\APIServerPort", 9943).AsInt(), 9943);
  EXPECT_EQ(settings->GetValue("TavloraConnection\\Username", "nobody").AsString(), "nobody");
  EXPECT_EQ(settings->GetAsString("Deep\\er\\Name"), "");
  EXPECT_FALSE(fs::exists(fileName));  // reading creates nothing
}

TEST_F(SettingsTest, EmptyTextDeletesTheValueAndNeverCreatesAKey) {
  settings->SetAsString("Key\\Name", "value");
  settings->SetAsString("Key\\Other", "other");
  // Other keeps the key open to RawText, which can therefore report the value as gone rather than
  // the key.
  settings->SetAsString("Key\\Name", "");
  EXPECT_EQ(RawText("Key", "Name"), "(no value)");
  EXPECT_EQ(Items(*settings->GetValueNames("Key")), std::vector<std::string>{"Other"});
  // This removes the last value, and the key disappears with it: a key is listed only while
  // something is stored in or below it.
  settings->SetValue("Key\\Other", Variant());  // unassigned has empty text too
  EXPECT_EQ(Items(*settings->GetChildNames("")), std::vector<std::string>{});

  // Neither an empty write nor a deletion may leave a trace of a key that was not there.
  settings->SetAsString("Missing\\Name", "");
  settings->DeleteValue("AlsoMissing\\Name");
  EXPECT_EQ(settings->GetChildNames("")->Count(), 0);
  EXPECT_EQ(FileText(fileName).find("Missing"), std::string::npos);
}

// The last delimiter splits a path into key and value name. "Sub\\TopLevel" is TopLevel in Sub,
// "TopLevel" is a value of the root, and "Sub\\" is the unnamed value of Sub.
TEST_F(SettingsTest, AValuePathWithoutBackslashNamesAValueOfTheRoot) {
  settings->SetAsString("TopLevel", "root value");
  settings->SetAsString("Sub\\TopLevel", "sub value");
  settings->SetAsString("", "default value");
  EXPECT_EQ(settings->GetAsString("TopLevel"), "root value");
  EXPECT_EQ(RawText("", "TopLevel"), "root value");
  EXPECT_EQ(settings->GetAsString("Sub\\TopLevel"), "sub value");
  EXPECT_EQ(settings->GetAsString(""), "default value");
  EXPECT_EQ(settings->GetAsString("Sub\\"), "");  // Sub's own default value
  // The unnamed value is listed under the name "Default", though it is read and written with an
  // empty name.
  EXPECT_EQ(Items(*settings->GetValueNames("")), (std::vector<std::string>{"Default", "TopLevel"}));
  EXPECT_EQ(Items(*settings->GetChildNames("")), std::vector<std::string>{"Sub"});
  settings->DeleteValue("TopLevel");
  // The unnamed value and Sub are still stored, so the root counts as existing and the missing
  // text reads as "" instead of "gone".
  EXPECT_EQ(settings->GetValue("TopLevel", "gone").AsString(), "");  // the root still exists
}

// Names come back sorted, not in the order of writing: Summarize is written first but stands at
// index 1, after RateImport.
TEST_F(SettingsTest, ListsOfNamesAreNewListsSearchedWithoutRegardToCase) {
  settings->SetAsString("Co\\AlohaOptions\\Summarize", "1");
  settings->SetAsString("Co\\AlohaOptions\\RateImport", "2");
  settings->SetAsString("Co\\JobMapping\\DataPacket", "<xml/>");
  settings->SetAsString("Co\\DBDTMapping\\DataPacket", "<xml/>");
  auto values = settings->GetValueNames("Co\\AlohaOptions");
  EXPECT_EQ(Items(*values), (std::vector<std::string>{"RateImport", "Summarize"}));
  EXPECT_EQ(values->IndexOf("summarize"), 1);
  EXPECT_EQ(values->IndexOf("TakeDBDTFromJobCodes"), -1);
  auto children = settings->GetChildNames("Co");
  EXPECT_EQ(Items(*children), (std::vector<std::string>{"AlohaOptions", "DBDTMapping", "JobMapping"}));
  EXPECT_EQ(children->IndexOf("JOBMAPPING"), 2);
  // Co holds keys but no values of its own, and the two kinds of name are never mixed in one list.
  EXPECT_EQ(Items(*settings->GetValueNames("Co")), std::vector<std::string>{});

  // The last path names a value, not a key, and so counts as missing too. A missing key gives an
  // empty list, never null, which lets callers use the result unchecked.
  for (const char* missing : {"Nowhere", "Co\\Nowhere", "Co\\AlohaOptions\\Summarize"}) {
    auto names = settings->GetChildNames(missing);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->Count(), 0) << missing;
    EXPECT_EQ(settings->GetValueNames(missing)->Count(), 0) << missing;
  }
}

// A key and a value of the same name may stand side by side in one parent. The setup makes two
// such pairs, Company and Options, and deletes the key of one and the value of the other.
TEST_F(SettingsTest, DeletingAKeyOrAValueKeepsWhatMerelySharesItsName) {
  settings->SetAsString("Client\\Company\\Options\\A", "1");
  settings->SetAsString("Client\\Company\\Mapping\\B", "2");
  settings->SetAsString("Client\\Company", "a value named like the key");
  settings->SetAsString("Client\\Options", "a value named like a key below");
  settings->SetAsString("Client\\Options\\C", "3");

  settings->DeleteNode("Client\\Company\\Options");
  EXPECT_EQ(Items(*settings->GetChildNames("Client\\Company")), std::vector<std::string>{"Mapping"});
  // Takes Mapping and its value along, but the value Company belongs to the key Client and stays.
  settings->DeleteNode("Client\\Company");
  EXPECT_EQ(settings->GetAsString("Client\\Company\\Mapping\\B"), "");
  EXPECT_EQ(settings->GetAsString("Client\\Company"), "a value named like the key");

  settings->DeleteValue("Client\\Options");
  EXPECT_EQ(RawText("Client", "Options"), "(no value)");
  EXPECT_EQ(settings->GetAsString("Client\\Options\\C"), "3");

  // Deleting a missing key does nothing, while an empty path deletes all that the application has
  // stored.
  settings->DeleteNode("No\\Such\\Key");
  settings->DeleteNode("");
  EXPECT_EQ(settings->GetChildNames("")->Count(), 0);
  EXPECT_EQ(settings->GetValueNames("")->Count(), 0);
}

TEST_F(SettingsTest, TheFileIsPrivateToTheUserAfterEveryWrite) {
  TAI_LINUX_ONLY("file modes");
  // With this mask a new file would ordinarily get 0644, so the 0600 below must come from the
  // store. The mask belongs to the whole process and is therefore put back at the end.
  mode_t oldMask = ::umask(022);
  settings->SetAsString("TavloraConnection\\PasswordHex", "00");
  EXPECT_EQ(FileMode(fileName), 0600u);
  EXPECT_EQ(FileMode(fs::path(fileName).parent_path().string()), 0700u);

  ::chmod(fileName.c_str(), 0644);  // loosened by someone else
  // The mode is loosened before each kind of change, because setting a value, deleting a value and
  // deleting a key must each restore it.
  settings->SetAsBoolean("TavloraConnection\\SavePassword", true);
  EXPECT_EQ(FileMode(fileName), 0600u);
  ::chmod(fileName.c_str(), 0644);
  settings->DeleteValue("TavloraConnection\\PasswordHex");
  EXPECT_EQ(FileMode(fileName), 0600u);
  ::chmod(fileName.c_str(), 0644);
  settings->DeleteNode("TavloraConnection");
  EXPECT_EQ(FileMode(fileName), 0600u);
  ::umask(oldMask);
}

TEST_F(SettingsTest, ValuesWrittenByOtherToolsReadAsText) {
  // QSettings keeps values without a group under [General], which makes these values of the root.
  // It reads the unquoted comma in List as a separator, so that value is a list of strings with no
  // single text.
  WriteFile(
      "[General]\n"
      "Port=9944\n"
      "Blob=@ByteArray(AB\\0C)\n"
      "List=a, b\n");
  EXPECT_EQ(settings->GetValue("Port", 0).AsInt(), 9944);
  EXPECT_EQ(settings->GetAsString("Blob"), std::string("AB\0C", 4));  // bytes, one per character
  // Caught by hand rather than with EXPECT_THROW, since the message has to name the value.
  try {
    settings->GetAsString("List");
    ADD_FAILURE() << "read a list as text";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'List'");
  }
  // The sorted names are Blob, List, Port, hence 1. The call also shows that the failed read left
  // the store usable.
  EXPECT_EQ(settings->GetValueNames("")->IndexOf("list"), 1);  // the store still works
}

TEST_F(SettingsTest, KeysOutsideTheApplicationNeverOpen) {
  // This root lies outside the accessor's own organisation and application. The write is dropped
  // without an error, the read gives the default and no file appears.
  auto other = NewKwSettingsRegistry(NewQtRegistryAccessor(kSettingsOrganization, kApp), "Software\\Elsewhere");
  other->SetAsString("Name", "value");
  EXPECT_EQ(other->GetValue("Name", "default").AsString(), "default");
  EXPECT_FALSE(fs::exists(fileName));
  // "/" separates names as well; letter case of the root does not matter.
  auto slashed = NewKwSettingsRegistry(NewQtRegistryAccessor(kSettingsOrganization, kApp),
                                       "software/QUENVALE/tai-settings-test");
  // The root path keeps the spelling and the delimiter it was given, although it reaches the same
  // values as settings does.
  EXPECT_EQ(slashed->GetRootPath(), "software/QUENVALE/tai-settings-test/");
  slashed->SetAsString("Sub\\Name", "value");
  EXPECT_EQ(settings->GetAsString("Sub\\Name"), "value");
}

TEST(SettingsRootPath, IsNormalisedAtCreation) {
  // A path gets one closing delimiter, and "/" if it contains one, even where its last delimiter
  // is a backslash, as in "a/b\\c". A single letter is taken as a drive and gets ":\\", but the
  // digit 7 does not. An empty path and "x:" stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Software\\Quenvale\\app", "Software\\Quenvale\\app\\"},
      {"Software\\Quenvale\\app\\", "Software\\Quenvale\\app\\"},
      {"a/b", "a/b/"},
      {"a/b\\c", "a/b\\c/"},
      {"x:", "x:"},
      {"C", "C:\\"},
      {"q", "q:\\"},
      {"7", "7\\"},
  };
  for (const auto& [given, kept] : cases) EXPECT_EQ(NormalizeSettingsRootPath(given), kept) << given;
}

TEST(SettingsPaths, PerClientAndPerCompany) {
  // The paths end without a delimiter, so a caller adds one before a further name. Negative
  // numbers keep their sign.
  EXPECT_EQ(ClientSettingsPath(12), "PerClientSettings\\12");
  EXPECT_EQ(CompanySettingsPath(12, -3), "PerClientSettings\\12\\PerCompanySettings\\-3");
  EXPECT_EQ(CompanySettingsPath(12, 345) + "\\AlohaOptions", "PerClientSettings\\12\\PerCompanySettings\\345\\AlohaOptions");
}

// A registry that holds what a Windows registry can: integer values, and
// values whose reading fails.
class ScriptedRegistry : public IkwRegistryAccessor {
 public:
  // Key path, then value name, then type and text. Integers are held as decimal text as well, and
  // ReadInteger parses them.
  std::map<std::string, std::map<std::string, std::pair<TkwRegDataType, std::string>>> keys;
  // The value methods work on this key. CloseKey leaves it set and clears only isOpen, which
  // exists for the test to look at.
  std::string openKey;
  bool isOpen = false;

  // A key that may be created is not added here; it appears in the map when a value method first
  // touches it.
  bool OpenKey(const std::string& keyPath, bool canCreate) override {
    if (!keys.count(keyPath) && !canCreate) return false;
    openKey = keyPath;
    isOpen = true;
    return true;
  }
  void CloseKey() override { isOpen = false; }
  TkwRegDataType GetDataType(const std::string& name) override {
    auto& values = keys[openKey];
    return values.count(name) ? values[name].first : TkwRegDataType::None;
  }
  int32_t ReadInteger(const std::string& name) override { return std::stoi(keys[openKey][name].second); }
  std::string ReadBinary(const std::string& name) override { return keys[openKey][name].second; }
  std::string ReadString(const std::string& name) override {
    // Stands for a failure in the middle of a read, while the store has the key open.
    if (GetDataType(name) == TkwRegDataType::Other) throw ERegistryException("Invalid data type for '" + name + "'");
    return keys[openKey][name].second;
  }
  void WriteString(const std::string& name, const std::string& text) override {
    keys[openKey][name] = {TkwRegDataType::String, text};
  }
  bool DeleteValue(const std::string& name) override { return keys[openKey].erase(name) > 0; }
  std::vector<std::string> GetValueNames() override { return {}; }
  std::vector<std::string> GetKeyNames() override { return {}; }
  bool DeleteKey(const std::string& keyPath) override { return keys.erase(keyPath) > 0; }
};

TEST(SettingsOverARegistry, IntegerValuesReadAsDecimalTextAndFailuresPropagateUnlocked) {
  auto registry = std::make_unique<ScriptedRegistry>();
  // Taken before the move, since the store then owns the registry. It stays valid as long as the
  // store lives.
  ScriptedRegistry& reg = *registry;
  // The root "Root" becomes "Root\\", so the store looks up "Conn\\Port" as the value Port in the
  // key "Root\\Conn".
  reg.keys["Root\\Conn"] = {{"Port", {TkwRegDataType::Integer, "-9944"}},
                            {"Odd", {TkwRegDataType::Other, ""}}};
  auto store = KwCreate<TkwSettingsRegistry>(std::move(registry), "Root");
  EXPECT_EQ(store->GetAsString("Conn\\Port"), "-9944");
  EXPECT_EQ(store->GetAsInteger("Conn\\Port"), -9944);

  EXPECT_THROW(store->GetAsString("Conn\\Odd"), ERegistryException);
  // The key must be closed even though the read threw.
  EXPECT_FALSE(reg.isOpen);
  bool lockedElsewhere = false;
  // The lock is tried from a second thread because one that its holder may take again would let
  // this thread in even if it were still held. That thread also releases it, and the join makes
  // the result ready to read.
  std::thread([&] {
    lockedElsewhere = store->Lock()->TryLock();
    if (lockedElsewhere) store->Lock()->Unlock();
  }).join();
  EXPECT_TRUE(lockedElsewhere);
}

}  // namespace
}  // namespace tai
