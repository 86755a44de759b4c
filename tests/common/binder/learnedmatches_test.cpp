// What Auto-map learns from the operator: kept matches as the strongest
// evidence wherever the same right row exists, refusals never suggested
// again, the store's limits, and a bureau's own words.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/binder/automap.h"
#include "common/binder/bindings.h"
#include "common/binder/matchdictionary.h"
#include "common/binder/matchmemory.h"
#include "common/binder/matchtablekeeper.h"
#include "common/binder/textautomapper.h"
#include "common/binder/textsimilarity.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/binder/binderfixture.h"
#include "tests/common/logging/recordingsink.h"

namespace tai {
namespace {

// A settings store in memory: the values the memory reads and writes.
class MemorySettings : public IkwSettings {
 public:
  std::map<std::string, std::string> values;

  std::string GetRootPath() const override { return "Software\\Test\\"; }
  void SetValue(const std::string& path, const Variant& value) override { SetAsString(path, value.AsString()); }
  Variant GetValue(const std::string& path, const Variant& defaultValue) override {
    const auto found = values.find(path);
    if (found == values.end()) return defaultValue;
    try {
      return Variant(static_cast<long long>(std::stoll(found->second)));
    } catch (...) {
      return defaultValue;
    }
  }
  void SetAsString(const std::string& path, const std::string& value) override {
    if (value.empty()) values.erase(path);
    else values[path] = value;
  }
  std::string GetAsString(const std::string& path) override {
    const auto found = values.find(path);
    return found == values.end() ? "" : found->second;
  }
  void SetAsInteger(const std::string& path, int32_t value) override { SetAsString(path, std::to_string(value)); }
  int32_t GetAsInteger(const std::string& path) override { return static_cast<int32_t>(GetValue(path, 0).AsInt()); }
  void SetAsFloat(const std::string& path, double value) override { SetAsString(path, std::to_string(value)); }
  double GetAsFloat(const std::string& path) override { return std::stod(GetAsString(path)); }
  void SetAsBoolean(const std::string& path, bool value) override { SetAsString(path, value ? "1" : "0"); }
  bool GetAsBoolean(const std::string& path) override { return GetAsString(path) == "1"; }
  std::shared_ptr<IkwStringListReader> GetValueNames(const std::string&) override { return nullptr; }
  std::shared_ptr<IkwStringListReader> GetChildNames(const std::string&) override { return nullptr; }
  void DeleteNode(const std::string& keyPath) override {
    std::erase_if(values, [&](const auto& entry) { return entry.first.rfind(keyPath + "\\", 0) == 0; });
  }
  void DeleteValue(const std::string& path) override { values.erase(path); }
};

// A company's jobs (code, description) and the Aloha job codes of its files.
struct JobPage {
  JobPage(const std::vector<std::string>& codes, const std::vector<std::pair<std::string, std::string>>& jobs) {
    test::MakeCodes(left, codes);
    test::MakeCodeTable(right, "DESCRIPTION", "TRUE_DESCRIPTION", jobs);
  }
  // The suggestions of a mapper with the memory, left code -> right code.
  std::map<std::string, std::string> Suggestions(TTextAutoMapper& mapper) {
    std::map<std::string, std::string> found;
    for (const TSuggestedMatch& m : mapper.SuggestMatches(left, JobsBinding, right))
      found[m.LeftKey.AsString()] = m.RightKey.AsString() + (m.Learned ? " (learned)" : "");
    return found;
  }
  TDataSet left, right;
};

TEST(LearnedMatches, KeptMatchesAreSuggestedWhereTheSameRowExistsInAnyCompany) {
  MemorySettings settings;
  auto memory = std::make_shared<TMatchMemory>(settings);
  // The operator's matches of the first restaurant, kept by its import: job
  // numbers, which read like nothing, and a cryptic code.
  memory->Remember("Job", {{"10", {"SERVER", "Server"}}, {"30", {"COOK", "Line Cook"}}, {"XQ", {"HOST", "Host"}}});

  // A second company (of the same client or another: the store knows no
  // client) with the same rows, one of them described otherwise.
  JobPage second({"10", "30", "XQ", "SERVER 1"},
                 {{"SERVER", "Server"}, {"COOK", "Prep Cook"}, {"HOST", "Host"}, {"SERVER1", "Server 1"}});
  TTextAutoMapper mapper(memory, "Job");
  EXPECT_EQ(second.Suggestions(mapper), (std::map<std::string, std::string>{
                                            {"10", "SERVER (learned)"},
                                            {"XQ", "HOST (learned)"},
                                            {"SERVER 1", "SERVER1"},  // read as before
                                        }));
  // The right grid moves there as well when the operator picks the code.
  ASSERT_TRUE(second.left.Locate("CODE", "10"));
  EXPECT_EQ(mapper.SuggestMatch(second.left, JobsBinding, second.right).AsString(), "SERVER");
  // Another page kind learned nothing.
  TTextAutoMapper edMapper(memory, "ED");
  EXPECT_EQ(second.Suggestions(edMapper).count("10"), 0u);
  // Without memory the numbers stay for the operator.
  TTextAutoMapper plain;
  EXPECT_EQ(second.Suggestions(plain).count("10"), 0u);
}

TEST(LearnedMatches, TheMatchKeptMostOftenWinsAndATieIsForTheOperator) {
  MemorySettings settings;
  auto memory = std::make_shared<TMatchMemory>(settings);
  memory->Remember("Job", {{"10", {"SERVER", "Server"}}});
  memory->Remember("Job", {{"10", {"SRV", "Server"}}});
  JobPage page({"10"}, {{"SERVER", "Server"}, {"SRV", "Server"}});
  TTextAutoMapper mapper(memory, "Job");
  EXPECT_TRUE(page.Suggestions(mapper).empty());  // once each: which one is the operator's to say
  memory->Remember("Job", {{"10", {"SRV", "Server"}}});
  EXPECT_EQ(page.Suggestions(mapper)["10"], "SRV (learned)");
  EXPECT_EQ(memory->Kept("Job", "10").front().Count, 2);
}

TEST(LearnedMatches, AMatchAutoMapAddedAndTheOperatorRemovedIsNeverSuggestedAgain) {
  MemorySettings settings;
  auto memory = std::make_shared<TMatchMemory>(settings);
  auto sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper logging{sink};
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  test::MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION",
                      {{"E01", "Regular"}, {"E09", "Sales"}, {"E10", "Charge Tips"}});
  {
    auto matches = std::make_shared<TMatchTableKeeper>(EDCodeBinding, TDataSetFlavour::ClientDataSet, "", eds, fields);
    TBinder binder(EDCodeBinding, TDataSetFlavour::ClientDataSet, matches, eds, fields);
    TTextAutoMapper mapper(memory, "ED");
    EXPECT_EQ(AutoMap(logging.Logger(), binder, mapper).Added, 3);
    // The operator takes "Sales" back: here E09 reports sales that are paid
    // otherwise, say.
    ASSERT_TRUE(binder.GetMatchTable().Locate("LEFT_CODE", 28));
    RemoveCurrentMatch(logging.Logger(), binder, &mapper);
    EXPECT_EQ(sink->Messages().back().Text,
              "Auto-map will not match \"Sales\" with \"E09 Sales\" again: the match it added was removed");
    // Removing a match made by hand is no refusal.
    binder.AddMatch(28, "E01");
    ASSERT_TRUE(binder.GetMatchTable().Locate("LEFT_CODE;RIGHT_CUSTOM_E_D_CODE_NUMBER", Variant::Array({28, "E01"})));
    RemoveCurrentMatch(logging.Logger(), binder, &mapper);
    EXPECT_FALSE(memory->IsRefused("ED", "Sales", {"E01", "Regular"}));
    // Auto-map again leaves Sales alone, and says so.
    const TAutoMapOutcome again = AutoMap(logging.Logger(), binder, mapper);
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Left, 4);
  }
  // In a later session, and in any table with that row.
  TTextAutoMapper later(std::make_shared<TMatchMemory>(settings), "ED");
  ASSERT_TRUE(fields.Locate("DESCRIPTION", "Sales"));
  EXPECT_TRUE(later.SuggestMatch(fields, EDCodeBinding, eds).IsNull());
  for (const TSuggestedMatch& m : later.SuggestMatches(fields, EDCodeBinding, eds)) EXPECT_NE(m.LeftKey.AsInt(), 28);
  // Kept by the operator later, it is learned again.
  memory->Remember("ED", {{"Sales", {"E09", "Sales"}}});
  EXPECT_FALSE(memory->IsRefused("ED", "Sales", {"E09", "Sales"}));
}

