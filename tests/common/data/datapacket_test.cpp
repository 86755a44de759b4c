/*
 * Checks that table contents turn into data packet text and back without losing anything. The
 * tests build a TPacketContent with Def and Row, send it through WriteDataPacket and
 * ReadDataPacket, and hand both contents to ExpectSameContent, which compares field definitions,
 * row states, values and original values. Others compare the written text itself, read packets
 * stored in the source tree, or feed in bad input and examine the message of the EDatabaseError.
 * Unmerged changes travel in the packet through RowState attributes and the CHANGE_LOG, so much of
 * the checking concerns how row states and row numbers fit together.
 */
#include "common/data/datapacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/base/commonfunctions.h"
#include "common/base/datetime.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::MessageOf;

using State = TPacketRow::State;

// The path starts at TAI_SOURCE_DIR, which the build has to define, so these tests need the source
// tree in place when they run and not just the test program.
std::string Fixture(const std::string& name) {
  return ReadFileToString(std::string(TAI_SOURCE_DIR) + "/tests/common/data/packets/" + name);
}

// Precision, Required, Visible and ReadOnly keep the defaults of TFieldDef; a test that needs
// other values sets them on the result before adding it to the fields.
TFieldDef Def(const std::string& name, TFieldType type, int size = 0) {
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  d.Size = size;
  return d;
}

// The original values belong to modified rows and stay empty for the other states.
// ExpectSameContent compares them for each row, so an original left on an inserted or deleted row
// would fail the comparison.
TPacketRow Row(std::vector<Variant> values, State state = State::Unchanged, std::vector<Variant> original = {}) {
  TPacketRow r;
  r.state = state;
  r.values = std::move(values);
  r.original = std::move(original);
  return r;
}

// Null is not the same as empty text: in a packet a null is an attribute left out of the ROW,
// while empty text is written as an attribute with nothing between its quotes.
const Variant kNull = Variant::Null();

// These three give Variants of the date type, which SameValue requires on both sides. In Time and
// DateTime the parameter n is the minutes, since m is the month.
Variant Date(int y, int m, int d) { return Variant::DateTime(EncodeDate(y, m, d)); }
Variant Time(int h, int n, int s, int ms) { return Variant::DateTime(EncodeTime(h, n, s, ms)); }
Variant DateTime(int y, int m, int d, int h, int n, int s, int ms) {
  return Variant::DateTime(EncodeDateTime({y, m, d, h, n, s, ms}));
}

// Same type and same value, exactly.
bool SameValue(const Variant& a, const Variant& b) {
  // Comparing the types first keeps an integer 1 apart from a float 1.0 or a text "1", so a reader
  // that returns the right value in the wrong type fails.
  if (a.Type() != b.Type()) return false;
  // Both have the same type by now, so two nulls are equal without looking further.
  if (!a.HasValue()) return true;
  // Floats are compared with ==, without any tolerance, because the packet has to give back the
  // same double. A NaN would never match, not even itself.
  if (a.Type() == VarType::Float) return a.AsFloat() == b.AsFloat();
  return VarEquals(a, b);
}

std::string Show(const Variant& v) {
  // The table is indexed by the number of the VarType, so its names must stay in the order of that
  // enum and grow with it.
  static const char* const kTypes[] = {"empty", "null", "bool", "int", "float", "string", "date", "array"};
  return std::string(kTypes[static_cast<int>(v.Type())]) + ":" + v.AsString();
}

void ExpectValues(const std::vector<Variant>& actual, const std::vector<Variant>& expected, const std::string& what) {
  // A failed ASSERT leaves just this function, not the test that called it. That is enough to keep
  // the loop below from reading past the shorter list.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_TRUE(SameValue(actual[i], expected[i]))
        << what << ", value " << i << ": " << Show(actual[i]) << " instead of " << Show(expected[i]);
}

// Compares two contents part by part, so that a failure names the field or row concerned.
// Different numbers of fields or rows end the comparison at once, because pairing them by position
// would then mean nothing. Row names count from 1, as the CHANGE_LOG does.
void ExpectSameContent(const TPacketContent& actual, const TPacketContent& expected) {
  ASSERT_EQ(actual.fields.size(), expected.fields.size());
  for (size_t i = 0; i < actual.fields.size(); ++i) {
    const TFieldDef& a = actual.fields[i];
    const TFieldDef& e = expected.fields[i];
    EXPECT_EQ(a.Name, e.Name);
    EXPECT_EQ(a.DataType, e.DataType) << e.Name;
    EXPECT_EQ(a.Size, e.Size) << e.Name;
    EXPECT_EQ(a.Precision, e.Precision) << e.Name;
    EXPECT_EQ(a.Required, e.Required) << e.Name;
    EXPECT_EQ(a.Visible, e.Visible) << e.Name;
    EXPECT_EQ(a.ReadOnly, e.ReadOnly) << e.Name;
  }
  ASSERT_EQ(actual.rows.size(), expected.rows.size());
  for (size_t i = 0; i < actual.rows.size(); ++i) {
    const std::string what = "row " + std::to_string(i + 1);
    EXPECT_EQ(actual.rows[i].state, expected.rows[i].state) << what;
    ExpectValues(actual.rows[i].values, expected.rows[i].values, what);
    ExpectValues(actual.rows[i].original, expected.rows[i].original, what + " (original)");
  }
}

