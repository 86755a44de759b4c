// The team's mappings and what Auto-map learned, in a real PostgreSQL: two
// clerks' programs (two connections, two roles) that change the same page at
// the same moment both keep their matches; a match one removes is gone for
// the other; every change is in the history with who, where, the role and
// when, which the clerks cannot change; what Auto-map learned at one clerk
// is suggested at the other, and a refusal holds; a database that went away
// gives a clear error, and the next save goes through once it is back.
#include "app/team/teammappings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "app/team/teamhistory.h"
#include "common/base/userandcomputer.h"
#include "common/binder/bindings.h"
#include "common/binder/textautomapper.h"
#include "tests/app/team/mappingsfixture.h"
#include "tests/common/binder/binderfixture.h"

namespace tai {
namespace {

constexpr const char* kServer = test::kMappingsServer;

TMappedCompany Heron(int32_t coNbr = 12) {
  TMappedCompany c;
  c.Server = kServer;
  c.Company.ClNbr = 7;
  c.Company.CustomClNbr = "C200";
  c.Company.ClName = "Heron Restaurant Group";
  c.Company.CoNbr = coNbr;
  c.Company.CustomCoNbr = coNbr == 12 ? "101" : "102";
  c.Company.CoName = coNbr == 12 ? "Heron Grill" : "Heron Grill Downtown";
  return c;
}

using test::JobsOf;
using test::JobsText;
using test::TJobs;

// An E/D page's text: Aloha fields (code, name) to E/D codes (code, description).
std::string EDText(int field, const std::string& name, const std::string& code, const std::string& description) {
  TDataSet table;
  table.AddFieldDef("LEFT_DESCRIPTION", TFieldType::ftString, 40);
  table.AddFieldDef("LEFT_CODE", TFieldType::ftInteger);
  table.AddFieldDef("RIGHT_CUSTOM_E_D_CODE_NUMBER", TFieldType::ftString, 20);
  table.AddFieldDef("RIGHT_DESCRIPTION", TFieldType::ftString, 40);
  table.CreateDataSet();
  table.Append();
  table.SetFieldValues("LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER;RIGHT_DESCRIPTION",
                       Variant::Array({name, field, code, description}));
  table.Post();
  table.MergeChangeLog();
  return table.SaveToString();
}

std::string ErrorOf(const std::function<void()>& act) {
  try {
    act();
  } catch (const EMappingStoreError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("not EMappingStoreError: ") + e.what();
  }
  return "no error";
}

class TeamMappingsTest : public test::TeamClerksTest {
 protected:
  // The job page as a program that has just started finds it.
  static TJobs TeamJobs(int32_t coNbr = 12) {
    return JobsOf(TTeamMappingStore(*anna).LoadPage(Heron(coNbr), TMappingPageKind::Jobs));
  }
};

TEST_F(TeamMappingsTest, TwoClerksAddingToTheSamePageAtTheSameMomentBothKeepTheirs) {
  TTeamMappingStore annas(*anna), bens(*ben);
  annas.LoadPage(Heron(), TMappingPageKind::Jobs);
  annas.SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}}));
  TJobs expected = {{"10", "SERVER"}};
  for (int round = 0; round < 5; ++round) {
    TJobs annasPage = JobsOf(annas.LoadPage(Heron(), TMappingPageKind::Jobs));
    TJobs bensPage = JobsOf(bens.LoadPage(Heron(), TMappingPageKind::Jobs));
    ASSERT_EQ(annasPage, expected);
    ASSERT_EQ(bensPage, expected);
    const std::string a = "A" + std::to_string(round), b = "B" + std::to_string(round);
    annasPage[a] = "HOST";
    bensPage[b] = "COOK";
    expected[a] = "HOST";
    expected[b] = "COOK";
    std::atomic<int> ready{0};
    std::string annasError, bensError;
    std::thread annaSaves([&] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      annasError = ErrorOf([&] { annas.SavePage(Heron(), TMappingPageKind::Jobs, JobsText(annasPage)); });
    });
    std::thread benSaves([&] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      bensError = ErrorOf([&] { bens.SavePage(Heron(), TMappingPageKind::Jobs, JobsText(bensPage)); });
    });
    annaSaves.join();
    benSaves.join();
    ASSERT_EQ(annasError, "no error");
    ASSERT_EQ(bensError, "no error");
  }
  EXPECT_EQ(TeamJobs(), expected);
  // The other company of the client has a page of its own.
  EXPECT_TRUE(TeamJobs(13).empty());
}

