/*
 * Checks how time clock records become comma-separated text and how records that differ only in
 * the size of their hours or amounts are merged into one. The tests fill TTimeClockRec values, run
 * them through the generating, building or summarizing functions, and compare the outcome with
 * literal text or exact numbers. Logging goes into a sink that records events, so the tests that
 * look at the log clear that sink just before the calls they observe. Merging is covered twice: by
 * small hand-made cases, and by comparing the result with a plain pairwise version on reproducible
 * random data.
 */
#include "common/timeclock/timeclockimport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "common/base/datetime.h"
#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/logging/recordingsink.h"

namespace tai {
namespace {

// 30 columns, each holding two double quotes.
const std::string kEmptyLine = [] {
  // The text starts with the first column, so the loop adds 29 more, each with its comma in front,
  // and no comma follows the last one.
  std::string line = "\"\"";
  for (int i = 1; i < 30; ++i) line += ",\"\"";
  return line + "\r\n";
}();

// A line of 30 columns: the given ones, every other column "".
std::string Line(std::initializer_list<std::pair<int, std::string>> columns) {
  // Column numbers count from 1, so {8, "7.5"} lands in cells[7]; they must stay within 1 to 30,
  // as the index is not checked. The texts go in verbatim, so a caller that expects quoting writes
  // the surrounding and doubled quotes itself.
  std::vector<std::string> cells(30, "\"\"");
  for (const auto& [column, text] : columns) cells[column - 1] = text;
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + cells[i];
  return line + "\r\n";
}

// Sets just the two codes. The other fields keep their defaults, which the generator writes as "",
// so a test adds the fields it cares about.
TTimeClockRec Rec(std::string ee, std::string ed) {
  TTimeClockRec r;
  r.EECode = std::move(ee);
  r.EDCode = std::move(ed);
  return r;
}

// GoogleTest builds a new fixture for each test, so recorded events do not carry over from one
// test to the next.
class TimeClockTest : public ::testing::Test {
 protected:
  // The order of these three members matters: the keeper is constructed from the sink, and the
  // logger reference is taken from the keeper. Members are initialized in declaration order and
  // destroyed in reverse.
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper keeper{sink};
  ICommonLogger& log = keeper.Logger();

