// The Aloha import options in a real settings file of a temporary directory,
// and their log items.
#include "app/aloha/alohaoptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>


#include "common/base/kwsettingsqt.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/logging/recordingsink.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {


// The key lies directly under the company's own settings path, so a test can also look for it
// among the children of CompanySettingsPath(7, 42).
const std::string kPath = CompanySettingsPath(7, 42) + "\\AlohaOptions";

TAlohaImportOptions Options(bool summarize, bool importJobCodes, int rateImport, bool ignoreNotMapped, bool takeDBDT) {
  TAlohaImportOptions o;
  o.Summarize = summarize;
  o.ImportJobCodes = importJobCodes;
  o.RateImport = rateImport;
  o.IgnoreNotMappedFields = ignoreNotMapped;
  o.TakeDBDTFromJobCodes = takeDBDT;
  return o;
}

// Puts all five fields into one string, so a failed comparison shows the whole set at once. The
// flags print as 0 or 1: Options(true, true, 2, true, false) becomes "S1 J1 R2 I1 T0".
std::string Text(const TAlohaImportOptions& o) {
  return "S" + std::to_string(o.Summarize) + " J" + std::to_string(o.ImportJobCodes) + " R" +
         std::to_string(o.RateImport) + " I" + std::to_string(o.IgnoreNotMappedFields) + " T" +
         std::to_string(o.TakeDBDTFromJobCodes);
}

// The folder must be declared before dir, because dir is initialized from folder.Path() and
// members are built in the order of declaration.
class AlohaOptionsStoreTest : public ::testing::Test {
 protected:
  // The directory has to be set before the settings are opened, so that they are kept in the
  // temporary folder of this test.
  void SetUp() override {
    SetUserSettingsDirectory(dir);
    settings = NewUserSettings(kSettingsOrganization, "tai-alohaoptions-test");
  }

  test::TempFolder folder;
  std::string dir{folder.Path()};
  IkwSettingsPtr settings;
};

TEST_F(AlohaOptionsStoreTest, ACompanyWithoutStoredOptionsGetsTheDefaults) {
  EXPECT_EQ(Text(LoadAlohaOptions(*settings, kPath, false)), "S0 J0 R0 I0 T0");
  // The last argument is the default for TakeDBDTFromJobCodes. Only T changes with it; the other
  // four options stay 0 either way.
  EXPECT_EQ(Text(LoadAlohaOptions(*settings, kPath, true)), "S0 J0 R0 I0 T1");
}

TEST_F(AlohaOptionsStoreTest, SavedOptionsLoadAgainAsStoredText) {
  const TAlohaImportOptions cases[] = {
      Options(true, true, 2, true, false),
      Options(false, false, 1, false, true),
      Options(true, false, 0, true, true),
      Options(false, true, 1, false, false),
  };
  for (const TAlohaImportOptions& o : cases) {
    SaveAlohaOptions(o, *settings, kPath);
    // A second settings object under the same organization and program name stands for the next
    // start of the program, so the options must come back from what was stored.
    auto restarted = NewUserSettings(kSettingsOrganization, "tai-alohaoptions-test");
    // The stored choice of D/B/D/T source beats the default.
    EXPECT_EQ(Text(LoadAlohaOptions(*restarted, kPath, !o.TakeDBDTFromJobCodes)), Text(o));
    // The stored form is checked too: flags are written as "1" or "0" and the rate choice as its
    // decimal number.
    EXPECT_EQ(settings->GetAsString(kPath + "\\Summarize"), o.Summarize ? "1" : "0");
    EXPECT_EQ(settings->GetAsString(kPath + "\\TakeDBDTFromJobCodes"), o.TakeDBDTFromJobCodes ? "1" : "0");
    EXPECT_EQ(settings->GetAsString(kPath + "\\RateImport"), std::to_string(o.RateImport));
  }
  // The name is found although its letter case differs from "AlohaOptions". Index 0 also shows
  // that saving four times has left it as the first child.
  EXPECT_EQ(settings->GetChildNames(CompanySettingsPath(7, 42))->IndexOf("aloHAoptions"), 0);
}

