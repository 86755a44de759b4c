// How a parsed filter expression evaluates for a row: the values it
// compares, reading text as a number, boolean or date, comparing, like
// patterns, and the condition nodes the parser builds. Used by the parser
// (filterexpression.cpp) only; not for use outside common/data/.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/base/datetime.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/data/filterexpression.h"

namespace tai {
namespace filterdetail {

// ---------------------------------------------------------------------------
// Values while evaluating

enum class Kind : uint8_t { Null, Text, Number, Boolean, Date, Unreadable };
enum class Fold : uint8_t { None, Upper, Lower };

struct Value {
  Kind kind = Kind::Null;
  Fold fold = Fold::None;  // Upper or Lower applied to the text
  bool isInteger = false;  // a number held exactly in `integer`
  int64_t integer = 0;
  double number = 0;  // numbers, booleans (0/1) and dates (day count)
  std::string_view text;
};

inline Value NumberValue(double d) {
  Value v;
  v.kind = Kind::Number;
  v.number = d;
  return v;
}

inline Value IntegerValue(int64_t i) {
  Value v;
  v.kind = Kind::Number;
  v.isInteger = true;
  v.integer = i;
  v.number = static_cast<double>(i);
  return v;
}

inline Value BooleanValue(bool b) {
  Value v;
  v.kind = Kind::Boolean;
  v.number = b ? 1 : 0;
  return v;
}

inline Value DateValue(double days) {
  Value v;
  v.kind = Kind::Date;
  v.number = days;
  return v;
}

inline Value TextValue(std::string_view text, Fold fold = Fold::None) {
  Value v;
  v.kind = Kind::Text;
  v.text = text;
  v.fold = fold;
  return v;
}

// The value of a cell; text is copied into `scratch`.
inline Value CellValue(const Variant& cell, std::string& scratch) {
  switch (cell.Type()) {
    case VarType::Boolean: return BooleanValue(cell.AsBool());
    case VarType::Integer: return IntegerValue(cell.AsInt());
    case VarType::Float: return NumberValue(cell.AsFloat());
    case VarType::DateTime: return DateValue(cell.AsDateTime());
    case VarType::String:
      (void)scratch;
      return TextValue(cell.StringRef());
    default: return Value{};  // unassigned, null (an array is no cell value)
  }
}

// ---------------------------------------------------------------------------
// Reading text as a number, boolean or date

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal notation only; integers are kept exactly when they fit.
inline std::optional<Value> ReadNumber(std::string_view text) {
  double d;
  if (!TryStrToFloat(text, d)) return std::nullopt;
  std::string t = Trim(text);
  bool integral = true;
  for (size_t i = 0; i < t.size(); ++i)
    if (!IsDigit(t[i]) && !(i == 0 && (t[i] == '+' || t[i] == '-'))) integral = false;
  int64_t i;
  if (integral && TryStrToInt64(t, i)) return IntegerValue(i);
  return NumberValue(d);
}

inline std::optional<Value> ReadBoolean(std::string_view text) {
  std::string t = Trim(text);
  if (SameText(t, "True") || SameText(t, "T")) return BooleanValue(true);
  if (SameText(t, "False") || SameText(t, "F")) return BooleanValue(false);
  return std::nullopt;
}

// Reads up to `maxDigits` digits at `i`; false when there are none.
inline bool ReadDigits(std::string_view s, size_t& i, int maxDigits, int& out) {
  size_t start = i;
  out = 0;
  while (i < s.size() && IsDigit(s[i]) && static_cast<int>(i - start) < maxDigits) out = out * 10 + (s[i++] - '0');
  return i > start;
}

inline bool ReadChar(std::string_view s, size_t& i, char c) {
  if (i < s.size() && s[i] == c) {
    ++i;
    return true;
  }
  return false;
}

void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

// "h:mm[:ss] [AM|PM]" from `i` to the end.
inline bool ReadTimeOfDay(std::string_view s, size_t i, double& out) {
  int hour, minute, second = 0;
  if (!ReadDigits(s, i, 2, hour) || !ReadChar(s, i, ':') || !ReadDigits(s, i, 2, minute)) return false;
  if (ReadChar(s, i, ':') && !ReadDigits(s, i, 2, second)) return false;
  SkipBlanks(s, i);
  if (i + 2 == s.size() && (s[i + 1] == 'M' || s[i + 1] == 'm')) {
    bool pm = s[i] == 'P' || s[i] == 'p';
    if (!pm && s[i] != 'A' && s[i] != 'a') return false;
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + (pm ? 12 : 0);
    i += 2;
  }
  if (i != s.size() || hour > 23 || minute > 59 || second > 59) return false;
  out = EncodeTime(hour, minute, second, 0);
  return true;
}

// The short date "M/d/yyyy" with an optional time, or a time alone.
inline std::optional<Value> ReadDate(std::string_view text) {
  std::string t = Trim(text);
  std::string_view s = t;
  size_t i = 0;
  double time = 0;
  if (s.find('/') == std::string_view::npos) {
    if (!ReadTimeOfDay(s, 0, time)) return std::nullopt;
    return DateValue(time);
  }
  int month, day, year;
  if (!ReadDigits(s, i, 2, month) || !ReadChar(s, i, '/') || !ReadDigits(s, i, 2, day) ||
      !ReadChar(s, i, '/') || !ReadDigits(s, i, 4, year) || !IsValidDate(year, month, day))
    return std::nullopt;
  if (i < s.size()) {
    if (s[i] != ' ') return std::nullopt;
    SkipBlanks(s, i);
    if (!ReadTimeOfDay(s, i, time)) return std::nullopt;
  }
  return DateValue(EncodeDate(year, month, day) + time);
}

// Text read as the given kind.
inline std::optional<Value> ReadAs(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::Number: return ReadNumber(text);
    case Kind::Boolean: return ReadBoolean(text);
    case Kind::Date: return ReadDate(text);
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Comparing

inline unsigned char MapChar(char c, Fold fold, bool caseInsensitive) {
  unsigned char u = static_cast<unsigned char>(c);
  if (caseInsensitive || fold == Fold::Lower) return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
  if (fold == Fold::Upper) return (u >= 'a' && u <= 'z') ? u - ('a' - 'A') : u;
  return u;
}

inline int CompareTexts(const Value& a, const Value& b, bool caseInsensitive) {
  size_t n = std::min(a.text.size(), b.text.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = MapChar(a.text[i], a.fold, caseInsensitive);
    unsigned char y = MapChar(b.text[i], b.fold, caseInsensitive);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.text.size() == b.text.size()) return 0;
  return a.text.size() < b.text.size() ? -1 : 1;
}

// <0, 0 or >0; nothing when the two cannot be compared. Neither is null.
inline std::optional<int> CompareValues(const Value& a, const Value& b, bool caseInsensitive) {
  if (a.kind == Kind::Unreadable || b.kind == Kind::Unreadable) return std::nullopt;
  if (a.kind == Kind::Text && b.kind == Kind::Text) return CompareTexts(a, b, caseInsensitive);
  if (a.kind == Kind::Text) {
    std::optional<Value> read = ReadAs(b.kind, a.text);
    if (!read) return std::nullopt;
    return CompareValues(*read, b, caseInsensitive);
  }
  if (b.kind == Kind::Text) {
    std::optional<Value> read = ReadAs(a.kind, b.text);
    if (!read) return std::nullopt;
    return CompareValues(a, *read, caseInsensitive);
  }
  if (a.isInteger && b.isInteger) return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
  if (std::isnan(a.number) || std::isnan(b.number)) return std::nullopt;
  return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

inline bool Holds(CompareOp op, std::optional<int> c) {
  if (!c) return op == CompareOp::Ne;  // values that cannot be compared differ
  switch (op) {
    case CompareOp::Eq: return *c == 0;
    case CompareOp::Ne: return *c != 0;
    case CompareOp::Lt: return *c < 0;
    case CompareOp::Gt: return *c > 0;
    case CompareOp::Le: return *c <= 0;
    case CompareOp::Ge: return *c >= 0;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Like patterns

// The position after the character at `i` (a UTF-8 sequence counts as one).
inline size_t NextChar(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Iterative wildcard matching: on a mismatch, the last "any characters"
// wildcard takes one more character and matching resumes after it, so the
// work is at most text length times pattern length.
inline bool LikeMatch(const Value& text, std::string_view pattern, char any, char one, bool caseInsensitive) {
  std::string_view s = text.text;
  size_t si = 0, pi = 0;
  size_t starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < pattern.size() && pattern[pi] == any) {
      starP = ++pi;
      starS = si;
    } else if (pi < pattern.size() && pattern[pi] == one) {
      si = NextChar(s, si);
      ++pi;
    } else if (pi < pattern.size() &&
               MapChar(pattern[pi], Fold::None, caseInsensitive) == MapChar(s[si], text.fold, caseInsensitive)) {
      ++si;
      ++pi;
    } else if (starP != std::string_view::npos) {
      starS = NextChar(s, starS);
      si = starS;
      pi = starP;
    } else {
      return false;
    }
  }
  while (pi < pattern.size() && pattern[pi] == any) ++pi;
  return pi == pattern.size();
}

// ---------------------------------------------------------------------------
// Operands and condition nodes

// A field (possibly under Upper/Lower) or a constant.
struct Operand {
  int field = -1;          // the field's index; -1 for a constant
  Fold fold = Fold::None;  // for a field: Upper/Lower of its text
  // What it holds: the field's kind (Text under a fold; Null for a field of
  // unknown type, decided by each value) or the constant's.
  Kind kind = Kind::Null;
  Value constant;          // a constant's value; its text lives in `text`
  std::string text;        // a constant's text form

  bool IsConstant() const { return field < 0; }

  // The value for a row. With `asText`, every value but null comes as text.
  Value Get(std::span<const Variant> row, std::string& scratch, bool asText) const {
    if (IsConstant()) {
      if (constant.kind == Kind::Null) return constant;
      if (asText) return TextValue(text);
      Value v = constant;
      if (v.kind == Kind::Text) v.text = text;
      return v;
    }
    if (static_cast<size_t>(field) >= row.size()) return Value{};
    const Variant& cell = row[field];
    Value v = CellValue(cell, scratch);
    if (v.kind == Kind::Null) return v;
    if (v.kind != Kind::Text && (asText || fold != Fold::None)) {
      scratch = cell.AsString();
      v = TextValue(scratch);
    }
    v.fold = fold;
    return v;
  }
};

class Node {
 public:
  virtual ~Node() = default;
  virtual bool Test(std::span<const Variant> row, bool caseInsensitive) const = 0;
};

using NodePtr = std::unique_ptr<Node>;

class ConstantNode : public Node {
 public:
  explicit ConstantNode(bool value) : value_(value) {}
  bool Test(std::span<const Variant>, bool) const override { return value_; }

 private:
  bool value_;
};

class AndNode : public Node {
 public:
  explicit AndNode(std::vector<NodePtr> parts) : parts_(std::move(parts)) {}
  bool Test(std::span<const Variant> row, bool ci) const override {
    for (const NodePtr& part : parts_)
      if (!part->Test(row, ci)) return false;
    return true;
  }

 private:
  std::vector<NodePtr> parts_;
};

class OrNode : public Node {
 public:
  explicit OrNode(std::vector<NodePtr> parts) : parts_(std::move(parts)) {}
  bool Test(std::span<const Variant> row, bool ci) const override {
    for (const NodePtr& part : parts_)
      if (part->Test(row, ci)) return true;
    return false;
  }

 private:
  std::vector<NodePtr> parts_;
};

class NotNode : public Node {
 public:
  explicit NotNode(NodePtr part) : part_(std::move(part)) {}
  bool Test(std::span<const Variant> row, bool ci) const override { return !part_->Test(row, ci); }

 private:
  NodePtr part_;
};

class CompareNode : public Node {
 public:
  CompareNode(CompareOp op, Operand left, Operand right)
      : op_(op), left_(std::move(left)), right_(std::move(right)) {}
  bool Test(std::span<const Variant> row, bool ci) const override {
    std::string leftText, rightText;
    Value a = left_.Get(row, leftText, false);
    if (a.kind == Kind::Null) return false;
    Value b = right_.Get(row, rightText, false);
    if (b.kind == Kind::Null) return false;
    return Holds(op_, CompareValues(a, b, ci));
  }

 private:
  CompareOp op_;
  Operand left_, right_;
};

// A field compared with a constant, the most common condition: a number,
// boolean or date field against a number (or a literal read as one), a text
// field against a quoted text. Values of the kinds expected are compared
// straight from the cell; anything else (a null, text in a number field, a
// number in a text field) goes the general way.
class FieldConstantCompareNode : public Node {
 public:
  // `general` is the same comparison; `constantLeft` when the constant is
  // its left operand.
  FieldConstantCompareNode(CompareOp op, int field, const Operand& constant, bool constantLeft,
                           std::unique_ptr<CompareNode> general)
      : op_(op),
        field_(field),
        constantLeft_(constantLeft),
        constantKind_(constant.constant.kind),
        constantIsInteger_(constant.constant.isInteger),
        integer_(constant.constant.integer),
        number_(constant.constant.number),
        text_(constant.text),
        general_(std::move(general)) {}

  // Whether the node applies: a field without Upper/Lower against a
  // constant that is not null.
  static bool Applies(const Operand& field, const Operand& constant) {
    return !field.IsConstant() && field.fold == Fold::None && constant.IsConstant() &&
           constant.constant.kind != Kind::Null;
  }

  bool Test(std::span<const Variant> row, bool ci) const override {
    if (static_cast<size_t>(field_) >= row.size()) return false;
    const Variant& cell = row[field_];
    std::optional<int> c;
    switch (cell.Type()) {
      case VarType::Empty:
      case VarType::Null: return false;
      case VarType::Integer:
        if (!IsNumeric()) return general_->Test(row, ci);
        c = CompareNumber(true, cell.AsInt(), 0);
        break;
      case VarType::Float:
        if (!IsNumeric()) return general_->Test(row, ci);
        c = CompareNumber(false, 0, cell.AsFloat());
        break;
      case VarType::DateTime:
        if (!IsNumeric()) return general_->Test(row, ci);
        c = CompareNumber(false, 0, cell.AsDateTime());
        break;
      case VarType::Boolean:
        if (!IsNumeric()) return general_->Test(row, ci);
        c = CompareNumber(false, 0, cell.AsBool() ? 1 : 0);
        break;
      case VarType::String:
        if (constantKind_ == Kind::Unreadable) {
          c = std::nullopt;
          break;
        }
        if (constantKind_ != Kind::Text) return general_->Test(row, ci);
        c = CompareTexts(TextValue(cell.StringRef()), TextValue(text_), ci);
        break;
      default: return false;  // an array is no cell value
    }
    if (c && constantLeft_) c = -*c;
    return Holds(op_, c);
  }

 private:
  bool IsNumeric() const {
    return constantKind_ == Kind::Number || constantKind_ == Kind::Boolean || constantKind_ == Kind::Date ||
           constantKind_ == Kind::Unreadable;
  }
  // The cell's number (exact when `isInteger`) against the constant.
  std::optional<int> CompareNumber(bool isInteger, int64_t integer, double number) const {
    if (constantKind_ == Kind::Unreadable) return std::nullopt;
    if (isInteger && constantIsInteger_) return integer < integer_ ? -1 : integer > integer_ ? 1 : 0;
    if (isInteger) number = static_cast<double>(integer);
    if (std::isnan(number) || std::isnan(number_)) return std::nullopt;
    return number < number_ ? -1 : number > number_ ? 1 : 0;
  }

  CompareOp op_;
  int field_;
  bool constantLeft_;
  Kind constantKind_;
  bool constantIsInteger_;
  int64_t integer_;
  double number_;  // numbers, booleans (0/1) and dates (day count)
  std::string text_;
  std::unique_ptr<CompareNode> general_;
};

class IsNullNode : public Node {
 public:
  IsNullNode(Operand operand, bool negated) : operand_(std::move(operand)), negated_(negated) {}
  bool Test(std::span<const Variant> row, bool) const override {
    bool isNull;
    if (operand_.IsConstant())
      isNull = operand_.constant.kind == Kind::Null;
    else
      isNull = static_cast<size_t>(operand_.field) >= row.size() || !row[operand_.field].HasValue();
    return isNull != negated_;
  }

 private:
  Operand operand_;
  bool negated_;
};

class LikeNode : public Node {
 public:
  LikeNode(Operand operand, std::string pattern, char any, char one, bool negated)
      : operand_(std::move(operand)), pattern_(std::move(pattern)), any_(any), one_(one), negated_(negated) {}
  bool Test(std::span<const Variant> row, bool ci) const override {
    if (specialised_ && !operand_.IsConstant() && operand_.fold == Fold::None &&
        static_cast<size_t>(operand_.field) < row.size() && row[operand_.field].Type() == VarType::String) {
      // A text cell as it is: no value to build.
      const std::string& text = row[operand_.field].StringRef();
      const bool matches = contains_ ? Contains(text, ci) : LikeMatch(TextValue(text), pattern_, any_, one_, ci);
      return matches != negated_;
    }
    std::string scratch;
    Value v = operand_.Get(row, scratch, true);
    bool matches = v.kind != Kind::Null && LikeMatch(v, pattern_, any_, one_, ci);
    return matches != negated_;
  }

  // Evaluates every row through the general match (for tests holding the
  // shortcuts to it).
  void SetSpecialised(bool specialised) { specialised_ = specialised; }

 private:
  // Whether the pattern is "any characters, a plain text, any characters"
  // whose first byte starts a character: it matches exactly the texts that
  // hold that plain text.
  bool IsContains() const {
    if (pattern_.size() < 3 || pattern_.front() != any_ || pattern_.back() != any_) return false;
    for (size_t i = 1; i + 1 < pattern_.size(); ++i)
      if (pattern_[i] == any_ || pattern_[i] == one_) return false;
    return (static_cast<unsigned char>(pattern_[1]) & 0xC0) != 0x80;
  }

  bool Contains(std::string_view text, bool ci) const {
    const std::string_view part = std::string_view(pattern_).substr(1, pattern_.size() - 2);
    if (!ci) return text.find(part) != std::string_view::npos;
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
      size_t i = 0;
      while (i < part.size() && MapChar(text[at + i], Fold::None, true) == MapChar(part[i], Fold::None, true)) ++i;
      if (i == part.size()) return true;
    }
    return false;
  }

  Operand operand_;
  std::string pattern_;
  char any_, one_;
  bool negated_;
  bool specialised_ = true;
  bool contains_ = IsContains();
};

// A boolean field standing alone as a condition.
class BooleanFieldNode : public Node {
 public:
  explicit BooleanFieldNode(int field) : field_(field) {}
  bool Test(std::span<const Variant> row, bool) const override {
    if (static_cast<size_t>(field_) >= row.size()) return false;
    const Variant& cell = row[field_];
    return cell.Type() == VarType::Boolean && cell.AsBool();
  }

 private:
  int field_;
};

class ParsedExpression : public TFilterExpression {
 public:
  explicit ParsedExpression(NodePtr root) : root_(std::move(root)) {}
  bool Evaluate(std::span<const Variant> row, bool caseInsensitive) const override {
    return root_->Test(row, caseInsensitive);
  }

 private:
  NodePtr root_;
};

}  // namespace filterdetail
}  // namespace tai