// The four columns of an E/D match table.
std::vector<TFieldDef> MatchTableFields() {
  // All four columns are text and none is required, so the tests can put a null in any of them.
  return {Def("LEFT_DESCRIPTION", TFieldType::ftString, 40), Def("LEFT_CODE", TFieldType::ftString, 10),
          Def("RIGHT_CUSTOM_E_D_CODE_NUMBER", TFieldType::ftString, 20),
          Def("RIGHT_DESCRIPTION", TFieldType::ftString, 40)};
}

// --- writing and reading back ---------------------------------------------

TEST(DataPacket, WritesThePlatformsForm) {
  // Compares the whole text, so the order of attributes, the two blanks after the XML declaration
  // and the form of empty elements are all fixed here. With no rows there is still a ROWDATA
  // element, and with no changes PARAMS has no CHANGE_LOG.
  TPacketContent c;
  c.fields = {Def("NAME", TFieldType::ftString, 20), Def("AGE", TFieldType::ftInteger)};
  EXPECT_EQ(WriteDataPacket(c),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"AGE\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
            "<ROWDATA></ROWDATA></DATAPACKET>");

  // Bob's null age leaves no AGE attribute behind; that is how the packet says null.
  c.rows = {Row({"Ann", 31}), Row({"Bob", kNull})};
  EXPECT_EQ(WriteDataPacket(c),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"AGE\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
            "<ROWDATA><ROW NAME=\"Ann\" AGE=\"31\"/><ROW NAME=\"Bob\"/></ROWDATA></DATAPACKET>");

  // Unmerged changes: the original of a modified row and, right after it,
  // the new version with only what changed; inserted and deleted rows marked.
  c.rows = {Row({"Ann", 31}), Row({"Bob", 40}, State::Modified, {"Bob", kNull}), Row({"Cy", 5}, State::Inserted),
            Row({"Dee", 7}, State::Deleted)};
  // The CHANGE_LOG holds triples of row, earlier row and state, with rows counted from 1 as
  // written. Bob takes up rows 2 and 3, so "3 2 8" makes row 3 the new version (8) of row 2. "4 0
  // 4" marks Cy as inserted and "5 0 2" marks Dee as deleted, with 0 where there is no earlier
  // row. Row 3 repeats no NAME because the name did not change.
  EXPECT_EQ(WriteDataPacket(c),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"AGE\" fieldtype=\"i4\"/></FIELDS>"
            "<PARAMS CHANGE_LOG=\"3 2 8 4 0 4 5 0 2\"/></METADATA><ROWDATA>"
            "<ROW NAME=\"Ann\" AGE=\"31\"/>"
            "<ROW RowState=\"1\" NAME=\"Bob\"/><ROW RowState=\"8\" AGE=\"40\"/>"
            "<ROW RowState=\"4\" NAME=\"Cy\" AGE=\"5\"/>"
            "<ROW RowState=\"2\" NAME=\"Dee\" AGE=\"7\"/>"
            "</ROWDATA></DATAPACKET>");
}

