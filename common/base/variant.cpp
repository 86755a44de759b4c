/*
 * Implements a value that carries its own type, held in a std::variant. Type derives the kind from
 * the active alternative, and the conversions and comparisons branch on it. Equality and sorting
 * follow different rules: equality may match a string with a number, while sorting keeps kinds in
 * separate groups.
 */
#include "common/base/variant.h"

#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

Variant Variant::Null() {
  Variant v;
  v.v_ = NullTag{};
  return v;
}

Variant Variant::DateTime(TDateTime value) {
  Variant v;
  v.v_ = DateTimeValue{value};
  return v;
}

// The elements are held as a shared constant vector, so copying an array variant copies a pointer,
// and no copy can change the elements under another.
Variant Variant::Array(std::vector<Variant> items) {
  Variant v;
  v.v_ = std::make_shared<const std::vector<Variant>>(std::move(items));
  return v;
}

// The numbers follow the order of the alternatives in v_. A type added or moved there must be
// matched here, or values are taken for the wrong kind.
VarType Variant::Type() const {
  switch (v_.index()) {
    case 0: return VarType::Empty;
    case 1: return VarType::Null;
    case 2: return VarType::Boolean;
    case 3: return VarType::Integer;
    case 4: return VarType::Float;
    case 5: return VarType::String;
    case 6: return VarType::DateTime;
    default: return VarType::Array;
  }
}

bool Variant::IsNumeric() const {
  VarType t = Type();
  return t == VarType::Boolean || t == VarType::Integer || t == VarType::Float || t == VarType::DateTime;
}

namespace {
[[noreturn]] void CannotConvert(const Variant& v, const char* to) {
  throw EConvertError(std::string("Could not convert variant of type (") +
                      (v.IsEmpty() ? "Empty" : v.IsNull() ? "Null" : v.IsArray() ? "Array" : "Value") +
                      ") into type (" + to + ")");
}
}  // namespace

// "True" and "False" are recognized in any letter case before the text is tried as a number, so
// "0" is false and "2" is true. A date-time is refused, although IsNumeric counts it as a number.
bool Variant::AsBool() const {
  switch (Type()) {
    case VarType::Boolean: return std::get<bool>(v_);
    case VarType::Integer: return std::get<int64_t>(v_) != 0;
    case VarType::Float: return std::get<double>(v_) != 0;
    case VarType::String: {
      const std::string& s = std::get<std::string>(v_);
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      return StrToFloat(s) != 0;
    }
    default: CannotConvert(*this, "Boolean");
  }
}

// True converts to -1, here and in AsFloat, so a true value equals the integer -1 and not 1.
int64_t Variant::AsInt() const {
  switch (Type()) {
    case VarType::Boolean: return std::get<bool>(v_) ? -1 : 0;
    case VarType::Integer: return std::get<int64_t>(v_);
    case VarType::Float: return static_cast<int64_t>(RoundHalfEven(std::get<double>(v_)));
    case VarType::DateTime: return static_cast<int64_t>(RoundHalfEven(std::get<DateTimeValue>(v_).days));
    case VarType::String: return StrToInt64(std::get<std::string>(v_));
    default: CannotConvert(*this, "Int64");
  }
}

double Variant::AsFloat() const {
  switch (Type()) {
    case VarType::Boolean: return std::get<bool>(v_) ? -1.0 : 0.0;
    case VarType::Integer: return static_cast<double>(std::get<int64_t>(v_));
    case VarType::Float: return std::get<double>(v_);
    case VarType::DateTime: return std::get<DateTimeValue>(v_).days;
    case VarType::String: return StrToFloat(std::get<std::string>(v_));
    default: CannotConvert(*this, "Double");
  }
}

// A string is read as a number of days, not as a written date. Booleans are numeric but refused
// here; empty, null and arrays fail the IsNumeric test.
TDateTime Variant::AsDateTime() const {
  if (Type() == VarType::String) return StrToFloat(std::get<std::string>(v_));
  if (Type() == VarType::Boolean || !IsNumeric()) CannotConvert(*this, "Date");
  return AsFloat();
}

// Empty and null give an empty text here, whereas the other conversions raise for them.
std::string Variant::AsString() const {
  switch (Type()) {
    case VarType::Empty:
    case VarType::Null: return std::string();
    case VarType::Boolean: return std::get<bool>(v_) ? "True" : "False";
    case VarType::Integer: return std::to_string(std::get<int64_t>(v_));
    case VarType::Float: return FloatToStr(std::get<double>(v_));
    case VarType::String: return std::get<std::string>(v_);
    case VarType::DateTime: return DateTimeToStr(std::get<DateTimeValue>(v_).days);
    default: CannotConvert(*this, "String");
  }
}

