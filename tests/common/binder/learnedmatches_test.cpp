// What Auto-map learns from the operator: kept matches as the strongest
// evidence wherever the same right row exists, refusals never suggested
// again, the store's limits, and a bureau's own words.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/base/childprocess.h"
#include "common/binder/automap.h"
#include "common/binder/bindings.h"
#include "common/binder/matchdictionary.h"
#include "common/binder/matchmemory.h"
#include "common/binder/matchtablekeeper.h"
#include "common/binder/textautomapper.h"
#include "common/binder/textsimilarity.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/base/linuxonly.h"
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

// A job number means something only within one restaurant's point of sale:
// "10" is Server at one client and Line Cook at another, which has a Server
// row too. Words mean the same everywhere.
TEST(LearnedMatches, NumbersAreLearnedPerClientAndWordsAcrossClients) {
  MemorySettings settings;
  auto first = std::make_shared<TMatchMemory>(settings, "payroll:9943/1");
  first->Remember("Job", {{"10", {"SERVER", "Server"}}, {"Srvr", {"SERVER", "Server"}}});
  JobPage page({"10", "Srvr"}, {{"SERVER", "Server"}, {"LCOOK", "Line Cook"}});

  auto second = std::make_shared<TMatchMemory>(settings, "payroll:9943/2");
  EXPECT_TRUE(second->Kept("Job", "10").empty());
  ASSERT_EQ(second->Kept("Job", "srvr").size(), 1u);
  EXPECT_TRUE(second->Kept("Job", "srvr").front().OtherClient);
  TTextAutoMapper atSecond(second, "Job");
  std::map<std::string, std::string> suggested = page.Suggestions(atSecond);
  EXPECT_EQ(suggested.count("10"), 0u) << suggested["10"];
  EXPECT_EQ(suggested["Srvr"], "SERVER (learned)");
  for (const TSuggestedMatch& m : atSecond.SuggestMatches(page.left, JobsBinding, page.right))
    if (m.LeftKey.AsString() == "Srvr") EXPECT_EQ(m.Reason, "learned from an earlier match at another client");
  // The second client maps its own "10" to Line Cook; the first keeps Server.
  second->Remember("Job", {{"10", {"LCOOK", "Line Cook"}}});
  EXPECT_EQ(page.Suggestions(atSecond)["10"], "LCOOK (learned)");
  TTextAutoMapper atFirst(std::make_shared<TMatchMemory>(settings, "payroll:9943/1"), "Job");
  EXPECT_EQ(page.Suggestions(atFirst)["10"], "SERVER (learned)");
  EXPECT_FALSE(TMatchMemory(settings, "payroll:9943/1").Kept("Job", "srvr").front().OtherClient);

  // Pairs without letters stored by an earlier version belong to no client.
  settings.values["LearnedMatches\\Pairs"] = "Job\t5\t1\tK\t30\tLCOOK\tLine Cook\n";
  EXPECT_TRUE(TMatchMemory(settings, "payroll:9943/1").Kept("Job", "30").empty());
}

// As the operator meets it: a match kept and imported at one client, which
// Auto-map adds at another as learned there, is removed at the second and
// stays away there, though the first client imports it again; the first
// still gets it.
TEST(LearnedMatches, AMatchLearnedAtAnotherClientAndRemovedStaysAwayThere) {
  MemorySettings settings;
  auto sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper logging{sink};
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  test::MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION", {{"E09", "Sales"}});
  TMatchMemory(settings, "payroll:9943/1").Remember("ED", {{"Sales", {"E09", "Sales"}}});
  const auto autoMapAt = [&](const std::string& client, bool removeSales) {
    auto matches = std::make_shared<TMatchTableKeeper>(EDCodeBinding, TDataSetFlavour::ClientDataSet, "", eds, fields);
    TBinder binder(EDCodeBinding, TDataSetFlavour::ClientDataSet, matches, eds, fields);
    TTextAutoMapper mapper(std::make_shared<TMatchMemory>(settings, client), "ED");
    const TAutoMapOutcome outcome = AutoMap(logging.Logger(), binder, mapper);
    if (removeSales && binder.GetMatchTable().Locate("LEFT_CODE", 28))
      RemoveCurrentMatch(logging.Logger(), binder, &mapper);
    return outcome;
  };
  EXPECT_EQ(autoMapAt("payroll:9943/2", true).Learned, 1);
  EXPECT_EQ(sink->Messages().back().Text,
            "Auto-map will not match \"Sales\" with \"E09 Sales\" again: the match it added was removed");
  EXPECT_EQ(autoMapAt("payroll:9943/2", false).Added, 0);
  TMatchMemory(settings, "payroll:9943/1").Remember("ED", {{"Sales", {"E09", "Sales"}}});  // its next import
  EXPECT_EQ(autoMapAt("payroll:9943/2", false).Added, 0);
  EXPECT_EQ(autoMapAt("payroll:9943/1", false).Learned, 1);
}