TEST(LearnedMatches, TheStoreIsCappedOldestFirstOutReadsPastBadLinesAndForgetsOnRequest) {
  MemorySettings settings;
  settings.values["LearnedMatches\\Pairs"] =
      "Job\t3\t1\tK\tbar\tBARTENDER\tBartender\nnot a pair\nJob\t2\t1\tX\thost\tHOST\tHost\n";
  TMatchMemory memory(settings);
  ASSERT_EQ(memory.Pairs("Job").size(), 1u);  // the lines that do not read are left out
  EXPECT_EQ(memory.Kept("Job", "BAR").front().Right.Code, "BARTENDER");
  TKeptMatches older, newer;
  for (size_t i = 0; i < kMaxLearnedPairs + 5; ++i)
    (i < 5 ? older : newer).push_back({"code " + std::to_string(i), {"J" + std::to_string(i), "Job"}});
  memory.Remember("Job", older);
  memory.Remember("Job", newer);
  TMatchMemory reread(settings);
  const std::vector<TLearnedPair> pairs = reread.Pairs("Job");
  EXPECT_EQ(pairs.size(), kMaxLearnedPairs);
  EXPECT_TRUE(reread.Kept("Job", "bar").empty());      // the oldest went first
  EXPECT_TRUE(reread.Kept("Job", "code 4").empty());
  EXPECT_FALSE(reread.Kept("Job", "code 5").empty());
  // Texts with tabs or line breaks cannot break the lines apart.
  reread.Remember("ED", {{"Cash\tTips", {"E08", "Cash\nTips"}}});
  EXPECT_EQ(TMatchMemory(settings).Kept("ED", "Cash Tips").front().Right.Description, "Cash Tips");
  EXPECT_EQ(reread.ForgetAll(), static_cast<int>(kMaxLearnedPairs) + 1);
  EXPECT_TRUE(settings.GetAsString("LearnedMatches\\Pairs").empty());
  EXPECT_TRUE(TMatchMemory(settings).Pairs("Job").empty());
}

