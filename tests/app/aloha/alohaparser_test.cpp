/*
 * Feeds export text, mostly built by the fixture helpers, to the Aloha parser and checks the
 * batch, the error messages and the logs that come out. The text passes through two stages:
 * physical 80-character lines are joined into logical records, then each record is cut into
 * fields, with a header first, data records next and a total last. AlohaParserTest supplies the
 * logger and two string lists that collect the developer and user logs, and these grow through a
 * test unless it clears them. AlohaFileTest builds on it with a temporary folder for loading from
 * disk.
 */
#include "app/aloha/alohaparser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/app/aloha/alohafixture.h"
#include "common/base/exceptions.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"
#include "tests/common/base/heldfilelock.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

namespace fs = std::filesystem;
using test::ExportFile;
using test::ExportText;
using test::kFullRecord;
using test::kHeader;
using test::Line;

// The application logger with a developer and a user writer over string
// lists, the program's normal wiring.
class AlohaParserTest : public ::testing::Test {
 protected:
  // The order of these members matters. The sinks below refer to the keeper and to the two lists,
  // so they must be built after them, and they are then destroyed before them.
  TCommonLoggerKeeper keeper;
  ICommonLogger& log = keeper.Logger();
  std::vector<std::string> devLog, userLog;
  ScopedEventSink dev{keeper.StatefulLogger(),
                      std::make_shared<TPlainTextDevLogWriter>(std::make_shared<TStringsLogOutput>(devLog))};
  ScopedEventSink user{keeper.StatefulLogger(),
                       std::make_shared<TPlainTextUserLogWriter>(std::make_shared<TStringsLogOutput>(userLog))};

