// The dataset layer: field types and fields (TField).

#include <algorithm>
#include <memory>

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/dataset.h"
#include "common/data/datasetinternal.h"

namespace tai {

using namespace datasetdetail;

// ---------------------------------------------------------------------------
// Field types

const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::ftUnknown: return "Unknown";
    case TFieldType::ftString: return "String";
    case TFieldType::ftFixedChar: return "FixedChar";
    case TFieldType::ftWideString: return "WideString";
    case TFieldType::ftSmallint: return "Smallint";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftLargeint: return "Largeint";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftMemo: return "Memo";
  }
  // Every enumerator returns inside the switch, so only a value cast from outside the enumeration
  // gets here.
  return "Unknown";
}

// A memo counts as a string type here and as a blob type in IsBlobType, so code that tests both
// must mind which test comes first.
bool IsStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString ||
         t == TFieldType::ftMemo;
}
bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftLargeint;
}
bool IsFloatType(TFieldType t) { return t == TFieldType::ftFloat || t == TFieldType::ftBCD; }
bool IsDateType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}
bool IsBlobType(TFieldType t) { return t == TFieldType::ftBlob || t == TFieldType::ftMemo; }

// Order and repeated names are kept: "Id; ;Name" gives "Id" and "Name", the blank entry being
// dropped after trimming.
std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> result;
  for (const std::string& part : SplitString(names, ';')) {
    std::string name = Trim(part);
    if (!name.empty()) result.push_back(std::move(name));
  }
  return result;
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet& dataSet, int index, const TFieldDef& def) : dataSet_(dataSet), index_(index), def_(def) {}

// An explicit width wins, then the length of a sized string, then 10. Size is used for string
// types only, because for a BCD field it holds decimals: a string of size 30 is 30 wide, a BCD of
// size 2 is 10 wide.
int TField::DisplayWidth() const {
  if (def_.DisplayWidth > 0) return def_.DisplayWidth;
  if (IsStringType(def_.DataType) && def_.Size > 0) return def_.Size;
  return 10;
}

// The dataset chooses the row through ActiveValues. No active row and an unassigned slot both read
// as Null, so callers meet a single form of "no value".
Variant TField::Value() const {
  const Variant* values = dataSet_.ActiveValues();
  if (!values) return Variant::Null();
  const Variant& v = values[index_];
  return v.IsEmpty() ? Variant::Null() : v;
}

