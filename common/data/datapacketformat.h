// The data packet's forms shared by its reader (datapacket.cpp) and its
// writer (datapacketwriter.cpp); not for use outside common/data/.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/base/datetime.h"
#include "common/base/variant.h"
#include "common/data/datapacket.h"

namespace tai {
namespace packetformat {

// Row states of the packet (the RowState attribute and the CHANGE_LOG
// triples): a bit set.
constexpr int kRowOriginal = 1;  // the original version of a modified row
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
constexpr int kRowModified = 8;  // the new version of a modified row

// Raise EDatabaseError "Not a data packet: ..." and "Cannot write the data
// packet: ...".
[[noreturn]] void NotAPacket(const std::string& what);
[[noreturn]] void CannotWrite(const std::string& what);
std::string Quoted(std::string_view s);

// --- text -------------------------------------------------------------------
bool NextUtf8Char(std::string_view s, size_t& i, uint32_t& cp);
bool IsValidUtf8(std::string_view s);
bool IsXmlChar(uint32_t cp);
bool IsStorableText(std::string_view s);
bool IsStorableFieldName(const std::string& name);
// Text as an attribute value between double quotes.
void AppendEscaped(std::string& out, std::string_view s);
bool Base64Decode(std::string_view text, std::string& out);

// --- field types ------------------------------------------------------------

// A field as the reader knows it: its definition and the integer range of
// its packet type.
struct PacketField {
  TFieldDef def;
  std::string typeName;  // as the packet names it, for messages
  int64_t minValue = std::numeric_limits<int64_t>::min();
  int64_t maxValue = std::numeric_limits<int64_t>::max();
};
bool IsTextKind(TFieldType t);
// Maps fieldtype (and SUBTYPE) to the field's type and integer range; false
// for a type the program does not hold.
bool TypeFromPacket(std::string_view fieldType, std::string_view subType, PacketField& f);
// The FIELD element the platform writes for a definition.
bool AppendFieldDef(std::string& out, const TFieldDef& def);

// --- values -----------------------------------------------------------------
bool ParseDigits(std::string_view s, size_t pos, size_t count, int& out);
bool ParseDate(std::string_view s, TDateTime& out);
bool ParseTime(std::string_view s, TDateTime& out);
bool ParseDateTime(std::string_view s, TDateTime& out);
bool ParseBoolean(std::string_view s, bool& out);
// The value of an attribute in its field's type; false when the text is not
// one.
bool ParseValue(const PacketField& f, std::string_view text, Variant& out);
std::string FloatText(double v);
bool DecodeStorableDateTime(TDateTime v, DateParts& p);
std::string DateText(const DateParts& p);
std::string TimeText(const DateParts& p);
// The attribute text of a value (unescaped); false for no value (null).
// Raises EDatabaseError for a value the field's packet type cannot hold.
bool ValueText(const TFieldDef& def, const Variant& value, std::string& text);

}  // namespace packetformat
}  // namespace tai
