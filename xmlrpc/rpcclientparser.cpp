#include "xmlrpc/rpcclientparser.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "common/base/cp1252.h"
#include "common/base/datetime.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlErrorPtr;
#endif

constexpr std::string_view kNullText = "[NULL]";

struct NullForm {
  std::string_view found;
  std::string_view replacement;
};
constexpr NullForm kNullForms[] = {
    {"<string></string>", "<string>[NULL]</string>"},
    {"<string></nil></string>", "<string>[NULL]</string>"},
    {"<string></null></string>", "<string>[NULL]</string>"},
    {"<value></value>", "<value>[NULL]</value>"},
    {"<value></nil></value>", "<value>[NULL]</value>"},
    {"<value></null></value>", "<value>[NULL]</value>"},
};

bool MatchesAt(std::string_view text, size_t pos, std::string_view pattern) {
  if (text.size() - pos < pattern.size()) return false;
  return SameText(text.substr(pos, pattern.size()), pattern);
}

// The encoding named by the XML declaration at the start of the text; empty
// when there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!StartsWith(text, "<?xml")) return "";
  size_t end = text.find("?>");
  if (end == std::string_view::npos) return "";
  std::string_view decl = text.substr(0, end);
  size_t pos = decl.find("encoding");
  if (pos == std::string_view::npos) return "";
  pos += 8;
  while (pos < decl.size() && IsBlankChar(decl[pos])) ++pos;
  if (pos >= decl.size() || decl[pos] != '=') return "";
  ++pos;
  while (pos < decl.size() && IsBlankChar(decl[pos])) ++pos;
  if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return "";
  const char quote = decl[pos++];
  size_t close = decl.find(quote, pos);
  if (close == std::string_view::npos) return "";
  return std::string(decl.substr(pos, close - pos));
}

// Character data of a document read byte for byte (as ISO-8859-1, so every
// byte became the code point of the same number): the bytes again, taken as
// Windows-1252. A character reference beyond one byte keeps its character
// when Windows-1252 has it.
std::string SingleByteText(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (len > utf8.size() - i) len = utf8.size() - i;
    if (len == 2 && c <= 0xC3) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
    } else if (len == 1) {
      bytes += static_cast<char>(c);
    } else {
      bytes += Utf8ToCp1252(utf8.substr(i, len));
    }
    i += len;
  }
  return Cp1252ToUtf8(bytes);
}

// Copy(text, start, count) with a 1-based start: as much as there is.
std::string_view Part(std::string_view text, size_t start, size_t count) {
  if (start - 1 >= text.size()) return {};
  return text.substr(start - 1, count);
}

TDateTime ReadDateTime(std::string_view text) {
  DateParts p;
  p.year = StrToInt(Part(text, 1, 4));
  p.month = StrToInt(Part(text, 5, 2));
  p.day = StrToInt(Part(text, 7, 2));
  p.hour = StrToInt(Part(text, 10, 2));
  p.minute = StrToInt(Part(text, 13, 2));
  p.second = StrToInt(Part(text, 16, 2));
  return EncodeDateTime(p);
}

bool ReadBoolean(const std::string& text) {
  double number;
  if (TryStrToFloat(text, number)) return number != 0;
  std::string word = Trim(text);
  if (SameText(word, "True")) return true;
  if (SameText(word, "False")) return false;
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

// Whether the prolog (what comes before the first element) has a document
// type declaration. Anywhere else one is malformed XML that the reader
// refuses without reading it.
bool HasDocumentType(std::string_view text) {
  size_t pos = StartsWith(text, "\xEF\xBB\xBF") ? 3 : 0;
  while (pos < text.size()) {
    if (IsBlankChar(text[pos])) {
      ++pos;
      continue;
    }
    const std::string_view rest = text.substr(pos);
    if (StartsWith(rest, "<?")) {
      pos = text.find("?>", pos + 2);
      if (pos == std::string_view::npos) return false;
      pos += 2;
    } else if (StartsWith(rest, "<!--")) {
      pos = text.find("-->", pos + 4);
      if (pos == std::string_view::npos) return false;
      pos += 3;
    } else {
      return rest.size() >= 9 && SameText(rest.substr(0, 9), "<!DOCTYPE");
    }
  }
  return false;
}

TRpcClientParser::Tag TagOf(const xmlChar* name) {
  using Tag = TRpcClientParser::Tag;
  static constexpr struct {
    std::string_view name;
    Tag tag;
  } kTags[] = {{"VALUE", Tag::Value},   {"MEMBER", Tag::Other},   {"NAME", Tag::Name},
               {"STRING", Tag::String}, {"STRUCT", Tag::Struct},  {"INT", Tag::Int},
               {"I4", Tag::Int},        {"DOUBLE", Tag::Double},  {"BOOLEAN", Tag::Boolean},
               {"ARRAY", Tag::Array},   {"BASE64", Tag::Base64},  {"DATETIME.ISO8601", Tag::DateTime}};
  const std::string_view text = name ? reinterpret_cast<const char*>(name) : "";
  for (const auto& t : kTags)
    if (SameText(text, t.name)) return t.tag;
  return Tag::Other;
}

struct ReaderDeleter {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

// The first error libxml2 reports while reading, with its line.
void RecordError(void* arg, XmlErrorArg error) {
  auto* message = static_cast<std::string*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR || !message->empty()) return;
  std::string text = error->message ? error->message : "unknown error";
  while (!text.empty() && IsBlankChar(text.back())) text.pop_back();
  *message = Format("line %d: %s", {error->line, text});
}

}  // namespace