TEST(DataPacket, WritesEachFieldTypeAsThePlatformDoes) {
  // For a BCD field Size is the number of decimals and Precision the total number of digits: 2 and
  // 10 are written as DECIMALS="2" and WIDTH="10".
  TFieldDef bcd = Def("HOURS", TFieldType::ftBCD, 2);
  bcd.Precision = 10;
  // Moves the three flags away from what Def gives. Visible is stored in the opposite sense, so
  // false becomes hidden="true"; flags at their defaults write no attribute.
  TFieldDef flags = Def("CODE", TFieldType::ftFixedChar, 2);
  flags.Required = true;
  flags.ReadOnly = true;
  flags.Visible = false;
  TPacketContent c;
  c.fields = {Def("S", TFieldType::ftString, 5),   flags,
              Def("W", TFieldType::ftWideString, 30), Def("I2", TFieldType::ftSmallint),
              Def("I4", TFieldType::ftInteger),    Def("U2", TFieldType::ftWord),
              Def("I8", TFieldType::ftLargeint),   Def("R8", TFieldType::ftFloat),
              bcd,                                 Def("B", TFieldType::ftBoolean),
              Def("D", TFieldType::ftDate),        Def("T", TFieldType::ftTime),
              Def("DT", TFieldType::ftDateTime),   Def("BLOB", TFieldType::ftBlob),
              Def("MEMO", TFieldType::ftMemo)};
  // The blob is given with its length because it starts with a zero byte, at which a plain literal
  // would end. The order of the values must follow the order of the fields above.
  c.rows = {Row({"x", "AB", "y", 1, 2, 3, 4, 1234.56, 38.25, true, Date(2024, 1, 31), Time(7, 30, 0, 5),
                 DateTime(2024, 1, 15, 13, 45, 30, 250), std::string("\x00\x01\xFF", 3), "a\r\nb"})};
  const std::string text = WriteDataPacket(c);
  // A few forms are easy to break. The wide string of 30 characters has WIDTH 60, two bytes for
  // each. Milliseconds follow the seconds without a separator, so 7:30:00 and 5 ms become
  // 07:30:00005. The blob bytes 00 01 FF become AAH/ in Base64, although the fieldtype is called
  // bin.hex.
  const char* const kExpected[] = {
      "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"5\"/>",
      "<FIELD attrname=\"CODE\" fieldtype=\"string\" required=\"true\" readonly=\"true\" hidden=\"true\" "
      "SUBTYPE=\"FixedChar\" WIDTH=\"2\"/>",
      "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"60\"/>",
      "<FIELD attrname=\"I2\" fieldtype=\"i2\"/>",
      "<FIELD attrname=\"I4\" fieldtype=\"i4\"/>",
      "<FIELD attrname=\"U2\" fieldtype=\"ui2\"/>",
      "<FIELD attrname=\"I8\" fieldtype=\"i8\"/>",
      "<FIELD attrname=\"R8\" fieldtype=\"r8\"/>",
      "<FIELD attrname=\"HOURS\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"10\"/>",
      "<FIELD attrname=\"B\" fieldtype=\"boolean\"/>",
      "<FIELD attrname=\"D\" fieldtype=\"date\"/>",
      "<FIELD attrname=\"T\" fieldtype=\"time\"/>",
      "<FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>",
      "<FIELD attrname=\"BLOB\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>",
      "<FIELD attrname=\"MEMO\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>",
      "<ROW S=\"x\" CODE=\"AB\" W=\"y\" I2=\"1\" I4=\"2\" U2=\"3\" I8=\"4\" R8=\"1234.56\" HOURS=\"38.25\" B=\"TRUE\" "
      "D=\"20240131\" T=\"07:30:00005\" DT=\"20240115T13:45:30250\" BLOB=\"AAH/\" MEMO=\"a&#13;&#10;b\"/>",
  };
  // Looks for each piece on its own, so a failure shows which field is written differently. The
  // ROW element is one piece and so also fixes the order of its attributes.
  for (const char* expected : kExpected) EXPECT_NE(text.find(expected), std::string::npos) << expected;
  ExpectSameContent(ReadDataPacket(text), c);
}

TEST(DataPacket, EveryFieldTypeRoundTripsWithNullsAndExtremes) {
  TFieldDef bcd = Def("BCD", TFieldType::ftBCD, 4);
  bcd.Precision = 19;
  TPacketContent c;
  c.fields = {Def("STR", TFieldType::ftString, 20),    Def("FIX", TFieldType::ftFixedChar, 3),
              Def("WIDE", TFieldType::ftWideString, 10), Def("SMALL", TFieldType::ftSmallint),
              Def("INT", TFieldType::ftInteger),       Def("WORD", TFieldType::ftWord),
              Def("LARGE", TFieldType::ftLargeint),    Def("FLOAT", TFieldType::ftFloat),
              bcd,                                     Def("BOOL", TFieldType::ftBoolean),
              Def("DATE", TFieldType::ftDate),         Def("TIME", TFieldType::ftTime),
              Def("STAMP", TFieldType::ftDateTime),    Def("BLOB", TFieldType::ftBlob, 8),
              Def("MEMO", TFieldType::ftMemo, 1)};
  // Holds each byte value from 0 to 255 once, among them zero bytes, quotes and bytes that are not
  // valid UTF-8, none of which may be lost or changed in a blob.
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  const int64_t kMin64 = std::numeric_limits<int64_t>::min();
  const int64_t kMax64 = std::numeric_limits<int64_t>::max();
  // The first row holds low ends such as -32768 for the smallint and year 1 for the date, the
  // second nothing but nulls, and the third high ends such as 65535 for the word and 23:59:59.999
  // for the time. The last mixes nulls with values, so a reader that shifts columns after a
  // missing attribute is caught. It also holds 5e-324, the smallest double above zero, and a blob
  // of a single zero byte.
  c.rows = {
      Row({"Café €", "é", "Zoë", -32768, std::numeric_limits<int32_t>::min(), 0, kMin64, 0.1 + 0.2, 1234.5678, false,
           Date(1, 1, 1), Time(0, 0, 0, 0), DateTime(1899, 12, 29, 6, 0, 0, 0), allBytes, "Line 1\r\nLine 2\tend"}),
      Row(std::vector<Variant>(c.fields.size(), kNull)),
      Row({"", "", "", 32767, std::numeric_limits<int32_t>::max(), 65535, kMax64, -1.7976931348623157e308, -0.0001,
           true, Date(9999, 12, 31), Time(23, 59, 59, 999), DateTime(9999, 12, 31, 23, 59, 59, 999), "", ""}),
      Row({"x", kNull, "y", kNull, 1, kNull, 2, 5e-324, kNull, kNull, Date(2024, 2, 29), kNull,
           DateTime(1600, 3, 1, 12, 0, 0, 1), std::string(1, '\0'), kNull}),
  };
  ExpectSameContent(ReadDataPacket(WriteDataPacket(c)), c);
}

