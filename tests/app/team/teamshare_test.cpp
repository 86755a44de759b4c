// `team share` against a real PostgreSQL, from a real settings file of the
// test's own: what this computer holds and the team lacks is copied; where
// the team has a page or options of its own, the team's stand and the
// differences are listed; a second share copies nothing more.
#include "app/team/teamshare.h"

#include <gtest/gtest.h>

#include <map>

#include "app/team/settingsmappings.h"
#include "common/base/kwsettingsqt.h"
#include "tests/app/team/mappingsfixture.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

constexpr const char* kServer = test::kMappingsServer;

TMappedCompany Company(int32_t coNbr) {
  TMappedCompany c;
  c.Server = kServer;
  c.Company.ClNbr = 7;
  c.Company.CoNbr = coNbr;
  return c;
}

using test::JobsOf;
using test::JobsText;
using test::TJobs;

class TeamShareTest : public test::TeamClerksTest {
 protected:
  void SetUp() override {
    TeamClerksTest::SetUp();
    SetUserSettingsDirectory(home.Path());
    settings = NewUserSettings(kSettingsOrganization, "tai-team-share-test");
  }

  test::TempFolder home;
  IkwSettingsPtr settings;
};

TEST_F(TeamShareTest, CopiesWhatTheTeamLacksAndListsWhereTheTeamsOwnStands) {
  // This computer: the server of its connection settings, the jobs of two
  // companies of client 7, the options of the first, what Auto-map learned.
  settings->SetAsString("TavloraConnection\\APIServerAddress", " Payroll.Example.com ");
  ASSERT_EQ(StoredPayrollServer(*settings), kServer);
  TSettingsMappingStore local(*settings);
  local.SavePage(Company(12), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}, {"20", "BARTENDER"}, {"40", "HOST"}}));
  local.SavePage(Company(13), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}, {"30", "COOK"}}));
  local.SavePage(Company(13), TMappingPageKind::JobToDBDT, "NONE");
  TAlohaImportOptions options;
  options.Summarize = true;
  local.SaveOptions(Company(12), options);
  local.MatchMemory(std::string(kServer) + "/7")->Remember("Job", {{"Host", {"HOST", "Host"}}, {"Bar", {"BAR", "Bar"}}});
  local.MatchMemory(std::string(kServer) + "/7")->Remember("Job", {{"Host", {"HOST", "Host"}}});

  // The team: Ben mapped company 12's jobs otherwise, chose other options
  // and kept one of the pairs.
  TTeamMappingStore bens(*ben);
  bens.LoadPage(Company(12), TMappingPageKind::Jobs);
  bens.SavePage(Company(12), TMappingPageKind::Jobs, JobsText({{"10", "WAITER"}, {"20", "BARTENDER"}, {"30", "COOK"}}));
  bens.LoadOptions(Company(12), false);
  bens.SaveOptions(Company(12), {});
  bens.MatchMemory(std::string(kServer) + "/7")->Remember("Job", {{"Host", {"HOST", "Host"}}});

  TTeamMappingStore annas(*anna);
  const TTeamShareResult shared = ShareWithTeam(*settings, annas, kServer);
  EXPECT_EQ(shared.PagesCopied, 2);  // company 13's two pages
  EXPECT_EQ(shared.OptionsCopied, 0);
  EXPECT_EQ(shared.PairsCopied, 1);
  EXPECT_EQ(shared.PairsHeldOtherwise, 1);  // kept twice here, once in the team
  EXPECT_TRUE(shared.Problems.empty());
  ASSERT_EQ(shared.Differences.size(), 2u);
  EXPECT_EQ(shared.Differences[0].Where, "client #7, company #12, jobs");
  EXPECT_EQ(shared.Differences[0].Lines,
            (std::vector<std::string>{
                "this computer maps \"10\" to \"SERVER The SERVER\", the team to \"WAITER The WAITER\"",
                "this computer maps \"40\" to \"HOST The HOST\", the team does not map it",
                "the team maps \"30\" to \"COOK The COOK\", this computer does not map it",
            }));
  EXPECT_EQ(shared.Differences[1].Where, "client #7, company #12, options");
  EXPECT_EQ(shared.Differences[1].Lines, (std::vector<std::string>{"this computer has Summarize \"1\", the team \"0\""}));
  const std::string report = TeamShareReport(shared, "the-database");
  EXPECT_NE(report.find("Copied to the team database the-database, as the mappings of the payroll server "
                        "payroll.example.com:9943: 2 mapping pages, 0 companies' options and 1 learned pair that "
                        "the team did not have."),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("the team's stands and nothing of it was changed"), std::string::npos) << report;

  // The team's own stands; what it lacked it has now.
  TTeamMappingStore fresh(*ben);
  EXPECT_EQ(JobsOf(fresh.LoadPage(Company(12), TMappingPageKind::Jobs)),
            (TJobs{{"10", "WAITER"}, {"20", "BARTENDER"}, {"30", "COOK"}}));
  EXPECT_FALSE(fresh.LoadOptions(Company(12), false).Summarize);
  EXPECT_EQ(JobsOf(fresh.LoadPage(Company(13), TMappingPageKind::Jobs)), (TJobs{{"10", "SERVER"}, {"30", "COOK"}}));
  EXPECT_EQ(fresh.LoadPage(Company(13), TMappingPageKind::JobToDBDT), "NONE");
  EXPECT_FALSE(fresh.MatchMemory(std::string(kServer) + "/7")->Kept("Job", "bar").empty());
  // This computer keeps what it had.
  EXPECT_EQ(JobsOf(local.LoadPage(Company(12), TMappingPageKind::Jobs)).at("10"), "SERVER");

  // Again: nothing more to copy, the copied pages alike.
  const TTeamShareResult again = ShareWithTeam(*settings, annas, kServer);
  EXPECT_EQ(again.PagesCopied + again.OptionsCopied + again.PairsCopied, 0);
  EXPECT_EQ(again.PagesAlike, 2);
  EXPECT_EQ(again.Differences.size(), 2u);
}

TEST_F(TeamShareTest, APageThatDoesNotReadIsNamedAndNotCopied) {
  TSettingsMappingStore local(*settings);
  local.SavePage(Company(12), TMappingPageKind::Jobs, "<not a data packet");
  local.SavePage(Company(12), TMappingPageKind::BatchIDToDBDT, JobsText({{"01", "x"}}));  // names no level
  TTeamMappingStore annas(*anna);
  const TTeamShareResult shared = ShareWithTeam(*settings, annas, kServer);
  EXPECT_EQ(shared.PagesCopied, 0);
  ASSERT_EQ(shared.Problems.size(), 2u);
  EXPECT_EQ(shared.Problems[0].rfind("client #7, company #12, jobs: The text of the mapping page Job does not read", 0),
            0u)
      << shared.Problems[0];
  EXPECT_FALSE(annas.HasPage(Company(12), TMappingPageKind::Jobs));
}

}  // namespace
}  // namespace tai