  std::string LineOf(const TTimeClockRec& rec) { return GenerateTimeClockLine(rec, log); }
};

// Gives each field a distinct text, so that two swapped columns would show. The expected line also
// pins the splits: "E01" fills columns 6 and 7 as E and 01, and the line date fills columns 10 to
// 12 as 24, 03, 07.
TEST_F(TimeClockTest, WritesEachFieldInItsColumn) {
  TTimeClockRec full;
  full.EECode = "1001";
  full.NamePart1 = "Ann";
  full.NamePart2 = "Lee";
  // Set on purpose although no column of the expected line contains it.
  full.SSN = "123-45-6789";
  full.EDCode = "E01";
  full.Rate = 7.5;
  full.Hours = 40;
  full.Amount = 12.25;
  full.LineDate = Variant::DateTime(EncodeDate(2024, 3, 7));
  // A date counts whole days and a time is a fraction of a day, so their sum is one moment; it
  // comes out as the 14 digits 20240307060504, with leading zeros in each part.
  full.PunchIn = Variant::DateTime(EncodeDate(2024, 3, 7) + EncodeTime(6, 5, 4, 0));
  full.PunchOut = Variant::DateTime(EncodeDate(2024, 3, 7) + EncodeTime(23, 59, 59, 0));
  full.Division = "DIV";
  full.Branch = "BR";
  full.Department = "DEP";
  full.Team = "TM";
  full.Spare1 = "S1";
  full.Job = "COOK";
  full.Spare2 = "S2";
  full.Spare3 = "S3";
  EXPECT_EQ(LineOf(full),
            "1001,\"Ann Lee\",DEP,COOK,S2,E,01,7.5,40,24,03,07,\"\",\"\",12.25,\"\",DIV,BR,"
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",S3,20240307060504,20240307235959,TM,S1\r\n");
}

TEST_F(TimeClockTest, EncodesSingleColumns) {
  // Each case pairs a record with the whole line expected for it, so a change that leaks into
  // another column fails too.
  struct Case {
    const char* what;
    TTimeClockRec rec;
    std::string line;
  };
  // Applies a change to a fresh record and returns it, so no case inherits fields from the one
  // before. The parameter is generic because each lambda has a type of its own.
  auto with = [](auto change) {
    TTimeClockRec r;
    change(r);
    return r;
  };
  // Texts lose outer blanks and tabs, and are quoted when a space, comma or quote remains inside;
  // an inner quote is doubled and a line break becomes one space. The non-ASCII E/D type is one
  // character of two UTF-8 bytes, so the split must go by characters; its literal is in two pieces
  // because "\x89" would otherwise take in the digits 05. Numbers carry up to 15 significant
  // digits, which turns 0.1 + 0.2 into 0.3, and an absent value gives "" while zero hours give 0.
  const Case cases[] = {
      {"all empty", TTimeClockRec{}, kEmptyLine},
      {"blanks only", with([](TTimeClockRec& r) { r.EECode = " \t "; r.NamePart1 = "  "; r.EDCode = " "; }),
       kEmptyLine},
      {"stripped", with([](TTimeClockRec& r) { r.EECode = "  1001\t"; r.Job = " COOK "; }),
       Line({{1, "1001"}, {4, "COOK"}})},
      {"space inside", with([](TTimeClockRec& r) { r.EECode = "10 01"; }), Line({{1, "\"10 01\""}})},
      {"quote inside", with([](TTimeClockRec& r) { r.EECode = "O\"Neil"; }), Line({{1, "\"O\"\"Neil\""}})},
      {"comma inside", with([](TTimeClockRec& r) { r.Department = "A,B"; }), Line({{3, "\"A,B\""}})},
      {"line break inside", with([](TTimeClockRec& r) { r.Team = "A\r\nB"; }), Line({{29, "\"A B\""}})},
      {"first name only", with([](TTimeClockRec& r) { r.NamePart1 = " Ann "; }), Line({{2, "Ann"}})},
      {"last name only", with([](TTimeClockRec& r) { r.NamePart2 = "Lee"; }), Line({{2, "Lee"}})},
      {"names stripped", with([](TTimeClockRec& r) { r.NamePart1 = "Ann "; r.NamePart2 = " Lee"; }),
       Line({{2, "\"Ann Lee\""}})},
      {"E/D type only", with([](TTimeClockRec& r) { r.EDCode = "E"; }), Line({{6, "E"}})},
      {"E/D stripped", with([](TTimeClockRec& r) { r.EDCode = " D 12 "; }), Line({{6, "D"}, {7, "12"}})},
      {"E/D non-ASCII type", with([](TTimeClockRec& r) { r.EDCode = "\xC3\x89" "05"; }),
       Line({{6, "\xC3\x89"}, {7, "05"}})},
      {"SSN never written", with([](TTimeClockRec& r) { r.SSN = "123-45-6789"; }), kEmptyLine},
      {"hours", with([](TTimeClockRec& r) { r.Hours = 7.5; }), Line({{9, "7.5"}})},
      {"hours zero", with([](TTimeClockRec& r) { r.Hours = 0.0; }), Line({{9, "0"}})},
      {"hours negative", with([](TTimeClockRec& r) { r.Hours = -2.25; }), Line({{9, "-2.25"}})},
      {"hours null", with([](TTimeClockRec& r) { r.Hours = Variant::Null(); }), kEmptyLine},
      {"hours 15 digits", with([](TTimeClockRec& r) { r.Hours = 1.0 / 3; }), Line({{9, "0.333333333333333"}})},
      {"amount", with([](TTimeClockRec& r) { r.Amount = 0.1 + 0.2; }), Line({{15, "0.3"}})},
      {"amount tiny", with([](TTimeClockRec& r) { r.Amount = 0.000001; }), Line({{15, "1E-6"}})},
      {"amount huge", with([](TTimeClockRec& r) { r.Amount = 1e15; }), Line({{15, "1E15"}})},
      {"line date", with([](TTimeClockRec& r) { r.LineDate = Variant::DateTime(EncodeDate(2009, 11, 30)); }),
       Line({{10, "09"}, {11, "11"}, {12, "30"}})},
      {"line date with time",
       with([](TTimeClockRec& r) { r.LineDate = Variant::DateTime(EncodeDate(2000, 1, 2) + 0.75); }),
       Line({{10, "00"}, {11, "01"}, {12, "02"}})},
      {"punch in at midnight",
       with([](TTimeClockRec& r) { r.PunchIn = Variant::DateTime(EncodeDate(2024, 12, 31)); }),
       Line({{27, "20241231000000"}})},
      {"punch out afternoon",
       with([](TTimeClockRec& r) { r.PunchOut = Variant::DateTime(EncodeDate(2024, 1, 9) + EncodeTime(13, 7, 0, 0)); }),
       Line({{28, "20240109130700"}})},
      {"punch null", with([](TTimeClockRec& r) { r.PunchIn = Variant::Null(); r.PunchOut = Variant(); }),
       kEmptyLine},
  };
  // The case name goes into the failure message, since the lines alone hardly tell which case
  // broke.
  for (const Case& c : cases) EXPECT_EQ(LineOf(c.rec), c.line) << c.what;
}

// A rate is written when it reaches 0.01 after rounding to four decimals, but what is written is
// the unrounded value: 0.00995 passes and stays 0.00995, while 0.00994999999 rounds to 0.0099 and
// leaves the column empty. Unlike hours, where 0 and negative values are written, a zero or
// negative rate gives "". NaN and negative infinity do as well.
TEST_F(TimeClockTest, WritesARateFromOneCentOn) {
  struct Case {
    // A Variant, so that absent values, integers and doubles can share the table.
    Variant rate;
    std::string column;
  } const cases[] = {
      {Variant(), "\"\""},
      {Variant::Null(), "\"\""},
      {0.0, "\"\""},
      {-0.0, "\"\""},
      {0.0099, "\"\""},
      {0.0099499, "\"\""},
      {0.00994999999, "\"\""},
      {0.00995, "0.00995"},  // 0.0100 in four decimals
      {0.00999, "0.00999"},
      {0.01, "0.01"},
      {0.010001, "0.010001"},
      {7.5, "7.5"},
      {12, "12"},
      {1e20, "1E20"},
      {-0.01, "\"\""},
      {-0.00995, "\"\""},
      {-7.5, "\"\""},
      {std::numeric_limits<double>::quiet_NaN(), "\"\""},
      {-std::numeric_limits<double>::infinity(), "\"\""},
  };
  for (const Case& c : cases) {
    TTimeClockRec r;
    r.Rate = c.rate;
    EXPECT_EQ(LineOf(r), Line({{8, c.column}})) << c.rate.AsString();
  }
}

// The file has no header and no separator beyond the CRLF that ends each line, the last one
// included. The three records fill different columns, so a value carried over from the previous
// line would show up.
TEST_F(TimeClockTest, FileIsTheLinesInOrder) {
  TTimeClockRec a = Rec("1001", "E01");
  a.Hours = 8;
  a.Rate = 10;
  // The trailing blank is in the input to show that the file goes through the same stripping as a
  // single line.
  TTimeClockRec b = Rec("1002 ", "D5");
  b.Amount = 3.5;
  b.Job = "BAR";
  // Holds both a space and quotes, so the column is wrapped in quotes and each inner quote is
  // doubled. The one-letter E/D code leaves column 7 empty.
  TTimeClockRec c = Rec("Mc \"Q\"", "E");
  const std::string file = GenerateTimeClockFile({a, b, c}, log);
  EXPECT_EQ(file,
            "1001,\"\",\"\",\"\",\"\",E,01,10,8,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "1002,\"\",\"\",BAR,\"\",D,5,\"\",\"\",\"\",\"\",\"\",\"\",\"\",3.5,\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "\"Mc \"\"Q\"\"\",\"\",\"\",\"\",\"\",E,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  // No records give an empty text, not a lone line break.
  EXPECT_EQ(GenerateTimeClockFile({}, log), "");
}

// Only the pay rate option follows the argument; the others have the same values in both passes of
// the loop. An empty record list is enough here, because the options do not depend on the records.
TEST_F(TimeClockTest, BuildSetsTheOptionsThisProgramSends) {
  for (bool payRates : {false, true}) {
    TTimeClockImportData data = BuildTimeClockImportData({}, payRates, log);
    EXPECT_EQ(data.FileText, "");
    EXPECT_EQ(data.LookupOption, TTimeClockLookupOption::CustomNumber);
    EXPECT_EQ(data.DBDTOption, TTimeClockDBDTOption::Partial);
    EXPECT_FALSE(data.FourDigitYear);
    EXPECT_EQ(data.FileFormat, TTimeClockFileFormat::CommaDelimited);
    EXPECT_FALSE(data.AutoImportJobCodes);
    EXPECT_EQ(data.UseEmployeePayRates, payRates);
  }
  // With one record the file text is that record's line, which ties the built data to the format
  // tested above.
  TTimeClockImportData data = BuildTimeClockImportData({Rec("7", "E1")}, false, log);
  EXPECT_EQ(data.FileText, Line({{1, "7"}, {6, "E"}, {7, "1"}}));
}

TEST_F(TimeClockTest, OptionsHaveTheirDisplayTexts) {
  EXPECT_STREQ(LookupOptionText(TTimeClockLookupOption::Name), "Name");
  EXPECT_STREQ(LookupOptionText(TTimeClockLookupOption::CustomNumber), "Custom #");
  EXPECT_STREQ(LookupOptionText(TTimeClockLookupOption::SSN), "SSN");
  EXPECT_STREQ(DBDTOptionText(TTimeClockDBDTOption::Full), "Full");
  EXPECT_STREQ(DBDTOptionText(TTimeClockDBDTOption::Partial), "Partial");
  EXPECT_STREQ(FileFormatText(TTimeClockFileFormat::FixedPositions), "Fixed positions");
  EXPECT_STREQ(FileFormatText(TTimeClockFileFormat::CommaDelimited), "Comma delimited");
  // The cast produces a value outside the named options, for which an exception is expected
  // instead of a text.
  EXPECT_THROW(LookupOptionText(static_cast<TTimeClockLookupOption>(3)), EAssertionFailed);
}

TEST_F(TimeClockTest, LogsTheOptionsInTheOpenBlock) {
  TTimeClockImportData data = BuildTimeClockImportData({}, true, log);
  // Building logs as well, so its events are dropped before the block under test opens.
  sink->events.clear();
  {
    // The inner braces close the block before the checks run, which makes its leaving event the
    // last one recorded.
    LogBlock block(log, "Executing TC Import");
    LogTimeClockImportOptions(log, data);
  }
  ASSERT_GE(sink->events.size(), 2u);
  // The state in a leaving event still contains the block being left, together with the items
  // logged in it, so one event is enough to read all the options.
  const TLogState& state = sink->events.back().state;
  EXPECT_EQ(state.CurrentBlock().Name, "Executing TC Import");
  // Compared as a list, so the order of the items counts as much as their texts. Booleans appear
  // as True and False.
  std::vector<std::string> items;
  for (const auto& item : state.CurrentBlock().Context) items.push_back(item.AsText());
  EXPECT_EQ(items, (std::vector<std::string>{
                       "Look up employee by = Custom #", "DBDT match = Partial", "File format = Comma delimited",
                       "Use four digits for year = False", "Auto import job codes = False",
                       "Use employee pay rates = True"}));
}

// One block encloses the whole file and a nested one encloses each line, opened and closed in
// turn. Only the employee code is logged inside a line's block.
TEST_F(TimeClockTest, LogsABlockPerFileAndPerLine) {
  sink->events.clear();
  GenerateTimeClockFile({Rec("1001", "E1"), Rec("1002", "E1")}, log);
  std::vector<std::string> trace;
  // Turns each event into one readable text. The current block names the place, for leaving events
  // too, and an item event gets the newest context entry, which is the item just added.
  for (const RecordedEvent& e : sink->events) {
    const TLogBlock& block = e.state.CurrentBlock();
    std::string line = e.event + " " + block.Name;
    if (e.event == "item") line += ": " + block.Context.back().AsText();
    trace.push_back(line);
  }
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "entered Generating Tavlora TC Import file",
                       "entered Generating Tavlora TC Import file record",
                       "item Generating Tavlora TC Import file record: Employee Code = 1001",
                       "leaving Generating Tavlora TC Import file record",
                       "entered Generating Tavlora TC Import file record",
                       "item Generating Tavlora TC Import file record: Employee Code = 1002",
                       "leaving Generating Tavlora TC Import file record",
                       "leaving Generating Tavlora TC Import file",
                   }));
}

