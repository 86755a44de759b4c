#include "common/data/datapacket.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/base/base64.h"
#include "common/base/cp1252.h"
#include "common/base/datetime.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// Row states of the packet (the RowState attribute and the CHANGE_LOG
// triples): a bit set.
constexpr int kRowOriginal = 1;  // the original version of a modified row
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
constexpr int kRowModified = 8;  // the new version of a modified row

[[noreturn]] void NotAPacket(const std::string& what) {
  throw EDatabaseError("Not a data packet: " + what);
}

[[noreturn]] void CannotWrite(const std::string& what) {
  throw EDatabaseError("Cannot write the data packet: " + what);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// --- text checks --------------------------------------------------------

// Decodes one UTF-8 character at s[i]; false for bytes that are not valid
// UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
bool NextUtf8Char(std::string_view s, size_t& i, uint32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra;
  uint32_t min;
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  } else if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + extra >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char d = byte(i + k);
    if ((d & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  uint32_t cp;
  for (size_t i = 0; i < s.size();)
    if (!NextUtf8Char(s, i, cp)) return false;
  return true;
}

// XML 1.0 can carry these characters (as themselves or as references);
// no other.
bool IsXmlChar(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool IsStorableText(std::string_view s) {
  uint32_t cp;
  for (size_t i = 0; i < s.size();)
    if (!NextUtf8Char(s, i, cp) || !IsXmlChar(cp)) return false;
  return true;
}

// A field name must be usable as an attribute name of a ROW element.
bool IsStorableFieldName(const std::string& name) {
  return !name.empty() && IsValidUtf8(name) &&
         xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0 &&
         name != "xmlns" && !SameText(name, "RowState");
}

// Text as an attribute value between double quotes. Line breaks and tabs
// become character references so that attribute-value normalisation keeps
// them.
void AppendEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default: out += c;
    }
  }
}

// --- base64 (blob values) ---------------------------------------------------

