/*
 * Feeds response bodies to the parser as text and checks the item tree it returns. A body ends in
 * one of three ways: a value, an error result (blank, not XML, or a struct with a fault code), or
 * an exception for bad XML or an unreadable value. Small helpers wrap fragments in the response
 * envelope without checking them, so the tests can also build broken documents. The cases also fix
 * how null forms, letter case, character sets and very large bodies are treated.
 */
#include "xmlrpc/rpcclientparser.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/base/datetime.h"
#include "common/base/exceptions.h"
#include "xmlrpc/xmlrpcerror.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

std::string Response(const std::string& value, const std::string& declaration = "<?xml version=\"1.0\"?>") {
  return declaration + "\r\n<methodResponse><params><param>" + value + "</param></params></methodResponse>";
}

// Nothing is escaped here: the name must already be XML text, such as "a&amp;b", and the value
// must include its value tags.
std::string Member(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name>" + value + "</member>";
}

std::string MessageOf(std::string_view body) {
  return test::MessageOf([&] { ParseRpcResponse(body); });
}

TEST(RpcClientParser, NullFormsAreReplacedInOnePassIgnoringCase) {
  // The replacement works on raw text, before any XML parsing. That is why it can match a lone end
  // tag such as "</NIL>", which no XML parser would accept. The tags it rewrites come out in lower
  // case.
  EXPECT_EQ(ReplaceRpcNullForms("<STRING></NIL></string>|<Value></value>|<value></Null></VALUE>|<string></string>"),
            "<string>[NULL]</string>|<value>[NULL]</value>|<value>[NULL]</value>|<string>[NULL]</string>");
  // The outer value pair stays as it is, because text already replaced is not matched again. In
  // "<<value>" the first bracket starts no match; it is copied and the search goes on at the
  // second.
  EXPECT_EQ(ReplaceRpcNullForms("<value><string></null></string></value><<value></nil></value>"),
            "<value><string>[NULL]</string></value><<value>[NULL]</value>");
}

TEST(RpcClientParser, EveryEmptyValueFormReadsAsAnEmptyString) {
  // Members d and e contain end tags that were never opened, so this whole body is ill-formed and
  // is read with the null forms rewritten. Member f shows that the marker "[NULL]" itself also
  // reads as empty when the server sends it.
  const std::string body = Response(
      "<value><struct>" + Member("a", "<value></value>") + Member("b", "<value><string></string></value>") +
      Member("c", "<value><nil/></value>") + Member("d", "<value></nil></value>") +
      Member("e", "<value><string></NULL></string></value>") + Member("f", "<value><string>[NULL]</string></value>") +
      Member("g", "<value><string/></value>") + Member("h", "<value> \r\n </value>") +
      Member("i", "<value>plain &amp; simple</value>") + "</struct></value>");
  auto result = ParseRpcResponse(body);
  auto s = result->AsStruct();
  ASSERT_EQ(s->Count(), 9);
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
    EXPECT_EQ(s->Keys(name)->AsString(), "") << name;
  }
  EXPECT_EQ(s->Keys("h")->AsString(), " \n ");  // XML reads every line break as LF
  EXPECT_EQ(s->Keys("i")->AsString(), "plain & simple");

  // Well-formed bodies are read as they are, ill-formed ones again with the
  // null forms rewritten: both give the same values.
  for (const std::string& elements : {std::string("<value></value><value><STRING></STRING></value><VALUE></VALUE>"),
                                      std::string("<value></value><value><STRING></Nil></STRING></value><Value></vALUE>")}) {
    // The first set of elements is well-formed. The second has a stray "</Nil>" and a start and
    // end tag that differ in case, so it depends on the rewriting.
    auto array = ParseRpcResponse(Response("<value><array><data>" + elements + "</data></array></value>"))->AsArray();
    ASSERT_EQ(array->Count(), 3) << elements;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(array->Items(i)->AsString(), "") << elements;
  }
  // Text in a CDATA section is text, whatever it looks like.
  EXPECT_EQ(ParseRpcResponse(Response("<value><string><![CDATA[<string></string>]]></string></value>"))->AsString(),
            "<string></string>");
  try {
    // The empty value is a string item and not a missing one, so reading it as an integer raises
    // the usual type message.
    s->Keys("a")->AsInteger();
    FAIL();
  } catch (const EXmlRpcError& e) {
    EXPECT_EQ(e.Message(), "Item is not an integer type");
  }
}