// A refusal at a client holds there against every pair kept elsewhere or
// before clients were recorded, on the learned path ("XQ", which reads like
// no job) and on the similarity path ("Server") alike; it takes nothing from
// the client that kept the pair, and only a match kept again by hand where
// it was refused (or kept at a client of its own) wins over it.
TEST(LearnedMatches, ARefusalHoldsAtItsClientAgainstEveryPairKeptElsewhereOrEarlier) {
  const std::string a = "payroll:9943/1", b = "payroll:9943/2", c = "payroll:9943/3";
  using TSuggested = std::map<std::string, std::string>;
  const TSuggested learned = {{"XQ", "HOST (learned)"}, {"Server", "SERVER (learned)"}};
  const TSuggested none;
  // Steps: 'K' the client's import keeps both matches, 'R' the operator
  // removes both after Auto-map added them.
  struct Case {
    const char* name;
    std::string stored;  // as an earlier version left it
    std::vector<std::pair<char, std::string>> steps;
    TSuggested atA, atB, atC;
  };
  const std::string legacyKept = "Job\t3\t1\tK\txq\tHOST\tHost\nJob\t3\t1\tK\tserver\tSERVER\tServer\n";
  const std::string legacyRefused = "Job\t1\t1\tR\txq\tHOST\tHost\nJob\t1\t1\tR\tserver\tSERVER\tServer\n";
  const std::vector<Case> cases = {
      {"kept at A, refused at B", {}, {{'K', a}, {'R', b}}, learned, none, none},
      {"kept at A, refused at B, A imports again", {}, {{'K', a}, {'R', b}, {'K', a}}, learned, none, none},
      {"kept before clients were recorded, refused at B", legacyKept, {{'R', b}}, none, none, none},
      {"kept before clients were recorded and at A, refused at B", legacyKept, {{'K', a}, {'R', b}}, learned, none,
       none},
      {"refused before clients were recorded, kept at A", legacyRefused, {{'K', a}}, learned, none, none},
      {"refused at B, kept again by hand at B", {}, {{'K', a}, {'R', b}, {'K', b}}, learned, learned, learned},
      {"refused at B, kept by hand at C", {}, {{'K', a}, {'R', b}, {'K', c}}, learned, none, learned},
      {"refused at A, kept again by hand at A", {}, {{'R', a}, {'K', a}}, learned, learned, learned},
  };
  JobPage page({"XQ", "Server"}, {{"HOST", "Host"}, {"SERVER", "Server"}, {"COOK", "Line Cook"}});
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    MemorySettings settings;
    if (!row.stored.empty()) settings.values["LearnedMatches\\Pairs"] = row.stored;
    for (const auto& [step, client] : row.steps) {
      TMatchMemory memory(settings, client);
      if (step == 'K') {
        memory.Remember("Job", {{"XQ", {"HOST", "Host"}}, {"Server", {"SERVER", "Server"}}});
      } else {
        memory.Refuse("Job", "XQ", {"HOST", "Host"});
        memory.Refuse("Job", "Server", {"SERVER", "Server"});
      }
    }
    for (const auto& [client, expected] : {std::pair{a, row.atA}, std::pair{b, row.atB}, std::pair{c, row.atC}}) {
      SCOPED_TRACE(client);
      auto memory = std::make_shared<TMatchMemory>(settings, client);
      TTextAutoMapper mapper(memory, "Job");
      EXPECT_EQ(page.Suggestions(mapper), expected);
      // The suggestion for one row, as when the operator picks the code,
      // obeys the same refusals.
      for (const char* code : {"XQ", "Server"}) {
        ASSERT_TRUE(page.left.Locate("CODE", code));
        EXPECT_EQ(mapper.SuggestMatch(page.left, JobsBinding, page.right).IsNull(), expected.empty()) << code;
      }
      // What is refused here is what Auto-map leaves alone.
      EXPECT_EQ(memory->IsRefused("Job", "XQ", {"HOST", "Host"}), expected.empty());
      EXPECT_EQ(memory->Kept("Job", "XQ").empty(), expected.empty());
    }
  }
}