TEST_F(TeamMappingsTest, AMatchRemovedByOneIsGoneForTheOtherAndTheOtherIsTold) {
  TTeamMappingStore annas(*anna), bens(*ben);
  annas.LoadPage(Heron(), TMappingPageKind::Jobs);
  annas.SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}, {"20", "BARTENDER"}, {"40", "HOST"}}));
  const TJobs bensPage = JobsOf(bens.LoadPage(Heron(), TMappingPageKind::Jobs));
  EXPECT_FALSE(bens.ChangedElsewhere(Heron()));

  TPgConnection listener(database->Admin());
  listener.Listen(kMappingsChannel);
  annas.LoadPage(Heron(), TMappingPageKind::Jobs);
  annas.SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}, {"20", "BARTENDER"}}));
  EXPECT_TRUE(bens.ChangedElsewhere(Heron()));
  EXPECT_FALSE(bens.ChangedElsewhere(Heron(13)));

  // Ben's page still shows Host; he adds Cook. His save brings Host back
  // no more than it takes Anna's removal away.
  TJobs more = bensPage;
  more["30"] = "COOK";
  bens.SavePage(Heron(), TMappingPageKind::Jobs, JobsText(more));
  EXPECT_EQ(TeamJobs(), (TJobs{{"10", "SERVER"}, {"20", "BARTENDER"}, {"30", "COOK"}}));
  EXPECT_TRUE(bens.ChangedElsewhere(Heron()));  // until he loads the page again
  bens.LoadPage(Heron(), TMappingPageKind::Jobs);
  EXPECT_FALSE(bens.ChangedElsewhere(Heron()));
  EXPECT_FALSE(annas.ChangedElsewhere(Heron(13)));

  // A save that changes nothing tells nobody; each one that did names the
  // server, client, company and page, and the program that made it.
  bens.SavePage(Heron(), TMappingPageKind::Jobs, JobsText(TeamJobs()));
  std::vector<std::string> payloads;
  for (int i = 0; i < 50 && payloads.size() < 2; ++i) {
    for (const std::string& payload : listener.Notifications()) payloads.push_back(payload);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const std::string& payload : listener.Notifications()) payloads.push_back(payload);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], std::string(kServer) + "/7/12 Job " + annas.Session()->Origin());
  const std::optional<TMappingsNotice> notice = ReadMappingsNotice(payloads[1]);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->Origin, bens.Session()->Origin());
  EXPECT_TRUE(NoticeConcerns(*notice, Heron()));
  EXPECT_FALSE(NoticeConcerns(*notice, Heron(13)));
  EXPECT_TRUE(NoticeConcerns({kServer, 7, 0, "ED", "x"}, Heron(13)));  // the client's E/D page is every company's
  EXPECT_FALSE(ReadMappingsNotice("not a notice").has_value());
}

TEST_F(TeamMappingsTest, AJobMappedAnewReplacesTheOtherClerksMatchOfIt) {
  TTeamMappingStore annas(*anna), bens(*ben);
  annas.LoadPage(Heron(), TMappingPageKind::Jobs);
  bens.LoadPage(Heron(), TMappingPageKind::Jobs);
  annas.SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}}));
  bens.SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "WAITER"}, {"50", "DISH"}}));
  EXPECT_EQ(TeamJobs(), (TJobs{{"10", "WAITER"}, {"50", "DISH"}}));
  TPgConnection admin(database->Admin());
  const std::vector<TMappingChange> changes = ReadMappingHistory(admin, "C200", "101");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1].Change, "changed");
  EXPECT_EQ(changes[1].Value, "WAITER The WAITER");
  EXPECT_EQ(changes[1].Before, "SERVER The SERVER");
  EXPECT_EQ(changes[1].Role, "ben");

  // A program that never loaded the page (one that has just joined the
  // team, say) adds what the team lacks and replaces nothing.
  TTeamMappingStore(*anna).SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "COOK"}, {"60", "EXPO"}}));
  EXPECT_EQ(TeamJobs(), (TJobs{{"10", "WAITER"}, {"50", "DISH"}, {"60", "EXPO"}}));
}