TEST(RpcClientParser, BlankAndNonXmlBodiesAreErrorResults) {
  // The second body passes its length, 6, because a plain literal would end at the zero byte. That
  // byte counts as blank, like the spaces and line breaks around it. The third body is well-formed
  // XML and is still refused, since the text "xml" occurs nowhere in it; a body that is just "xml"
  // gets past this check and raises in a later test.
  const std::pair<std::string, std::pair<int, std::string>> cases[] = {
      {"", {600, "The xml-rpc server returned a empty response"}},
      {std::string(" \t\r\n\0 ", 6), {600, "The xml-rpc server returned a empty response"}},
      {"<methodResponse><params/></methodResponse>", {601, "Invalid payload received from xml-rpc server"}},
      {"Service Unavailable", {601, "Invalid payload received from xml-rpc server"}},
      {"<?XML?>", {601, "Invalid payload received from xml-rpc server"}},  // "xml" is case-sensitive
  };
  for (const auto& [body, error] : cases) {
    auto result = ParseRpcResponse(body);
    ASSERT_TRUE(result->IsError()) << body;
    EXPECT_EQ(result->ErrorCode(), error.first);
    EXPECT_EQ(result->ErrorMessage(), error.second);
  }
}

TEST(RpcClientParser, TypedValuesByTheirElementNamesInAnyCase) {
  // Blanks around a number are ignored, as in " 7 ". A boolean may be a word in any letter case or
  // a number, where anything but zero is true, so -2.5 reads as true.
  const std::string body = Response(
      "<value><array><data>"
      "<value><int>-12</int></value><value><I4> 7 </I4></value><value><double>-1.5e+20</double></value>"
      "<value><Boolean>1</Boolean></value><value><boolean>0</boolean></value><value><boolean>-2.5</boolean></value>"
      "<value><boolean>tRUE</boolean></value><value><boolean>False</boolean></value>"
      "<value><dateTime.iso8601>20240131T13:45:07</dateTime.iso8601></value>"
      "<value><DATETIME.ISO8601>19991231T23:59:59+0100</DATETIME.ISO8601></value>"
      "<value><base64>aGVs\nbG8=</base64></value><VALUE><STRING>&lt;&#233;&#x20AC;&gt;</STRING></VALUE>"
      "<value/>"  // an empty-element tag produces nothing
      "</data></array></value>");
  auto a = ParseRpcResponse(body)->AsArray();
  // There are thirteen value elements but twelve items, because the last one adds nothing. An
  // empty string element inside a value is different: it does give an empty string.
  ASSERT_EQ(a->Count(), 12);
  EXPECT_EQ(a->Items(0)->AsInteger(), -12);
  EXPECT_EQ(a->Items(1)->AsInteger(), 7);
  EXPECT_EQ(a->Items(2)->AsDouble(), -1.5e20);
  EXPECT_TRUE(a->Items(3)->AsBoolean());
  EXPECT_FALSE(a->Items(4)->AsBoolean());
  EXPECT_TRUE(a->Items(5)->AsBoolean());
  EXPECT_TRUE(a->Items(6)->AsBoolean());
  EXPECT_FALSE(a->Items(7)->AsBoolean());
  EXPECT_EQ(a->Items(8)->AsDateTime(), EncodeDate(2024, 1, 31) + EncodeTime(13, 45, 7, 0));
  // The offset "+0100" is dropped without shifting the time, so 23:59:59 stays 23:59:59 on the
  // same day.
  EXPECT_EQ(a->Items(9)->AsDateTime(), EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0));
  EXPECT_EQ(a->Items(10)->AsBase64Raw(), "aGVs\nbG8=");  // kept as received
  EXPECT_EQ(a->Items(10)->AsBase64(), "hello");
  // Named, decimal and hexadecimal character references are all resolved, and the result is UTF-8.
  EXPECT_EQ(a->Items(11)->AsString(), "<\xC3\xA9\xE2\x82\xAC>");
}

TEST(RpcClientParser, MalformedValuesRaiseConversionErrors) {
  // 2147483648 is one more than the largest 32-bit int. The date "2024013" is too short for its
  // fixed positions, so one of the numbers is read from empty text, which is what the message
  // quotes. February 31 and hour 24 have the right shape but are out of range.
  const std::pair<std::string, std::string> cases[] = {
      {"<value><int>12a</int></value>", "'12a' is not a valid integer value"},
      {"<value><int>2147483648</int></value>", "'2147483648' is not a valid integer value"},
      {"<value><double>1,5</double></value>", "'1,5' is not a valid floating point value"},
      {"<value><boolean>yes</boolean></value>", "'yes' is not a valid boolean value"},
      {"<value><dateTime.iso8601>2024013</dateTime.iso8601></value>", "'' is not a valid integer value"},
      {"<value><dateTime.iso8601>2024-1-31T13:45:00</dateTime.iso8601></value>", ""},
      {"<value><dateTime.iso8601>20240231T13:45:00</dateTime.iso8601></value>", ""},
      {"<value><dateTime.iso8601>20240131T24:00:00</dateTime.iso8601></value>", "Invalid argument to time encode"},
  };
  for (const auto& [value, message] : cases) {
    const std::string body = Response(value);
    EXPECT_THROW(ParseRpcResponse(body), EConvertError) << value;
    // An empty message in the table means that only the exception type is checked.
    if (!message.empty()) {
      EXPECT_EQ(MessageOf(body), message) << value;
    }
  }
}