TEST(DataPacket, TextKeepsQuotesAmpersandsLineBreaksAndBlanks) {
  TPacketContent c;
  c.fields = {Def("TEXT", TFieldType::ftString, 100), Def("MEMO", TFieldType::ftMemo)};
  // Covers the characters that XML reserves, the three kinds of line break, blanks at both ends
  // and text that already looks like an entity. The last one has characters of two, three and four
  // bytes in UTF-8.
  const std::vector<std::string> texts = {
      "He said \"hi\" & left",  "<tag attr='x'>",      "a\r\nb\nc\rd", "\ttabbed\t",
      "  leading and trailing  ", "&amp; stays &amp;", "]]> -->",     "\xC2\x80 \xEF\xBF\xBD \xF0\x9F\x98\x80"};
  for (const std::string& t : texts) c.rows.push_back(Row({t, t}));
  c.rows.push_back(Row({"", kNull}));  // empty is not null
  c.rows.push_back(Row({kNull, ""}));
  const std::string text = WriteDataPacket(c);
  // An XML parser turns a raw line break or tab inside an attribute into a blank. They must
  // therefore be written as character references, and the packet has none of them in raw form.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  EXPECT_NE(text.find("TEXT=\"He said &quot;hi&quot; &amp; left\""), std::string::npos);
  // CR is &#13; and LF is &#10;, so "a\r\nb\nc\rd" keeps its three different line breaks apart.
  EXPECT_NE(text.find("TEXT=\"a&#13;&#10;b&#10;c&#13;d\""), std::string::npos);
  EXPECT_NE(text.find("<ROW TEXT=\"\"/><ROW MEMO=\"\"/>"), std::string::npos);
  ExpectSameContent(ReadDataPacket(text), c);
}

TEST(DataPacket, FloatsRoundTripExactly) {
  TPacketContent c;
  c.fields = {Def("F", TFieldType::ftFloat)};
  // Mixes amounts of everyday size with the largest and smallest doubles and with results of
  // arithmetic that have no short decimal form. At 1e16 neighbouring doubles are 2 apart, so 1e16
  // + 2 is lost if one digit too few is written.
  const double values[] = {0.1, 0.1 + 0.2, 1234.56, -0.005, 19.99 * 3, 1e-300, 1.7976931348623157e308,
                           123456789012.34, 5e-324, 1e15, 1e16 + 2, 2.0 / 3.0};
  for (double v : values) c.rows.push_back(Row({v}));
  const std::string text = WriteDataPacket(c);
  // Money values keep their short form; only values that need them get 17 digits.
  EXPECT_NE(text.find("F=\"1234.56\""), std::string::npos);
  // 0.1 + 0.2 is not the double nearest to 0.3, so writing 0.3 would give back another number.
  EXPECT_NE(text.find("F=\"0.30000000000000004\""), std::string::npos);
  ExpectSameContent(ReadDataPacket(text), c);
}

TEST(DataPacket, UnmergedChangesRoundTrip) {
  TPacketContent c;
  c.fields = MatchTableFields();
  // Puts modified, inserted and deleted rows between unchanged ones, so the row numbers in the
  // CHANGE_LOG run ahead of the positions here: each modified row is written twice. The row "Same"
  // is marked as modified though its values equal the originals, and it must still come back as
  // modified. Overtime goes from null to a value, which the form can express, unlike the reverse.
  c.rows = {
      Row({"Regular", "REG", "E01", "Regular"}),
      Row({"Overtime", "OT", "E03", "Overtime 1.5"}, State::Modified, {"Overtime", "OT", "E02", kNull}),
      Row({"Tips", "TIPS", "E10", "Tips"}, State::Inserted),
      Row({"Sick", "SICK", "E05", "Sick"}, State::Deleted),
      Row({"Same", "SAME", "E07", kNull}, State::Modified, {"Same", "SAME", "E07", kNull}),
      Row({"Vacation", "VAC", "E06", "Vacation"}),
  };
  ExpectSameContent(ReadDataPacket(WriteDataPacket(c)), c);
}

// The platform's form cannot say that a modified row's value became null
// (a missing attribute in the new version means "unchanged"), so such a row
// is written as the old row deleted and the new one inserted: no value is
// lost.
TEST(DataPacket, ModifiedRowWhoseValueBecameNullKeepsTheNull) {
  TPacketContent c;
  c.fields = MatchTableFields();
  // The code goes from E02 to null. Were it written as a new version without that attribute, the
  // reader would take E02 as unchanged.
  c.rows = {Row({"Overtime", "OT", kNull, "Overtime"}, State::Modified, {"Overtime", "OT", "E02", "Overtime"}),
            Row({"Regular", "REG", "E01", "Regular"})};
  TPacketContent expected;
  expected.fields = c.fields;
  // The one modified row comes back as two, the deleted old values first and then the inserted new
  // ones, so the content read has three rows where two were written.
  expected.rows = {Row({"Overtime", "OT", "E02", "Overtime"}, State::Deleted),
                   Row({"Overtime", "OT", kNull, "Overtime"}, State::Inserted),
                   Row({"Regular", "REG", "E01", "Regular"})};
  ExpectSameContent(ReadDataPacket(WriteDataPacket(c)), expected);
}

