// Suggested matches from the texts of the rows, on realistic codes.
#include "common/binder/textautomapper.h"
#include "common/binder/textsimilarity.h"

#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "common/binder/bindings.h"
#include "tests/common/binder/binderfixture.h"

namespace tai {
namespace {

// The words and numbers of a text, as "word word | number number".
std::string Reading(const std::string& text) {
  const TComparedText compared = CompareText(text, *MatchDictionary());
  std::string reading = compared.Identifier.empty() ? "" : "id " + compared.Identifier;
  for (const TComparedWord& word : compared.Words) reading += (reading.empty() ? "" : " ") + word.Text;
  reading += " |";
  for (const std::string& number : compared.Numbers) reading += " " + number;
  return reading;
}

TEST(TextAutoMapper, WordsAreReadAsPeopleReadThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"SERVER 1", "server | 1"},
      {"Server1", "server | 1"},
      {"server 01", "server | 1"},
      {"Credit-Card  Tips", "creditcard tip |"},  // a term of two words is one
      {"Reg. Hrs", "reg hrs |"},
      {"Overtime 1.5x", "overtime x1.5 |"},       // a rate, not a number
      {"Overtime (1.50)", "overtime x1.5 |"},
      {"401k Deduction", "401k deduction |"},
      {"2nd Shift", "shift | 2"},
      {"Take Out", "takeout |"},
      {"  ", " |"},
      {"E010", "id e 10 |"},                      // a letter and a sequence number
  };
  for (const auto& [text, reading] : cases) EXPECT_EQ(Reading(text), reading) << text;
}

TEST(TextAutoMapper, AbbreviationsGoFromTheWrittenOutWord) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"svr", "server", true},      {"hstss", "hostess", true},  {"ctrng", "catering", true},
      {"dlvry", "delivery", true},  {"supvsr", "supervisor", true}, {"brtndr", "bartender", true},
      {"bartnd", "bartender", true}, {"mgr", "manager", true},    {"bus", "busser", true},
      {"bar", "bartnd", false},     // "BARTND" is itself abbreviated: "Bar" is not its abbreviation
      {"lcook", "linecook", true},  // the second of two words kept whole
      {"baker", "barkeeper", false},  // keeps its vowels and ending, drops consonants: a word of its own
      {"server", "servicebartender", false},
      {"sale", "salary", false},    // not a skeleton: its vowels are written
      {"sv", "server", false},      // too short
      {"host", "host", false},      // the same word is no abbreviation
      {"cook", "chef", false},
  };
  for (const auto& [a, b, expected] : cases) {
    EXPECT_EQ(IsAbbreviation(a, b), expected) << a << " / " << b;
    EXPECT_EQ(IsAbbreviation(b, a), expected) << b << " / " << a;
  }
}

