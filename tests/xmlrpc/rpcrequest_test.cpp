/*
 * Pins the exact bytes that RpcRequestText writes for a call. Each test fills a TRpcFunction with
 * a method name and parameters, builds the expected text between kHead and kTail, and compares the
 * two as whole strings, so one changed blank or line break fails it. The cases go from scalars
 * through nested structs and arrays to the line breaks inside base64.
 */
#include "xmlrpc/rpcrequest.h"

#include <gtest/gtest.h>

#include "common/base/datetime.h"
#include "xmlrpc/rpcstruct.h"

namespace tai {
namespace {

// Every line of the outer layout carries its own CR LF and one more from
// joining the lines, so each is followed by an empty line.
const std::string kHead =
    "<?xml version=\"1.0\"?>\r\n\r\n"
    "<methodCall>\r\n\r\n";
const std::string kTail =
    "   </params>\r\n\r\n"
    "</methodCall>\r\n\r\n";

TEST(RpcRequest, ScalarParametersAreOneLineEach) {
  TRpcFunction call;
  call.SetMethodName("tav.test");
  call.AddString("a<b & \"c\" \xC3\xA9");  // UTF-8 goes out as it is
  // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int
  // before the minus is applied.
  call.AddInteger(-2147483647 - 1);
  call.AddBoolean(true);
  call.AddBoolean(false);
  // As a double the sum is 0.30000000000000004, so the expected 0.3 holds the writer to rounded
  // output. 1e20 has to come out with a capital E and no plus sign.
  call.AddDouble(0.1 + 0.2);
  call.AddDouble(1e20);
  call.AddDateTime(EncodeDate(2024, 1, 31) + EncodeTime(13, 45, 7, 0));
  call.AddBase64("hi");
  call.AddItem(std::make_shared<TRpcArrayItem>());  // a value of no kind writes no value line

  // Wraps one value line as a parameter. The item without a value cannot use it: an empty argument
  // would still leave the value's own CR LF pair in the text.
  auto param = [](const std::string& value) {
    return "   <param>\r\n\r\n" + value + "\r\n\r\n   </param>\r\n\r\n";
  };
  const std::string expected =
      kHead + "   <methodName>tav.test</methodName>\r\n\r\n   <params>\r\n\r\n" +
      param("<value><string>a&lt;b &amp; &quot;c&quot; \xC3\xA9</string></value>") +
      param("<value><int>-2147483648</int></value>") +
      param("<value><boolean>1</boolean></value>") +
      param("<value><boolean>0</boolean></value>") +
      param("<value><double>0.3</double></value>") +
      param("<value><double>1E20</double></value>") +
      param("<value><dateTime.iso8601>20240131T13:45:07</dateTime.iso8601></value>") +
      param("<value><base64>aGk=</base64></value>") +
      "   <param>\r\n\r\n   </param>\r\n\r\n" + kTail;
  EXPECT_EQ(RpcRequestText(call), expected);
}

TEST(RpcRequest, StructsAndArraysAreMultiLineWithNestedContainersFollowedByAnEmptyLine) {
  auto inner = std::make_shared<TRpcStruct>();
  inner->AddInteger("n", 1);
  auto list = std::make_shared<TRpcArray>();
  list->AddBoolean(true);
  // An empty struct must still write its start and end tags, with no member lines between them.
  list->AddStruct(std::make_shared<TRpcStruct>());
  auto outer = std::make_shared<TRpcStruct>();
  outer->AddString("x<y", "\"q\" & <r>");
  outer->AddStruct("inner", inner);
  outer->AddArray("list", list);
  auto nested = std::make_shared<TRpcArray>();
  nested->AddInteger(2);
  auto second = std::make_shared<TRpcArray>();
  second->AddString("s<");
  second->AddArray(nested);

  TRpcFunction call;
  call.SetMethodName("m");
  call.AddStruct(outer);
  call.AddArray(second);

  // Nested containers start again at column zero instead of following the depth of their parent,
  // and the end tags of data and array stand two blanks further left than their start tags. A
  // nested container is followed by one empty line, a container that is itself a parameter by two.
  const std::string expected = kHead +
      "   <methodName>m</methodName>\r\n\r\n"
      "   <params>\r\n\r\n"
      "   <param>\r\n\r\n"
      "<value>\r\n"
      "  <struct>\r\n"
      "    <member>\r\n"
      "      <name>x&lt;y</name>\r\n"
      "      <value><string>&quot;q&quot; &amp; &lt;r&gt;</string></value>\r\n"
      "    </member>\r\n"
      "    <member>\r\n"
      "      <name>inner</name>\r\n"
      "<value>\r\n"
      "  <struct>\r\n"
      "    <member>\r\n"
      "      <name>n</name>\r\n"
      "      <value><int>1</int></value>\r\n"
      "    </member>\r\n"
      "  </struct>\r\n"
      "</value>\r\n"
      "\r\n"
      "    </member>\r\n"
      "    <member>\r\n"
      "      <name>list</name>\r\n"
      "<value>\r\n"
      "  <array>\r\n"
      "    <data>\r\n"
      "      <value><boolean>1</boolean></value>\r\n"
      "<value>\r\n"
      "  <struct>\r\n"
      "  </struct>\r\n"
      "</value>\r\n"
      "\r\n"
      "  </data>\r\n"
      "</array>\r\n"
      "</value>\r\n"
      "\r\n"
      "    </member>\r\n"
      "  </struct>\r\n"
      "</value>\r\n"
      "\r\n\r\n"
      "   </param>\r\n\r\n"
      "   <param>\r\n\r\n"
      "<value>\r\n"
      "  <array>\r\n"
      "    <data>\r\n"
      "      <value><string>s&lt;</string></value>\r\n"
      "<value>\r\n"
      "  <array>\r\n"
      "    <data>\r\n"
      "      <value><int>2</int></value>\r\n"
      "  </data>\r\n"
      "</array>\r\n"
      "</value>\r\n"
      "\r\n"
      "  </data>\r\n"
      "</array>\r\n"
      "</value>\r\n"
      "\r\n\r\n"
      "   </param>\r\n\r\n" +
      kTail;
  EXPECT_EQ(RpcRequestText(call), expected);
}

TEST(RpcRequest, Base64Of57BytesIsOneLineAnd58BytesTwo) {
  TRpcFunction call;
  call.SetMethodName("b");
  // 57 bytes are 19 groups of three, which give 19 * 4 = 76 characters, exactly one full line with
  // no break after it. The 58th byte starts a second line, AA==, and the end tag follows it
  // directly.
  call.AddBase64(std::string(57, '\0'));
  call.AddBase64(std::string(58, '\0'));
  const std::string expected = kHead +
      "   <methodName>b</methodName>\r\n\r\n   <params>\r\n\r\n"
      "   <param>\r\n\r\n<value><base64>" + std::string(76, 'A') + "</base64></value>\r\n\r\n   </param>\r\n\r\n"
      "   <param>\r\n\r\n<value><base64>" + std::string(76, 'A') + "\r\nAA==</base64></value>\r\n\r\n"
      "   </param>\r\n\r\n" + kTail;
  EXPECT_EQ(RpcRequestText(call), expected);
}

}  // namespace
}  // namespace tai