TEST(RpcClientParser, NestedContainersGoUnderTheirPendingNames) {
  // Each container must be filed under the name read before it opened, although other names are
  // read inside it. The members after "list" show that the parser has returned to the outer struct
  // once the inner containers are closed.
  const std::string body = Response(
      "<value><struct>" +
      Member("list", "<value><array><data><value><struct>" + Member("deep", "<value><int>1</int></value>") +
                         "</struct></value><value><array><data></data></array></value></data></array></value>") +
      Member("a&amp;b", "<value><string>x</string></value>") +
      Member("inner", "<value><struct>" + Member("n", "<value><i4>2</i4></value>") + "</struct></value>") +
      "</struct></value>");
  auto s = ParseRpcResponse(body)->AsStruct();
  ASSERT_EQ(s->Count(), 3);
  EXPECT_EQ(s->Names(0), "list");
  auto list = s->Items(0)->AsArray();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(0)->AsStruct()->Keys("DEEP")->AsInteger(), 1);
  EXPECT_EQ(list->Items(1)->AsArray()->Count(), 0);
  // The name is sent as "a&amp;b" and is both listed and looked up in its unescaped form.
  EXPECT_EQ(s->Names(1), "a&b");
  EXPECT_EQ(s->Keys("a&b")->AsString(), "x");
  EXPECT_EQ(s->Keys("inner")->AsStruct()->Keys("n")->AsInteger(), 2);
}

TEST(RpcClientParser, AStructWithFaultCodeIsAnErrorResult) {
  // The fault element itself is not what counts: the same struct inside an ordinary params
  // element, just below, gives an error result too.
  auto standard = ParseRpcResponse(
      "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>" +
      Member("faultCode", "<value><int>810</int></value>") +
      Member("faultString", "<value><string>Wrong session</string></value>") +
      "</struct></value></fault></methodResponse>");
  ASSERT_TRUE(standard->IsError());
  EXPECT_EQ(standard->ErrorCode(), 810);
  EXPECT_EQ(standard->ErrorMessage(), "Wrong session");

  // Any struct result with the member counts, whatever the letter case.
  auto ordinary = ParseRpcResponse(Response("<value><struct>" + Member("FAULTCODE", "<value><int>5</int></value>") +
                                            Member("faultstring", "<value>a &lt; b</value>") + "</struct></value>"));
  ASSERT_TRUE(ordinary->IsError());
  EXPECT_EQ(ordinary->ErrorCode(), 5);
  EXPECT_EQ(ordinary->ErrorMessage(), "a < b");

  // A fault code without a fault string raises instead of giving an error result with an empty
  // message.
  EXPECT_EQ(MessageOf(Response("<value><struct>" + Member("faultCode", "<value><int>5</int></value>") +
                               "</struct></value>")),
            "Key [faultString] not found");
  // A struct inside the result is no fault.
  auto nested = ParseRpcResponse(Response("<value><array><data><value><struct>" +
                                          Member("faultCode", "<value><int>5</int></value>") +
                                          "</struct></value></data></array></value>"));
  // Only the top-level value is examined for a fault code, so this remains a normal array with a
  // struct in it.
  EXPECT_TRUE(nested->IsArray());
}

TEST(RpcClientParser, Utf8TextKeepsOnlyWindows1252CharactersOtherEncodingsAreTakenByteForByte) {
  // \xD0\x94 and &#x416; are both Cyrillic letters, one as bytes and one as a reference. Neither
  // exists in Windows-1252, so each becomes \xC2\xBF, an inverted question mark.
  const std::string utf8Value = "<value><string>\xC3\xA9 \xE2\x82\xAC \xD0\x94 &#x416;</string></value>";
  const std::string expectedUtf8 = "\xC3\xA9 \xE2\x82\xAC \xC2\xBF \xC2\xBF";
  // A missing encoding counts as UTF-8, and the encoding name is accepted in either letter case.
  for (const std::string declaration :
       {"<?xml version=\"1.0\"?>", "<?xml version='1.0' encoding='utf-8'?>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"}) {
    EXPECT_EQ(ParseRpcResponse(Response(utf8Value, declaration))->AsString(), expectedUtf8) << declaration;
  }
  // Declared ISO-8859-1 or windows-1252: every byte is a Windows-1252
  // character (0x80 is the euro sign), whatever the declaration says.
  const std::string bytesValue = "<value><string>Caf\xE9 \x80 &#233; &#x20AC; &#x416;</string></value>";
  const std::string expectedBytes = "Caf\xC3\xA9 \xE2\x82\xAC \xC3\xA9 \xE2\x82\xAC \xC2\xBF";
  for (const std::string declaration : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                        "<?xml version=\"1.0\" encoding = 'windows-1252' ?>"}) {
    EXPECT_EQ(ParseRpcResponse(Response(bytesValue, declaration))->AsString(), expectedBytes) << declaration;
  }
  // Bytes that are not UTF-8 in a UTF-8 document are malformed.
  EXPECT_THROW(ParseRpcResponse(Response(bytesValue)), EXmlRpcError);
}