TEST(TextAutoMapper, SimilarityOfTexts) {
  EXPECT_EQ(TextSimilarity("SERVER 1", "Server1"), 1.0);
  EXPECT_EQ(TextSimilarity("Credit Card Tips", "Charge Tips"), 1.0);  // synonyms
  EXPECT_EQ(TextSimilarity("Waiter", "Server"), 1.0);
  EXPECT_EQ(TextSimilarity("TAKEOUT", "Take Out"), 1.0);               // written together or apart
  EXPECT_GT(TextSimilarity("Regular Hours", "Regular"), 0.8);         // a weak word missing
  EXPECT_GT(TextSimilarity("Bartender", "Bartedner"), 0.8);            // a slip of the keyboard
  EXPECT_GT(TextSimilarity("DSHWSH", "Dishwasher"), 0.8);              // an abbreviation
  EXPECT_GT(TextSimilarity("PRVDIN", "Private Dining"), 0.8);          // two, run together
  EXPECT_EQ(TextSimilarity("PRVDIN", "Private Room"), 0.0);
  EXPECT_EQ(TextSimilarity("Server 1", "Server 2"), 0.0);              // numbers are identities
  EXPECT_EQ(TextSimilarity("HOST2", "Host"), 0.0);
  EXPECT_LT(TextSimilarity("Cash Tips", "Cash Tips Deduction"), 0.6);   // a strong word unaccounted for
  EXPECT_LT(TextSimilarity("Overtime Hours", "Overtime Adjustment"), 0.6);
  EXPECT_LT(TextSimilarity("Sales", "Sales Commission"), 0.6);
  EXPECT_LT(TextSimilarity("Credit Card Tips", "Tip Credit"), 0.6);
  EXPECT_EQ(TextSimilarity("Pay Rate", "Rate of Pay"), 0.0);           // weak words alone match nothing
  EXPECT_EQ(TextSimilarity("Sales", "Overtime"), 0.0);
  EXPECT_EQ(TextSimilarity("", "Sales"), 0.0);
  // A word of the dictionary is that word, not the start of a longer one.
  EXPECT_EQ(TextSimilarity("COOK", "Cookie Baker"), 0.0);
  EXPECT_EQ(TextSimilarity("Waiter", "Service Bartender"), 0.0);
  EXPECT_EQ(TextSimilarity("Cash Tips", "Tipped Wages"), 0.0);
  EXPECT_EQ(TextSimilarity("Credit Card Tips", "Charge Gratuities"), 1.0);  // its plural is
  EXPECT_EQ(TextSimilarity("LINE CK", "Line Cook"), 1.0);
}

// The suggestion for the left row showing the text.
Variant SuggestionFor(TDataSet& left, const std::string& field, const Variant& value, const TBindingDesc& desc,
                      TDataSet& right) {
  EXPECT_TRUE(left.Locate(field, value));
  return TTextAutoMapper().SuggestMatch(left, desc, right);
}

TEST(TextAutoMapper, AlohaFieldsFindTheCompanysEDCodes) {
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  test::MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION",
                {{"D05", "Uniform"}, {"E01", "Regular"}, {"E02", "Overtime"}, {"E07", "Declared Tips"},
                 {"E08", "Cash Tips"}, {"E09", "Sales"}, {"E10", "Charge Tips"}});
  eds.Last();
  const std::pair<const char*, const char*> expected[] = {
      {"Regular Hours", "E01"}, {"Overtime Hours", "E02"}, {"Declared Tips", "E07"},
      {"Cash Tips", "E08"},     {"Sales", "E09"},          {"Credit Card Tips", "E10"}};
  for (const auto& [field, code] : expected)
    EXPECT_EQ(SuggestionFor(fields, "DESCRIPTION", field, EDCodeBinding, eds).AsString(), code) << field;
  EXPECT_EQ(eds.RecNo(), eds.RecordCount());  // the right cursor stays where it was
}

TEST(TextAutoMapper, NoSuggestionWhenNoRowIsClearlyBest) {
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  // Two kinds of tips and no other: "Cash Tips" is clear, "Credit Card Tips" is not.
  test::MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION", {{"E07", "Declared Tips"}, {"E08", "Cash Tips"}});
  EXPECT_EQ(SuggestionFor(fields, "DESCRIPTION", "Cash Tips", EDCodeBinding, eds).AsString(), "E08");
  EXPECT_TRUE(SuggestionFor(fields, "DESCRIPTION", "Credit Card Tips", EDCodeBinding, eds).IsNull());
  EXPECT_TRUE(SuggestionFor(fields, "DESCRIPTION", "Sales", EDCodeBinding, eds).IsNull());  // nothing like it
}