// Base64 with blanks (line breaks) anywhere and the padding optional;
// false for anything else.
bool Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    if (IsBlankChar(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int d = Base64Digit(c);
    if (d < 0 || padding > 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // A lone sixth of a byte cannot end the text; the padding must fit.
  if (bits == 6 || padding > 2) return false;
  return true;
}

// --- field types ------------------------------------------------------------

// A field as the reader knows it: its definition and the integer range of
// its packet type.
struct PacketField {
  TFieldDef def;
  std::string typeName;  // as the packet names it, for messages
  int64_t minValue = std::numeric_limits<int64_t>::min();
  int64_t maxValue = std::numeric_limits<int64_t>::max();
};

bool IsTextKind(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString ||
         t == TFieldType::ftMemo;
}

// Maps fieldtype (and SUBTYPE) to the field's type and integer range; false
// for a type the program does not hold.
bool TypeFromPacket(std::string_view fieldType, std::string_view subType, PacketField& f) {
  struct IntType {
    const char* name;
    TFieldType type;
    int64_t min, max;
  };
  static const IntType kIntTypes[] = {
      {"i1", TFieldType::ftSmallint, -128, 127},
      {"ui1", TFieldType::ftSmallint, 0, 255},
      {"i2", TFieldType::ftSmallint, -32768, 32767},
      {"ui2", TFieldType::ftWord, 0, 65535},
      {"i4", TFieldType::ftInteger, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
      {"ui4", TFieldType::ftLargeint, 0, std::numeric_limits<uint32_t>::max()},
      {"i8", TFieldType::ftLargeint, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
  };
  for (const IntType& t : kIntTypes) {
    if (SameText(fieldType, t.name)) {
      f.def.DataType = t.type;
      f.minValue = t.min;
      f.maxValue = t.max;
      return true;
    }
  }
  TFieldType& type = f.def.DataType;
  if (SameText(fieldType, "r8")) type = TFieldType::ftFloat;
  else if (SameText(fieldType, "fixed")) type = TFieldType::ftBCD;
  else if (SameText(fieldType, "string"))
    type = SameText(subType, "FixedChar") ? TFieldType::ftFixedChar : TFieldType::ftString;
  else if (SameText(fieldType, "string.uni")) type = TFieldType::ftWideString;
  else if (SameText(fieldType, "boolean")) type = TFieldType::ftBoolean;
  else if (SameText(fieldType, "date")) type = TFieldType::ftDate;
  else if (SameText(fieldType, "time")) type = TFieldType::ftTime;
  else if (SameText(fieldType, "dateTime")) type = TFieldType::ftDateTime;
  else if (SameText(fieldType, "bin.hex"))
    type = SameText(subType, "Text") || SameText(subType, "WideText") ? TFieldType::ftMemo : TFieldType::ftBlob;
  else return false;
  return true;
}

// The FIELD element the platform writes for a definition.
bool AppendFieldDef(std::string& out, const TFieldDef& def) {
  const char* type = nullptr;
  const char* subType = nullptr;
  bool width = false;
  int64_t widthValue = def.Size;
  switch (def.DataType) {
    case TFieldType::ftString: type = "string", width = true; break;
    case TFieldType::ftFixedChar: type = "string", subType = "FixedChar", width = true; break;
    case TFieldType::ftWideString: type = "string.uni", width = true, widthValue = 2 * int64_t{def.Size}; break;
    case TFieldType::ftSmallint: type = "i2"; break;
    case TFieldType::ftInteger: type = "i4"; break;
    case TFieldType::ftWord: type = "ui2"; break;
    case TFieldType::ftLargeint: type = "i8"; break;
    case TFieldType::ftFloat: type = "r8"; break;
    case TFieldType::ftBCD: type = "fixed"; break;
    case TFieldType::ftBoolean: type = "boolean"; break;
    case TFieldType::ftDate: type = "date"; break;
    case TFieldType::ftTime: type = "time"; break;
    case TFieldType::ftDateTime: type = "dateTime"; break;
    case TFieldType::ftBlob: type = "bin.hex", subType = "Binary", width = def.Size > 0; break;
    case TFieldType::ftMemo: type = "bin.hex", subType = "Text", width = def.Size > 0; break;
    case TFieldType::ftUnknown: return false;
  }
  if (type == nullptr) return false;
  out += "<FIELD attrname=\"";
  AppendEscaped(out, def.Name);
  out += "\" fieldtype=\"";
  out += type;
  out += '"';
  if (def.Required) out += " required=\"true\"";
  if (def.ReadOnly) out += " readonly=\"true\"";
  if (!def.Visible) out += " hidden=\"true\"";
  if (subType != nullptr) {
    out += " SUBTYPE=\"";
    out += subType;
    out += '"';
  }
  if (def.DataType == TFieldType::ftBCD) {
    out += " DECIMALS=\"" + std::to_string(def.Size) + "\" WIDTH=\"" + std::to_string(def.Precision) + "\"";
  } else if (width) {
    out += " WIDTH=\"" + std::to_string(widthValue) + "\"";
  }
  out += "/>";
  return true;
}

// --- values -----------------------------------------------------------------

bool ParseDigits(std::string_view s, size_t pos, size_t count, int& out) {
  if (pos + count > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// "yyyymmdd"
bool ParseDate(std::string_view s, TDateTime& out) {
  int y, m, d;
  if (s.size() != 8 || !ParseDigits(s, 0, 4, y) || !ParseDigits(s, 4, 2, m) || !ParseDigits(s, 6, 2, d) ||
      !IsValidDate(y, m, d))
    return false;
  out = EncodeDate(y, m, d);
  return true;
}

// "hh:nn:ss", optionally followed by three digits of milliseconds.
bool ParseTime(std::string_view s, TDateTime& out) {
  int h, n, sec, ms = 0;
  if ((s.size() != 8 && s.size() != 11) || !ParseDigits(s, 0, 2, h) || s[2] != ':' ||
      !ParseDigits(s, 3, 2, n) || s[5] != ':' || !ParseDigits(s, 6, 2, sec) ||
      (s.size() == 11 && !ParseDigits(s, 8, 3, ms)))
    return false;
  if (h > 23 || n > 59 || sec > 59) return false;
  out = EncodeTime(h, n, sec, ms);
  return true;
}

// "yyyymmddThh:nn:ssfff" (milliseconds optional), or a date alone.
bool ParseDateTime(std::string_view s, TDateTime& out) {
  if (s.size() == 8) return ParseDate(s, out);
  TDateTime date, time;
  if (s.size() < 9 || (s[8] != 'T' && s[8] != 't') || !ParseDate(s.substr(0, 8), date) ||
      !ParseTime(s.substr(9), time))
    return false;
  out = date + time;  // as EncodeDateTime
  return true;
}

bool ParseBoolean(std::string_view s, bool& out) {
  if (SameText(s, "TRUE") || s == "1") out = true;
  else if (SameText(s, "FALSE") || s == "0") out = false;
  else return false;
  return true;
}

// The value of an attribute in its field's type; false when the text is not
// such a value.
bool ParseValue(const PacketField& f, std::string_view text, Variant& out) {
  switch (f.def.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
      out = Variant(text);
      return true;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint: {
      int64_t v;
      if (!TryStrToInt64(text, v) || v < f.minValue || v > f.maxValue) return false;
      out = Variant(static_cast<long long>(v));
      return true;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftBCD: {
      double v;
      if (!TryStrToFloat(text, v)) return false;
      out = Variant(v);
      return true;
    }
    case TFieldType::ftBoolean: {
      bool v;
      if (!ParseBoolean(text, v)) return false;
      out = Variant(v);
      return true;
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      TDateTime v;
      const bool ok = f.def.DataType == TFieldType::ftDate   ? ParseDate(text, v)
                      : f.def.DataType == TFieldType::ftTime ? ParseTime(text, v)
                                                             : ParseDateTime(text, v);
      if (!ok) return false;
      out = Variant::DateTime(v);
      return true;
    }
    case TFieldType::ftBlob: {
      std::string bytes;
      if (!Base64Decode(text, bytes)) return false;
      out = Variant(std::move(bytes));
      return true;
    }
    case TFieldType::ftUnknown:
      break;
  }
  return false;
}

std::string FloatText(double v) {
  std::string s = FloatToStr(v);
  double back;
  if (!TryStrToFloat(s, back) || back != v) s = FloatToStrGeneral(v, 17);
  return s;
}

// Date-times the packet can hold: years 1 to 9999.
bool DecodeStorableDateTime(TDateTime v, DateParts& p) {
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return false;
  p = DecodeDateTime(v);
  return p.year >= 1 && p.year <= 9999;
}

std::string DateText(const DateParts& p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
  return buf;
}

std::string TimeText(const DateParts& p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d%03d", p.hour, p.minute, p.second, p.millisecond);
  return buf;
}

// The attribute text of a value (unescaped); false for no value (null).
// Raises EDatabaseError for a value the field's packet type cannot hold.
bool ValueText(const TFieldDef& def, const Variant& value, std::string& text) {
  if (!value.HasValue()) return false;
  const auto bad = [&](const std::string& why) -> void {
    CannotWrite("field " + Quoted(def.Name) + ": " + why);
  };
  try {
    switch (def.DataType) {
      case TFieldType::ftString:
      case TFieldType::ftFixedChar:
      case TFieldType::ftWideString:
      case TFieldType::ftMemo:
        text = value.AsString();
        if (!IsStorableText(text)) bad("the text holds a character that XML cannot carry");
        return true;
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftWord:
      case TFieldType::ftLargeint: {
        const int64_t v = value.AsInt();
        const bool fits = def.DataType == TFieldType::ftSmallint ? v >= -32768 && v <= 32767
                          : def.DataType == TFieldType::ftWord   ? v >= 0 && v <= 65535
                          : def.DataType == TFieldType::ftInteger
                              ? v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()
                              : true;
        if (!fits) bad(std::to_string(v) + " is out of the range of its type");
        text = std::to_string(v);
        return true;
      }
      case TFieldType::ftFloat:
      case TFieldType::ftBCD: {
        const double v = value.AsFloat();
        if (!std::isfinite(v)) bad("the value is not a finite number");
        text = FloatText(v);
        return true;
      }
      case TFieldType::ftBoolean:
        text = value.AsBool() ? "TRUE" : "FALSE";
        return true;
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime: {
        DateParts p;
        if (!DecodeStorableDateTime(value.AsDateTime(), p)) bad("the date is out of range");
        if (def.DataType == TFieldType::ftDate) text = DateText(p);
        else if (def.DataType == TFieldType::ftTime) text = TimeText(p);
        else text = DateText(p) + "T" + TimeText(p);
        return true;
      }
      case TFieldType::ftBlob:
        text = Base64Encode(value.AsString());
        return true;
      case TFieldType::ftUnknown:
        break;
    }
  } catch (const EConvertError& e) {
    bad(e.Message());
  }
  bad("its type cannot be stored");
  return false;
}

// --- writer -----------------------------------------------------------------

using RowTexts = std::vector<std::pair<bool, std::string>>;  // has value, text

// Fills `texts` (kept from row to row, so that its strings keep their
// buffers) with the texts of a row's values.
void TextsOf(const std::vector<TFieldDef>& fields, const std::vector<Variant>& values, RowTexts& texts) {
  if (values.size() != fields.size())
    CannotWrite("a row has " + std::to_string(values.size()) + " values for " + std::to_string(fields.size()) +
                " fields");
  texts.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) texts[i].first = ValueText(fields[i], values[i], texts[i].second);
}

// Appends a ROW element: only the fields marked in `include` (all when
// empty) that have a value.
void AppendRow(std::string& out, const std::vector<TFieldDef>& fields, const RowTexts& texts, int rowState,
               const std::vector<bool>& include = {}) {
  out += "<ROW";
  if (rowState != 0) out += " RowState=\"" + std::to_string(rowState) + "\"";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!texts[i].first || (!include.empty() && !include[i])) continue;
    out += ' ';
    out += fields[i].Name;
    out += "=\"";
    AppendEscaped(out, texts[i].second);
    out += '"';
  }
  out += "/>";
}

void AppendTriple(std::string& log, size_t row, size_t base, int state) {
  if (!log.empty()) log += ' ';
  log += std::to_string(row) + " " + std::to_string(base) + " " + std::to_string(state);
}

// --- reader -----------------------------------------------------------------

struct RawRow {
  int state = 0;
  std::vector<Variant> values;  // unassigned: the attribute is absent
};

struct ReaderFree {
  void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// The first error libxml2 reports.
struct ParseErrors {
  bool failed = false;
  std::string message;
};

void OnXmlError(void* arg, xmlErrorPtr error) {
  auto* errors = static_cast<ParseErrors*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR || errors->failed) return;
  errors->failed = true;
  std::string text = error->message != nullptr ? TrimRight(error->message) : "malformed XML";
  errors->message = "line " + std::to_string(error->line) + ": " + text;
}

class PacketReader {
 public:
  explicit PacketReader(std::string_view text) {
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) NotAPacket("the text is too large");
    reader_.reset(xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_COMPACT));
    if (!reader_) NotAPacket("the text cannot be read as XML");
    xmlTextReaderSetStructuredErrorHandler(reader_.get(), OnXmlError, &errors_);
  }

  TPacketContent Read() {
    ReadRoot();
    return Resolve();
  }

 private:
  // --- nodes --------------------------------------------------------------
  // Moves to the next node that matters (not a comment, processing
  // instruction or whitespace); false at the end of the text.
  bool Next() {
    for (;;) {
      const int r = xmlTextReaderRead(reader_.get());
      CheckErrors();
      if (r < 0) NotAPacket("the text is not well-formed XML");
      if (r == 0) return false;
      switch (xmlTextReaderNodeType(reader_.get())) {
        case XML_READER_TYPE_COMMENT:
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        case XML_READER_TYPE_XML_DECLARATION:
          continue;
        case XML_READER_TYPE_DOCUMENT_TYPE:
          NotAPacket("a document type declaration (DOCTYPE) is not allowed");
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY:
          NotAPacket("entity references other than the predefined and numeric ones are not allowed");
        default:
          return true;
      }
    }
  }

  void CheckErrors() const {
    if (errors_.failed) NotAPacket(errors_.message);
  }

  int Type() const { return xmlTextReaderNodeType(reader_.get()); }
  int Depth() const { return xmlTextReaderDepth(reader_.get()); }
  bool IsEmpty() const { return xmlTextReaderIsEmptyElement(reader_.get()) == 1; }
  std::string_view Name() const { return Str(xmlTextReaderConstName(reader_.get())); }
  bool IsElement(const char* name) const { return Type() == XML_READER_TYPE_ELEMENT && SameText(Name(), name); }
  bool IsText() const { return Type() == XML_READER_TYPE_TEXT || Type() == XML_READER_TYPE_CDATA; }
  std::string_view Value() const { return Str(xmlTextReaderConstValue(reader_.get())); }

  static std::string_view Str(const xmlChar* s) {
    return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
  }

  // Calls f(name, value) for each attribute of the current element.
  template <class F>
  void ForEachAttribute(F f) {
    if (xmlTextReaderHasAttributes(reader_.get()) != 1) return;
    while (xmlTextReaderMoveToNextAttribute(reader_.get()) == 1) f(Name(), Value());
    CheckErrors();
    xmlTextReaderMoveToElement(reader_.get());
  }

  // Calls child() at each child element of the current element, up to its
  // end. Non-blank text is refused when `textPlace` names the place (for
  // the message), and passed over otherwise.
  template <class F>
  void ForEachChild(F child, const char* textPlace = nullptr) {
    if (IsEmpty()) return;
    const int depth = Depth();
    std::string name(Name());
    while (Next()) {
      if (Type() == XML_READER_TYPE_END_ELEMENT && Depth() == depth) return;
      if (Type() == XML_READER_TYPE_ELEMENT) {
        child();
      } else if (IsText() && textPlace != nullptr && !IsBlank(Value())) {
        NotAPacket("unexpected text in " + std::string(textPlace));
      }
    }
    NotAPacket("the element <" + name + "> is not closed");
  }

  void Skip() {
    ForEachChild([this] { Skip(); });
  }

  // --- structure ----------------------------------------------------------
  void ReadRoot() {
    bool found = false;
    while (!found && Next()) {
      if (Type() == XML_READER_TYPE_ELEMENT) found = true;
      else if (IsText() && !IsBlank(Value())) NotAPacket("text before the DATAPACKET element");
    }
    if (!found) NotAPacket("no DATAPACKET element");
    if (!SameText(Name(), "DATAPACKET"))
      NotAPacket("the document element is <" + std::string(Name()) + ">, not <DATAPACKET>");
    ForEachChild([this] {
      if (IsElement("METADATA")) {
        if (haveMetadata_) NotAPacket("METADATA is given twice");
        ReadMetadata();
      } else if (IsElement("ROWDATA")) {
        if (!haveMetadata_) NotAPacket("ROWDATA comes before METADATA");
        if (haveRowData_) NotAPacket("ROWDATA is given twice");
        haveRowData_ = true;
        ReadRowData();
      } else {
        Skip();
      }
    });
    if (!haveMetadata_) NotAPacket("no METADATA");
    while (Next()) {
      if (Type() == XML_READER_TYPE_ELEMENT || (IsText() && !IsBlank(Value())))
        NotAPacket("content after the DATAPACKET element");
    }
  }

  void ReadMetadata() {
    haveMetadata_ = true;
    bool haveFields = false;
    ForEachChild([&] {
      if (IsElement("FIELDS")) {
        if (haveFields) NotAPacket("FIELDS is given twice");
        haveFields = true;
        ForEachChild([this] {
          if (IsElement("FIELD")) ReadField();
          Skip();
        });
      } else if (IsElement("PARAMS")) {
        ForEachAttribute([this](std::string_view name, std::string_view value) {
          if (SameText(name, "CHANGE_LOG")) changeLog_ = value;
        });
        Skip();
      } else {
        Skip();
      }
    });
    if (!haveFields) NotAPacket("no FIELDS in METADATA");
  }

  void ReadField() {
    PacketField f;
    bool haveName = false;
    std::string fieldType, subType, width, decimals;
    bool haveWidth = false, haveDecimals = false;
    const auto flag = [&f](std::string_view attr, std::string_view value, bool& out) {
      if (!ParseBoolean(value, out))
        NotAPacket("the attribute " + std::string(attr) + " of field " + Quoted(f.def.Name) + " is " +
                   Quoted(value) + ", not true or false");
    };
    std::vector<std::pair<std::string, std::string>> flags;
    ForEachAttribute([&](std::string_view name, std::string_view value) {
      if (SameText(name, "attrname")) f.def.Name = value, haveName = true;
      else if (SameText(name, "fieldtype")) fieldType = value;
      else if (SameText(name, "SUBTYPE")) subType = value;
      else if (SameText(name, "WIDTH")) width = value, haveWidth = true;
      else if (SameText(name, "DECIMALS")) decimals = value, haveDecimals = true;
      else if (SameText(name, "required") || SameText(name, "readonly") || SameText(name, "hidden"))
        flags.emplace_back(LowerCase(name), value);
    });
    const int number = static_cast<int>(fields_.size()) + 1;
    if (!haveName || f.def.Name.empty()) NotAPacket("field " + std::to_string(number) + " has no attrname");
    if (!IsStorableFieldName(f.def.Name))
      NotAPacket("the field name " + Quoted(f.def.Name) + " cannot be an attribute of a row");
    if (fieldType.empty()) NotAPacket("field " + Quoted(f.def.Name) + " has no fieldtype");
    if (!TypeFromPacket(fieldType, subType, f))
      NotAPacket("field " + Quoted(f.def.Name) + " has the unknown fieldtype " + Quoted(fieldType));
    f.typeName = fieldType;
    const auto number_of = [&](const std::string& attr, const std::string& text) {
      int64_t v;
      if (!TryStrToInt64(text, v) || v < 0 || v > std::numeric_limits<int>::max())
        NotAPacket("the " + attr + " of field " + Quoted(f.def.Name) + " is " + Quoted(text) + ", not a size");
      return static_cast<int>(v);
    };
    const int widthValue = haveWidth ? number_of("WIDTH", width) : 0;
    if (f.def.DataType == TFieldType::ftBCD) {
      f.def.Precision = widthValue;
      f.def.Size = haveDecimals ? number_of("DECIMALS", decimals) : 0;
    } else if (f.def.DataType == TFieldType::ftWideString) {
      f.def.Size = widthValue / 2;  // the width counts bytes, two a character
    } else if (IsTextKind(f.def.DataType) || f.def.DataType == TFieldType::ftBlob) {
      f.def.Size = widthValue;
    }
    for (const auto& [attr, value] : flags) {
      bool on = false;
      flag(attr, value, on);
      if (attr == "required") f.def.Required = on;
      else if (attr == "readonly") f.def.ReadOnly = on;
      else f.def.Visible = !on;
    }
    if (!fieldIndex_.emplace(LowerCase(f.def.Name), fields_.size()).second)
      NotAPacket("the field " + Quoted(f.def.Name) + " is defined twice");
    fields_.push_back(std::move(f));
  }

  void ReadRowData() {
    ForEachChild(
        [this] {
          if (!IsElement("ROW")) NotAPacket("unexpected element <" + std::string(Name()) + "> in ROWDATA");
          ReadRow();
        },
        "ROWDATA");
  }

  void ReadRow() {
    RawRow row;
    row.values.resize(fields_.size());
    const size_t number = rows_.size() + 1;
    const auto where = [&] { return "row " + std::to_string(number); };
    bool haveState = false;
    ForEachAttribute([&](std::string_view name, std::string_view value) {
      if (SameText(name, "RowState")) {
        int64_t v;
        if (haveState || !TryStrToInt64(value, v) || v < 0 || v > std::numeric_limits<int>::max())
          NotAPacket(where() + " has the RowState " + Quoted(value) + ", not a row state");
        haveState = true;
        row.state = static_cast<int>(v);
        return;
      }
      const size_t index = FieldOfAttribute(name);
      if (index == kNoField) NotAPacket(where() + " has a value for " + Quoted(name) + ", which is not a field");
      const PacketField& f = fields_[index];
      Variant& slot = row.values[index];
      if (!slot.IsEmpty()) NotAPacket(where() + " has two values for field " + Quoted(f.def.Name));
      if (!ParseValue(f, value, slot))
        NotAPacket(where() + ": " + Quoted(value) + " is not a valid value of field " + Quoted(f.def.Name) +
                   " (" + f.typeName + ")");
    });
    ForEachChild([this] { NotAPacket("unexpected element <" + std::string(Name()) + "> in a ROW"); }, "a ROW");
    rows_.push_back(std::move(row));
  }

  // The field a ROW attribute names (letter case ignored). The parser keeps
  // one copy of each name, so the answer is remembered by its address (and
  // checked against the name).
  static constexpr size_t kNoField = static_cast<size_t>(-1);
  size_t FieldOfAttribute(std::string_view name) {
    auto& cached = attributeFields_[name.data()];
    if (cached.first != name) {
      const auto it = fieldIndex_.find(LowerCase(name));
      cached = {std::string(name), it == fieldIndex_.end() ? kNoField : it->second};
    }
    return cached.second;
  }

  // --- the change log -----------------------------------------------------
  // Turns the rows and the CHANGE_LOG into the content: each row that is
  // not a later version of another starts a chain of versions; the chain
  // gives one row of the content.
  TPacketContent Resolve() {
    const size_t n = rows_.size();
    std::vector<size_t> base(n + 1, 0);          // the row a row is a version of (1-based; 0 none)
    std::vector<size_t> nextVersion(n + 1, 0);   // the version made of a row
    std::vector<int> state(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) state[i] = rows_[i - 1].state;

    const std::vector<std::string> items = SplitBlank(changeLog_);
    if (items.size() % 3 != 0) NotAPacket("the CHANGE_LOG " + Quoted(changeLog_) + " is not a list of triples");
    const auto number = [&](const std::string& item, bool allowZero) {
      int64_t v;
      if (!TryStrToInt64(item, v) || v < 0 || static_cast<uint64_t>(v) > n || (v == 0 && !allowZero))
        NotAPacket("the CHANGE_LOG refers to the row " + Quoted(item) + ", which does not exist");
      return static_cast<size_t>(v);
    };
    for (size_t k = 0; k < items.size(); k += 3) {
      const size_t row = number(items[k], false);
      const size_t of = number(items[k + 1], true);
      int64_t s;
      if (!TryStrToInt64(items[k + 2], s) || s < 0 || s > std::numeric_limits<int>::max())
        NotAPacket("the CHANGE_LOG has the row state " + Quoted(items[k + 2]) + ", not a row state");
      // Only the four change bits matter (64, updates of a nested detail, is
      // left alone).
      const int change = static_cast<int>(s) & (kRowOriginal | kRowDeleted | kRowInserted | kRowModified);
      state[row] |= change;
      if (of == 0 || change == 0) continue;
      if (of == row) NotAPacket("the CHANGE_LOG makes row " + items[k] + " a version of itself");
      if (base[row] != 0 && base[row] != of)
        NotAPacket("the CHANGE_LOG makes row " + items[k] + " a version of two rows");
      if (nextVersion[of] != 0 && nextVersion[of] != row)
        NotAPacket("the CHANGE_LOG makes rows " + std::to_string(nextVersion[of]) + " and " + items[k] +
                   " versions of row " + items[k + 1]);
      base[row] = of;
      nextVersion[of] = row;
    }

    TPacketContent content;
    content.fields.reserve(fields_.size());
    content.rows.reserve(n);
    for (const PacketField& f : fields_) content.fields.push_back(f.def);
    std::vector<bool> visited(n + 1, false);
    for (size_t i = 1; i <= n; ++i) {
      if (base[i] != 0) continue;  // a later version: handled with its chain
      // Walk the chain: the original, then each new version over it.
      const bool hasVersions = nextVersion[i] != 0;
      std::vector<Variant> original = Completed(std::move(rows_[i - 1].values));
      std::vector<Variant> current;
      if (hasVersions) current = original;
      int chainState = state[i];
      visited[i] = true;
      for (size_t v = nextVersion[i]; v != 0; v = nextVersion[v]) {
        if (visited[v]) NotAPacket("the CHANGE_LOG has a loop at row " + std::to_string(v));
        visited[v] = true;
        chainState |= state[v];
        const std::vector<Variant>& changed = rows_[v - 1].values;
        for (size_t f = 0; f < changed.size(); ++f)
          if (!changed[f].IsEmpty()) current[f] = changed[f];
      }
      if ((state[i] & kRowModified) != 0)
        NotAPacket("row " + std::to_string(i) +
                   " is the new version of a modified row, but the CHANGE_LOG does not say of which row");
      TPacketRow row;
      const bool inserted = (chainState & kRowInserted) != 0;
      const bool deleted = (chainState & kRowDeleted) != 0;
      if (inserted && deleted) continue;  // inserted and deleted again: gone
      if (deleted) {
        row.state = TPacketRow::State::Deleted;
        row.values = std::move(original);
      } else if (!hasVersions) {
        row.state = inserted ? TPacketRow::State::Inserted : TPacketRow::State::Unchanged;
        row.values = std::move(original);
      } else if (inserted) {
        row.state = TPacketRow::State::Inserted;
        row.values = std::move(current);
      } else {
        row.state = TPacketRow::State::Modified;
        row.values = std::move(current);
        row.original = std::move(original);
      }
      content.rows.push_back(std::move(row));
    }
    // Rows left unvisited are versions whose chain never reaches an
    // original: a loop.
    for (size_t i = 1; i <= n; ++i)
      if (!visited[i]) NotAPacket("the CHANGE_LOG has a loop at row " + std::to_string(i));
    return content;
  }

  // Absent values are nulls.
  static std::vector<Variant> Completed(std::vector<Variant> values) {
    for (Variant& v : values)
      if (v.IsEmpty()) v = Variant::Null();
    return values;
  }

  static std::vector<std::string> SplitBlank(const std::string& s) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && IsBlankChar(s[i])) ++i;
      const size_t start = i;
      while (i < s.size() && !IsBlankChar(s[i])) ++i;
      if (i > start) items.emplace_back(s.substr(start, i - start));
    }
    return items;
  }

  std::unique_ptr<xmlTextReader, ReaderFree> reader_;
  ParseErrors errors_;
  bool haveMetadata_ = false;
  bool haveRowData_ = false;
  std::vector<PacketField> fields_;
  std::unordered_map<std::string, size_t> fieldIndex_;  // lower-case name -> index
  std::unordered_map<const char*, std::pair<std::string, size_t>> attributeFields_;
  std::string changeLog_;
  std::vector<RawRow> rows_;
};