TEST(DataPacket, WriterRefusesWhatThePacketCannotHold) {
  struct Case {
    const char* what;
    TFieldDef field;
    Variant value;
    const char* error;
  };
  // Each case has one field and one row with a single value, so the error can come from nothing
  // else. Field names become attribute names of a ROW, hence the rules for blanks, leading digits
  // and empty names; "rowstate" collides with the RowState attribute even in another letter case.
  // The integer case is 1 above the largest 32-bit value, 2147483647. The field of unknown type is
  // refused although its value is null.
  const Case cases[] = {
      {"name with a blank", Def("MY FIELD", TFieldType::ftString, 5), "x", "field name 'MY FIELD'"},
      {"name starting with a digit", Def("1ST", TFieldType::ftString, 5), "x", "field name '1ST'"},
      {"empty name", Def("", TFieldType::ftString, 5), "x", "field name ''"},
      {"reserved name", Def("rowstate", TFieldType::ftInteger), 1, "field name 'rowstate'"},
      {"unknown type", Def("U", TFieldType::ftUnknown), kNull, "'U' has a type that cannot be stored"},
      {"control character", Def("S", TFieldType::ftString, 5), "a\x01", "field 'S': the text holds a character"},
      {"not UTF-8", Def("S", TFieldType::ftString, 5), "caf\xE9", "field 'S': the text holds a character"},
      {"smallint range", Def("N", TFieldType::ftSmallint), 40000, "field 'N': 40000 is out of the range"},
      {"word range", Def("N", TFieldType::ftWord), -1, "field 'N': -1 is out of the range"},
      {"integer range", Def("N", TFieldType::ftInteger), 1LL << 31, "field 'N': 2147483648 is out of the range"},
      {"not a number", Def("N", TFieldType::ftInteger), "abc", "field 'N': 'abc' is not a valid integer value"},
      {"infinite float", Def("F", TFieldType::ftFloat), std::numeric_limits<double>::infinity(),
       "not a finite"},
      {"date out of range", Def("D", TFieldType::ftDate), Variant::DateTime(-700000), "date is out of range"},
  };
  for (const Case& k : cases) {
    TPacketContent c;
    c.fields = {k.field};
    c.rows = {Row({k.value})};
    const std::string error = MessageOf<EDatabaseError>([&] { WriteDataPacket(c); });
    EXPECT_NE(error.find(k.error), std::string::npos) << k.what << ": " << error;
    // With a start position of 0, rfind can match only at the very beginning, so this requires the
    // message to start with the given words.
    EXPECT_EQ(error.rfind("Cannot write the data packet: ", 0), 0u) << k.what << ": " << error;
  }

  // Names that differ only in letter case count as the same field. The message names the second of
  // the two.
  TPacketContent twice;
  twice.fields = {Def("CODE", TFieldType::ftString, 5), Def("code", TFieldType::ftString, 5)};
  EXPECT_NE(MessageOf<EDatabaseError>([&] { WriteDataPacket(twice); }).find("'code' is defined twice"), std::string::npos);

  // Each row needs one value per field, nulls included; a short row is refused and not filled up
  // with nulls.
  TPacketContent shortRow;
  shortRow.fields = MatchTableFields();
  shortRow.rows = {Row({"only one"})};
  EXPECT_NE(MessageOf<EDatabaseError>([&] { WriteDataPacket(shortRow); }).find("a row has 1 values for 4 fields"), std::string::npos);
}

// --- packets of the earlier platform ----------------------------------------

TEST(DataPacket, ReadsAStoredMatchTableWithoutChangeLog) {
  // Without a CHANGE_LOG the rows are read as unchanged, which is the state that Row gives by
  // default.
  const TPacketContent c = ReadDataPacket(Fixture("matchtable.xml"));
  TPacketContent expected;
  expected.fields = MatchTableFields();
  expected.rows = {Row({"Regular hours", "REG", "E01", "Regular"}), Row({"Overtime hours", "OT", "E02", "Overtime"}),
                   Row({"Declared tips", "TIPS", "E10", "Tips & gratuities"}),
                   Row({"Café bonus", "BON", "E11", "Bonus (Café)"})};
  ExpectSameContent(c, expected);
  // Written again, it reads the same.
  ExpectSameContent(ReadDataPacket(WriteDataPacket(c)), expected);
}

TEST(DataPacket, ReadsAMatchTableSavedWithUnmergedChanges) {
  // CHANGE_LOG="1 0 4 2 0 4 3 1 8 4 0 2 6 5 8 7 6 8": rows 1 and 2 inserted,
  // row 3 the new version of row 1 carrying only its changed code, row 4
  // deleted, row 5 modified twice (rows 6 and 7, a chain), row 8 unchanged.
  const TPacketContent c = ReadDataPacket(Fixture("matchtable_changelog.xml"));
  TPacketContent expected;
  expected.fields = MatchTableFields();
  // Eight stored rows become five. The first takes its new code E03 from row 3 but stays inserted,
  // with no original, as nothing had been merged before the change. The row changed twice joins
  // the values at the end of its chain, 5 to 6 to 7, with the original from its start: E10 became
  // E12. A new version takes the place of the row it replaces.
  expected.rows = {
      Row({"Regular hours", "REG", "E03", "Regular"}, State::Inserted),
      Row({"Overtime hours", "OT", "E02", "Overtime"}, State::Inserted),
      Row({"Sick hours", "SICK", "E05", "Sick"}, State::Deleted),
      Row({"Declared tips", "TIPS", "E12", "Tips & gratuities"}, State::Modified,
          {"Declared tips", "TIPS", "E10", "Tips"}),
      Row({"Vacation hours", "VAC", "E06", "Vacation"}),
  };
  ExpectSameContent(c, expected);
  // The chain of two changes is written as one change, which reads back as the same content.
  ExpectSameContent(ReadDataPacket(WriteDataPacket(c)), expected);
}

