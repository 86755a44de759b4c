// Filter expressions: a small lexer, a recursive-descent parser with a
// nesting limit, and a tree of condition nodes evaluated for each row.
//
// Grammar (keywords and field names ignore letter case):
//   condition  := conjunction { "or" conjunction }
//   conjunction:= negation { "and" negation }
//   negation   := "not" negation | "(" condition ")" | predicate
//   predicate  := operand compare-op operand
//               | operand "is" [ "not" ] "null"
//               | operand [ "not" ] "like" 'pattern'
//               | operand                          (a boolean field, True, False)
//   operand    := field | [field name] | 'text' | [+|-] number | True | False
//               | Null | Upper "(" operand ")" | Lower "(" operand ")"
//   compare-op := "=" | "<>" | "<" | ">" | "<=" | ">="
//
// Values and comparisons:
// - A comparison or like with a null value (or the literal Null) is false,
//   whatever the operator; "not" of it is true, and "x not like p" is
//   "not (x like p)". "is null" is the way to ask for null. An empty text is
//   a value, not null.
// - Text compares byte by byte, or with ASCII letter case ignored when the
//   evaluation is case-insensitive.
// - Numbers compare by value (integers exactly); booleans compare as 0 and 1;
//   dates by their day count.
// - Text compared with a number, boolean or date is read as one: a number in
//   decimal notation, a boolean as True/False/T/F (any letter case), a date
//   in the short format M/d/yyyy with an optional time h:mm[:ss] [AM|PM], or
//   a time alone. A quoted literal compared with such a field is read once,
//   when the expression is parsed. Text that cannot be read that way is
//   "not equal": "=" and the orderings are false, "<>" is true.
// - "like" matches text (other values by their text); the wildcard given to
//   Parse stands for any characters, "_" (with "%") or "?" (with "*") for
//   one character. There is no escape character.
#include "common/data/filterexpression.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/base/datetime.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// Parentheses, "not" and functions deeper than this are refused (the parser
// and the evaluation recurse once per level).
constexpr int kMaxNesting = 100;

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

Value NumberValue(double d) {
  Value v;
  v.kind = Kind::Number;
  v.number = d;
  return v;
}

Value IntegerValue(int64_t i) {
  Value v;
  v.kind = Kind::Number;
  v.isInteger = true;
  v.integer = i;
  v.number = static_cast<double>(i);
  return v;
}

Value BooleanValue(bool b) {
  Value v;
  v.kind = Kind::Boolean;
  v.number = b ? 1 : 0;
  return v;
}

Value DateValue(double days) {
  Value v;
  v.kind = Kind::Date;
  v.number = days;
  return v;
}

Value TextValue(std::string_view text, Fold fold = Fold::None) {
  Value v;
  v.kind = Kind::Text;
  v.text = text;
  v.fold = fold;
  return v;
}