TEST(RpcClientParser, MalformedXmlDocumentTypesAndUnknownEntitiesRaiseClearErrors) {
  // Covers wrong nesting, a truncated body, an unknown entity, document types in several places
  // and letter cases, a member without a name, and a zero byte. That byte is added as a char
  // because a literal would end at it. The checks after the loop refer to entries 0, 3 and 5 by
  // index, so a new case belongs at the end.
  const std::string cases[] = {
      Response("<value><string>x</value>"),
      "<?xml version=\"1.0\"?><methodResponse><params><param><value><int>1",
      Response("<value><string>&unknown;</string></value>"),
      "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e \"boom\">]><methodResponse><params><param>"
      "<value><string>&e;</string></value></param></params></methodResponse>",
      "<?xml version=\"1.0\"?><!DOCTYPE m SYSTEM \"http://127.0.0.1:1/x.dtd\"><methodResponse/>",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a comment --> <?pi x?><!doctype m [<!ENTITY e \"boom\">]><methodResponse/>",
      Response("<value><string>x</string><!DOCTYPE m [<!ENTITY e \"boom\">]></value>"),
      Response("<value><struct><member><value><int>1</int></value></member></struct></value>"),
      "xml",
      std::string("<?xml version=\"1.0\"?><a>") + '\0' + "</a>",
  };
  for (const std::string& body : cases) {
    // Each body is parsed twice, once for the message and once for the exception type.
    const std::string message = MessageOf(body);
    EXPECT_THROW(ParseRpcResponse(body), EXmlRpcError) << body;
    EXPECT_NE(message.find("xml-rpc response"), std::string::npos) << message;
  }
  EXPECT_NE(MessageOf(cases[0]).find("line 2"), std::string::npos) << MessageOf(cases[0]);
  EXPECT_NE(MessageOf(cases[3]).find("document type declaration"), std::string::npos);
  EXPECT_NE(MessageOf(cases[5]).find("document type declaration"), std::string::npos);
}

TEST(RpcClientParser, ResultsWithoutAValueAndRepeatedValues) {
  // A response without parameters is not an error: the result is an item that holds no value, and
  // the caller has to check the type.
  EXPECT_EQ(ParseRpcResponse("<?xml version=\"1.0\"?><methodResponse><params/></methodResponse>")->DataType(),
            TRpcDataType::None);
  // The last top-level value wins; a name without a value is left over.
  auto result = ParseRpcResponse(
      "<?xml version=\"1.0\"?><methodResponse><params><param><value><int>1</int></value></param>"
      "<param><value><string>two</string></value></param></params></methodResponse>");
  EXPECT_EQ(result->AsString(), "two");
}

TEST(RpcClientParser, ALargeResponseIsReadInOnePass) {
  // Many members, and one base64 value longer than libxml2's default limit
  // for a text node (10 000 000 bytes).
  std::string members;
  // Gives members m0 to m1999, so the blob added afterwards has index 2000 and the total is 2001.
  // Each value contains an entity, whose surrounding text must be joined into one string.
  for (int i = 0; i < 2000; ++i)
    members += Member("m" + std::to_string(i), "<value><string>value &amp; " + std::to_string(i) + "</string></value>");
  const std::string blob(11 * 1000 * 1000, 'A');
  auto s = ParseRpcResponse(Response("<value><struct>" + members + Member("blob", "<value><base64>" + blob +
                                                                                    "</base64></value>") +
                                     "</struct></value>"))
               ->AsStruct();
  ASSERT_EQ(s->Count(), 2001);
  EXPECT_EQ(s->Items(1999)->AsString(), "value & 1999");
  // Comparing sizes rather than contents keeps a failure from printing 11 million characters.
  EXPECT_EQ(s->Keys("blob")->AsBase64Raw().size(), blob.size());
}

}  // namespace
}  // namespace tai