// Without a declared encoding, bytes that are not UTF-8 are taken as Windows-1252, where é is the
// single byte E9; the values come out as UTF-8. A packet that declares UTF-8 gets no such reading:
// the last case of RefusesTextsThatAreNotDataPackets has that byte and is refused.
TEST(DataPacket, ReadsWindows1252BytesWhenNoEncodingIsDeclared) {
  const TPacketContent c = ReadDataPacket(Fixture("matchtable_cp1252.xml"));
  TPacketContent expected;
  expected.fields = MatchTableFields();
  expected.rows = {Row({"Café hours", "CAFE", "E01", "Régulier"}), Row({"€ bonus", "EUR", "E11", "Prime été"})};
  ExpectSameContent(c, expected);
}

// Blanks and line breaks between elements are skipped, while other text in ROWDATA or in a ROW is
// an error.
TEST(DataPacket, ReadsAnIndentedPacketWithALineBreakAfterTheDeclaration) {
  const TPacketContent c = ReadDataPacket(Fixture("matchtable_indented.xml"));
  TPacketContent expected;
  expected.fields = {Def("LEFT_CODE", TFieldType::ftString, 10), Def("RIGHT_CODE", TFieldType::ftString, 10)};
  expected.rows = {Row({"101", "COOK"}), Row({"102", "SERVER"})};
  ExpectSameContent(c, expected);
}

TEST(DataPacket, ReadsEveryFieldTypeOfThePlatform) {
  const TPacketContent c = ReadDataPacket(Fixture("alltypes.xml"));
  TFieldDef id = Def("ID", TFieldType::ftInteger);
  id.Required = true;
  TFieldDef hours = Def("HOURS", TFieldType::ftBCD, 2);
  hours.Precision = 10;
  TFieldDef code = Def("CODE", TFieldType::ftFixedChar, 2);
  code.Required = true;
  // The value of LINK below, 4294967295, does not fit in 32 signed bits and so needs the large
  // integer type.
  TFieldDef link = Def("LINK", TFieldType::ftLargeint);
  link.Visible = false;
  TFieldDef stamp = Def("STAMP", TFieldType::ftInteger);
  stamp.ReadOnly = true;
  TPacketContent expected;
  expected.fields = {id,
                     Def("SHORT", TFieldType::ftSmallint),
                     Def("COUNT", TFieldType::ftWord),
                     Def("BIG", TFieldType::ftLargeint),
                     Def("RATE", TFieldType::ftFloat),
                     hours,
                     Def("ACTIVE", TFieldType::ftBoolean),
                     Def("CHECK_DATE", TFieldType::ftDate),
                     Def("PERIOD_BEGIN", TFieldType::ftDateTime),
                     Def("CLOCK_IN", TFieldType::ftTime),
                     Def("PICTURE", TFieldType::ftBlob, 8),
                     Def("NOTES", TFieldType::ftMemo, 1),
                     code,
                     Def("NAME", TFieldType::ftWideString, 30),
                     link,
                     stamp,
                     Def("DEPT", TFieldType::ftString, 10)};
  // Rows 2 and 3 start as nulls and then get the values that are present. The numbers are
  // positions in the field list above: 0 is ID, 6 ACTIVE, 8 PERIOD_BEGIN, 9 CLOCK_IN and 12 CODE.
  // A field added in the middle of the list shifts them.
  std::vector<Variant> nulls(expected.fields.size(), kNull);
  std::vector<Variant> row2 = nulls, row3 = nulls;
  row2[0] = 2, row2[6] = false, row2[8] = DateTime(2024, 1, 16, 8, 0, 0, 0), row2[9] = Time(23, 59, 59, 999);
  row2[12] = "CD";
  // PERIOD_BEGIN at midnight equals the plain date. CODE is empty here, not null.
  row3[0] = 3, row3[6] = true, row3[8] = Date(2024, 1, 17), row3[12] = "";
  expected.rows = {
      Row({1, -12, 65535, std::numeric_limits<int64_t>::min(), 12.75, 38.25, true, Date(2024, 1, 31),
           DateTime(2024, 1, 15, 13, 45, 30, 250), Time(7, 30, 0, 0), std::string("\x00\x01\x02\xFF", 4),
           "Line one\r\nLine \"two\" & <three>\t'x'", "AB", "Zoë €", 4294967295LL, 7, "10"}),
      Row(row2), Row(row3)};
  ExpectSameContent(c, expected);
  ExpectSameContent(ReadDataPacket(WriteDataPacket(c)), expected);
}

// --- change-log rules -----------------------------------------------------------