TEST_F(TeamMappingsTest, TheHistoryNamesWhoWhereTheRoleAndWhenAndTheClerksCannotChangeIt) {
  TTeamMappingStore annas(*anna), bens(*ben);
  annas.LoadPage(Heron(), TMappingPageKind::EDCodes);
  annas.SavePage(Heron(), TMappingPageKind::EDCodes, EDText(13, "Overtime Hours", "E02", "Overtime"));
  bens.LoadPage(Heron(), TMappingPageKind::EDCodes);
  bens.SavePage(Heron(), TMappingPageKind::EDCodes, EDText(13, "Overtime Hours", "E03", "Double Time"));
  TAlohaImportOptions options = annas.LoadOptions(Heron(), false);
  options.Summarize = true;
  annas.SaveOptions(Heron(), options);
  options.RateImport = 2;
  annas.SaveOptions(Heron(), options);  // only what changed

  TPgConnection admin(database->Admin());
  const std::vector<TMappingChange> changes = ReadMappingHistory(admin, "C200", "101");
  ASSERT_EQ(changes.size(), 2u + 5u + 1u);
  const TMappingChange& added = changes[0];
  EXPECT_EQ(added.Page, "ED");
  EXPECT_EQ(added.Change, "added");
  EXPECT_EQ(added.Item, "Overtime Hours");
  EXPECT_EQ(added.Value, "E02 Overtime");
  EXPECT_EQ(added.OsUser, OperatingSystemUser());
  EXPECT_EQ(added.Computer, ComputerName());
  EXPECT_EQ(added.Role, "anna");
  EXPECT_EQ(added.ClientNumber, "C200");
  EXPECT_EQ(added.CompanyNumber, "");  // the client's page
  ASSERT_GE(added.When.size(), std::string("2024-05-02 14:03:11+02").size()) << added.When;
  EXPECT_EQ(added.When.substr(4, 1) + added.When.substr(10, 1) + added.When.substr(13, 1), "- :") << added.When;
  EXPECT_EQ(MappingChangeText(added),
            added.When + " " + OperatingSystemUser() + " on " + ComputerName() +
                " (role anna): client C200, E/D codes: \"Overtime Hours\" mapped to \"E02 Overtime\"");
  EXPECT_EQ(changes[1].Change, "changed");
  EXPECT_EQ(changes[1].Role, "ben");
  EXPECT_EQ(MappingChangeText(changes[1]).substr(changes[1].When.size()),
            " " + OperatingSystemUser() + " on " + ComputerName() +
                " (role ben): client C200, E/D codes: \"Overtime Hours\" mapped to \"E03 Double Time\" instead of "
                "\"E02 Overtime\"");
  EXPECT_EQ(changes[2].Page, "Options");
  EXPECT_EQ(changes[2].CompanyNumber, "101");
  EXPECT_EQ(changes[2].CompanyName, "Heron Grill");
  EXPECT_EQ(MappingChangeText(changes.back()).substr(changes.back().When.size()),
            " " + OperatingSystemUser() + " on " + ComputerName() +
                " (role anna): client C200, company 101 (Heron Grill), options: RateImport set to \"2\" (was \"0\")");

  // The internal numbers find the same where no change was recorded with
  // such a number; another client or company finds nothing of this one's.
  EXPECT_EQ(ReadMappingHistory(admin, "7", std::nullopt).size(), changes.size());
  EXPECT_EQ(ReadMappingHistory(admin, "C200", "102").size(), 2u);  // the client's E/D page only
  EXPECT_TRUE(ReadMappingHistory(admin, "C999", std::nullopt).empty());

  // Neither a clerk nor the owner changes or removes the history; a clerk
  // writes none of its own, and a clerk who names another user is still
  // known by its role.
  TPgConnection clerk(*anna);
  for (const char* sql :
       {"UPDATE tavlora.mapping_history SET os_user = 'nobody'", "DELETE FROM tavlora.mapping_history",
        "TRUNCATE tavlora.mapping_history",
        "INSERT INTO tavlora.mapping_history (server, cl_nbr, co_nbr, client_number, client_name, company_number, "
        "company_name, page, change, item, value, before, os_user, pc, db_role, origin) VALUES ('s', 7, 12, '', '', "
        "'', '', 'Job', 'added', 'x', 'y', '', 'ben', 'PC', 'ben', '')",
        "SELECT tavlora.add_mapping_history('s', 7, 12, 'Job', 'added', 'x', 'y', '')"})
    EXPECT_THROW(clerk.Exec(sql), ETeamDatabaseError) << sql;
  EXPECT_THROW(admin.Exec("DELETE FROM tavlora.mapping_history"), ETeamDatabaseError);
  EXPECT_THROW(admin.Exec("UPDATE tavlora.mapping_history SET db_role = 'nobody'"), ETeamDatabaseError);
  EXPECT_EQ(admin.Exec("SELECT count(*) FROM tavlora.mapping_history").Integer(0, 0),
            static_cast<int64_t>(changes.size()));
  InTransaction(clerk, [&] {
    clerk.Exec("SELECT set_config('tavlora.os_user', 'ben', true)");
    clerk.Exec("DELETE FROM tavlora.mapping_match WHERE page = 'ED'");
  });
  const TMappingChange removed = ReadMappingHistory(admin, "C200", std::nullopt).back();
  EXPECT_EQ(removed.Change, "removed");
  EXPECT_EQ(removed.OsUser, "ben");
  EXPECT_EQ(removed.Role, "anna");
}

