/*
 * Pins down how parsed Aloha payroll items become timeclock lines, by running the conversion
 * against small in-memory tables in place of the real mappings and employee lookup. The fixture
 * holds one batch, one set of options and one set of matchers; a test alters them and then
 * converts, either record by record to compare short texts of the lines, or as a whole batch to
 * compare the file text and flags. Each test gets a fresh fixture, but changes made inside a test
 * stay in force for its later steps, so the order of steps there matters. Log output is captured
 * by a recording sink and checked too.
 */
#include "app/aloha/alohaconversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/common/logging/recordingsink.h"
#include "tests/app/aloha/alohafixture.h"
#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/logging/commonloggerkeeper.h"

namespace tai {
namespace {

using Lines = std::vector<std::string>;

// A mapping given as a table of left keys (as text) and right values.
class TTableMatcher : public IMatcher {
 public:
  // Keys are the text form of the left value, so a numeric field code 12 is found under "12". Both
  // arguments are taken by value and moved into the members.
  TTableMatcher(std::string name, std::map<std::string, Variant> table)
      : name_(std::move(name)), table_(std::move(table)) {}
  std::string GetName() const override { return name_; }
  // A missing key gives Null, which the conversion treats as "not mapped"; the tests for unmapped
  // fields, jobs and batch IDs rely on it.
  Variant LeftToRight(const Variant& key) override {
    auto it = table_.find(key.AsString());
    return it == table_.end() ? Variant::Null() : it->second;
  }
  // The reverse mapping and the two lookups answer Null whatever they are asked. A conversion
  // changed to use one of them would find nothing mapped here until the table supports it.
  Variant RightToLeft(const Variant&) override { return Variant::Null(); }
  Variant LookupByLeft(const Variant&, const std::string&) override { return Variant::Null(); }
  Variant LookupByRight(const Variant&, const std::string&) override { return Variant::Null(); }
  std::string Dump() override { return name_ + " dump"; }

 private:
  std::string name_;
  std::map<std::string, Variant> table_;
};

std::shared_ptr<IMatcher> Matcher(std::string name, std::map<std::string, Variant> table) {
  return std::make_shared<TTableMatcher>(std::move(name), std::move(table));
}

// Employee lookup from a map. An absent employee is an empty optional rather than an error, and
// the conversion then leaves the levels it cannot fill blank.
class TTableEmployees : public IEmployeeDBDTs {
 public:
  // Keys must be stored without surrounding blanks, because Find trims the code it is given before
  // looking it up.
  std::map<std::string, TEmployeeDBDT> byCode;
  std::optional<TEmployeeDBDT> Find(const std::string& eeCode) override {
    auto it = byCode.find(Trim(eeCode));
    if (it == byCode.end()) return std::nullopt;
    return it->second;
  }
};

// Builds a mapping value with several D/B/D/T levels, division first: {"5", "50"} is division 5,
// branch 50. A division alone is given as a plain value, not as an array of one.
Variant Levels(std::vector<Variant> values) { return Variant::Array(std::move(values)); }

// One line in short: employee, E/D, rate, hours, amount, D/B/D/T, job.
std::string Show(const TTimeClockRec& r) {
  // A value that was not set prints as nothing, so "h=" means no hours on the line, while "h=8"
  // carries them. The expected texts depend on this exact spacing.
  return r.EECode + " " + r.EDCode + " r=" + r.Rate.AsString() + " h=" + r.Hours.AsString() +
         " a=" + r.Amount.AsString() + " " + r.Division + "/" + r.Branch + "/" + r.Department + "/" + r.Team +
         " j=" + r.Job;
}

// Leaves all fields but the employee code as the type's defaults; a test then sets just the fields
// that should produce lines.
TAlohaDataItem Item(const std::string& ee) {
  TAlohaDataItem item;
  item.EECode = ee;
  return item;
}

class AlohaConversionTest : public ::testing::Test {
 protected:
  // Batch ID "01" is the key that the D/B/D/T tables of the tests match or deliberately miss. The
  // employees' four values are division, branch, department and team, and differ between 101 and
  // 102 so that a level taken from the employee is recognizable.
  AlohaConversionTest() {
    batch.FileName = "extpay.101";
    batch.BatchID = "01";
    batch.CompanyCode = "101";
    employees.byCode["101"] = {"1", "10", "100", "B"};
    employees.byCode["102"] = {"2", "20", "200", "7"};
  }