TEST(TextAutoMapper, JobCodesFindJobsByNameAndNumber) {
  TDataSet codes, jobs;
  test::MakeCodes(codes, {"SERVER 1", "Host", "10", "BARTNDR"});
  test::MakeCodeTable(jobs, "DESCRIPTION", "TRUE_DESCRIPTION",
                {{"SERVER1", "Server, first floor"}, {"SERVER2", "Server, second floor"}, {"HOST", "Host"},
                 {"BARTENDER", "Bartender"}});
  EXPECT_EQ(SuggestionFor(codes, "CODE", "SERVER 1", JobsBinding, jobs).AsString(), "SERVER1");
  EXPECT_EQ(SuggestionFor(codes, "CODE", "Host", JobsBinding, jobs).AsString(), "HOST");
  EXPECT_EQ(SuggestionFor(codes, "CODE", "BARTNDR", JobsBinding, jobs).AsString(), "BARTENDER");
  EXPECT_TRUE(SuggestionFor(codes, "CODE", "10", JobsBinding, jobs).IsNull());  // a number names no job
}

TEST(TextAutoMapper, ARowWithANumberTheCodeLacksKeepsItFromAWeakerRow) {
  TDataSet codes, jobs;
  test::MakeCodes(codes, {"COOK", "HOST", "SERVER", "COOK2"});
  test::MakeCodeTable(jobs, "DESCRIPTION", "TRUE_DESCRIPTION",
                      {{"CK1", "Cook Level 1"}, {"CK2", "Cook Level 2"}, {"PCK", "Pantry Cook"}, {"H", "Host"},
                       {"H3", "Host 3"}, {"S1", "Server 1"}, {"S2", "Server 2"}, {"BS", "Banquet Server"}});
  const std::map<std::string, std::string> expected = {
      {"COOK", ""},       // a cook level or the pantry cook
      {"HOST", "H"},      // the host without a number reads better than "Host 3"
      {"SERVER", ""},     // a numbered server or the banquet server
      {"COOK2", "CK2"}};
  std::map<std::string, std::string> bulk;
  for (const TSuggestedMatch& match : TTextAutoMapper().SuggestMatches(codes, JobsBinding, jobs))
    bulk[match.LeftKey.AsString()] = match.RightKey.AsString();
  for (const auto& [code, job] : expected) {
    const Variant one = SuggestionFor(codes, "CODE", code, JobsBinding, jobs);
    EXPECT_EQ(one.IsNull() ? "" : one.AsString(), job) << code;
    EXPECT_EQ(bulk.count(code) ? bulk[code] : "", job) << code;
  }
}

TEST(TextAutoMapper, NumberFieldsAreCodesNotTexts) {
  // The Aloha field's own number (12, 28) must not pull E/D codes E12 and E28.
  TDataSet fields, eds;
  test::MakeAlohaFields(fields);
  test::MakeCodeTable(eds, "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION",
                {{"E01", "Regular"}, {"E12", "Bonus"}, {"E28", "Misc Earnings"}});
  EXPECT_EQ(SuggestionFor(fields, "CODE", 12, EDCodeBinding, eds).AsString(), "E01");
  EXPECT_TRUE(SuggestionFor(fields, "CODE", 28, EDCodeBinding, eds).IsNull());
}

TEST(TextAutoMapper, NumbersAloneMatchNothingInAnotherList) {
  // Batch ID "01" is not division "1" because the digits agree; the names
  // still find their divisions.
  TDataSet batchIds, divisions;
  test::MakeCodes(batchIds, {"01", "02", "NORTH", "Store 2"});
  test::MakeCodeTable(divisions, "CUSTOM_DIVISION_NUMBER", "DIVISION_NAME",
                      {{"1", "North"}, {"2", "South"}, {"3", "Store 2"}});
  const TBindingDesc desc = DBDTBindingAtLevel(DBDTBinding, 1);
  EXPECT_TRUE(SuggestionFor(batchIds, "CODE", "01", desc, divisions).IsNull());
  EXPECT_TRUE(SuggestionFor(batchIds, "CODE", "02", desc, divisions).IsNull());
  EXPECT_EQ(SuggestionFor(batchIds, "CODE", "NORTH", desc, divisions).AsString(), "1");
  EXPECT_EQ(SuggestionFor(batchIds, "CODE", "Store 2", desc, divisions).AsString(), "3");
  const std::vector<TSuggestedMatch> all = TTextAutoMapper().SuggestMatches(batchIds, desc, divisions);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].LeftKey.AsString(), "NORTH");
  EXPECT_EQ(all[1].LeftKey.AsString(), "Store 2");
}