TEST(DataPacket, ChangeLogRules) {
  struct Case {
    const char* what;
    const char* params;
    const char* rows;
    std::vector<TPacketRow> expected;
  };
  // The states are flags that add up: RowState 10 is 8 + 2, a new version that was then deleted,
  // and what remains is the old row marked as deleted. A row inserted and then deleted leaves no
  // trace, since it never existed in the merged data. A new version stored further down moves up
  // to the place of its original, so "new" comes before "b". State 64 has no effect on the row.
  const std::vector<Case> cases = {
      {"no CHANGE_LOG, no RowState", "<PARAMS/>", "<ROW C=\"a\"/><ROW C=\"b\"/>", {Row({"a"}), Row({"b"})}},
      {"empty CHANGE_LOG", "<PARAMS CHANGE_LOG=\"\"/>", "<ROW C=\"a\"/>", {Row({"a"})}},
      {"inserted, then deleted", "<PARAMS CHANGE_LOG=\"1 0 4 1 0 2 2 0 4\"/>",
       "<ROW RowState=\"2\" C=\"gone\"/><ROW RowState=\"4\" C=\"new\"/>", {Row({"new"}, State::Inserted)}},
      {"state in the CHANGE_LOG only", "<PARAMS CHANGE_LOG=\"2 0 4\"/>", "<ROW C=\"a\"/><ROW C=\"b\"/>",
       {Row({"a"}), Row({"b"}, State::Inserted)}},
      {"modified later in the packet", "<PARAMS CHANGE_LOG=\"3 1 8\"/>",
       "<ROW RowState=\"1\" C=\"old\"/><ROW C=\"b\"/><ROW RowState=\"8\" C=\"new\"/>",
       {Row({"new"}, State::Modified, {"old"}), Row({"b"})}},
      {"modified, then deleted", "<PARAMS CHANGE_LOG=\"2 1 8 2 0 2\"/>",
       "<ROW RowState=\"1\" C=\"old\"/><ROW RowState=\"10\" C=\"new\"/>", {Row({"old"}, State::Deleted)}},
      {"null changed to a value", "<PARAMS CHANGE_LOG=\"2 1 8\"/>",
       "<ROW RowState=\"1\"/><ROW RowState=\"8\" C=\"set\"/>", {Row({"set"}, State::Modified, {kNull})}},
      {"detail updates ignored", "<PARAMS CHANGE_LOG=\"1 1 64\"/>", "<ROW RowState=\"64\" C=\"a\"/>", {Row({"a"})}},
  };
  for (const Case& k : cases) {
    const std::string text = std::string("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"
                                         "<METADATA><FIELDS><FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"9\"/>"
                                         "</FIELDS>") +
                             k.params + "</METADATA><ROWDATA>" + k.rows + "</ROWDATA></DATAPACKET>";
    TPacketContent expected;
    expected.fields = {Def("C", TFieldType::ftString, 9)};
    expected.rows = k.expected;
    // The comparison fails inside a shared helper, where the line number does not tell the cases
    // apart; the trace adds the name of the case.
    SCOPED_TRACE(k.what);
    ExpectSameContent(ReadDataPacket(text), expected);
  }
}

// --- texts that are not data packets -----------------------------------------------