  // Returns the message of the exception, or "(parsed)" if there was none, so that a text which
  // parses against expectation shows up as a wrong message.
  std::string ParseError(const std::string& text) {
    try {
      ParseAlohaExport(log, text);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(parsed)";
  }

  // Joins both logs, so that one search covers what either writer has put out.
  std::string AllLogs() const {
    std::string all;
    for (const auto& e : devLog) all += e;
    for (const auto& e : userLog) all += e;
    return all;
  }
};

TEST_F(AlohaParserTest, ParsesEveryFieldOfADataRecord) {
  // The record reads as kind B followed by pairs of a three-digit code and a value of fixed width:
  // 003 with 001230, 004 with H, 005 with fifteen characters, 008 with 000010, and so on up to
  // 029.
  TAlohaBatch batch = ParseAlohaExport(log, ExportFile({kFullRecord}));
  EXPECT_EQ(batch.CompanyCode, "101");
  // The header "A001101002 1" holds 101 after the code 001 and two characters after 002, so the
  // batch ID keeps its leading blank.
  EXPECT_EQ(batch.BatchID, " 1");
  ASSERT_EQ(batch.Items.size(), 1u);
  const TAlohaDataItem& item = batch.Items[0];
  // Codes lose their leading zeros, 001230 becoming 1230 and 000010 becoming 10, while hours and
  // amounts keep all eight digits as text.
  EXPECT_EQ(item.EECode, "1230");
  EXPECT_EQ(item.SSN.AsString(), "    123-45-6789");
  EXPECT_EQ(item.JobCode.AsString(), "10");
  EXPECT_EQ(item.ShiftCode.AsString(), "D");
  EXPECT_EQ(item.PayRate.AsString(), "00021300");
  EXPECT_EQ(item.RegularHours.AsString(), "00003250");
  EXPECT_EQ(item.OvertimeHours.AsString(), "00000250");
  EXPECT_EQ(item.DeclaredTips.AsString(), "00021000");
  EXPECT_EQ(item.CashTips.AsString(), "00004500");
  EXPECT_EQ(item.Sales.AsString(), "00312055");
  EXPECT_EQ(item.CreditCardTips.AsString(), "00038820");
  // Parsing from text leaves the file name empty; loading from a file fills it in.
  EXPECT_EQ(batch.FileName, "");
}

TEST_F(AlohaParserTest, AbsentFieldsStayUnassignedAndPresentOnesKeepTheirText) {
  // The three records are one without fields, one with an employee code of zeros and eight blanks
  // as regular hours, and one with a job code of zeros.
  TAlohaBatch batch = ParseAlohaExport(log, ExportFile({"B", "B003000000012        ", "B008000000"}));
  ASSERT_EQ(batch.Items.size(), 3u);
  const TAlohaDataItem& onlyKind = batch.Items[0];
  EXPECT_EQ(onlyKind.EECode, "");
  for (const Variant* v : {&onlyKind.SSN, &onlyKind.JobCode, &onlyKind.ShiftCode, &onlyKind.PayRate,
                           &onlyKind.RegularHours, &onlyKind.OvertimeHours, &onlyKind.DeclaredTips,
                           &onlyKind.CashTips, &onlyKind.Sales, &onlyKind.CreditCardTips})
    EXPECT_TRUE(v->IsEmpty());
  EXPECT_EQ(batch.Items[1].EECode, "");  // all zeros
  ASSERT_TRUE(batch.Items[1].RegularHours.HasValue());
  EXPECT_EQ(batch.Items[1].RegularHours.AsString(), "        ");
  // Six zeros strip down to an empty text, but the variant is still assigned. Later code can thus
  // tell a field that was present from one that was absent.
  ASSERT_TRUE(batch.Items[2].JobCode.HasValue());
  EXPECT_EQ(batch.Items[2].JobCode.AsString(), "");
}

TEST_F(AlohaParserTest, AcceptsTheValidPhysicalForms) {
  const std::string lf = ExportFile({kFullRecord}, "\n");
  const std::string cr = ExportFile({kFullRecord}, "\r");
  const std::string crlf = ExportFile({kFullRecord});
  std::string headerWithCheckChar = crlf;
  headerWithCheckChar[79] = '7';  // the first line's 80th column is not examined
  // Cuts off the CR LF of the last line, so the text ends right after the 80th character of the
  // total record.
  const std::string noFinalBreak = crlf.substr(0, crlf.size() - 2);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"LF", lf},
      {"CR", cr},
      {"CR LF", crlf},
      {"no final line break", noFinalBreak},
      {"blank trailing lines", crlf + "\r\n   \r\n\t\r\n"},
      {"end-of-file mark", crlf + "\x1a"},
      {"end-of-file mark on its own line", crlf + "\x1a\r\n"},
      {"NUL ends the content", crlf + std::string(1, '\0') + "garbage that is never seen"},
      {"check character in column 80 of the header", headerWithCheckChar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The batch is declared outside the macro because the statement inside ASSERT_NO_THROW has a
    // scope of its own.
    TAlohaBatch batch;
    ASSERT_NO_THROW(batch = ParseAlohaExport(log, c.text));
    ASSERT_EQ(batch.Items.size(), 1u);
    // Credit card tips are the last field of the record, so the right value here shows that the
    // record was read through to its end.
    EXPECT_EQ(batch.Items[0].CreditCardTips.AsString(), "00038820");
  }
}

TEST_F(AlohaParserTest, AFieldSplitAcrossLinesReadsAsOne) {
  const std::string record =
      "B003000001004H012000010000130000000001100000100010D008000099021 G00000000005  123456789012X";
  // Code 005 fills indexes 73 to 75, so its value starts at index 76. Four of its fifteen
  // characters, "  12", end the first line and the other eleven begin the next. If the record were
  // edited so that this position moved, the test would no longer cover a split field.
  ASSERT_EQ(record.find("005  1"), 73u);  // the SSN value runs from column 77 into the next line
  TAlohaBatch batch = ParseAlohaExport(log, ExportFile({record}));
  ASSERT_EQ(batch.Items.size(), 1u);
  EXPECT_EQ(batch.Items[0].SSN.AsString(), "  123456789012X");
  EXPECT_EQ(batch.Items[0].JobCode.AsString(), "99");
  EXPECT_EQ(batch.Items[0].CashTips.AsString(), "00000000");
}