// The declaration names an encoding.
bool DeclaresEncoding(std::string_view text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!StartsWith(text, "<?xml")) return false;
  const size_t end = text.find("?>");
  return text.substr(0, end).find("encoding") != std::string_view::npos;
}

}  // namespace

std::string WriteDataPacket(const TPacketContent& content) {
  const std::vector<TFieldDef>& fields = content.fields;
  std::unordered_set<std::string> names;  // lower-case
  std::string out;
  out.reserve(256 + 64 * fields.size());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ";
  out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (const TFieldDef& def : fields) {
    if (!IsStorableFieldName(def.Name))
      CannotWrite("the field name " + Quoted(def.Name) + " cannot be an XML attribute name");
    if (!names.insert(LowerCase(def.Name)).second) CannotWrite("the field " + Quoted(def.Name) + " is defined twice");
    if (!AppendFieldDef(out, def))
      CannotWrite("the field " + Quoted(def.Name) + " has a type that cannot be stored");
  }
  out += "</FIELDS>";

  std::string rows;
  rows.reserve(64 * (fields.size() + 1) * content.rows.size());
  std::string changeLog;
  RowTexts texts, before;
  size_t number = 0;  // ROW elements written
  for (const TPacketRow& row : content.rows) {
    TextsOf(fields, row.values, texts);
    switch (row.state) {
      case TPacketRow::State::Unchanged:
        AppendRow(rows, fields, texts, 0);
        ++number;
        break;
      case TPacketRow::State::Inserted:
        AppendRow(rows, fields, texts, kRowInserted);
        AppendTriple(changeLog, ++number, 0, kRowInserted);
        break;
      case TPacketRow::State::Deleted:
        AppendRow(rows, fields, texts, kRowDeleted);
        AppendTriple(changeLog, ++number, 0, kRowDeleted);
        break;
      case TPacketRow::State::Modified: {
        TextsOf(fields, row.original, before);
        // The new version carries only what changed; a value that became
        // null cannot be said that way, so such a row is written as the old
        // row deleted and the new one inserted.
        std::vector<bool> changed(fields.size());
        bool clearsValue = false;
        for (size_t i = 0; i < fields.size(); ++i) {
          changed[i] = texts[i] != before[i];
          if (before[i].first && !texts[i].first) clearsValue = true;
        }
        if (clearsValue) {
          AppendRow(rows, fields, before, kRowDeleted);
          AppendTriple(changeLog, ++number, 0, kRowDeleted);
          AppendRow(rows, fields, texts, kRowInserted);
          AppendTriple(changeLog, ++number, 0, kRowInserted);
        } else {
          AppendRow(rows, fields, before, kRowOriginal);
          const size_t originalNumber = ++number;
          AppendRow(rows, fields, texts, kRowModified, changed);
          AppendTriple(changeLog, ++number, originalNumber, kRowModified);
        }
        break;
      }
    }
  }
  if (changeLog.empty()) {
    out += "<PARAMS/>";
  } else {
    out += "<PARAMS CHANGE_LOG=\"";
    out += changeLog;
    out += "\"/>";
  }
  out += "</METADATA><ROWDATA>";
  out.reserve(out.size() + rows.size() + 32);
  out += rows;
  out += "</ROWDATA></DATAPACKET>";
  return out;
}

TPacketContent ReadDataPacket(std::string_view text) {
  if (IsBlank(text)) NotAPacket("the text is empty");
  // The platform wrote packets without an encoding in the declaration in
  // its single-byte code page: such text that is not UTF-8 is read as
  // Windows-1252.
  const bool utf16 = StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF");
  if (!utf16 && !DeclaresEncoding(text) && !IsValidUtf8(text)) {
    const std::string converted = Cp1252ToUtf8(text);
    return PacketReader(converted).Read();
  }
  return PacketReader(text).Read();
}

}  // namespace tai
