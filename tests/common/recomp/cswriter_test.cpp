/*
 * Checks how TCSWriter turns texts and variants into comma-separated lines: when a field is
 * quoted, what becomes of line breaks, and where separators and line ends go. The tests write into
 * a string stream and compare its whole content. The settings for separator and quoting act on the
 * fields written after them, so the order of calls within a test matters.
 */
#include "common/recomp/cswriter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/base/datetime.h"

namespace tai {
namespace {

// Uses a new writer for the text, so no separator from an earlier field can come before it.
std::string OneField(std::string_view text) {
  std::ostringstream out;
  TCSWriter writer(out);
  writer.WriteField(text);
  return out.str();
}

TEST(TCSWriter, QuotesAndEscapesFieldsAsNeeded) {
  // Both members are std::string because some cases hold code 0, where a plain C string would end.
  // The literal "a\x01" "b" is split because the b would otherwise be read as part of the hex
  // number.
  struct Case {
    std::string text;
    std::string written;
  } const cases[] = {
      {"abc", "abc"},
      {"E01", "E01"},
      {"7.5", "7.5"},
      {"", "\"\""},                                // an empty field is never written as nothing
      {"   ", "\"   \""},                          // blank
      {std::string(1, '\0'), std::string("\"") + '\0' + "\""},  // code 0 only: blank
      {"a b", "\"a b\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\tb", "\"a\tb\""},
      {std::string("a\x01" "b"), std::string("\"a\x01" "b\"")},
      {std::string("a") + '\0' + "b", std::string("a") + '\0' + "b"},  // code 0 inside: no quotes
      {"a\r\nb", "\"a b\""},                      // a line break becomes one space
      {"a\r\n\r\nb", "\"a  b\""},
      {"a\nb", "\"a b\""},
      {"a\rb", "\"a b\""},
      {"\r\n", "\" \""},
      {"x;y", "x;y"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},               // bytes above 127 need no quotes
  };
  for (const Case& c : cases) EXPECT_EQ(OneField(c.text), c.written) << "field: " << c.text;
}

TEST(TCSWriter, SeparatesFieldsAndEndsLinesWithCrLf) {
  std::ostringstream out;
  TCSWriter writer(out);
  EXPECT_TRUE(writer.AtLineStart());
  writer.WriteField("A");
  EXPECT_FALSE(writer.AtLineStart());
  writer.WriteField("");
  writer.WriteField("B C");
  writer.EndLine();
  EXPECT_TRUE(writer.AtLineStart());
  writer.WriteField("1");
  writer.EndLine();
  // Ending a line that has no fields writes an empty line, which is the last CRLF expected below.
  writer.EndLine();
  EXPECT_EQ(out.str(), "A,\"\",\"B C\"\r\n1\r\n\r\n");
}

TEST(TCSWriter, SeparatorAndQuotingCanBeChanged) {
  std::ostringstream out;
  TCSWriter writer(out);
  writer.SetSeparator(";");
  writer.WriteField("a;b");  // holds the separator: quoted
  // The comma still brings quotes although the separator is now a semicolon.
  writer.WriteField("a,b");
  writer.SetQuoteWhenNeeded(false);
  writer.WriteField("x \"y\"");  // quotes still doubled, not enclosed
  // With quoting off an empty field is written as nothing, which leaves the two semicolons side by
  // side. The line break in the next field still becomes a space.
  writer.WriteField("");
  writer.WriteField("1\r\n2");
  writer.EndLine();
  EXPECT_EQ(out.str(), "\"a;b\";\"a,b\";x \"\"y\"\";;1 2\r\n");
}

TEST(TCSWriter, WritesToAStreamItOwns) {
  auto stream = std::make_unique<std::ostringstream>();
  // Moving the unique_ptr hands over ownership but leaves the stream at its address, so raw is
  // valid as long as the writer lives.
  std::ostringstream* raw = stream.get();
  TCSWriter writer(std::move(stream));
  writer.WriteField("a");
  writer.EndLine();
  EXPECT_EQ(raw->str(), "a\r\n");
}

TEST(TCSWriter, WritesValuesByTheirKind) {
  // A date without a time part is written alone; one with a time uses the 12-hour clock, so 0:30
  // reads 12:30:00 AM, and its spaces bring quotes. The sum 0.1 + 0.2 is slightly more than 0.3 as
  // a double, but is written as 0.3.
  struct Case {
    Variant value;
    std::string written;
  } const cases[] = {
      {Variant::DateTime(EncodeDate(2024, 3, 7)), "03/07/2024"},
      {Variant::DateTime(EncodeDate(1999, 12, 31)), "12/31/1999"},
      {Variant::DateTime(EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 9, 0)), "\"03/07/2024 2:05:09 PM\""},
      {Variant::DateTime(EncodeDate(2024, 11, 17) + EncodeTime(0, 30, 0, 0)), "\"11/17/2024 12:30:00 AM\""},
      {Variant(7.5), "7.5"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(1e20), "1E20"},
      {Variant(-12), "-12"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant("x"), "x"},
      {Variant("a,b"), "\"a,b\""},
      {Variant(), "\"\""},
      {Variant::Null(), "\"\""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    TCSWriter writer(out);
    writer.WriteFieldValue(c.value);
    EXPECT_EQ(out.str(), c.written);
  }
}

}  // namespace
}  // namespace tai