std::string ReplaceRpcNullForms(std::string_view body) {
  std::string out;
  out.reserve(body.size() + 64);
  size_t done = 0;  // body[0, done) is copied
  for (size_t pos = body.find('<'); pos != std::string_view::npos; pos = body.find('<', pos)) {
    const NullForm* match = nullptr;
    const char next = pos + 1 < body.size() ? static_cast<char>(body[pos + 1] | 0x20) : '\0';
    if (next != 's' && next != 'v') {  // every form starts with "<string>" or "<value>"
      ++pos;
      continue;
    }
    for (const NullForm& form : kNullForms)
      if (MatchesAt(body, pos, form.found)) {
        match = &form;
        break;
      }
    if (match == nullptr) {
      ++pos;
      continue;
    }
    out.append(body.substr(done, pos - done));
    out.append(match->replacement);
    pos += match->found.size();
    done = pos;
  }
  out.append(body.substr(done));
  return out;
}

std::shared_ptr<IRpcResult> ParseRpcResponse(std::string_view body) {
  TRpcClientParser parser;
  return parser.Parse(body);
}

void TRpcClientParser::Reset() {
  result_ = std::make_shared<TRpcResult>();
  containers_.clear();
  pendingNames_.clear();
  openValues_.clear();
  text_.clear();
}

std::shared_ptr<IRpcResult> TRpcClientParser::Parse(std::string_view body) {
  Reset();
  if (IsBlank(body)) {
    result_->SetError(600, "The xml-rpc server returned a empty response");
  } else if (body.find("xml") == std::string_view::npos) {
    result_->SetError(601, "Invalid payload received from xml-rpc server");
  } else {
    const std::string encoding = DeclaredEncoding(body);
    const bool singleByte = !encoding.empty() && !SameText(encoding, "UTF-8");
    // The null forms that are well-formed XML read as their rewritten
    // "[NULL]" forms do (an empty string either way), so the body is read
    // as it is; only when it is not well-formed is it read again with the
    // null forms rewritten, as those with </nil> or </null> need.
    try {
      ReadDocument(body, singleByte);
    } catch (const ENotWellFormed&) {
      const std::string rewritten = ReplaceRpcNullForms(body);
      if (rewritten == body) throw;
      Reset();
      ReadDocument(rewritten, singleByte);
    }
  }
  auto result = result_;
  Reset();
  return result;
}

// Reads the document with libxml2's pull reader: no network, no DTD loading,
// no entity substitution beyond the predefined and numeric ones. A document
// with a document type declaration is refused before it is parsed.
void TRpcClientParser::ReadDocument(std::string_view text, bool singleByte) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });

  if (HasDocumentType(text))
    throw EXmlRpcError("The xml-rpc response has a document type declaration, which is not accepted");
  if (text.size() > static_cast<size_t>(INT_MAX)) throw EXmlRpcError("The xml-rpc response is too large");

  // The declared encoding is ignored: the reader gets UTF-8, or the bytes as
  // they are (ISO-8859-1 maps each byte to the code point of the same number).
  const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING;
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(xmlReaderForMemory(
      text.data(), static_cast<int>(text.size()), nullptr, singleByte ? "ISO-8859-1" : "UTF-8", options));
  if (!reader) throw EXmlRpcError("Cannot read the xml-rpc response");
  std::string error;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), RecordError, &error);

  int status;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    switch (type) {
      case XML_READER_TYPE_ELEMENT: {
        // An empty-element tag produces nothing by itself.
        if (xmlTextReaderIsEmptyElement(reader.get()) == 1) break;
        StartTag(TagOf(xmlTextReaderConstName(reader.get())));
        break;
      }
      case XML_READER_TYPE_END_ELEMENT:
        EndTag(TagOf(xmlTextReaderConstName(reader.get())));
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
        const xmlChar* value = xmlTextReaderConstValue(reader.get());
        std::string_view data = value ? reinterpret_cast<const char*>(value) : "";
        // Plain ASCII, most of a response, needs no conversion.
        const bool ascii = std::all_of(data.begin(), data.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) text_ += data;
        else text_ += singleByte ? SingleByteText(data) : KeepCp1252Chars(data);
        break;
      }
      case XML_READER_TYPE_DOCUMENT_TYPE:
        throw EXmlRpcError("The xml-rpc response has a document type declaration, which is not accepted");
      case XML_READER_TYPE_ENTITY_REFERENCE:
        throw EXmlRpcError("The xml-rpc response refers to an entity that is not predefined");
      default:
        break;  // comments, processing instructions
    }
  }
  if (status < 0 || !error.empty())
    throw ENotWellFormed("The xml-rpc response is not well-formed XML: " + (error.empty() ? "read error" : error));
}

