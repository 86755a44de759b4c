// "tavlora-aloha-import forget-matches": what Auto-map learned is gone, the
// companies' mappings stay.
#include "app/commands/forgetmatchescommand.h"

#include <sstream>

#include <gtest/gtest.h>

#include "common/base/childprocess.h"
#include "common/base/kwsettingsqt.h"
#include "common/binder/matchmemory.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

TEST(ForgetMatchesCommand, TheProgramForgetsWhatAutoMapLearnedAndKeepsTheMappings) {
  TAI_LINUX_ONLY("the program run through env");
  test::TempFolder home;
  SetUserSettingsDirectory(home / "config");
  {
    // This object and the match memory end with the block, before the program opens the same store
    // in a process of its own.
    IkwSettingsPtr settings = NewUserSettings(kSettingsOrganization, "tavlora-aloha-import");
    TMatchMemory memory(*settings);
    // Two remembered jobs and one refused E/D match make the three that the program reports below,
    // so a refusal counts as learned too.
    memory.Remember("Job", {{"10", {"SERVER", "Server"}}, {"30", {"COOK", "Line Cook"}}});
    memory.Refuse("ED", "Sales", {"E09", "Sales"});
    settings->SetAsString("C1\\EDCodeMapping\\DataPacket", "the client's mapping");
  }
  // The program finds the settings through XDG_CONFIG_HOME, which must name the directory set
  // above. The bus address leads nowhere, so the program cannot reach the session bus of whoever
  // runs the test.
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home / "config",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus"};
  // The env tool takes the variable assignments first, then the program and its arguments, so the
  // order in this list matters.
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = env;
    all.push_back(TAI_PROGRAM);
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess("env", all);
  };
  const TProcessResult forgot = run({"forget-matches"});
  EXPECT_EQ(forgot.ExitCode, 0) << forgot.Output;
  EXPECT_NE(forgot.Output.find("Auto-map forgot 3 learned matches"), std::string::npos) << forgot.Output;

  // Opened anew, after the program has ended, to read what it left in the store.
  IkwSettingsPtr settings = NewUserSettings(kSettingsOrganization, "tavlora-aloha-import");
  TMatchMemory memory(*settings);
  EXPECT_TRUE(memory.Pairs("Job").empty());
  EXPECT_TRUE(memory.Pairs("ED").empty());
  EXPECT_EQ(settings->GetAsString("C1\\EDCodeMapping\\DataPacket"), "the client's mapping");

  // With nothing left to forget, a second run reports 0.
  const TProcessResult again = run({"forget-matches"});
  EXPECT_NE(again.Output.find("Auto-map forgot 0 learned matches"), std::string::npos) << again.Output;
  const TProcessResult usage = run({"forget-matches", "--all"});
  EXPECT_EQ(usage.ExitCode, 2);
  EXPECT_NE(usage.Output.find("unexpected argument --all"), std::string::npos) << usage.Output;
}

}  // namespace
}  // namespace tai