// The reference points into this variant and ends with it or with its next assignment.
const std::string& Variant::StringRef() const {
  if (Type() != VarType::String) CannotConvert(*this, "String");
  return std::get<std::string>(v_);
}

// The reference stays valid as long as some variant still shares this array.
const std::vector<Variant>& Variant::Items() const {
  if (!IsArray()) throw EConvertError("Variant is not an array");
  return *std::get<Items_>(v_);
}

namespace {

// Reports failure instead of raising, so comparing a number with arbitrary text is simply unequal.
bool TryNumber(const Variant& v, double& out) {
  if (v.IsNumeric()) {
    out = v.AsFloat();
    return true;
  }
  if (v.Type() == VarType::String) return TryStrToFloat(v.AsString(), out);
  return false;
}

bool IsExactInteger(const Variant& v) { return v.Type() == VarType::Integer; }

}  // namespace

bool operator==(const Variant& a, const Variant& b) {
  VarType ta = a.Type(), tb = b.Type();
  // Settled first, because empty and null have no number to compare: an empty value equals neither
  // null nor "".
  if (ta == VarType::Empty || tb == VarType::Empty || ta == VarType::Null || tb == VarType::Null)
    return ta == tb;
  if (ta == VarType::Array || tb == VarType::Array) {
    if (ta != tb) return false;
    const auto& ia = a.Items();
    const auto& ib = b.Items();
    if (ia.size() != ib.size()) return false;
    for (size_t i = 0; i < ia.size(); ++i)
      if (!(ia[i] == ib[i])) return false;
    return true;
  }
  // Two strings are not read as numbers: "1" and "1.5" each can equal a number, but "1.5" and
  // "1.50" differ from each other.
  if (ta == VarType::String && tb == VarType::String) return a.StringRef() == b.StringRef();
  // Compared as integers, since a double has only 53 bits of precision: 9007199254740993 and
  // 9007199254740992 would come out equal.
  if (IsExactInteger(a) && IsExactInteger(b)) return a.AsInt() == b.AsInt();
  double x, y;
  if (!TryNumber(a, x) || !TryNumber(b, y)) return false;
  return x == y;
}

bool VarEquals(const Variant& a, const Variant& b) {
  if (a.HasValue() && b.HasValue()) return a == b;
  return (a.IsEmpty() && b.IsEmpty()) || (a.IsNull() && b.IsNull());
}

// Flattens one level only: an array that is itself an element of one of the values stays a single
// element.
Variant VarArrayConcat(const std::vector<Variant>& values) {
  std::vector<Variant> items;
  for (const Variant& v : values) {
    if (v.IsArray()) items.insert(items.end(), v.Items().begin(), v.Items().end());
    else items.push_back(v);
  }
  return Variant::Array(std::move(items));
}

int VarCompare(const Variant& a, const Variant& b, bool caseInsensitive) {
  // Sorting compares mostly strings with strings: straight to them.
  if (a.Type() == VarType::String && b.Type() == VarType::String) {
    if (caseInsensitive) return CompareText(a.StringRef(), b.StringRef());
    const int c = a.StringRef().compare(b.StringRef());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Values of different rank are ordered by rank alone, so the string "5" sorts after the number
  // 10, and even after the number 5 that operator== may hold equal to it.
  auto rank = [](const Variant& v) {
    switch (v.Type()) {
      case VarType::Empty: return 0;
      case VarType::Null: return 1;
      case VarType::Boolean:
      case VarType::Integer:
      case VarType::Float:
      case VarType::DateTime: return 2;
      case VarType::String: return 3;
      default: return 4;
    }
  };
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 2: {
      // Two integers avoid the rounding of a conversion to double; a mixed pair is compared as
      // doubles, with true as -1.
      if (IsExactInteger(a) && IsExactInteger(b)) {
        int64_t x = a.AsInt(), y = b.AsInt();
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      double x = a.AsFloat(), y = b.AsFloat();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: {
      if (caseInsensitive) return CompareText(a.StringRef(), b.StringRef());
      int c = a.StringRef().compare(b.StringRef());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // The first differing element decides, and if there is none the shorter array comes first:
    // [1,2] before [1,2,0], and both before [1,3].
    case 4: {
      const auto& ia = a.Items();
      const auto& ib = b.Items();
      for (size_t i = 0; i < ia.size() && i < ib.size(); ++i) {
        int c = VarCompare(ia[i], ib[i], caseInsensitive);
        if (c != 0) return c;
      }
      return ia.size() < ib.size() ? -1 : (ia.size() > ib.size() ? 1 : 0);
    }
    // Ranks 0 and 1 have nothing further to compare: two empty values tie, and so do two nulls.
    default: return 0;
  }
}

}  // namespace tai