// Refusals have a cap of their own: however many matches are kept, a
// refusal stays until as many newer refusals push it out.
TEST(LearnedMatches, KeptPairsNeverPushOutARefusal) {
  MemorySettings settings;
  TMatchMemory memory(settings, "c/1");
  memory.Refuse("Job", "Host", {"HOSTESS", "Hostess"});
  TKeptMatches kept;
  for (int i = 0; i < 2500; ++i) kept.push_back({"code " + std::to_string(i), {"J", "Job"}});
  memory.Remember("Job", kept);
  TMatchMemory reread(settings, "c/1");
  EXPECT_TRUE(reread.IsRefused("Job", "Host", {"HOSTESS", "Hostess"}));
  EXPECT_EQ(reread.Pairs("Job").size(), kMaxLearnedPairs + 1);
  // Only a full cap of newer refusals pushes it out.
  std::string refusals = settings.GetAsString("LearnedMatches\\Pairs");
  for (size_t i = 0; i + 1 < kMaxRefusedPairs; ++i)
    refusals += "Job\t1\t" + std::to_string(4'000'000'000'000 + i) + "\tR\tother " + std::to_string(i) + "\tX\tX\tc/1\n";
  settings.SetAsString("LearnedMatches\\Pairs", refusals);
  TMatchMemory full(settings, "c/1");
  full.Refuse("Job", "one more", {"X", "X"});
  EXPECT_FALSE(TMatchMemory(settings, "c/1").IsRefused("Job", "Host", {"HOSTESS", "Hostess"}));
  EXPECT_TRUE(TMatchMemory(settings, "c/1").IsRefused("Job", "other 0", {"X", "X"}));
}

// A settings store in a file, read and written whole at every call, as a
// second program sees the user's settings.
class FileSettings : public MemorySettings {
 public:
  explicit FileSettings(std::string path) : path_(std::move(path)) {}
  void SetAsString(const std::string& path, const std::string& value) override {
    Load();
    MemorySettings::SetAsString(path, value);
    std::string text;
    for (const auto& [key, stored] : values) text += key + "\x1f" + stored + "\x1e";
    const std::string temporary = path_ + "." + std::to_string(::getpid());
    std::ofstream(temporary, std::ios::binary) << text;
    std::filesystem::rename(temporary, path_);
  }
  std::string GetAsString(const std::string& path) override {
    Load();
    return MemorySettings::GetAsString(path);
  }

 private:
  void Load() {
    std::ifstream in(path_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    values.clear();
    for (size_t start = 0, end; (end = text.find('\x1e', start)) != std::string::npos; start = end + 1) {
      const size_t split = text.find('\x1f', start);
      values[text.substr(start, split - start)] = text.substr(split + 1, end - split - 1);
    }
  }
  std::string path_;
};

// One of the two programs below: learns 40 matches, one change at a time.
TEST(LearnedMatchesLock, Writer) {
  const char* file = std::getenv("TAI_LEARNED_FILE");
  const char* name = std::getenv("TAI_LEARNED_WRITER");
  if (!file || !name) GTEST_SKIP() << "run by LearnedMatchesLock.TwoProgramsLoseNothing";
  FileSettings settings(file);
  for (int i = 0; i < 40; ++i) TMatchMemory(settings, "c/1").Remember("Job", {{std::string(name) + " " + std::to_string(i), {"J", "Job"}}});
}

// Two programs learn at the same moment (the window and a scheduled
// import-all, say): every change reads, changes and writes the pairs under
// the lock, so that neither undoes the other's.
TEST(LearnedMatchesLock, TwoProgramsLoseNothing) {
  TAI_LINUX_ONLY("writers started through a POSIX shell");
  const std::string dir = (std::filesystem::temp_directory_path() / ("tai-learned-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/settings";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string script = "for w in alpha beta; do TAI_LEARNED_WRITER=$w TAI_LEARNED_FILE=\"$1\" XDG_DATA_HOME=\"$2\" "
                             "\"$0\" --gtest_filter=LearnedMatchesLock.Writer >/dev/null 2>&1 & done; wait";
  const TProcessResult run = RunProcess("sh", {"-c", script, self, file, dir + "/data"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  FileSettings settings(file);
  EXPECT_EQ(TMatchMemory(settings, "c/1").Pairs("Job").size(), 80u);
  std::filesystem::remove_all(dir);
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
