// The one dynamically typed value of the program: dataset cells, keys of the
// mapping engine, optional values of Aloha records and timeclock lines,
// settings and the arguments of Format.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/base/datetime.h"

namespace tai {

enum class VarType { Empty, Null, Boolean, Integer, Float, String, DateTime, Array };

class Variant {
 public:
  Variant() = default;  // unassigned (empty)
  Variant(bool v) : v_(v) {}
  Variant(int v) : v_(static_cast<int64_t>(v)) {}
  Variant(unsigned v) : v_(static_cast<int64_t>(v)) {}
  Variant(long v) : v_(static_cast<int64_t>(v)) {}
  Variant(long long v) : v_(static_cast<int64_t>(v)) {}
  Variant(double v) : v_(v) {}
  Variant(const char* v) : v_(std::string(v)) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(std::string_view v) : v_(std::string(v)) {}

  static Variant Null();
  static Variant DateTime(TDateTime value);
  static Variant Array(std::vector<Variant> items);

  VarType Type() const;
  bool IsEmpty() const { return Type() == VarType::Empty; }
  bool IsNull() const { return Type() == VarType::Null; }
  bool IsArray() const { return Type() == VarType::Array; }
  bool IsNumeric() const;  // boolean, integer, float or date-time
  // An optional value has a value when it is neither unassigned nor null.
  bool HasValue() const { return !IsEmpty() && !IsNull(); }

  // Conversions; each raises EConvertError when the value cannot be
  // converted (a string that is not a number, an array, null ...).
  bool AsBool() const;
  int64_t AsInt() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  // The value's text: "" for empty and null, "True"/"False", decimal
  // integers, floats in the general format, date-times as DateTimeToStr.
  std::string AsString() const;
  // The text of a string value without a copy (EConvertError for others).
  const std::string& StringRef() const;
  const std::vector<Variant>& Items() const;  // elements of an array

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct DateTimeValue {
    TDateTime days;
  };
  using Items_ = std::shared_ptr<const std::vector<Variant>>;
  std::variant<std::monostate, NullTag, bool, int64_t, double, std::string, DateTimeValue, Items_> v_;
};

// The variant comparison the program relies on: numbers (booleans, integers,
// floats, date-times) by value, strings exactly, a string against a number by
// the string's numeric value, arrays element by element. Empty and null equal
// only themselves.
bool operator==(const Variant& a, const Variant& b);

// If neither is empty or null, a == b; otherwise true exactly when both are
// empty or both are null.
bool VarEquals(const Variant& a, const Variant& b);

// A zero-based array of the elements of every array value and of every
// non-array value, in order.
Variant VarArrayConcat(const std::vector<Variant>& values);

// Order for sorting: empty and null first, then numbers by value, then
// strings (byte order, or ASCII case-insensitive when asked).
int VarCompare(const Variant& a, const Variant& b, bool caseInsensitive = false);

}  // namespace tai