TEST_F(TimeClockTest, AValueWithoutANumberIsReportedOnceInTheLineBlock) {
  TTimeClockRec bad = Rec("1002", "E1");
  // The field accepts any text; the failure comes when the line is generated and the text has to
  // become a number.
  bad.Hours = "eight";
  sink->events.clear();
  // The good record comes first, so the error arises in the second line's block. The exception
  // must still reach the caller, with no data returned.
  EXPECT_THROW(BuildTimeClockImportData({Rec("1001", "E1"), bad}, false, log), EConvertError);
  // The exception passes through two open blocks on its way out, and a single message shows that
  // it is not reported again by the outer one.
  const auto messages = sink->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Kind, TLogMessageKind::lmException);
  EXPECT_EQ(messages[0].Text, "'eight' is not a valid floating point value");
  for (const RecordedEvent& e : sink->events) {
    if (e.event != "message") continue;
    // Three blocks are open at that moment: one that is there from the start, the file's and the
    // line's. The employee code in the innermost tells which record failed.
    ASSERT_EQ(e.state.Blocks.size(), 3u);
    EXPECT_EQ(e.state.CurrentBlock().Name, "Generating Tavlora TC Import file record");
    EXPECT_EQ(e.state.CurrentBlock().Context.back().AsText(), "Employee Code = 1002");
  }
  EXPECT_EQ(sink->events.back().event, "leaving");
  EXPECT_EQ(sink->events.back().state.Blocks.size(), 2u);  // both blocks closed
}