TEST_F(AlohaOptionsStoreTest, StoredValuesOutsideTheChoicesReadAsTheFirstChoice) {
  // Rate choices run from 0 to 2. A number outside that range, a text that is no number and an
  // empty value all read as 0.
  const std::pair<std::string, int> rates[] = {{"7", 0}, {"-1", 0}, {"3", 0}, {"x", 0}, {"1", 1}, {"2", 2}, {"", 0}};
  for (const auto& [stored, expected] : rates) {
    settings->SetAsString(kPath + "\\Summarize", "1");
    settings->SetAsString(kPath + "\\RateImport", stored);
    EXPECT_EQ(LoadAlohaOptions(*settings, kPath, false).RateImport, expected) << stored;
  }
  // A flag accepts "True" as well as "1", while "yes" reads as false.
  settings->SetAsString(kPath + "\\Summarize", "yes");
  settings->SetAsString(kPath + "\\IgnoreNotMappedFields", "True");
  TAlohaImportOptions o = LoadAlohaOptions(*settings, kPath, false);
  EXPECT_FALSE(o.Summarize);
  EXPECT_TRUE(o.IgnoreNotMappedFields);
}

TEST_F(AlohaOptionsStoreTest, JobCodesAreNeverImportedWhileDBDTComesFromThem) {
  // Both flags are stored as 1, yet J loads as 0 because taking D/B/D/T from job codes rules out
  // importing them. Once that flag is stored as 0, J loads as 1 again, so loading hides the stored
  // value and does not change it.
  settings->SetAsString(kPath + "\\ImportJobCodes", "1");
  settings->SetAsString(kPath + "\\TakeDBDTFromJobCodes", "1");
  EXPECT_EQ(Text(LoadAlohaOptions(*settings, kPath, false)), "S0 J0 R0 I0 T1");
  settings->SetAsString(kPath + "\\TakeDBDTFromJobCodes", "0");
  EXPECT_EQ(Text(LoadAlohaOptions(*settings, kPath, true)), "S0 J1 R0 I0 T0");
  settings->DeleteValue(kPath + "\\TakeDBDTFromJobCodes");
  EXPECT_EQ(Text(LoadAlohaOptions(*settings, kPath, true)), "S0 J0 R0 I0 T1");  // the default again
}

// Logs the options inside a block while a recording sink is attached, then picks the "item" events
// out of what was recorded. An exception from the logging is caught inside the block and its
// message goes to error, if one is given; without an exception, error is left untouched.
std::vector<std::string> LoggedItems(const TAlohaImportOptions& options, std::string* error = nullptr) {
  TCommonLoggerKeeper keeper;
  auto sink = std::make_shared<RecordingSink>();
  ScopedEventSink attached(keeper.StatefulLogger(), sink);
  {
    LogBlock block(keeper.Logger(), "Timeclock import");
    try {
      LogAlohaOptions(keeper.Logger(), options);
    } catch (const Exception& e) {
      if (error) *error = e.Message();
    }
  }
  std::vector<std::string> items;
  for (const RecordedEvent& e : sink->events) {
    // The item just logged is the last context entry of the block that was current at the event.
    if (e.event == "item") items.push_back(e.state.CurrentBlock().Context.back().AsText());
  }
  return items;
}

TEST(AlohaOptionsLog, NamesEveryOptionWithTheLogsOwnTexts) {
  EXPECT_EQ(LoggedItems(Options(true, true, 0, false, false)),
            (std::vector<std::string>{"Summarize = True", "Take DBDT from job codes = False", "Import job codes = True",
                                      "Rate Import = Use Aloha rates", "Ignore not mapped fields = False"}));
  // With TakeDBDTFromJobCodes set, the log has four items: the one for importing job codes is left
  // out.
  EXPECT_EQ(LoggedItems(Options(false, false, 1, true, true)),
            (std::vector<std::string>{"Summarize = False", "Take DBDT from job codes = True",
                                      "Rate Import = Use Tavlora D/B/D/T rate override",
                                      "Ignore not mapped fields = True"}));
  // Index 3 is the rate item only while the job code item is logged, which needs
  // TakeDBDTFromJobCodes to be false, as it is here.
  EXPECT_EQ(LoggedItems(Options(false, false, 2, false, false))[3], "Rate Import = Use Tavlora employee pay rates");

  std::string error;
  // Rate choice 3 has no text, so logging it ends in an assertion. The returned items don't matter
  // here, only the message.
  LoggedItems(Options(false, false, 3, false, false), &error);
  EXPECT_EQ(error, "Assertion failure");
}

}  // namespace
}  // namespace tai
