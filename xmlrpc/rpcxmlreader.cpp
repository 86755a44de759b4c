#include "xmlrpc/rpcxmlreader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "common/base/cp1252.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlErrorPtr;
#endif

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

TRpcXmlReader::Tag TagOfText(std::string_view text) {
  using Tag = TRpcXmlReader::Tag;
  static constexpr struct {
    std::string_view name;
    Tag tag;
  } kTags[] = {{"VALUE", Tag::Value},   {"MEMBER", Tag::Member},  {"NAME", Tag::Name},
               {"STRING", Tag::String}, {"STRUCT", Tag::Struct},  {"INT", Tag::Int},
               {"I4", Tag::Int},        {"DOUBLE", Tag::Double},  {"BOOLEAN", Tag::Boolean},
               {"ARRAY", Tag::Array},   {"BASE64", Tag::Base64},  {"DATETIME.ISO8601", Tag::DateTime},
               {"METHODRESPONSE", Tag::MethodResponse}, {"PARAMS", Tag::Params}, {"PARAM", Tag::Param}};
  for (const auto& t : kTags)
    if (SameText(text, t.name)) return t.tag;
  return Tag::Other;
}

// The first error libxml2 reports while reading, with its line.
void RecordError(void* arg, XmlErrorArg error) {
  auto* message = static_cast<std::string*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR || !message->empty()) return;
  std::string text = error->message ? error->message : "unknown error";
  while (!text.empty() && IsBlankChar(text.back())) text.pop_back();
  *message = Format("line %d: %s", {error->line, text});
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

bool IsSingleByteBody(std::string_view body) {
  const std::string encoding = DeclaredEncoding(body);
  return !encoding.empty() && !SameText(encoding, "UTF-8");
}

int32_t ReadRpcInteger(std::string_view text) {
  // Plain decimal digits, as the server writes integers, need no trimming.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (!digits.empty() && digits.size() <= 9 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int32_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return negative ? -value : value;
  }
  return StrToInt(Trim(text));
}

double ReadRpcDouble(std::string_view text) { return StrToFloat(text); }

TDateTime ReadRpcDateTime(std::string_view text) {
  DateParts p;
  p.year = StrToInt(Part(text, 1, 4));
  p.month = StrToInt(Part(text, 5, 2));
  p.day = StrToInt(Part(text, 7, 2));
  p.hour = StrToInt(Part(text, 10, 2));
  p.minute = StrToInt(Part(text, 13, 2));
  p.second = StrToInt(Part(text, 16, 2));
  return EncodeDateTime(p);
}

bool ReadRpcBoolean(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  double number;
  if (TryStrToFloat(text, number)) return number != 0;
  std::string word = Trim(text);
  if (SameText(word, "True")) return true;
  if (SameText(word, "False")) return false;
  throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

struct TRpcXmlReader::Reader {
  xmlTextReaderPtr reader = nullptr;
  ~Reader() {
    if (reader) xmlFreeTextReader(reader);
  }
};

TRpcXmlReader::TRpcXmlReader(std::string_view text, bool singleByte)
    : reader_(std::make_unique<Reader>()), singleByte_(singleByte) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });

  if (HasDocumentType(text))
    throw EXmlRpcError("The xml-rpc response has a document type declaration, which is not accepted");
  if (text.size() > static_cast<size_t>(INT_MAX)) throw EXmlRpcError("The xml-rpc response is too large");

  // The declared encoding is ignored: the reader gets UTF-8, or the bytes as
  // they are (ISO-8859-1 maps each byte to the code point of the same number).
  const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING;
  reader_->reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                       singleByte ? "ISO-8859-1" : "UTF-8", options);
  if (!reader_->reader) throw EXmlRpcError("Cannot read the xml-rpc response");
  xmlTextReaderSetStructuredErrorHandler(reader_->reader, RecordError, &error_);

  // The names as the server spells them, the most frequent first.
  for (const char* name : {"value", "member", "name", "string", "struct", "int", "double", "dateTime.iso8601",
                           "boolean", "base64", "i4", "array"}) {
    const auto* interned = xmlTextReaderConstString(reader_->reader, reinterpret_cast<const xmlChar*>(name));
    if (interned) names_.emplace_back(interned, TagOfText(name));
  }
}

TRpcXmlReader::~TRpcXmlReader() = default;

TRpcXmlReader::Event TRpcXmlReader::Next() {
  xmlTextReaderPtr reader = reader_->reader;
  text_.clear();
  for (;;) {
    const int status = xmlTextReaderRead(reader);
    if (status != 1) {
      if (status < 0 || !error_.empty())
        throw ERpcNotWellFormed("The xml-rpc response is not well-formed XML: " +
                                (error_.empty() ? std::string("read error") : error_));
      return Event::Done;
    }
    switch (xmlTextReaderNodeType(reader)) {
      case XML_READER_TYPE_ELEMENT:
        if (xmlTextReaderIsEmptyElement(reader) == 1) break;
        tag_ = TagOf(xmlTextReaderConstName(reader));
        return Event::Start;
      case XML_READER_TYPE_END_ELEMENT:
        tag_ = TagOf(xmlTextReaderConstName(reader));
        return Event::End;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        AppendText(xmlTextReaderConstValue(reader));
        break;
      case XML_READER_TYPE_DOCUMENT_TYPE:
        throw EXmlRpcError("The xml-rpc response has a document type declaration, which is not accepted");
      case XML_READER_TYPE_ENTITY_REFERENCE:
        throw EXmlRpcError("The xml-rpc response refers to an entity that is not predefined");
      default:
        break;  // comments, processing instructions
    }
  }
}

// Element names come from the reader's dictionary, one pointer for each
// spelling, so a name met before is known by its pointer alone.
TRpcXmlReader::Tag TRpcXmlReader::TagOf(const unsigned char* name) {
  for (const auto& [known, tag] : names_)
    if (known == name) return tag;
  const std::string_view text = name ? reinterpret_cast<const char*>(name) : "";
  const Tag tag = TagOfText(text);
  constexpr size_t kMaxNames = 64;  // a document of many odd names is read by their text
  if (name && names_.size() < kMaxNames && xmlTextReaderConstString(reader_->reader, name) == name)
    names_.emplace_back(name, tag);
  return tag;
}

void TRpcXmlReader::AppendText(const unsigned char* value) {
  if (!value) return;
  const std::string_view data(reinterpret_cast<const char*>(value));
  // Plain ASCII, most of a response, needs no conversion.
  if (IsAscii(data)) text_ += data;
  else text_ += singleByte_ ? SingleByteText(data) : KeepCp1252Chars(data);
}

}  // namespace tai