TEST_F(AlohaParserTest, AHeaderAndATotalMakeAnEmptyBatch) {
  // The batch ID takes exactly two characters and the rest of the header record is ignored. A
  // total record needs no more than its letter C.
  TAlohaBatch batch = ParseAlohaExport(log, ExportText({"A001ABC002XY and more", "C"}));
  EXPECT_EQ(batch.CompanyCode, "ABC");
  EXPECT_EQ(batch.BatchID, "XY");
  EXPECT_TRUE(batch.Items.empty());
}

TEST_F(AlohaParserTest, EveryFaultHasItsOwnMessage) {
  const std::string ok = ExportFile({kFullRecord});
  // A Q in column 80 of the second line is a fault, although the same column is ignored in the
  // first line. After "Bz" there remain 78 characters, so the message quotes 77 blanks and the Q.
  std::string notBlankAfterMarker = Line("Bz");
  notBlankAfterMarker[79] = 'Q';
  const std::string secondLineTail = Line("A001101002 1z") + "\r\n" + notBlankAfterMarker + "\r\n" + Line("Cz");
  // The header and its marker take 13 characters. The tail quoted in the message is therefore the
  // 66 characters from index 13 to index 78, and the "abc" at index 40 falls inside it.
  std::string headerTail = ExportText({kHeader, "C"});
  headerTail.replace(40, 3, "abc");
  const std::string headerAfterMarker = headerTail.substr(13, 66);  // column 80 is not examined
  // Some rows worked out: "B00300000101" leaves "01" after the employee code, too short for a
  // field code. "B0120000" leaves four characters where hours need eight. 259 is 256 + 3, so it
  // would pass for field 3 if codes were cut to eight bits. The row with 79 x's after a complete
  // file shows that the line length is reported before the complaint about text following the
  // total.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Aloha export file is empty"},
      {"\r\n  \r\n\x1a", "Aloha export file is empty"},
      {ok + std::string(79, 'x') + "\r\n", "Expected line length to be 80, got 79"},
      {Line("A001101002 1z").substr(0, 79) + "\r\n", "Expected line length to be 80, got 79"},
      {Line("A001101002 1z") + "X\r\n", "Expected line length to be 80, got 81"},
      {secondLineTail, "Expected spaces after end of logical record but got \"" + std::string(77, ' ') + "Q\""},
      {headerTail, "Expected spaces after end of logical record but got \"" + headerAfterMarker + "\""},
      {Line("A001101002 1z") + "\r\n" + Line("B003000001") + "\r\n",
       "Marker of the end of logical record expected, but end of file found"},
      {ExportText({kHeader}) + Line("z") + "\r\n", "Logical record is empty"},
      {ExportText({"B", "C"}), "Expected batch header record but got <B> record"},
      {ExportText({"A002101001 1", "C"}), "Expected '001' at the beginning of header record but got 002"},
      {ExportText({"A00", "C"}), "Expected '001' at the beginning of header record but got 00"},
      {ExportText({"A001101003 1", "C"}), "Expected '002' after the '001' field in the header record but got 003"},
      {ExportText({"A001", "C"}), "Expected field of length 3 but there is only 0 symbols left in the record"},
      {ExportText({"A00110", "C"}), "Expected field of length 3 but there is only 2 symbols left in the record"},
      {ExportText({"A0011010021", "C"}), "Expected field of length 2 but there is only 1 symbols left in the record"},
      {ExportFile({"B003000001" "01200000001" "01200000001"}), "Field 012 occured twice in a record"},
      {ExportFile({"B00300000101"}), "Expected 3-digit field code"},
      {ExportFile({"B003000001   "}), "'   ' is not a valid integer value"},
      {ExportFile({"BX12"}), "'X12' is not a valid integer value"},
      {ExportFile({"B007"}), "Unknown field: 007"},
      {ExportFile({"B999"}), "Unknown field: 999"},
      {ExportFile({"B259"}), "Unknown field: 259"},
      {ExportFile({"B020XT00001000"}), "Expected < T> but got <XT> in the Declared Tips field"},
      {ExportFile({"B021 T00001000"}), "Expected < G> but got < T> in the Cash Tips field"},
      {ExportFile({"B028193 00001000"}), "Expected <192 > but got <193 > in the Sales field"},
      {ExportFile({"B029195000001000"}), "Expected <195 > but got <1950> in the Credit Card Tips field"},
      {ExportFile({"B0120000"}), "Expected field of length 8 but there is only 4 symbols left in the record"},
      {ExportText({kHeader, "B"}), "Expected batch total record but end of file found"},
      {ExportText({kHeader}), "Expected batch total record but end of file found"},
      {ExportText({kHeader, "B", "A001"}), "Expected batch total record after data records but <A> record found"},
      {ExportText({kHeader, "C", "B"}), "Expected end of file after batch total record but <B> record found"},
      {ExportText({kHeader, "C", "C"}), "Expected end of file after batch total record but <C> record found"},
  };
  // The input is printed on a mismatch, since the rows have no names of their own.
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST_F(AlohaParserTest, TheSameFieldInTwoRecordsIsFine) {
  // Repeated fields are looked for within one record only. The same code 012 twice in a single
  // record is a fault in the table above.
  EXPECT_NO_THROW(ParseAlohaExport(log, ExportFile({"B01200000100", "B01200000200"})));
}