Variant TField::Convert(const Variant& value) const {
  if (!value.HasValue()) return Variant::Null();
  const TFieldType t = def_.DataType;
  // Blobs are handled as text. The length is not compared with Size here, so a longer text passes
  // through whole.
  if (IsStringType(t) || t == TFieldType::ftBlob)
    return value.Type() == VarType::String ? value : Variant(value.AsString());
  if (IsIntegerType(t)) {
    int64_t v;
    if (value.Type() == VarType::String) {
      v = StrToInt64(Trim(value.AsString()));
    } else if (value.Type() == VarType::Float || value.Type() == VarType::DateTime) {
      double d = value.AsFloat();
      // A fraction is refused, not rounded: 3.0 survives the round trip through int64_t and
      // becomes 3, while 3.5 comes back as 3.0, differs and raises.
      if (d != static_cast<double>(static_cast<int64_t>(d)))
        throw EConvertError("'" + value.AsString() + "' is not a valid integer value");
      v = static_cast<int64_t>(d);
    } else {
      v = value.AsInt();
    }
    // The bounds follow the field type: 40000 lies within those of a Word but outside those of a
    // Smallint. A Largeint takes the 64-bit value as it is.
    switch (t) {
      case TFieldType::ftSmallint: return Variant(CheckedRange(v, -32768, 32767, value));
      case TFieldType::ftWord: return Variant(CheckedRange(v, 0, 65535, value));
      case TFieldType::ftInteger: return Variant(CheckedRange(v, INT32_MIN, INT32_MAX, value));
      default: return Variant(v);
    }
  }
  if (IsFloatType(t)) {
    if (value.Type() == VarType::String) return Variant(StrToFloat(value.AsString()));
    if (value.Type() == VarType::Boolean) throw EConvertError("'" + value.AsString() + "' is not a valid floating point value");
    return Variant(value.AsFloat());
  }
  if (t == TFieldType::ftBoolean) {
    if (value.Type() == VarType::String) {
      // Text is matched after trimming, and the words in any letter case: " t " gives true and "0"
      // gives false, while "yes" raises.
      const std::string s = Trim(value.AsString());
      if (SameText(s, "True") || SameText(s, "T") || s == "1") return Variant(true);
      if (SameText(s, "False") || SameText(s, "F") || s == "0") return Variant(false);
      throw EConvertError("'" + s + "' is not a valid boolean value");
    }
    return Variant(value.AsBool());
  }
  if (IsDateType(t)) {
    double d;
    if (value.Type() == VarType::String) {
      if (!TryStrToFloat(value.AsString(), d)) throw EConvertError("'" + value.AsString() + "' is not a valid date");
    } else if (value.Type() == VarType::Boolean) {
      throw EConvertError("'" + value.AsString() + "' is not a valid date");
    } else {
      d = value.AsFloat();
    }
    // A date field keeps whole days, rounding down. The cast alone cuts toward zero, so negative
    // values are shifted first: 2.75 becomes 2, and -1.25 becomes -2.2499999999 and then -2.
    if (t == TFieldType::ftDate) d = static_cast<double>(static_cast<int64_t>(d < 0 ? d - 0.9999999999 : d));
    return Variant::DateTime(d);
  }
  // Only ftUnknown is left at this point. A null never gets this far, so such a field can still be
  // cleared.
  DatabaseError("Field '" + def_.Name + "' is of an unknown type");
}

// The edit state is checked first, then ReadOnly, which also blocks Clear since that comes through
// here. If Convert throws, nothing has been assigned or notified and the slot keeps its old value.
void TField::SetValue(const Variant& value) {
  Variant* values = dataSet_.WritableValues();
  if (!values) DatabaseError("Dataset not in edit or insert mode");
  if (def_.ReadOnly) DatabaseError("Field '" + def_.Name + "' cannot be modified");
  if (value.Type() == VarType::String && (IsStringType(def_.DataType) || def_.DataType == TFieldType::ftBlob))
    values[index_] = value;  // a text for a text field as it is: what Convert gives, without its copy
  else
    values[index_] = Convert(value);
  // Passing this field lets listeners tell a change of one field from a change of the whole row.
  // It is sent even when the new value equals the old one.
  dataSet_.Notify(TDataEvent::RecordChange, this);
}

std::string TField::AsString() const { return DisplayText(Value()); }

std::string TField::DisplayText(const Variant& v) const {
  if (!v.HasValue()) return std::string();
  if (def_.DataType == TFieldType::ftDate) return DateToStr(v.AsFloat());
  // Zero is a real setting here (no decimals); only a negative one falls through to the general
  // text. AsString comes this way too, so with two decimals set, 1.239 loses its third decimal in
  // the text; read AsFloat where the full value matters.
  if (def_.DisplayDecimals >= 0 && (def_.DataType == TFieldType::ftFloat || def_.DataType == TFieldType::ftBCD))
    return FloatToStrFixed(v.AsFloat(), def_.DisplayDecimals);
  return v.AsString();
}

int64_t TField::AsInteger() const {
  // Null reads as 0 here, and as 0.0 or false in the accessors below, so a caller that must tell
  // null from a real zero has to ask IsNull.
  const Variant v = Value();
  return v.HasValue() ? v.AsInt() : 0;
}

double TField::AsFloat() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsFloat() : 0.0;
}

bool TField::AsBoolean() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsBool() : false;
}

TDateTime TField::AsDateTime() const {
  const Variant v = Value();
  return v.HasValue() ? v.AsDateTime() : 0.0;
}

}  // namespace tai
