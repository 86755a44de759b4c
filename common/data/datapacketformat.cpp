// The data packet's forms shared by its reader and its writer: row states,
// the text rules (UTF-8, XML characters, escaping, base64), the field types
// and how values read and write as attribute texts.
#include "common/data/datapacketformat.h"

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
namespace packetformat {

// Throws in every case, and callers rely on that: they write no return, break or else after it, as
// in the reader's switch over node types.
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
  // The lead byte fixes how many bytes follow and the least value that needs that many. 80 to BF
  // are continuation bytes, C0 and C1 could only begin overlong forms, and F5 upwards would exceed
  // 10FFFF, so these are refused at once.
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
  // i + extra is the index of the last byte needed, so a character cut off by the end of the text
  // fails here.
  if (i + extra >= s.size()) return false;
  // Each further byte adds six bits: C3 A9 gives 3 from the lead byte, then 3 * 64 + 41 = 233 (E9
  // in hexadecimal). If a test fails, i stays where it was, while cp may hold a partial value.
  for (int k = 1; k <= extra; ++k) {
    const unsigned char d = byte(i + k);
    if ((d & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d & 0x3F);
  }
  // E0 80 80 passes the byte tests but decodes to 0, below its minimum of 800 in hexadecimal: an
  // overlong form.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  uint32_t cp;
  // No increment is needed, as NextUtf8Char moves i past each character it accepts. An empty text
  // is valid.
  for (size_t i = 0; i < s.size();)
    if (!NextUtf8Char(s, i, cp)) return false;
  return true;
}

// XML 1.0 can carry these characters (as themselves or as references);
// no other.
bool IsXmlChar(uint32_t cp) {
  // This leaves out the control characters below 20 (hexadecimal) except tab, line feed and
  // carriage return, the surrogates, and FFFE and FFFF.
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
  // An NCName has no colon, so a field name cannot look like one with a namespace prefix; xmlns
  // would be a namespace declaration, and RowState, in any letter case, is what ReadRow takes for
  // the row's state. xmlValidateNCName returns 0 for a valid name.
  return !name.empty() && IsValidUtf8(name) &&
         xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0 &&
         name != "xmlns" && !SameText(name, "RowState");
}

// Text as an attribute value between double quotes. Line breaks and tabs
// become character references so that attribute-value normalisation keeps
// them.
void AppendEscaped(std::string& out, std::string_view s) {
  // Works byte by byte: the bytes of a multi-byte UTF-8 character are all 80 (hexadecimal) or
  // above, so they pass unchanged. Characters that XML cannot carry are not caught here; ValueText
  // checks its texts for them.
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
  // Bits gather in acc, and a byte goes out whenever eight are there. "QQ" gives 16 and 16: twelve
  // bits, of which the upper eight are 65, "A", and four are left over. Bits pushed off the top of
  // acc were written out long before. On false, out may hold the bytes decoded so far.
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
    // A digit after the first = is refused, so padding can stand only at the end.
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
  // Several packet types share a field type, so the range is kept apart from it: i1 and ui1 are
  // both ftSmallint, yet 200 is valid only in the second. ui4 needs ftLargeint, as 4294967295 does
  // not fit in 32 signed bits. AppendFieldDef goes by the field type alone, so a field read as i1
  // is written as i2.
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
  // The range is left alone from here on, as ParseValue looks at it only for the integer kinds.
  // For bin.hex the subtype decides how values are read later: Text and WideText as plain text,
  // others as base64.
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
  // A type without a packet form returns false before anything is appended, so out is then
  // unchanged.
  const char* type = nullptr;
  const char* subType = nullptr;
  bool width = false;
  // Held in 64 bits, because twice the Size of a wide string could overflow an int. Size 20 is
  // written as WIDTH 40, which ReadField halves again.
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
  // For BCD, Size is the decimals and Precision the width, the same pairing as in ReadField.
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
  // Takes exactly count digits, with no sign or blank. The callers ask for four at most, so out
  // cannot overflow; on false it may hold a partial number.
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
  // IsValidDate goes last, when all three numbers are set, and keeps impossible days such as
  // 20230230 away from EncodeDate.
  if (s.size() != 8 || !ParseDigits(s, 0, 4, y) || !ParseDigits(s, 4, 2, m) || !ParseDigits(s, 6, 2, d) ||
      !IsValidDate(y, m, d))
    return false;
  out = EncodeDate(y, m, d);
  return true;
}

// "hh:nn:ss", optionally followed by three digits of milliseconds.
bool ParseTime(std::string_view s, TDateTime& out) {
  int h, n, sec, ms = 0;
  // The length test comes first because it makes s[2] and s[5] valid to read. Milliseconds follow
  // the seconds without a separator: "12:30:15250" is 250 ms past 12:30:15.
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
  // Letter case is ignored, so "true" and "TRUE" both pass. This serves the flags of a FIELD as
  // well as boolean values.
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
      // The range is that of the packet type, set by TypeFromPacket, and can be narrower than the
      // field type's.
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
      // Only ftDateTime takes two forms, a date alone or a date with a time; the other two refuse
      // the combined form.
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
  // The first form is kept only if it reads back as the same double; otherwise 17 significant
  // digits are used, enough to tell any two doubles apart. Were 0.1 + 0.2 to come out as "0.3",
  // the check would fail and give 0.30000000000000004.
  std::string s = FloatToStr(v);
  double back;
  if (!TryStrToFloat(s, back) || back != v) s = FloatToStrGeneral(v, 17);
  return s;
}

// Date-times the packet can hold: years 1 to 9999.
bool DecodeStorableDateTime(TDateTime v, DateParts& p) {
  // The rough bound keeps NaN, infinities and huge numbers away from DecodeDateTime; the year test
  // then sets the exact limit, so that DateText's four digits suffice. When the rough bound fails,
  // p is not filled.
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
  // The milliseconds are written even when 0, always as three digits: 9:05:07 and 30 ms gives
  // "09:05:07030", the longer form ParseTime takes.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d%03d", p.hour, p.minute, p.second, p.millisecond);
  return buf;
}

// The attribute text of a value (unescaped); false for no value (null).
// Raises EDatabaseError for a value the field's packet type cannot hold.
bool ValueText(const TFieldDef& def, const Variant& value, std::string& text) {
  // False is kept for a value that is not there; the reader turns an absent attribute back into
  // Null. A value that is there but cannot be held raises instead of being dropped.
  if (!value.HasValue()) return false;
  const auto bad = [&](const std::string& why) -> void {
    CannotWrite("field " + Quoted(def.Name) + ": " + why);
  };
  // A conversion below that raises EConvertError is turned by the handler into an EDatabaseError
  // that names the field.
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
        // The limits are those of the types AppendFieldDef writes (i2, ui2, i4), so the reader
        // accepts the value again; i8 holds any int64_t.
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
  // Only a type without a case that returns gets here, such as ftUnknown. bad() throws, so the
  // return after it is not reached.
  bad("its type cannot be stored");
  return false;
}

}  // namespace packetformat
}  // namespace tai