// --- Summarizing -----------------------------------------------------------

TEST_F(TimeClockTest, SummarizeAddsUpEqualLines) {
  TTimeClockRec a = Rec("1001", "E01");
  a.Hours = 8;
  a.Rate = 10;
  TTimeClockRec b = a;
  b.Hours = 4.5;
  TTimeClockRec tips = Rec("1001", "E07");
  tips.Amount = 20;
  TTimeClockRec tips2 = tips;
  tips2.Amount = 0.5;
  const TTimeClockRecs out = SummarizeTimeClockRecs({a, tips, b, tips2}, log);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].EDCode, "E01");
  EXPECT_EQ(out[0].Hours.AsFloat(), 12.5);
  EXPECT_FALSE(out[0].Amount.HasValue());
  EXPECT_EQ(out[1].EDCode, "E07");
  EXPECT_EQ(out[1].Amount.AsFloat(), 20.5);
  EXPECT_FALSE(out[1].Hours.HasValue());
  EXPECT_TRUE(SummarizeTimeClockRecs({}, log).empty());
}

TEST_F(TimeClockTest, SummarizeKeepsLinesThatDiffer) {
  TTimeClockRec base = Rec("1001", "E01");
  base.Hours = 8;
  base.Rate = 10;
  // Each case changes one copy of the base line and tells whether the two still merge. Hours and
  // amounts must agree in being present, not in value. Rates merge when less than 1e-10 apart, so
  // 10 + 5e-11 merges and 10 + 2e-10 does not, and the text "10" counts as the number 10. Texts
  // are compared exactly: "1001 " stays apart from "1001", even though both are written alike in
  // the file.
  struct Case {
    const char* what;
    void (*change)(TTimeClockRec&);
    bool merges;
  } const cases[] = {
      {"hours values differ", [](TTimeClockRec& r) { r.Hours = 1; }, true},
      {"an amount besides", [](TTimeClockRec& r) { r.Amount = 5; }, false},
      {"amount instead of hours", [](TTimeClockRec& r) { r.Hours = Variant(); r.Amount = 8; }, false},
      {"no hours", [](TTimeClockRec& r) { r.Hours = Variant::Null(); }, false},
      {"no rate", [](TTimeClockRec& r) { r.Rate = Variant(); }, false},
      {"rate 5e-11 above", [](TTimeClockRec& r) { r.Rate = 10 + 5e-11; }, true},
      {"rate 5e-11 below", [](TTimeClockRec& r) { r.Rate = 10 - 5e-11; }, true},
      {"rate 2e-10 above", [](TTimeClockRec& r) { r.Rate = 10 + 2e-10; }, false},
      {"rate as integer", [](TTimeClockRec& r) { r.Rate = 10; }, true},
      {"rate as text", [](TTimeClockRec& r) { r.Rate = "10"; }, true},
      {"employee case", [](TTimeClockRec& r) { r.EECode = "1001 "; }, false},
      {"E/D case", [](TTimeClockRec& r) { r.EDCode = "e01"; }, false},
      {"division", [](TTimeClockRec& r) { r.Division = "D"; }, false},
      {"branch", [](TTimeClockRec& r) { r.Branch = "B"; }, false},
      {"department", [](TTimeClockRec& r) { r.Department = "D"; }, false},
      {"team", [](TTimeClockRec& r) { r.Team = "T"; }, false},
      {"job", [](TTimeClockRec& r) { r.Job = "J"; }, false},
      {"spare 2", [](TTimeClockRec& r) { r.Spare2 = "x"; }, false},
      {"spare 3", [](TTimeClockRec& r) { r.Spare3 = "x"; }, false},
      {"spare 1 is not compared", [](TTimeClockRec& r) { r.Spare1 = "x"; }, true},
      {"names are not compared", [](TTimeClockRec& r) { r.NamePart1 = "x"; r.SSN = "1"; }, true},
      {"dates are not compared", [](TTimeClockRec& r) { r.LineDate = Variant::DateTime(1); }, true},
      {"texts are not trimmed", [](TTimeClockRec& r) { r.Job = " "; }, false},
      {"length-prefixed fields", [](TTimeClockRec& r) { r.EECode = "100"; r.EDCode = "1E01"; }, false},
  };
  // The case with shifted code texts guards against a key that simply joins fields: "1001" + "E01"
  // and "100" + "1E01" both give "1001E01", yet the lines belong to different employees.
  for (const Case& c : cases) {
    TTimeClockRec other = base;
    c.change(other);
    const TTimeClockRecs out = SummarizeTimeClockRecs({base, other}, log);
    EXPECT_EQ(out.size(), c.merges ? 1u : 2u) << c.what;
  }
  // Null and unassigned are both absent.
  TTimeClockRec noRate = base, nullRate = base;
  // The two kinds of absence are given to one line each, so they are compared with each other.
  noRate.Rate = Variant();
  nullRate.Rate = Variant::Null();
  EXPECT_EQ(SummarizeTimeClockRecs({noRate, nullRate}, log).size(), 1u);
  // Exactly 1e-10 apart is not "less than 1e-10".
  TTimeClockRec zero = base, tenth = base;
  // Zero serves as the base because the difference to 1e-10 is then exact; near 10 the rounding of
  // the sum would move it off the limit.
  zero.Rate = 0.0;
  tenth.Rate = 1e-10;
  EXPECT_EQ(SummarizeTimeClockRecs({zero, tenth}, log).size(), 2u);
  // A rate that is not a number equals nothing, not even itself.
  TTimeClockRec nan = base;
  // Comparisons with NaN are false, so even two copies of the same record stay separate lines.
  nan.Rate = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(SummarizeTimeClockRecs({nan, nan}, log).size(), 2u);
}