// A left row of the job page and the company's jobs, with the suggestions of
// a mapper: code -> job, "(learned)" when Auto-map learned it.
struct TJobPage {
  TJobPage() {
    test::MakeCodes(left, {"Host", "30"});
    test::MakeCodeTable(right, "DESCRIPTION", "TRUE_DESCRIPTION",
                        {{"GREETER", "Front of house"}, {"BARBACK", "Bar support"}, {"COOK", "Cook"}});
  }
  std::map<std::string, std::string> Suggestions(const std::shared_ptr<TMatchMemory>& memory) {
    TTextAutoMapper mapper(memory, "Job");
    std::map<std::string, std::string> found;
    for (const TSuggestedMatch& m : mapper.SuggestMatches(left, JobsBinding, right))
      found[m.LeftKey.AsString()] = m.RightKey.AsString() + (m.Learned ? " (learned)" : "");
    return found;
  }
  TDataSet left, right;
};

TEST_F(TeamMappingsTest, WhatAutoMapLearnedAtOneClerkIsSuggestedAtTheOtherAndARefusalHolds) {
  const std::string client1 = std::string(kServer) + "/7", client2 = std::string(kServer) + "/8";
  TTeamMappingStore annas(*anna), bens(*ben);
  annas.MatchMemory(client1)->Remember("Job", {{"Host", {"GREETER", "Front of house"}}, {"30", {"BARBACK", "Bar support"}}});

  TJobPage page;
  using TSuggested = std::map<std::string, std::string>;
  EXPECT_EQ(page.Suggestions(bens.MatchMemory(client1)),
            (TSuggested{{"Host", "GREETER (learned)"}, {"30", "BARBACK (learned)"}}));
  // At another client a number means nothing; a word means the same.
  EXPECT_EQ(page.Suggestions(bens.MatchMemory(client2)), (TSuggested{{"Host", "GREETER (learned)"}}));

  // Ben takes it back at the other client: there it is never suggested
  // again, for anybody; where it was kept it stays.
  bens.MatchMemory(client2)->Refuse("Job", "Host", {"GREETER", "Front of house"});
  EXPECT_TRUE(annas.MatchMemory(client2)->IsRefused("Job", "Host", {"GREETER", "Front of house"}));
  EXPECT_EQ(page.Suggestions(annas.MatchMemory(client2)).count("Host"), 0u);
  EXPECT_EQ(page.Suggestions(annas.MatchMemory(client1))["Host"], "GREETER (learned)");

  // Both learning at the same moment lose nothing of each other's.
  std::atomic<int> ready{0};
  auto learn = [&](TTeamMappingStore& store, const std::string& code) {
    ++ready;
    while (ready < 2) std::this_thread::yield();
    for (int i = 0; i < 5; ++i)
      store.MatchMemory(client1)->Remember("Job", {{code + " " + std::to_string(i), {"COOK", "Cook"}}});
  };
  std::thread a([&] { learn(annas, "Grill"); });
  std::thread b([&] { learn(bens, "Fryer"); });
  a.join();
  b.join();
  EXPECT_EQ(annas.MatchMemory(client1)->Pairs("Job").size(), 2u + 1u + 10u);
}

TEST_F(TeamMappingsTest, ADatabaseThatWentAwayGivesAClearErrorAndTheNextSaveGoesThroughOnceItIsBack) {
  TTeamMappingStore annas(*anna);
  annas.LoadPage(Heron(), TMappingPageKind::Jobs);
  annas.SavePage(Heron(), TMappingPageKind::Jobs, JobsText({{"10", "SERVER"}}));
  const std::string page = JobsText({{"10", "SERVER"}, {"40", "HOST"}});
  const std::string where = "the team database " + DescribePgAddress(anna->Uri);
  database->Stop();
  const std::string saving = ErrorOf([&] { annas.SavePage(Heron(), TMappingPageKind::Jobs, page); });
  const std::string loading = ErrorOf([&] { annas.LoadPage(Heron(13), TMappingPageKind::Jobs); });
  const std::string learning = ErrorOf([&] { annas.MatchMemory("x/7")->Kept("Job", "Host"); });
  database->Start();
  EXPECT_EQ(saving.rfind("The mappings could not be saved in " + where + ": ", 0), 0u) << saving;
  EXPECT_GT(saving.size(), ("The mappings could not be saved in " + where + ": ").size());
  EXPECT_EQ(loading.rfind("The mappings could not be read in " + where + ": ", 0), 0u) << loading;
  EXPECT_EQ(learning.rfind("What Auto-map learned could not be read in " + where + ": ", 0), 0u) << learning;
  // Nothing of the failed save was stored, and nothing of it forgotten.
  EXPECT_EQ(TeamJobs(), (TJobs{{"10", "SERVER"}}));
  annas.SavePage(Heron(), TMappingPageKind::Jobs, page);
  EXPECT_EQ(TeamJobs(), (TJobs{{"10", "SERVER"}, {"40", "HOST"}}));
}

}  // namespace
}  // namespace tai