// A restaurant group's jobs: many numbered servers and hosts (so that
// "server" and "host" are words most rows share), and the usual kitchen and
// bar jobs.
void MakeManyJobs(TDataSet& jobs) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 1; i <= 150; ++i) rows.push_back({"SERVER" + std::to_string(i), "Server " + std::to_string(i)});
  for (int i = 1; i <= 80; ++i) rows.push_back({"HOST" + std::to_string(i), "Host Stand " + std::to_string(i)});
  for (const char* job : {"Server", "Server Patio", "Bartender", "Bar Back", "Line Cook", "Prep Cook", "Dishwasher",
                          "Busser", "Expo", "Host Lead", "In Room Dining", "Take Out", "Catering Attendant",
                          "Steward", "Delivery Driver"})
    rows.push_back({job, job});
  test::MakeCodeTable(jobs, "DESCRIPTION", "TRUE_DESCRIPTION", rows);
}

TEST(TextAutoMapper, SuggestionsForAllRowsAreTheSuggestionsForEachRow) {
  TDataSet codes, jobs;
  MakeManyJobs(jobs);
  std::vector<std::string> left = {"SERVER 17", "Server1", "srv 9", "HOST 3", "Host Std 80", "BARTNDR", "Cook",
                                   "LINE COOK", "Dish",     "Server", "Patio", "Host",        "10",    "Expo 2",
                                   "Bar",       "Busser",   "Mgr",         "Stand 5", "Host Stand", "Server Lead",
                                   "IRD",       "TAKOUT",   "CTRNG",       "LNCOOK",  "DSHWSH",     "DLVRY",
                                   "BARBK",     "Waiter",   "BARBCK"};
  for (int i = 100; i <= 160; ++i) left.push_back("Svr " + std::to_string(i));
  test::MakeCodes(codes, left);

  const std::vector<TSuggestedMatch> all = TTextAutoMapper().SuggestMatches(codes, JobsBinding, jobs);
  std::map<std::string, std::string> bulk;
  for (const TSuggestedMatch& match : all) bulk[match.LeftKey.AsString()] = match.RightKey.AsString();
  int suggested = 0;
  for (const std::string& code : left) {
    const Variant one = SuggestionFor(codes, "CODE", code, JobsBinding, jobs);
    EXPECT_EQ(bulk.count(code) ? bulk[code] : "(none)", one.IsNull() ? "(none)" : one.AsString()) << code;
    suggested += one.IsNull() ? 0 : 1;
  }
  EXPECT_EQ(bulk["SERVER 17"], "SERVER17");
  EXPECT_EQ(bulk["Server"], "Server");  // only common words: every row compared
  EXPECT_EQ(bulk["LINE COOK"], "Line Cook");
  EXPECT_EQ(bulk.count("Cook"), 0u);  // line cook or prep cook
  EXPECT_EQ(bulk["IRD"], "In Room Dining");  // initials
  EXPECT_EQ(bulk["TAKOUT"], "Take Out");     // words written together, abbreviated
  EXPECT_EQ(bulk["LNCOOK"], "Line Cook");
  EXPECT_EQ(bulk["DLVRY"], "Delivery Driver");  // a skeleton
  EXPECT_EQ(bulk.count("DSHWSH"), 0u);       // "Dishwasher" and "Steward" mean the same: the operator's
  EXPECT_EQ(bulk["BARBK"], "Bar Back");
  EXPECT_EQ(bulk["BARBCK"], "Bar Back");     // two words abbreviated and run together
  EXPECT_GT(suggested, 40);
}

}  // namespace
}  // namespace tai