TEST_F(TimeClockTest, SummarizeDropsNamesAndDatesFromEveryLine) {
  TTimeClockRec a = Rec("1001", "E01");
  a.NamePart1 = "Ann";
  a.NamePart2 = "Lee";
  a.SSN = "123-45-6789";
  a.Hours = 8;
  a.LineDate = Variant::DateTime(EncodeDate(2024, 3, 7));
  a.PunchIn = Variant::DateTime(EncodeDate(2024, 3, 7) + 0.25);
  a.PunchOut = Variant::DateTime(EncodeDate(2024, 3, 7) + 0.5);
  a.Spare1 = "kept";
  // This line has no partner to merge with, which shows that names and dates are cleared from
  // unmerged lines as well.
  TTimeClockRec alone = a;
  alone.EDCode = "E02";
  // The two copies of a give 8 + 8 = 16 hours, and the single line keeps its 8.
  const TTimeClockRecs out = SummarizeTimeClockRecs({a, a, alone}, log);
  ASSERT_EQ(out.size(), 2u);
  for (const TTimeClockRec& r : out) {
    EXPECT_EQ(r.NamePart1, "");
    EXPECT_EQ(r.NamePart2, "");
    EXPECT_EQ(r.SSN, "");
    EXPECT_FALSE(r.LineDate.HasValue());
    EXPECT_FALSE(r.PunchIn.HasValue());
    EXPECT_FALSE(r.PunchOut.HasValue());
    EXPECT_EQ(r.Spare1, "kept");
  }
  EXPECT_EQ(out[0].Hours.AsFloat(), 16);
  EXPECT_EQ(out[1].Hours.AsFloat(), 8);
}