TEST_F(AlohaParserTest, SplitLogicalRecordsJoinsLinesAndDropsMarkers) {
  // The record has 86 characters: 80 fill the first line and the other six stand on the second,
  // followed by the marker. The full first line carries no marker, which is how the splitter knows
  // that the record goes on.
  const std::string longRecord = std::string("B") + std::string(85, '1');
  TStringArray records = SplitLogicalRecords(log, ExportText({kHeader, longRecord, "C"}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], kHeader);
  EXPECT_EQ(records[1], longRecord);
  EXPECT_EQ(records[2], "C");
}

TEST_F(AlohaParserTest, LogsBlocksContextAndFetchesWithTheFailingRecord) {
  // The first record is good. The second has the code 012 followed by six characters instead of
  // eight, so parsing fails there. The returned message is dropped because the logs are what is
  // checked.
  ParseError(ExportFile({"B003000042", "B003000043012000001"}));
  // The exception is logged once, in the record's block, with the record as
  // context; the user log shows both blocks' context.
  ASSERT_EQ(userLog.size(), 1u);
  const std::string& entry = userLog[0];
  // Searching backwards from position 0 can match only at the start, so this tests how the entry
  // begins.
  EXPECT_EQ(entry.rfind("Exception: Expected field of length 8 but there is only 6 symbols left in the record\r\n", 0), 0u)
      << entry;
  // The outer block's context is the whole file content and the inner one's is the failing record;
  // the single user entry must hold both.
  EXPECT_NE(entry.find("Parsing Aloha export file\r\nAloha export file content: \r\n    A001101002 1"), std::string::npos);
  EXPECT_NE(entry.find("Parsing Aloha record\r\nRecord: B003000043012000001\r\n"), std::string::npos);
  std::string dev;
  for (const auto& e : devLog) dev += e;
  EXPECT_NE(dev.find("enter Parsing Aloha export file"), std::string::npos);
  // The developer log follows the cutting of a record: the tail is what remains to be read, and a
  // fetch gives the width and the text taken. After the kind B is taken from the first record, the
  // tail is 003000042; its code and six digits come next.
  EXPECT_NE(dev.find("Debug: Tail: <003000042>"), std::string::npos);
  EXPECT_NE(dev.find("Debug: Fetched (6): 000042"), std::string::npos);
  EXPECT_NE(dev.find("Debug: Fetched (3): 101"), std::string::npos);
  EXPECT_NE(dev.find("Debug: Tail: <012000001>"), std::string::npos);
}