TEST(MatchWords, ABureausOwnWordsJoinTheProgramsAndBadLinesAreReported) {
  const std::string file = (std::filesystem::temp_directory_path() / "tai-test-automap-words.txt").string();
  std::ofstream(file) << "# our restaurants' words\n"
                         "same: host, door\n"
                         "strong: patio\n"
                         "server, waiter\n"
                         "same: only\n"
                         "weak: 7\n";
  SetMatchWordsFile(file);
  EXPECT_EQ(TextSimilarity("DOOR", "Greeter"), 1.0);  // joins host, hostess, greeter
  EXPECT_LT(TextSimilarity("Server", "Server Patio"), 0.6);
  const std::vector<std::string> problems = MatchDictionaryProblems();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], file + ", line 4: a rule starts with \"same:\", \"weak:\" or \"strong:\"");
  EXPECT_EQ(problems[1], file + ", line 5: \"same:\" needs two terms or more, separated by commas");
  EXPECT_EQ(problems[2], file + ", line 6: \"7\" is not a term of words (numbers are never read alike)");
  SetMatchWordsFile({});
  std::remove(file.c_str());
  EXPECT_EQ(TextSimilarity("DOOR", "Greeter"), 0.0);
  EXPECT_TRUE(MatchDictionaryProblems().empty());
}

}  // namespace
}  // namespace tai