// Rates within 1e-10 of each other are equal, but that does not chain: a
// line that equals two kept lines must not have its hours counted twice.
TEST_F(TimeClockTest, SummarizeCountsALineOnceWhenItEqualsTwoKeptLines) {
  // The outer rates are 1.5e-10 apart and stay separate, while the middle one is 0.75e-10 from
  // both. Hours of 1, 2 and 4 make each possible sum unique: 6 can only be 2 + 4, so the middle
  // line went to high, which comes first in the input.
  TTimeClockRec low = Rec("1001", "E01"), high = low, middle = low;
  low.Rate = 10.0;
  low.Hours = 1;
  high.Rate = 10.0 + 1.5e-10;
  high.Hours = 2;
  middle.Rate = 10.0 + 0.75e-10;
  middle.Hours = 4;
  const TTimeClockRecs out = SummarizeTimeClockRecs({high, low, middle}, log);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Hours.AsFloat(), 6);  // the first line it equals
  EXPECT_EQ(out[1].Hours.AsFloat(), 1);
}

// The merge rule applied the direct way: each line compared with every kept
// line, added to the first one it equals.
bool SameRate(const Variant& a, const Variant& b) {
  // A rate equals a missing one only if both are missing. NaN fails the comparison, and so do two
  // infinities, because their difference is NaN.
  if (a.HasValue() != b.HasValue()) return false;
  return !a.HasValue() || std::fabs(a.AsFloat() - b.AsFloat()) < 1e-10;
}