TEST_F(AlohaParserTest, NoLogEverHoldsAFullSocialSecurityNumber) {
  // The SSN straddles a line end in the file; the record fails after it.
  const std::string record = std::string("B003000001") + "012" + std::string(8, '0') + "011" +
                             std::string(8, '0') + "013" + std::string(8, '0') + "010D" + "008000007" +
                             "021 G00000000" + "004H" + "005" + "   987-65-43219" + "007";
  // The number starts at index 79, so the 9 ends the first line of the file and the rest begins
  // the second. The logged file content therefore holds it in two pieces, and masking that looked
  // at one line at a time would miss it.
  ASSERT_EQ(record.find("987-65-43219"), 79u);
  std::string message = ParseError(ExportFile({record}));
  // The unknown code 007 stands after the number, so the failure comes once the number has been
  // fetched and logged.
  EXPECT_EQ(message, "Unknown field: 007");
  const std::string all = AllLogs();
  EXPECT_EQ(all.find("987"), std::string::npos);
  // Looking for "987" alone would miss the piece on the second line, which begins with 87-65.
  EXPECT_EQ(all.find("65-4"), std::string::npos);
  EXPECT_NE(all.find("Record: B003000001"), std::string::npos);
  // The mask keeps the last four digits and the dashes: 987-65-43219 turns into ***-**-*3219. The
  // text keeps its length, so the fetch is still reported as 15 characters.
  EXPECT_NE(all.find("005   ***-**-*3219007"), std::string::npos);  // the record
  EXPECT_NE(all.find("Fetched (15):    ***-**-*3219"), std::string::npos);
  EXPECT_NE(all.find("Tail: <005   ***-**-*3219007>"), std::string::npos);

  // A successful parse keeps the real value.
  TAlohaBatch batch = ParseAlohaExport(log, ExportFile({kFullRecord}));
  EXPECT_EQ(batch.Items[0].SSN.AsString(), "    123-45-6789");
  // The logs hold both parses by now. The batch has the full number while the log has the masked
  // one, so masking must not touch the parsed value.
  EXPECT_EQ(AllLogs().find("123-45"), std::string::npos);
  EXPECT_NE(AllLogs().find("***-**-6789"), std::string::npos);
}

TEST_F(AlohaParserTest, TextIsTakenAsWindows1252) {
  // Field widths count characters of the export, not bytes of the result: the three bytes C9, t
  // and E9 are one company code and become five bytes of UTF-8. The literals are split because a
  // hex escape would otherwise swallow the digits that follow it.
  TAlohaBatch batch = ParseAlohaExport(log, ExportText({"A001\xC9t\xE9" "002\x80\x31", "C"}));
  EXPECT_EQ(batch.CompanyCode, "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(batch.BatchID, "\xE2\x82\xAC" "1");
}

TEST(AlohaFieldLabel, LabelsOfTheDataRecordFields) {
  const std::pair<int, const char*> labels[] = {
      {3, "EE Code"},        {4, "Pay Code"},        {5, "SSN"},         {8, "Job Code"},
      {10, "Shift Code"},    {11, "Pay Rate"},       {12, "Regular Hours"}, {13, "Overtime Hours"},
      {20, "Declared Tips"}, {21, "Cash Tips"},      {28, "Sales"},      {29, "Credit Card Tips"},
  };
  for (const auto& [code, label] : labels) EXPECT_EQ(AlohaFieldLabel(code), label);
  // Code 1 belongs to the header record and 7 is unknown to the parser, so neither has a label,
  // and asking for one is an assertion failure.
  EXPECT_THROW(AlohaFieldLabel(1), EAssertionFailed);
  EXPECT_THROW(AlohaFieldLabel(7), EAssertionFailed);
}

// Inherits the logger and the log lists, so a loaded file can be checked for its warnings as well
// as for its batch.
class AlohaFileTest : public AlohaParserTest {
 protected:
  test::TempFolder folder;
  fs::path dir{folder.Path()};
  std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }
  // Takes the user log entries that begin with "Warning: ", which is nine characters long, and
  // returns their text up to the first line break, without the context that follows.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> w;
    for (const auto& e : userLog)
      if (e.rfind("Warning: ", 0) == 0) w.push_back(e.substr(9, e.find("\r\n") - 9));
    return w;
  }
};