  // The order of these three members matters: the keeper is built from the sink and the logger
  // reference comes from the keeper, and members are initialized in the order of declaration.
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper keeper{sink};
  ICommonLogger& log = keeper.Logger();

  TAlohaBatch batch;
  TAlohaImportOptions options;
  // The E/D table is keyed by Aloha field code: 12 regular hours, 13 overtime, 20 declared tips,
  // 21 cash tips, 28 sales, 29 credit card tips. Both D/B/D/T mappings start as null, which means
  // no such mapping rather than an empty one.
  TAlohaMatchers matchers{
      Matcher("EDCodeBinding", {{"12", "E01"}, {"13", "E02"}, {"20", "E07"}, {"21", "E08"}, {"28", "E09"},
                                {"29", "E10"}}),
      Matcher("JobsBinding", {{"10", "SERVER"}, {"20", "BARTENDER"}}), nullptr, nullptr};
  TTableEmployees employees;

  // Runs the whole batch, so batch.Items must be set first. Errors come out as exceptions, unlike
  // in LinesOf.
  TTimeClockImportData Convert() { return ConvertAlohaBatch(log, batch, options, matchers, employees); }

  // The lines of the records, or the message that stopped the conversion.
  std::vector<std::string> LinesOf(const std::vector<TAlohaDataItem>& items) {
    // The items are also put into the batch because the record conversion receives the batch along
    // with each item.
    batch.Items = items;
    TTimeClockRecs recs;
    try {
      for (const TAlohaDataItem& item : items) ConvertAlohaRecord(log, batch, item, options, matchers, employees, recs);
    } catch (const Exception& e) {
      // Lines already made before the error are dropped, so a result is either all the lines or a
      // single "error: ..." entry.
      return {"error: " + e.Message()};
    }
    std::vector<std::string> lines;
    for (const TTimeClockRec& r : recs) lines.push_back(Show(r));
    return lines;
  }
};


TEST_F(AlohaConversionTest, HoursRatesAndTheirScales) {
  TAlohaDataItem item = Item("101");
  // Hours have two implied decimals and the rate four: "00004000" / 100 is 40, "00000250" / 100 is
  // 2.5 and "00075000" / 10000 is 7.5. The rate reaches the lines just for kRateImportAloha; the
  // other two modes leave it empty.
  item.RegularHours = "00004000";
  item.OvertimeHours = "00000250";
  item.PayRate = "00075000";
  struct Case {
    int rateImport;
    Lines expected;
  } cases[] = {
      {kRateImportAloha, {"101 E01 r=7.5 h=40 a= /// j=", "101 E02 r=7.5 h=2.5 a= /// j="}},
      {kRateImportDBDTOverride, {"101 E01 r= h=40 a= /// j=", "101 E02 r= h=2.5 a= /// j="}},
      {kRateImportEmployeeRates, {"101 E01 r= h=40 a= /// j=", "101 E02 r= h=2.5 a= /// j="}},
  };
  for (const Case& c : cases) {
    options.RateImport = c.rateImport;
    EXPECT_EQ(LinesOf({item}), c.expected) << c.rateImport;
    batch.Items = {item};
    // Employee pay rates are requested through a flag on the import data, not through the lines,
    // so the lines alone could not tell the last two modes apart.
    EXPECT_EQ(Convert().UseEmployeePayRates, c.rateImport == kRateImportEmployeeRates);
  }

  // The file writes the numbers as the decimal texts read, without binary
  // rounding noise.
  options.RateImport = kRateImportAloha;
  item.RegularHours = "00003250";
  item.OvertimeHours = "00000001";
  item.PayRate = "00021300";
  batch.Items = {item};
  EXPECT_EQ(Convert().FileText,
            "101,\"\",\"\",\"\",\"\",E,01,2.13,32.5,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "101,\"\",\"\",\"\",\"\",E,02,2.13,0.01,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

TEST_F(AlohaConversionTest, ScalesAreExactForEveryWidth) {
  // The comparison is exact, without tolerance. Dividing the whole number 38820 by 100 gives the
  // double nearest to 388.2, the same as the literal; multiplying by 0.01 could miss it in the
  // last bit. A text with its own decimal point is scaled as well: "12.5" / 100 is 0.125.
  struct Case {
    const char* text;
    int64_t scale;
    double expected;
  } cases[] = {
      {"00003250", 100, 32.5},   {"00038820", 100, 388.2}, {"00000001", 100, 0.01},
      {"99999999", 100, 999999.99}, {"00021300", 10000, 2.13}, {"00000001", 10000, 0.0001},
      {" 1234   ", 100, 12.34},  {"12.5", 100, 0.125},     {"00000000", 100, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(AlohaNumber(c.text, c.scale), c.expected) << c.text;
  // A blank field is refused like any other bad text, although blanks around digits are accepted
  // above. The message quotes the text as passed, blanks included.
  for (const char* bad : {"0000x000", "        ", "1,5", "$1F"}) {
    try {
      AlohaNumber(bad, 100);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

TEST_F(AlohaConversionTest, EveryFieldInItsOrderWithJobOnTheRegularHoursLineOnly) {
  // The fields are set in a different order than the expected lines, which follow the field codes
  // 12, 13, 20, 21, 28, 29. The rate appears on the two hours lines but not on the amounts.
  TAlohaDataItem item = Item("101");
  item.JobCode = "10";
  item.PayRate = "00021300";
  item.CreditCardTips = "00038820";
  item.Sales = "00312055";
  item.CashTips = "00004500";
  item.DeclaredTips = "00021000";
  item.OvertimeHours = "00000250";
  item.RegularHours = "00003250";
  item.ShiftCode = "D";
  options.ImportJobCodes = true;
  EXPECT_EQ(LinesOf({item}), (Lines{"101 E01 r=2.13 h=32.5 a= /// j=SERVER", "101 E02 r=2.13 h=2.5 a= /// j=",
                                  "101 E07 r= h= a=210 /// j=", "101 E08 r= h= a=45 /// j=",
                                  "101 E09 r= h= a=3120.55 /// j=", "101 E10 r= h= a=388.2 /// j="}));

  // Rate and shift alone make no line; a job code alone neither, but it must
  // still be mapped when jobs are imported.
  TAlohaDataItem rateOnly = Item("102");
  rateOnly.PayRate = "00021300";
  rateOnly.ShiftCode = "N";
  rateOnly.JobCode = "20";
  EXPECT_EQ(LinesOf({rateOnly}), Lines{});
  rateOnly.JobCode = "99";
  EXPECT_EQ(LinesOf({rateOnly}), (Lines{"error: Aloha Job Code '99' isn't mapped to an Tavlora Job Code"}));
  options.ImportJobCodes = false;
  EXPECT_EQ(LinesOf({rateOnly}), Lines{});
}

TEST_F(AlohaConversionTest, UnmappedFieldsFailOrAreSkipped) {
  // Leaves 13 (overtime) and 20 (declared tips) unmapped while 12 and 28 stay mapped, so each item
  // has one field that converts and one that does not.
  matchers.EDCodes = Matcher("EDCodeBinding", {{"12", "E01"}, {"28", "E09"}});
  TAlohaDataItem tips = Item("101");
  tips.DeclaredTips = "00001000";
  tips.Sales = "00002000";
  TAlohaDataItem hours = Item("101");
  hours.RegularHours = "00000800";
  hours.OvertimeHours = "00000100";

  EXPECT_EQ(LinesOf({tips}), (Lines{"error: Aloha field 'Declared Tips' isn't mapped to an Tavlora Client E/D Code."}));
  EXPECT_EQ(LinesOf({hours}),
            (Lines{"error: Aloha field 'Overtime Hours' isn't mapped to an Tavlora Client E/D Code."}));
  // The option covers the tips but not the hours: the unmapped declared tips vanish and sales
  // still gives 20, whereas unmapped overtime remains an error, so worked hours are not lost
  // silently.
  options.IgnoreNotMappedFields = true;
  EXPECT_EQ(LinesOf({tips}), (Lines{"101 E09 r= h= a=20 /// j="}));
  EXPECT_EQ(LinesOf({hours}),
            (Lines{"error: Aloha field 'Overtime Hours' isn't mapped to an Tavlora Client E/D Code."}));
}

// Remembers what a conversion asked to go on reports.
class RecordedProblems : public IConversionProblems {
 public:
  // Returning normally is what lets the conversion continue. The kind of problem is not recorded;
  // the employee, offending code, field code and message are.
  void Report(TConversionProblem, const std::string& code, const TAlohaBatch&, const TAlohaDataItem& item,
              int fieldCode, const std::string& message) override {
    seen.push_back(item.EECode + " " + code + "/" + std::to_string(fieldCode) + ": " + message);
  }
  std::vector<std::string> seen;
};

TEST_F(AlohaConversionTest, AConversionAskedToGoOnReportsEveryProblemAndLeavesItsValueEmpty) {
  // Every lookup is made to miss somewhere: sales has no E/D code, batch "01" has no D/B/D/T, and
  // job "99" is unknown.
  matchers.EDCodes = Matcher("EDCodeBinding", {{"12", "E01"}, {"13", "E02"}});
  matchers.BatchIDToDBDT = Matcher("DBDTBinding", {{"02", "5"}});
  options.ImportJobCodes = true;
  TAlohaDataItem first = Item("101");
  first.JobCode = "10";
  first.RegularHours = "00000800";
  first.Sales = "00010000";
  TAlohaDataItem second = Item("102");
  second.JobCode = "99";
  second.RegularHours = "8 hours";
  batch.Items = {first, second};

  RecordedProblems problems;
  const TTimeClockRecs recs = ConvertAlohaRecords(log, batch, options, matchers, employees, &problems);
  // Problems come in the order of the checks, field by field: the D/B/D/T is reported again for
  // each field that makes a line, before that field's own value, E/D code or job. The first item
  // therefore reports the batch ID for 12 and for 28.
  EXPECT_EQ(problems.seen, (std::vector<std::string>{
                               "101 01/12: Aloha Batch ID '01' is not mapped to an Tavlora D/B/D/T Code",
                               "101 01/28: Aloha Batch ID '01' is not mapped to an Tavlora D/B/D/T Code",
                               "101 Sales/28: Aloha field 'Sales' isn't mapped to an Tavlora Client E/D Code.",
                               "102 01/12: Aloha Batch ID '01' is not mapped to an Tavlora D/B/D/T Code",
                               "102 8 hours/12: '8 hours' is not a valid floating point value",
                               "102 99/12: Aloha Job Code '99' isn't mapped to an Tavlora Job Code",
                           }));
  Lines lines;
  for (const TTimeClockRec& r : recs) lines.push_back(Show(r));
  // A problem blanks its own value and keeps the line: sales has its amount of 100 without an E/D
  // code, and the unreadable "8 hours" leaves a line with neither hours nor job.
  EXPECT_EQ(lines, (Lines{"101 E01 r= h=8 a= /// j=SERVER", "101  r= h= a=100 /// j=", "102 E01 r= h= a= /// j="}));
  // Asked to stop, the conversion stops at the first.
  EXPECT_THROW(ConvertAlohaRecords(log, batch, options, matchers, employees), Exception);
}

TEST_F(AlohaConversionTest, DBDTFromTheBatchID) {
  TAlohaDataItem known = Item("102");
  known.RegularHours = "00000800";
  TAlohaDataItem unknown = Item("555");
  unknown.RegularHours = "00000800";
  // Mapped levels win and the employee's own levels fill those below. For 102, whose own are
  // 2/20/200/7, mapping "5" gives 5/20/200/7 and {"5", "50"} gives 5/50/200/7. Employee 555 is not
  // in the table, so its lower levels stay blank.
  struct Case {
    const char* what;
    Variant mapped;  // empty: no mapping page
    Lines expected;
  } cases[] = {
      {"no mapping: no D/B/D/T at all", Variant(),
       {"102 E01 r= h=8 a= /// j=", "555 E01 r= h=8 a= /// j="}},
      {"division", "5", {"102 E01 r= h=8 a= 5/20/200/7 j=", "555 E01 r= h=8 a= 5/// j="}},
      {"branch", Levels({"5", "50"}), {"102 E01 r= h=8 a= 5/50/200/7 j=", "555 E01 r= h=8 a= 5/50// j="}},
      {"department", Levels({"5", "50", "500"}),
       {"102 E01 r= h=8 a= 5/50/500/7 j=", "555 E01 r= h=8 a= 5/50/500/ j="}},
      {"team", Levels({"5", "50", "500", "X"}),
       {"102 E01 r= h=8 a= 5/50/500/X j=", "555 E01 r= h=8 a= 5/50/500/X j="}},
  };
  for (const Case& c : cases) {
    matchers.BatchIDToDBDT = c.mapped.IsEmpty() ? nullptr : Matcher("DBDTBinding", {{"01", c.mapped}});
    EXPECT_EQ(LinesOf({known, unknown}), c.expected) << c.what;
  }

  matchers.BatchIDToDBDT = Matcher("DBDTBinding", {{"02", "5"}});
  EXPECT_EQ(LinesOf({known}), (Lines{"error: Aloha Batch ID '01' is not mapped to an Tavlora D/B/D/T Code"}));
  // The D/B/D/T is checked before the E/D code.
  matchers.EDCodes = Matcher("EDCodeBinding", {});
  EXPECT_EQ(LinesOf({known}), (Lines{"error: Aloha Batch ID '01' is not mapped to an Tavlora D/B/D/T Code"}));
}

TEST_F(AlohaConversionTest, DBDTFromJobCodes) {
  options.TakeDBDTFromJobCodes = true;
  // Division 9 would show up in the lines if the batch ID were used by mistake.
  matchers.BatchIDToDBDT = Matcher("DBDTBinding", {{"01", "9"}});  // not consulted
  matchers.JobToDBDT = Matcher("JobToDBDTBinding", {{"10", Levels({"1", "10"})}, {"20", "2"}});
  TAlohaDataItem server = Item("101");
  server.JobCode = "10";
  server.RegularHours = "00000800";
  // A job code that was left unset skips the lookup and gives a line without D/B/D/T, while one
  // set to an empty text is looked up and fails. The two states must stay distinct.
  TAlohaDataItem noJob = Item("101");
  noJob.RegularHours = "00000100";
  TAlohaDataItem zeros = Item("101");
  zeros.JobCode = "";  // 000000 in the file
  zeros.DeclaredTips = "00000100";
  EXPECT_EQ(LinesOf({server, noJob}), (Lines{"101 E01 r= h=8 a= 1/10/100/B j=", "101 E01 r= h=1 a= /// j="}));
  EXPECT_EQ(LinesOf({zeros}), (Lines{"error: Aloha job '' isn't mapped to an Tavlora D/B/D/T"}));
  // Without a job mapping the levels stay blank; there is no fall back to the batch ID mapping,
  // which is still set.
  matchers.JobToDBDT = nullptr;
  EXPECT_EQ(LinesOf({server}), (Lines{"101 E01 r= h=8 a= /// j="}));
}

TEST_F(AlohaConversionTest, ProgrammingErrors) {
  TAlohaDataItem item = Item("101");
  item.RegularHours = "00000800";
  batch.Items = {item};
  // An array must hold two to four levels, so one and five are both refused with an assertion.
  for (const Variant& bad : {Levels({"1"}), Levels({"1", "2", "3", "4", "5"})}) {
    matchers.BatchIDToDBDT = Matcher("DBDTBinding", {{"01", bad}});
    EXPECT_THROW(Convert(), EAssertionFailed);
  }
  // Clears the last bad mapping, so that the next assertion can come just from the two options,
  // which exclude each other.
  matchers.BatchIDToDBDT = nullptr;
  options.ImportJobCodes = options.TakeDBDTFromJobCodes = true;
  EXPECT_THROW(Convert(), EAssertionFailed);
}

TEST_F(AlohaConversionTest, SummarizesAndBuildsTheImportData) {
  TAlohaDataItem a = Item("101");
  a.RegularHours = "00000800";
  a.PayRate = "00021300";
  a.DeclaredTips = "00001000";
  // Same employee and rate as the first item, so that the lines can be merged per E/D code: hours
  // 8 + 0.5 = 8.5 and tips 10 + 0.25 = 10.25. The rate stays 2.13 and is not added up.
  // Unsummarized, two items with two fields each give four lines.
  TAlohaDataItem b = a;
  b.RegularHours = "00000050";
  b.DeclaredTips = "00000025";
  batch.Items = {a, b};
  EXPECT_EQ(SplitLines(Convert().FileText).size(), 4u);
  options.Summarize = true;
  const std::vector<std::string> lines = SplitLines(Convert().FileText);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(StartsWith(lines[0], "101,\"\",\"\",\"\",\"\",E,01,2.13,8.5,")) << lines[0];
  EXPECT_TRUE(StartsWith(lines[1], "101,\"\",\"\",\"\",\"\",E,07,\"\",\"\",")) << lines[1];
  EXPECT_NE(lines[1].find(",10.25,"), std::string::npos) << lines[1];

  batch.Items.clear();
  EXPECT_EQ(Convert().FileText, "");
}

TEST_F(AlohaConversionTest, LogsTheMappingsAndEachRecordWithTheSSNMasked) {
  options.TakeDBDTFromJobCodes = false;
  matchers.BatchIDToDBDT = Matcher("DBDTBinding", {{"01", "1"}});
  TAlohaDataItem item = Item("101");
  item.SSN = "900-11-0101";
  item.RegularHours = "00000800";
  TAlohaDataItem bad = Item("102");
  // The second record fails on its hours, which shows that the error is logged inside that
  // record's block and after the first record went through.
  bad.RegularHours = "0000x800";
  batch.Items = {item, bad};
  TTimeClockRecs recs;
  EXPECT_THROW(Convert(), EConvertError);

  std::vector<std::string> seen;
  for (const RecordedEvent& e : sink->events) {
    const TLogBlock& block = e.state.CurrentBlock();
    if (e.event == "entered") seen.push_back("enter " + block.Name);
    if (e.event == "item") seen.push_back("item " + block.Context.back().AsText());
    if (e.event == "message")
      seen.push_back(block.Messages.back().KindName() + " " + block.Messages.back().Text + " [" +
                     block.Messages.back().Details + "]");
  }
  const Lines expected = {
      "enter Converting Aloha data to Tavlora format",
      "item Aloha file = extpay.101",
      "Debug E/D mapping [EDCodeBinding dump]",
      "Debug Job mapping [JobsBinding dump]",
      "Debug Batch ID to DBDT mapping [DBDTBinding dump]",
      "enter Converting Aloha record to Tavlora format",
      "item Employee Code = 101",
      "item SSN = ***-**-0101",
      "enter Converting Aloha record to Tavlora format",
      "item Employee Code = 102",
      "Exception '0000x800' is not a valid floating point value []",
  };
  // Events logged earlier are allowed, so just the tail is compared. This check must stop the test
  // first, since the subtraction below would otherwise wrap around and give an iterator outside
  // the vector.
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(Lines(seen.begin() + (seen.size() - expected.size()), seen.end()), expected);
  EXPECT_EQ(recs.size(), 0u);

  // The other branch of the mapping dumps.
  sink->events.clear();
  options.TakeDBDTFromJobCodes = true;
  // The mappings are logged even when there are no records, so an empty batch is enough to reach
  // the dumps.
  batch.Items.clear();
  Convert();
  matchers.JobToDBDT = Matcher("JobToDBDTBinding", {});
  Convert();
  matchers.BatchIDToDBDT = nullptr;
  options.TakeDBDTFromJobCodes = false;
  Convert();
  Lines debug;
  for (const TLogMessage& m : sink->Messages())
    if (m.Kind == TLogMessageKind::lmDebug && m.Text.find("mapping") != std::string::npos) debug.push_back(m.Text);
  // Three conversions in a row: job mapping absent, job mapping present, then batch ID mode
  // without its mapping. The plain "Job mapping" shows up just in the last, when D/B/D/T does not
  // come from the job codes.
  EXPECT_EQ(debug, (Lines{"E/D mapping", "No job to DBDT mapping", "E/D mapping", "Job to DBDT mapping",
                          "E/D mapping", "Job mapping", "No Batch ID to DBDT mapping"}));
}

TEST_F(AlohaConversionTest, TheSampleFileConvertsWithTheRealSSNOnTheLines) {
  const TAlohaBatch sample = LoadAlohaExportFile(log, std::string(TAI_SOURCE_DIR) + "/samples/extpay.101");
  batch = sample;
  const TTimeClockImportData data = Convert();
  EXPECT_EQ(SplitLines(data.FileText).size(), 47u);
  TTimeClockRecs recs;
  // Converts the first item by itself because the SSN is visible on the record but not in the file
  // text. It keeps the leading blanks of the export field.
  ConvertAlohaRecord(log, batch, batch.Items[0], options, matchers, employees, recs);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs[0].SSN, "    900-11-0101");
  EXPECT_EQ(data.FileText.find("900-11"), std::string::npos);  // the file never carries it
}

}  // namespace
}  // namespace tai