// Must cover the same fields as the rule under test. Spare1, names, SSN and dates are left out, so
// the first line's Spare1 survives a merge.
bool EqualLines(const TTimeClockRec& a, const TTimeClockRec& b) {
  return a.EECode == b.EECode && a.EDCode == b.EDCode && a.Division == b.Division && a.Branch == b.Branch &&
         a.Department == b.Department && a.Team == b.Team && a.Job == b.Job && a.Spare2 == b.Spare2 &&
         a.Spare3 == b.Spare3 && SameRate(a.Rate, b.Rate) && a.Hours.HasValue() == b.Hours.HasValue() &&
         a.Amount.HasValue() == b.Amount.HasValue();
}

// EqualLines has already made sure that both are present or both absent. In the absent case the
// kept value is returned unchanged, which preserves whether it was null or unassigned.
Variant NaiveSum(const Variant& a, const Variant& b) {
  return a.HasValue() && b.HasValue() ? Variant(a.AsFloat() + b.AsFloat()) : a;
}

// nearRateMerges counts the merges of lines whose rates are not the same
// number.
TTimeClockRecs NaiveSummarize(const TTimeClockRecs& recs, int& nearRateMerges) {
  // Takes time proportional to input lines times kept lines, which is acceptable for 5000 records
  // and leaves no index or key to get wrong.
  TTimeClockRecs result;
  for (const TTimeClockRec& rec : recs) {
    bool found = false;
    for (TTimeClockRec& kept : result) {
      if (!EqualLines(kept, rec)) continue;
      // Compares the numbers exactly, so 12 and "12" do not count, but 7.5 and 7.5 + 4e-11 do.
      if (rec.Rate.HasValue() && rec.Rate.AsFloat() != kept.Rate.AsFloat()) ++nearRateMerges;
      // The kept line retains its own rate, and the values are added in input order. That order
      // matters, because floating point sums are later compared bit by bit.
      kept.Hours = NaiveSum(kept.Hours, rec.Hours);
      kept.Amount = NaiveSum(kept.Amount, rec.Amount);
      found = true;
      // Stopping at the first equal line keeps the hours from being added to a second one whose
      // rate is also close enough.
      break;
    }
    if (found) continue;
    TTimeClockRec copy = rec;
    copy.NamePart1 = copy.NamePart2 = copy.SSN = "";
    copy.LineDate = copy.PunchIn = copy.PunchOut = Variant();
    result.push_back(copy);
  }
  return result;
}