TEST_F(AlohaFileTest, LoadsTheSamples) {
  TAlohaBatch batch = LoadAlohaExportFile(log, std::string(TAI_SOURCE_DIR) + "/samples/extpay.101");
  EXPECT_EQ(batch.CompanyCode, "101");
  EXPECT_EQ(batch.BatchID, "01");
  // The file name is kept as the caller gave it, folder included.
  EXPECT_EQ(batch.FileName, std::string(TAI_SOURCE_DIR) + "/samples/extpay.101");
  ASSERT_EQ(batch.Items.size(), 14u);
  EXPECT_EQ(batch.Items[1].EECode, "102");
  EXPECT_EQ(batch.Items[1].OvertimeHours.AsString(), "00000250");
  // The fourth record of the sample has no declared tips field, so the value stays unassigned
  // rather than becoming zero.
  EXPECT_TRUE(batch.Items[3].DeclaredTips.IsEmpty());
  EXPECT_TRUE(Warnings().empty());
  EXPECT_EQ(LoadAlohaExportFile(log, std::string(TAI_SOURCE_DIR) + "/samples/extpay2.101").Items.size(), 8u);
}

TEST_F(AlohaFileTest, WarnsWhenTheExtensionIsNotTheCompanyCode) {
  // The same text, with company 101 in its header, is written under each name, so only the
  // extension varies.
  const std::string text = ExportText({kHeader, "C"});
  const struct {
    const char* name;
    const char* warning;  // empty: none
  } cases[] = {
      {"extpay.101", ""},
      {"extpay.124", "Company code in the batch header record (101) doesn't match file extention (124)"},
      {"extpay", "Company code in the batch header record (101) doesn't match file extention ()"},
      {"extpay.1010", "Company code in the batch header record (101) doesn't match file extention (1010)"},
  };
  for (const auto& c : cases) {
    // The log list grows with each load, so it is emptied first; otherwise the warnings of earlier
    // names would be counted again.
    userLog.clear();
    TAlohaBatch batch = LoadAlohaExportFile(log, Write(c.name, text));
    // A mismatch is only a warning: the batch still loads, and its company code comes from the
    // header, not from the file name.
    EXPECT_EQ(batch.CompanyCode, "101");
    std::vector<std::string> expected;
    if (*c.warning) expected.push_back(c.warning);
    EXPECT_EQ(Warnings(), expected) << c.name;
  }
  // A dot in a folder name is not an extension.
  fs::create_directories(dir / "week.101");
  userLog.clear();
  LoadAlohaExportFile(log, Write("week.101/extpay", text));
  EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(AlohaFileTest, AFileThatCannotBeReadNamesItself) {
  const std::string missing = (dir / "extpay.404").string();
  try {
    LoadAlohaExportFile(log, missing);
    // Reached only if nothing was thrown. FAIL returns from the test, so the part with the lock
    // would not run.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
  }
  // Another program holding the file locked.
  const std::string locked = Write("extpay.101", ExportText({kHeader, "C"}));
  // The lock sits in a pointer so that it can be released in the middle of the test.
  auto lock = std::make_unique<test::HeldFileLock>(locked);
  // If the lock were not really held, the load below would succeed for a reason that has nothing
  // to do with the parser.
  ASSERT_TRUE(lock->Held());
  try {
    LoadAlohaExportFile(log, locked);
    ADD_FAILURE() << "a locked file must not load";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(locked), std::string::npos) << e.Message();
  }
  lock.reset();
  // The same file loads once the lock is gone, so the lock was what made it fail before.
  EXPECT_NO_THROW(LoadAlohaExportFile(log, locked));
}

}  // namespace
}  // namespace tai