TEST(DataPacket, RefusesTextsThatAreNotDataPackets) {
  // This start leaves DATAPACKET, METADATA and FIELDS open, so a case that uses it has to add its
  // FIELD elements and the closing tags.
  const std::string head = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  const std::string fields = head +
                             "<FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"9\"/>"
                             "<FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>";
  // Builds a well-formed packet around the given PARAMS and rows, with a text field C and an
  // integer field N, so that the fault lies in the part the case passes in.
  const auto packet = [&](const std::string& params, const std::string& rows) {
    return fields + params + "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
  };
  struct Case {
    std::string text;
    const char* error;
  };
  // The cases go from the outside in: the text as a whole, the elements, the field definitions,
  // the row values, the CHANGE_LOG, and last what XML itself allows. An empty N is refused, as a
  // null number has to be left out. In the log, "1 2 8 2 1 8" makes two rows versions of each
  // other, and "2 1 8 3 1 8" gives row 1 two successors; neither leads to one final row.
  const std::vector<Case> cases = {
      {"", "the text is empty"},
      {"   \r\n", "the text is empty"},
      {"LEFT_CODE;RIGHT_CODE\n101;COOK", "line 1: "},
      {"<DATAPACKET><METADATA>", "line 1: "},
      {"<?xml version=\"1.0\"?><ROOT/>", "the document element is <ROOT>, not <DATAPACKET>"},
      {"<DATAPACKET Version=\"2.0\"/>", "no METADATA"},
      {"<DATAPACKET><ROWDATA/></DATAPACKET>", "ROWDATA comes before METADATA"},
      {"<DATAPACKET><METADATA><PARAMS/></METADATA></DATAPACKET>", "no FIELDS in METADATA"},
      {head + "<FIELD fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>", "field 1 has no attrname"},
      {head + "<FIELD attrname=\"\" fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>", "field 1 has no attrname"},
      {head + "<FIELD attrname=\"X\"/></FIELDS></METADATA></DATAPACKET>", "field 'X' has no fieldtype"},
      {head + "<FIELD attrname=\"X\" fieldtype=\"nested\"/></FIELDS></METADATA></DATAPACKET>",
       "field 'X' has the unknown fieldtype 'nested'"},
      {head + "<FIELD attrname=\"X\" fieldtype=\"string\" WIDTH=\"wide\"/></FIELDS></METADATA></DATAPACKET>",
       "the WIDTH of field 'X' is 'wide', not a size"},
      {head + "<FIELD attrname=\"X\" fieldtype=\"i4\" required=\"maybe\"/></FIELDS></METADATA></DATAPACKET>",
       "the attribute required of field 'X' is 'maybe'"},
      {head + "<FIELD attrname=\"A B\" fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
       "the field name 'A B' cannot be an attribute of a row"},
      {head + "<FIELD attrname=\"X\" fieldtype=\"i4\"/><FIELD attrname=\"x\" fieldtype=\"i4\"/></FIELDS></METADATA>"
              "</DATAPACKET>",
       "the field 'x' is defined twice"},
      {packet("<PARAMS/>", "<ROW N=\"12a\"/>"), "row 1: '12a' is not a valid value of field 'N' (i4)"},
      {packet("<PARAMS/>", "<ROW N=\"\"/>"), "row 1: '' is not a valid value of field 'N' (i4)"},
      {packet("<PARAMS/>", "<ROW N=\"2147483648\"/>"), "'2147483648' is not a valid value of field 'N'"},
      {packet("<PARAMS/>", "<ROW/><ROW X=\"1\"/>"), "row 2 has a value for 'X', which is not a field"},
      {packet("<PARAMS/>", "<ROW C=\"a\" c=\"b\"/>"), "row 1 has two values for field 'C'"},
      {packet("<PARAMS/>", "<ROW RowState=\"new\"/>"), "row 1 has the RowState 'new', not a row state"},
      {packet("<PARAMS/>", "<ROW RowState=\"-4\"/>"), "row 1 has the RowState '-4'"},
      {packet("<PARAMS/>", "<ROW>text</ROW>"), "unexpected text in a ROW"},
      {packet("<PARAMS/>", "<ROW><ROW/></ROW>"), "unexpected element <ROW> in a ROW"},
      {packet("<PARAMS/>", "<RECORD/>"), "unexpected element <RECORD> in ROWDATA"},
      {packet("<PARAMS/>", "loose text"), "unexpected text in ROWDATA"},
      {packet("<PARAMS CHANGE_LOG=\"1 0\"/>", "<ROW/>"), "the CHANGE_LOG '1 0' is not a list of triples"},
      {packet("<PARAMS CHANGE_LOG=\"1 0 x\"/>", "<ROW/>"), "the row state 'x'"},
      {packet("<PARAMS CHANGE_LOG=\"2 0 4\"/>", "<ROW/>"), "refers to the row '2', which does not exist"},
      {packet("<PARAMS CHANGE_LOG=\"1 5 8\"/>", "<ROW/>"), "refers to the row '5', which does not exist"},
      {packet("<PARAMS CHANGE_LOG=\"0 0 4\"/>", "<ROW/>"), "refers to the row '0', which does not exist"},
      {packet("<PARAMS CHANGE_LOG=\"1 1 8\"/>", "<ROW/>"), "makes row 1 a version of itself"},
      {packet("<PARAMS CHANGE_LOG=\"1 2 8 2 1 8\"/>", "<ROW/><ROW/>"), "the CHANGE_LOG has a loop at row 1"},
      {packet("<PARAMS CHANGE_LOG=\"2 1 8 3 1 8\"/>", "<ROW/><ROW/><ROW/>"), "makes rows 2 and 3 versions of row 1"},
      {packet("<PARAMS/>", "<ROW RowState=\"8\" C=\"a\"/>"), "row 1 is the new version of a modified row"},
      {packet("<PARAMS/>", "<ROW/>") + "<DATAPACKET/>", "line 1: Extra content"},
      {"<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY x \"boom\">]><DATAPACKET/>",
       "a document type declaration (DOCTYPE) is not allowed"},
      {"<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET SYSTEM \"http://example.invalid/x.dtd\"><DATAPACKET/>",
       "a document type declaration (DOCTYPE) is not allowed"},
      {packet("<PARAMS/>", "<ROW C=\"&unknown;\"/>"), "line 1: Entity 'unknown' not defined"},
      {packet("<PARAMS/>", "<ROW C=\"&#1;\"/>"), "line 1: "},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET C=\"caf\xE9\"/>", "line 1: "},
  };
  for (const Case& k : cases) {
    const std::string error = MessageOf<EDatabaseError>([&] { ReadDataPacket(k.text); });
    // Errors of the XML parser and of the packet rules must both arrive as EDatabaseError with the
    // same opening words, so that callers need to handle a single kind of error.
    EXPECT_EQ(error.rfind("Not a data packet: ", 0), 0u) << k.text << "\n" << error;
    EXPECT_NE(error.find(k.error), std::string::npos) << k.text << "\n" << error;
  }
}

}  // namespace
}  // namespace tai