// Same kind (unassigned, null, value) and, for a value, the same bits.
::testing::AssertionResult SameValue(const Variant& a, const Variant& b) {
  // Checked first, so a null that turned into an unassigned value, or a text rate that turned into
  // a number, is a difference.
  if (a.Type() != b.Type()) return ::testing::AssertionFailure() << "kinds differ";
  if (!a.HasValue()) return ::testing::AssertionSuccess();
  if (a.Type() == VarType::String) {
    if (a.AsString() == b.AsString()) return ::testing::AssertionSuccess();
  } else if (std::bit_cast<uint64_t>(a.AsFloat()) == std::bit_cast<uint64_t>(b.AsFloat())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << a.AsString() << " != " << b.AsString();
}

TEST_F(TimeClockTest, SummarizeGivesWhatTheDirectWayGives) {
  // The seed is fixed and the standard defines this generator's sequence, so a failure can be
  // repeated. Taking the remainder avoids the library distributions, whose results may differ
  // between implementations.
  std::mt19937 random(20240307);
  auto pick = [&random](const auto& pool) { return pool[random() % std::size(pool)]; };
  // Small pools, mostly empty texts, so that many lines merge; near-equal
  // texts ("1" and "1 ", "E01" and "e01", "x" and "X") stay apart.
  const char* const employees[] = {"1", "1 ", "A"};
  const char* const codes[] = {"E01", "e01", "D5"};
  const char* const texts[] = {"", "", "", "", "", "x", "X"};
  const char* const rareTexts[] = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "x"};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rates around 7.5 overlap without chaining: 7.5 + 4e-11 equals both 7.5 and 7.5 + 1.2e-10,
  // but those two are 1.2e-10 apart. So the outcome depends on which line was kept first.
  const Variant rates[] = {Variant(),  Variant::Null(), Variant(7.5),     Variant(7.5 + 4e-11), Variant(7.5 + 8e-11),
                           Variant(7.5 + 1.2e-10), Variant(7.5 - 9e-11), Variant(12),  Variant("12"),
                           Variant(0.0), Variant(-0.0), Variant(1e-10), Variant(2e-10), Variant(nan), Variant(inf), Variant(1e300)};
  // Mixes very different sizes, such as 0.1 and 1e16, so that adding in another order would change
  // the last bits of a sum.
  const Variant numbers[] = {Variant(), Variant::Null(), Variant(0.1), Variant(0.2), Variant(8), Variant(4.5),
                             Variant(1e-7), Variant(-3.3), Variant(1e16), Variant(0.7)};
  // The first two runs leave Spare2 and Spare3 empty, which gives fewer distinct lines and more
  // merging. The generator continues from run to run, so each run gets other data.
  for (int run = 0; run < 4; ++run) {
    TTimeClockRecs recs(5000);
    for (TTimeClockRec& r : recs) {
      r.EECode = pick(employees);
      r.EDCode = pick(codes);
      r.Division = pick(rareTexts);
      r.Branch = pick(rareTexts);
      r.Department = pick(texts);
      r.Team = pick(rareTexts);
      r.Job = pick(texts);
      r.Spare1 = pick(texts);
      r.Spare2 = run < 2 ? "" : pick(rareTexts);
      r.Spare3 = run < 2 ? "" : pick(rareTexts);
      r.NamePart1 = pick(texts);
      r.SSN = pick(employees);
      r.Rate = pick(rates);
      r.Hours = pick(numbers);
      r.Amount = pick(numbers);
      r.LineDate = random() % 2 ? Variant::DateTime(45000 + random() % 30) : Variant();
    }
    int nearRateMerges = 0;
    const TTimeClockRecs expected = NaiveSummarize(recs, nearRateMerges);
    const TTimeClockRecs actual = SummarizeTimeClockRecs(recs, log);
    ASSERT_EQ(actual.size(), expected.size());
    // These two checks are about the data, not the function: with few merges, or few between
    // unequal rates, the comparison below would prove little. For 5000 records the first limit is
    // 3333 kept lines.
    EXPECT_LT(expected.size(), recs.size() * 2 / 3) << "the mix must merge a lot";
    EXPECT_GT(nearRateMerges, 50);
    // Position by position, so the order of the kept lines has to match too. The index in the
    // message locates the first difference.
    for (size_t i = 0; i < expected.size(); ++i) {
      const TTimeClockRec& a = actual[i];
      const TTimeClockRec& e = expected[i];
      ASSERT_EQ(a.EECode, e.EECode) << i;
      ASSERT_EQ(a.EDCode, e.EDCode) << i;
      ASSERT_EQ(a.Division + a.Branch + a.Department + a.Team + a.Job + a.Spare1 + a.Spare2 + a.Spare3,
                e.Division + e.Branch + e.Department + e.Team + e.Job + e.Spare1 + e.Spare2 + e.Spare3)
          << i;
      ASSERT_EQ(a.NamePart1 + a.NamePart2 + a.SSN, "") << i;
      ASSERT_TRUE(SameValue(a.Rate, e.Rate)) << i;
      ASSERT_TRUE(SameValue(a.Hours, e.Hours)) << i;
      ASSERT_TRUE(SameValue(a.Amount, e.Amount)) << i;
      ASSERT_TRUE(SameValue(a.LineDate, e.LineDate)) << i;
    }
  }
}

}  // namespace
}  // namespace tai