// The value of a cell; text is copied into `scratch`.
Value CellValue(const Variant& cell, std::string& scratch) {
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal notation only; integers are kept exactly when they fit.
std::optional<Value> ReadNumber(std::string_view text) {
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

std::optional<Value> ReadBoolean(std::string_view text) {
  std::string t = Trim(text);
  if (SameText(t, "True") || SameText(t, "T")) return BooleanValue(true);
  if (SameText(t, "False") || SameText(t, "F")) return BooleanValue(false);
  return std::nullopt;
}

// Reads up to `maxDigits` digits at `i`; false when there are none.
bool ReadDigits(std::string_view s, size_t& i, int maxDigits, int& out) {
  size_t start = i;
  out = 0;
  while (i < s.size() && IsDigit(s[i]) && static_cast<int>(i - start) < maxDigits) out = out * 10 + (s[i++] - '0');
  return i > start;
}

bool ReadChar(std::string_view s, size_t& i, char c) {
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
bool ReadTimeOfDay(std::string_view s, size_t i, double& out) {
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
std::optional<Value> ReadDate(std::string_view text) {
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
std::optional<Value> ReadAs(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::Number: return ReadNumber(text);
    case Kind::Boolean: return ReadBoolean(text);
    case Kind::Date: return ReadDate(text);
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Comparing

unsigned char MapChar(char c, Fold fold, bool caseInsensitive) {
  unsigned char u = static_cast<unsigned char>(c);
  if (caseInsensitive || fold == Fold::Lower) return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
  if (fold == Fold::Upper) return (u >= 'a' && u <= 'z') ? u - ('a' - 'A') : u;
  return u;
}

int CompareTexts(const Value& a, const Value& b, bool caseInsensitive) {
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
std::optional<int> CompareValues(const Value& a, const Value& b, bool caseInsensitive) {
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

bool Holds(CompareOp op, std::optional<int> c) {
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
size_t NextChar(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Iterative wildcard matching: on a mismatch, the last "any characters"
// wildcard takes one more character and matching resumes after it, so the
// work is at most text length times pattern length.
bool LikeMatch(const Value& text, std::string_view pattern, char any, char one, bool caseInsensitive) {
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
    std::string scratch;
    Value v = operand_.Get(row, scratch, true);
    bool matches = v.kind != Kind::Null && LikeMatch(v, pattern_, any_, one_, ci);
    return matches != negated_;
  }

 private:
  Operand operand_;
  std::string pattern_;
  char any_, one_;
  bool negated_;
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

// ---------------------------------------------------------------------------
// Lexer

enum class Tok { End, Name, BracketName, String, Number, Sign, Compare, LParen, RParen };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // a name, a string's content, a number, a sign or an operator
  size_t pos = 0;    // offset in the expression
  size_t length = 0;
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

Kind KindOfField(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo: return Kind::Text;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftBCD: return Kind::Number;
    case TFieldType::ftBoolean: return Kind::Boolean;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return Kind::Date;
    default: return Kind::Null;  // unknown: decided by each value
  }
}

class Parser {
 public:
  Parser(std::string_view text, const TFilterExpression::FieldLookup& lookup, char wildcard)
      : text_(text), lookup_(lookup), any_(wildcard), one_(wildcard == '*' ? '?' : '_') {}

  NodePtr ParseAll() {
    Tokenize();
    if (tokens_.size() == 1) return std::make_unique<ConstantNode>(true);  // blank: no filter
    NodePtr root = ParseOr();
    if (Peek().kind == Tok::RParen) Fail("has a \")\" without a matching \"(\"" + At(Peek()));
    if (Peek().kind != Tok::End) Unexpected(Peek());
    return root;
  }

 private:
  // --- errors --------------------------------------------------------------
  [[noreturn]] void Fail(const std::string& what) const {
    throw EDatabaseError("Filter expression \"" + std::string(text_) + "\" " + what);
  }
  static std::string At(size_t pos) { return " at position " + std::to_string(pos + 1); }
  static std::string At(const Token& t) { return At(t.pos); }
  std::string Source(const Token& t) const { return std::string(text_.substr(t.pos, t.length)); }
  [[noreturn]] void Unexpected(const Token& t) const {
    if (t.kind == Tok::End) Fail("is incomplete");
    Fail("has an unexpected \"" + Source(t) + "\"" + At(t));
  }

  // --- tokens --------------------------------------------------------------
  void Tokenize() {
    size_t i = 0;
    while (true) {
      while (i < text_.size() && IsBlankChar(text_[i])) ++i;
      Token t;
      t.pos = i;
      if (i >= text_.size()) {
        tokens_.push_back(t);
        return;
      }
      char c = text_[i];
      if (c == '\'') {
        t.kind = Tok::String;
        ++i;
        while (true) {
          if (i >= text_.size()) Fail("has an unterminated string starting" + At(t.pos));
          if (text_[i] == '\'') {
            if (i + 1 < text_.size() && text_[i + 1] == '\'') {
              t.text += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          t.text += text_[i++];
        }
      } else if (c == '[') {
        t.kind = Tok::BracketName;
        size_t close = text_.find(']', i + 1);
        if (close == std::string_view::npos) Fail("has an unterminated field name starting" + At(t.pos));
        t.text = std::string(text_.substr(i + 1, close - i - 1));
        i = close + 1;
      } else if (IsNameStart(c)) {
        t.kind = Tok::Name;
        while (i < text_.size() && IsNameChar(text_[i])) ++i;
        t.text = std::string(text_.substr(t.pos, i - t.pos));
      } else if (IsDigit(c) || (c == '.' && i + 1 < text_.size() && IsDigit(text_[i + 1]))) {
        t.kind = Tok::Number;
        while (i < text_.size() && IsDigit(text_[i])) ++i;
        if (i < text_.size() && text_[i] == '.') {
          ++i;
          while (i < text_.size() && IsDigit(text_[i])) ++i;
        }
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
          size_t j = i + 1;
          if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
          if (j < text_.size() && IsDigit(text_[j])) {
            i = j;
            while (i < text_.size() && IsDigit(text_[i])) ++i;
          }
        }
        if (i < text_.size() && IsNameChar(text_[i])) {
          while (i < text_.size() && IsNameChar(text_[i])) ++i;
          Fail("has an invalid number \"" + std::string(text_.substr(t.pos, i - t.pos)) + "\"" + At(t.pos));
        }
        t.text = std::string(text_.substr(t.pos, i - t.pos));
      } else if (c == '+' || c == '-') {
        t.kind = Tok::Sign;
        t.text = std::string(1, c);
        ++i;
      } else if (c == '=' || c == '<' || c == '>') {
        t.kind = Tok::Compare;
        ++i;
        if (i < text_.size() && ((c == '<' && (text_[i] == '>' || text_[i] == '=')) || (c == '>' && text_[i] == '=')))
          ++i;
        t.text = std::string(text_.substr(t.pos, i - t.pos));
      } else if (c == '(') {
        t.kind = Tok::LParen;
        ++i;
      } else if (c == ')') {
        t.kind = Tok::RParen;
        ++i;
      } else {
        Fail("has an unexpected character \"" + std::string(1, c) + "\"" + At(i));
      }
      t.length = i - t.pos;
      tokens_.push_back(std::move(t));
    }
  }

  const Token& Peek(size_t ahead = 0) const {
    size_t i = std::min(next_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token& Take() {
    const Token& t = Peek();
    if (next_ < tokens_.size() - 1) ++next_;
    return t;
  }
  bool IsWord(const Token& t, const char* word) const { return t.kind == Tok::Name && SameText(t.text, word); }
  bool TakeWord(const char* word) {
    if (!IsWord(Peek(), word)) return false;
    Take();
    return true;
  }
  bool IsReserved(const Token& t) const {
    static const char* const kWords[] = {"and", "or", "not", "like", "is", "null", "true", "false"};
    for (const char* w : kWords)
      if (IsWord(t, w)) return true;
    return false;
  }

  // Counts one level of nesting while alive.
  class Nesting {
   public:
    Nesting(Parser& parser, const Token& at) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting)
        parser_.Fail("is nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)" + At(at));
    }
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  // --- conditions ----------------------------------------------------------
  NodePtr ParseOr() {
    std::vector<NodePtr> parts;
    parts.push_back(ParseAnd());
    while (TakeWord("or")) parts.push_back(ParseAnd());
    if (parts.size() == 1) return std::move(parts[0]);
    return std::make_unique<OrNode>(std::move(parts));
  }

  NodePtr ParseAnd() {
    std::vector<NodePtr> parts;
    parts.push_back(ParseNot());
    while (TakeWord("and")) parts.push_back(ParseNot());
    if (parts.size() == 1) return std::move(parts[0]);
    return std::make_unique<AndNode>(std::move(parts));
  }

  NodePtr ParseNot() {
    const Token& t = Peek();
    if (IsWord(t, "not")) {
      Nesting level(*this, t);
      Take();
      return std::make_unique<NotNode>(ParseNot());
    }
    if (t.kind == Tok::LParen) {
      Nesting level(*this, t);
      size_t open = t.pos;
      Take();
      NodePtr inner = ParseOr();
      if (Peek().kind == Tok::End) Fail("lacks a \")\" for the \"(\"" + At(open));
      if (Peek().kind != Tok::RParen) Unexpected(Peek());
      Take();
      return inner;
    }
    return ParsePredicate();
  }

  NodePtr ParsePredicate() {
    Token start = Peek();
    Operand left = ParseOperand();
    const Token& t = Peek();
    if (t.kind == Tok::Compare) {
      CompareOp op = OpOf(Take().text);
      Operand right = ParseOperand();
      ReadLiteralFor(left, right);
      ReadLiteralFor(right, left);
      return std::make_unique<CompareNode>(op, std::move(left), std::move(right));
    }
    if (IsWord(t, "is")) {
      Take();
      bool negated = TakeWord("not");
      if (!IsWord(Peek(), "null")) Unexpected(Peek());
      Take();
      return std::make_unique<IsNullNode>(std::move(left), negated);
    }
    bool negated = false;
    if (IsWord(t, "not") && IsWord(Peek(1), "like")) {
      Take();
      negated = true;
    }
    if (IsWord(Peek(), "like")) {
      const Token& like = Take();
      if (Peek().kind == Tok::End) Fail("is incomplete");
      if (Peek().kind != Tok::String) Fail("needs a quoted pattern after \"like\"" + At(like));
      std::string pattern = Take().text;
      return std::make_unique<LikeNode>(std::move(left), std::move(pattern), any_, one_, negated);
    }
    // An operand alone: a boolean field or constant.
    if (left.kind == Kind::Boolean && left.fold == Fold::None) {
      if (left.IsConstant()) return std::make_unique<ConstantNode>(left.constant.number != 0);
      return std::make_unique<BooleanFieldNode>(left.field);
    }
    if (t.kind == Tok::End || IsWord(t, "and") || IsWord(t, "or") || t.kind == Tok::RParen)
      Fail("has \"" + TrimRight(text_.substr(start.pos, t.pos - start.pos)) + "\" where a condition is expected" +
           At(start));
    Unexpected(t);
  }

  static CompareOp OpOf(const std::string& op) {
    if (op == "=") return CompareOp::Eq;
    if (op == "<>") return CompareOp::Ne;
    if (op == "<") return CompareOp::Lt;
    if (op == ">") return CompareOp::Gt;
    if (op == "<=") return CompareOp::Le;
    return CompareOp::Ge;
  }

  // A quoted literal compared with a number, boolean or date field is read
  // as one now, not for every row.
  static void ReadLiteralFor(Operand& literal, const Operand& other) {
    if (!literal.IsConstant() || literal.kind != Kind::Text || other.IsConstant()) return;
    if (other.kind != Kind::Number && other.kind != Kind::Boolean && other.kind != Kind::Date) return;
    std::optional<Value> read = ReadAs(other.kind, literal.text);
    if (read) {
      literal.constant = *read;
    } else {
      literal.constant = Value{};
      literal.constant.kind = Kind::Unreadable;
    }
    literal.kind = literal.constant.kind;
  }

  // --- operands ------------------------------------------------------------
  Operand ParseOperand() {
    const Token& t = Take();
    Operand op;
    switch (t.kind) {
      case Tok::String:
        op.kind = Kind::Text;
        op.text = t.text;
        op.constant = TextValue({});
        return op;
      case Tok::Number: return NumberOperand(t, false);
      case Tok::Sign: {
        bool negative = t.text == "-";
        if (Peek().kind != Tok::Number) Unexpected(Peek().kind == Tok::End ? Peek() : t);
        return NumberOperand(Take(), negative);
      }
      case Tok::BracketName: return FieldOperand(t);
      case Tok::Name:
        if (IsWord(t, "true") || IsWord(t, "false")) {
          bool b = IsWord(t, "true");
          op.kind = Kind::Boolean;
          op.constant = BooleanValue(b);
          op.text = b ? "True" : "False";
          return op;
        }
        if (IsWord(t, "null")) return op;  // Null constant
        if ((IsWord(t, "upper") || IsWord(t, "lower")) && Peek().kind == Tok::LParen) return FunctionOperand(t);
        if (IsReserved(t)) Unexpected(t);
        return FieldOperand(t);
      default: Unexpected(t);
    }
  }

  Operand NumberOperand(const Token& t, bool negative) {
    std::string text = (negative ? "-" : "") + t.text;
    std::optional<Value> v = ReadNumber(text);
    if (!v || !std::isfinite(v->number)) Fail("has an invalid number \"" + text + "\"" + At(t));
    Operand op;
    op.kind = Kind::Number;
    op.constant = *v;
    op.text = text;
    return op;
  }

  Operand FieldOperand(const Token& t) {
    std::optional<TFilterExpression::FieldInfo> info = lookup_ ? lookup_(t.text) : std::nullopt;
    if (!info || info->index < 0)
      throw EDatabaseError("Unknown field \"" + t.text + "\" in filter expression \"" + std::string(text_) + "\"");
    Operand op;
    op.field = info->index;
    op.kind = KindOfField(info->type);
    return op;
  }

  // Upper(x) or Lower(x): the function name is taken, "(" is next.
  Operand FunctionOperand(const Token& name) {
    Nesting level(*this, name);
    Fold fold = IsWord(name, "upper") ? Fold::Upper : Fold::Lower;
    size_t open = Take().pos;
    Operand op = ParseOperand();
    if (Peek().kind == Tok::End) Fail("lacks a \")\" for the \"(\"" + At(open));
    if (Peek().kind != Tok::RParen) Unexpected(Peek());
    Take();
    if (op.IsConstant()) {
      if (op.kind == Kind::Null) return op;
      op.text = fold == Fold::Upper ? UpperCase(op.text) : LowerCase(op.text);
      op.kind = Kind::Text;
      op.constant = TextValue({});
      return op;
    }
    op.fold = fold;  // the outer function decides
    op.kind = Kind::Text;
    return op;
  }

  std::string_view text_;
  const TFilterExpression::FieldLookup& lookup_;
  char any_, one_;
  std::vector<Token> tokens_;
  size_t next_ = 0;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(std::string_view text, const FieldLookup& lookup,
                                                            char wildcard) {
  Parser parser(text, lookup, wildcard);
  return std::make_unique<ParsedExpression>(parser.ParseAll());
}

}  // namespace tai
