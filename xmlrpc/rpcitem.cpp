/*
 * Holds one value in a few shared fields, with the kind deciding which of them counts. A setter
 * clears the item, then writes its kind and field; the matching getter goes through Require before
 * it reads. SetString and SetBase64 convert to the kept text before storing, AsString and AsBase64
 * convert back on every call, and the raw forms skip both conversions.
 */
#include "xmlrpc/rpcitem.h"

#include "common/base/commonfunctions.h"
#include "xmlrpc/mimebase64.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

// Works on the input alone, so the "&" of an entity just written is not escaped again. Text that
// is already escaped does get a second layer: "&lt;" becomes "&amp;lt;".
std::string RpcEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// One pass gives what replacing "&lt;", "&gt;", "&quot;", "&apos;" and then
// "&amp;" one after the other gives: no replacement produces an "&".
std::string RpcUnescape(std::string_view text) {
  static constexpr struct {
    std::string_view entity;
    char c;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        if (text.compare(i, e.entity.size(), e.entity) == 0) {
          out += e.c;
          // Skips the whole entity, so the new character is not read again: "&amp;lt;" gives
          // "&lt;" and not "<".
          i += e.entity.size();
          replaced = true;
          break;
        }
      }
    }
    // An "&" that starts none of the five entities, as in "&#39;" or a cut-off "&am", stays as it
    // is.
    if (!replaced) out += text[i++];
  }
  return out;
}

void TRpcItem::Clear() {
  type_ = TRpcDataType::None;
  integer_ = 0;
  number_ = 0;
  text_.clear();
  struct_.reset();
  array_.reset();
}

// The kind must match exactly, with no conversion: AsDouble on an integer item throws, and a
// cleared item fails every typed getter.
void TRpcItem::Require(TRpcDataType type, const char* message) const {
  if (type_ != type) throw EXmlRpcError(message);
}

void TRpcItem::SetString(std::string_view value) { SetStringRaw(RpcEscape(value)); }

void TRpcItem::SetStringRaw(std::string value) {
  // The value was taken by copy or move before this point, so passing the item's own AsStringRaw()
  // survives the clearing.
  Clear();
  type_ = TRpcDataType::String;
  text_ = std::move(value);
}

std::string TRpcItem::AsString() const { return RpcUnescape(AsStringRaw()); }

const std::string& TRpcItem::AsStringRaw() const {
  Require(TRpcDataType::String, "Item is not a string type");
  return text_;
}

void TRpcItem::SetInteger(int32_t value) {
  Clear();
  type_ = TRpcDataType::Integer;
  integer_ = value;
}

int32_t TRpcItem::AsInteger() const {
  Require(TRpcDataType::Integer, "Item is not an integer type");
  return integer_;
}

void TRpcItem::SetDouble(double value) {
  Clear();
  type_ = TRpcDataType::Double;
  number_ = value;
}

double TRpcItem::AsDouble() const {
  Require(TRpcDataType::Double, "Item is not a double type");
  return number_;
}

void TRpcItem::SetBoolean(bool value) {
  Clear();
  type_ = TRpcDataType::Boolean;
  // Shares the field with integers and error codes; the kind check keeps AsInteger from reading a
  // boolean.
  integer_ = value ? 1 : 0;
}

bool TRpcItem::AsBoolean() const {
  Require(TRpcDataType::Boolean, "Item is not a boolean type");
  return integer_ != 0;
}

void TRpcItem::SetDateTime(TDateTime value) {
  Clear();
  type_ = TRpcDataType::DateTime;
  number_ = value;
}

TDateTime TRpcItem::AsDateTime() const {
  Require(TRpcDataType::DateTime, "Item is not a date type");
  return number_;
}

void TRpcItem::SetBase64(std::string_view bytes) { SetBase64Raw(MimeBase64Encode(bytes)); }

// Reading and encoding finish before anything is cleared, so an exception from either leaves the
// old value in place.
void TRpcItem::SetBase64FromFile(const std::string& fileName) { SetBase64(ReadFileToString(fileName)); }

void TRpcItem::SetBase64Raw(std::string base64) {
  Clear();
  type_ = TRpcDataType::Base64;
  text_ = std::move(base64);
}

std::string TRpcItem::AsBase64() const { return MimeBase64Decode(AsBase64Raw()); }

const std::string& TRpcItem::AsBase64Raw() const {
  Require(TRpcDataType::Base64, "Item is not a base64 type");
  return text_;
}

// Keeps the pointer, not a copy, so later changes to the struct show here too.
void TRpcItem::SetStruct(std::shared_ptr<IRpcStruct> value) {
  Clear();
  type_ = TRpcDataType::Struct;
  struct_ = std::move(value);
}

std::shared_ptr<IRpcStruct> TRpcItem::AsStruct() const {
  Require(TRpcDataType::Struct, "Item is not a struct type");
  return struct_;
}

void TRpcItem::SetArray(std::shared_ptr<IRpcArray> value) {
  Clear();
  type_ = TRpcDataType::Array;
  array_ = std::move(value);
}

std::shared_ptr<IRpcArray> TRpcItem::AsArray() const {
  Require(TRpcDataType::Array, "Item is not an array type");
  return array_;
}

// The message is kept as given, without the escaping that SetString does, and ErrorMessage returns
// it unchanged.
void TRpcItem::SetError(int32_t code, std::string message) {
  Clear();
  type_ = TRpcDataType::Error;
  integer_ = code;
  text_ = std::move(message);
}

int32_t TRpcItem::ErrorCode() const {
  Require(TRpcDataType::Error, "Item is not an error type");
  return integer_;
}

const std::string& TRpcItem::ErrorMessage() const {
  Require(TRpcDataType::Error, "Item is not an error type");
  return text_;
}

}  // namespace tai
