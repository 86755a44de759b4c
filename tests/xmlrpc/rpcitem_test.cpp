/*
 * Checks the value items and the struct, array and function containers built on them, without any
 * network or parser. An item holds one kind of value at a time: setting another kind replaces it,
 * and reading the wrong kind raises. Text and names are stored escaped and unescaped on reading,
 * while the raw accessors bypass that step. Containers raise on an index or name that does not
 * exist.
 */
#include "xmlrpc/rpcitem.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/base/datetime.h"
#include "common/base/exceptions.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/messageof.h"
#include "xmlrpc/rpcarray.h"
#include "xmlrpc/rpcfunction.h"
#include "xmlrpc/rpcstruct.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {
namespace {

using test::MessageOf;

TEST(RpcItem, StringsAreKeptEscapedAndReadBackUnescaped) {
  TRpcItem item;
  // The text already contains "&lt;". Its ampersand is escaped like any other, giving "&amp;lt;",
  // so the original comes back unchanged.
  item.SetString("a<b & \"c\" 'd'> &lt;");
  EXPECT_EQ(item.AsStringRaw(), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt; &amp;lt;");
  EXPECT_EQ(item.AsString(), "a<b & \"c\" 'd'> &lt;");

  // The raw setter stores the text as it is; the ordinary getter unescapes
  // "&amp;" last, so "&amp;lt;" reads as "&lt;".
  item.SetStringRaw("x &amp;lt; &quot;&#65;");
  EXPECT_EQ(item.AsStringRaw(), "x &amp;lt; &quot;&#65;");
  // Numeric references such as "&#65;" are not resolved by the item; they stay as text.
  EXPECT_EQ(item.AsString(), "x &lt; \"&#65;");
}

TEST(RpcItem, ReadingAnotherKindRaisesItsMessage) {
  TRpcItem item;
  item.SetDouble(1.5);  // holds a double; every other reader refuses
  // The lambdas refer to the item instead of copying it, so it must keep its double until the loop
  // has run. Only then is it changed to an integer, to test the double reader.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { item.AsString(); }, "Item is not a string type"},
      {[&] { item.AsStringRaw(); }, "Item is not a string type"},
      {[&] { item.AsInteger(); }, "Item is not an integer type"},
      {[&] { item.AsBoolean(); }, "Item is not a boolean type"},
      {[&] { item.AsDateTime(); }, "Item is not a date type"},
      {[&] { item.AsBase64(); }, "Item is not a base64 type"},
      {[&] { item.AsBase64Raw(); }, "Item is not a base64 type"},
      {[&] { item.AsArray(); }, "Item is not an array type"},
      {[&] { item.AsStruct(); }, "Item is not a struct type"},
      {[&] { item.ErrorCode(); }, "Item is not an error type"},
      {[&] { item.ErrorMessage(); }, "Item is not an error type"},
  };
  for (const auto& [read, message] : cases) EXPECT_EQ(MessageOf(read), message);
  item.SetInteger(1);
  EXPECT_EQ(MessageOf([&] { item.AsDouble(); }), "Item is not a double type");
  EXPECT_THROW(item.AsDouble(), EXmlRpcError);
}

TEST(RpcItem, SettingAnotherKindReplacesTheValue) {
  TRpcItem item;
  EXPECT_EQ(item.DataType(), TRpcDataType::None);
  item.SetStruct(std::make_shared<TRpcStruct>());
  EXPECT_TRUE(item.IsStruct());
  item.SetBase64("hello");
  EXPECT_TRUE(item.IsBase64());
  EXPECT_FALSE(item.IsStruct());
  EXPECT_EQ(item.AsBase64Raw(), "aGVsbG8=");
  EXPECT_EQ(item.AsBase64(), "hello");
  // The raw setter keeps the line break, and decoding skips it.
  item.SetBase64Raw("d29y\r\nbGQ=");
  EXPECT_EQ(item.AsBase64(), "world");
  item.SetDateTime(EncodeDate(2024, 1, 31) + EncodeTime(13, 45, 0, 0));
  EXPECT_TRUE(item.IsDate());
  item.SetError(600, "gone");
  EXPECT_TRUE(item.IsError());
  EXPECT_EQ(item.ErrorCode(), 600);
  EXPECT_EQ(item.ErrorMessage(), "gone");
  item.SetBoolean(true);
  EXPECT_TRUE(item.AsBoolean());
  EXPECT_FALSE(item.IsError());
}

TEST(RpcStruct, KeepsOrderAndFindsNamesIgnoringCaseFirstMatchFirst) {
  TRpcStruct s;
  s.AddString("Session", "one");
  s.AddInteger("SESSION", 2);  // duplicates are allowed
  s.AddBoolean("a&b", true);   // names are kept escaped
  s.AddDouble("d", 2.5);
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(s.Names(2), "a&b");
  EXPECT_EQ(s.Items(2)->NameRaw(), "a&amp;b");
  EXPECT_EQ(s.IndexOf("session"), 0);
  EXPECT_EQ(s.Keys("sEssIon")->AsString(), "one");
  EXPECT_EQ(s.IndexOf("A&B"), 2);
  EXPECT_TRUE(s.KeyExists("D"));
  EXPECT_FALSE(s.KeyExists("e"));
  // A missing name raises instead of returning -1; KeyExists is the way to ask without an
  // exception.
  EXPECT_EQ(MessageOf([&] { s.IndexOf("Missing"); }), "Key [Missing] not found");
  EXPECT_EQ(MessageOf([&] { s.Keys("Missing"); }), "Key [Missing] not found");

  // Deleting by name removes just the first match, so the second "SESSION" is found next. Deleting
  // index 0 then removes that one, and "a&b" moves to the front.
  s.Delete("session");
  EXPECT_EQ(s.Keys("session")->AsInteger(), 2);
  s.Delete(0);
  EXPECT_EQ(s.Names(0), "a&b");
  EXPECT_THROW(s.Items(5), EXmlRpcError);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
}

TEST(RpcArray, AddsReplacesAndClears) {
  TRpcArray a;
  a.AddString("x");
  a.AddInteger(7);
  a.AddArray(std::make_shared<TRpcArray>());
  auto replacement = std::make_shared<TRpcArrayItem>();
  replacement->SetBoolean(false);
  a.ReplaceItem(1, replacement);
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a.Items(0)->AsString(), "x");
  EXPECT_FALSE(a.Items(1)->AsBoolean());
  EXPECT_EQ(a.Items(2)->AsArray()->Count(), 0);
  // With three items, index 3 is one past the end: replacing there raises and does not append.
  EXPECT_THROW(a.ReplaceItem(3, replacement), EXmlRpcError);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
}

TEST(RpcFunction, ClearEmptiesParametersAndMethodNameAndFilesAreReadAsBytes) {
  test::TempFolder folder;
  // The length is given because the first byte is zero and a plain literal would yield an empty
  // string. Three bytes plus "query" make 8.
  const std::string file = folder.Write("query.rwq", std::string("\x00\x01\xFFquery", 8));
  TRpcFunction call;
  call.SetMethodName("tav.runQBQuery");
  call.AddBase64File(file);
  ASSERT_EQ(call.Count(), 1);
  EXPECT_EQ(call.Items(0)->AsBase64(), std::string("\x00\x01\xFFquery", 8));

  const std::string missing = folder / "missing.rwq";
  const std::string message = MessageOf([&] { call.AddBase64File(missing); });
  EXPECT_NE(message.find(missing), std::string::npos) << message;
  // A file that cannot be read adds no parameter, so the call still holds just the first one.
  EXPECT_EQ(call.Count(), 1);

  call.Clear();
  EXPECT_EQ(call.Count(), 0);
  EXPECT_EQ(call.MethodName(), "");
}

}  // namespace
}  // namespace tai
