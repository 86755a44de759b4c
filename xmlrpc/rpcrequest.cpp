#include "xmlrpc/rpcrequest.h"

#include "common/base/format.h"
#include "xmlrpc/rpcstruct.h"

namespace tai {

namespace {

constexpr const char* kCrLf = "\r\n";

void AppendStructText(std::string& out, const IRpcStruct& value);
void AppendArrayText(std::string& out, const IRpcArray& value);

// The one-line form of a scalar: <value><type>text</type></value>. Empty for
// a value without a scalar kind.
std::string ScalarText(const IRpcItem& item) {
  auto wrap = [](const char* type, const std::string& text) {
    return std::string("<value><") + type + ">" + text + "</" + type + "></value>";
  };
  switch (item.DataType()) {
    case TRpcDataType::Integer: return wrap("int", std::to_string(item.AsInteger()));
    case TRpcDataType::String: return wrap("string", item.AsStringRaw());
    case TRpcDataType::Double: return wrap("double", FloatToStr(item.AsDouble()));
    case TRpcDataType::Boolean: return wrap("boolean", item.AsBoolean() ? "1" : "0");
    case TRpcDataType::DateTime:
      return wrap("dateTime.iso8601", FormatDateTime("yyyymmdd\"T\"hh:nn:ss", item.AsDateTime()));
    case TRpcDataType::Base64: return wrap("base64", item.AsBase64Raw());
    default: return "";
  }
}

bool IsContainer(const IRpcItem& item) { return item.IsStruct() || item.IsArray(); }

// A member or element inside a struct or array: a scalar on one line after
// six spaces; a nested container as its own text followed by an empty line.
// A value of no kind writes nothing.
void AppendInnerValue(std::string& out, const IRpcItem& item) {
  if (item.IsStruct()) {
    AppendStructText(out, *item.AsStruct());
    out += kCrLf;
  } else if (item.IsArray()) {
    AppendArrayText(out, *item.AsArray());
    out += kCrLf;
  } else {
    std::string scalar = ScalarText(item);
    if (!scalar.empty()) out += "      " + scalar + kCrLf;
  }
}

void AppendStructText(std::string& out, const IRpcStruct& value) {
  out += "<value>\r\n  <struct>\r\n";
  for (int i = 0; i < value.Count(); ++i) {
    auto member = value.Items(i);
    out += "    <member>\r\n      <name>" + member->NameRaw() + "</name>\r\n";
    AppendInnerValue(out, *member);
    out += "    </member>\r\n";
  }
  out += "  </struct>\r\n</value>\r\n";
}

void AppendArrayText(std::string& out, const IRpcArray& value) {
  out += "<value>\r\n  <array>\r\n    <data>\r\n";
  for (int i = 0; i < value.Count(); ++i) AppendInnerValue(out, *value.Items(i));
  out += "  </data>\r\n</array>\r\n</value>\r\n";
}

}  // namespace

// Every line below carries its own CR LF and gets one more when the lines
// are joined, so each is followed by an empty line.
std::string RpcRequestText(const IRpcFunction& call) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + kCrLf + kCrLf; };
  line("<?xml version=\"1.0\"?>");
  line("<methodCall>");
  line("   <methodName>" + call.MethodName() + "</methodName>");
  line("   <params>");
  for (int i = 0; i < call.Count(); ++i) {
    auto param = call.Items(i);
    line("   <param>");
    if (IsContainer(*param)) {
      std::string text;
      if (param->IsStruct())
        AppendStructText(text, *param->AsStruct());
      else
        AppendArrayText(text, *param->AsArray());
      line(text);
    } else {
      std::string scalar = ScalarText(*param);
      if (!scalar.empty()) line(scalar);
    }
    line("   </param>");
  }
  line("   </params>");
  line("</methodCall>");
  return out;
}

}  // namespace tai