void TRpcClientParser::StartTag(Tag tag) {
  text_.clear();
  if (tag == Tag::Value) {
    openValues_.push_back(OpenValue{});
  } else if (tag == Tag::Struct) {
    containers_.push_back(Container{std::make_shared<TRpcStruct>(), nullptr});
  } else if (tag == Tag::Array) {
    containers_.push_back(Container{nullptr, std::make_shared<TRpcArray>()});
  }
}

void TRpcClientParser::EndTag(Tag tag) {
  std::string text = std::move(text_);
  text_.clear();
  switch (tag) {
    case Tag::Name:
      if (!IsBlank(text)) pendingNames_.push_back(std::move(text));
      return;
    case Tag::String:
    case Tag::Int:
    case Tag::Double:
    case Tag::DateTime:
    case Tag::Base64:
    case Tag::Boolean:
      DeliverTyped(tag, text);
      if (!openValues_.empty()) openValues_.back().produced = true;
      return;
    case Tag::Value:
      if (openValues_.empty()) return;
      // Text directly inside the value, whitespace or nothing included.
      if (!openValues_.back().produced) DeliverString(text);
      openValues_.pop_back();
      return;
    case Tag::Struct:
    case Tag::Array:
      break;
    case Tag::Other:
      return;
  }
  if (!containers_.empty()) {
    Container done = containers_.back();
    containers_.pop_back();
    if (done.structValue)
      Deliver([&](IRpcItem& item) { item.SetStruct(done.structValue); });
    else
      Deliver([&](IRpcItem& item) { item.SetArray(done.arrayValue); });
    if (!openValues_.empty()) openValues_.back().produced = true;
  }
}

void TRpcClientParser::DeliverString(const std::string& text) {
  Deliver([&](IRpcItem& item) { item.SetString(text == kNullText ? std::string_view() : text); });
}

void TRpcClientParser::DeliverTyped(Tag tag, std::string& text) {
  switch (tag) {
    case Tag::String:
      DeliverString(text);
      break;
    case Tag::Int: {
      const int32_t value = StrToInt(Trim(text));
      Deliver([&](IRpcItem& item) { item.SetInteger(value); });
      break;
    }
    case Tag::Double: {
      const double value = StrToFloat(text);
      Deliver([&](IRpcItem& item) { item.SetDouble(value); });
      break;
    }
    case Tag::DateTime: {
      const TDateTime value = ReadDateTime(text);
      Deliver([&](IRpcItem& item) { item.SetDateTime(value); });
      break;
    }
    case Tag::Base64:
      Deliver([&](IRpcItem& item) { item.SetBase64Raw(std::move(text)); });
      break;
    case Tag::Boolean: {
      const bool value = ReadBoolean(text);
      Deliver([&](IRpcItem& item) { item.SetBoolean(value); });
      break;
    }
    default:
      break;
  }
}

// A completed value goes into the innermost open container (a struct takes
// it under the most recent pending name), or becomes the result's value.
void TRpcClientParser::Deliver(const std::function<void(IRpcItem&)>& setValue) {
  if (containers_.empty()) {
    setValue(*result_);
    if (result_->IsStruct()) {
      auto fault = result_->AsStruct();
      if (fault->KeyExists("faultCode")) {
        const int32_t code = fault->Keys("faultCode")->AsInteger();
        std::string message = fault->Keys("faultString")->AsString();
        result_->SetError(code, std::move(message));
      }
    }
    return;
  }
  Container& top = containers_.back();
  if (top.structValue) {
    if (pendingNames_.empty()) throw EXmlRpcError("The xml-rpc response has a struct member without a name");
    auto item = std::make_shared<TRpcStructItem>(pendingNames_.back());
    pendingNames_.pop_back();
    setValue(*item);
    top.structValue->AddItem(std::move(item));
  } else {
    auto item = std::make_shared<TRpcArrayItem>();
    setValue(*item);
    top.arrayValue->AddItem(std::move(item));
  }
}

}  // namespace tai
