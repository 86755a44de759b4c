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
#include "common/data/filterconditions.h"

namespace tai {

namespace {

// Parentheses, "not" and functions deeper than this are refused (the parser
// and the evaluation recurse once per level).
constexpr int kMaxNesting = 100;

using namespace filterdetail;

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
  Parser(std::string_view text, const TFilterExpression::FieldLookup& lookup, char wildcard, bool specialise)
      : text_(text), lookup_(lookup), any_(wildcard), one_(wildcard == '*' ? '?' : '_'), specialise_(specialise) {}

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
      if (specialise_ && FieldConstantCompareNode::Applies(left, right))
        return std::make_unique<FieldConstantCompareNode>(op, left.field, right, false,
                                                          std::make_unique<CompareNode>(op, left, right));
      if (specialise_ && FieldConstantCompareNode::Applies(right, left))
        return std::make_unique<FieldConstantCompareNode>(op, right.field, left, true,
                                                          std::make_unique<CompareNode>(op, left, right));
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
      auto node = std::make_unique<LikeNode>(std::move(left), std::move(pattern), any_, one_, negated);
      node->SetSpecialised(specialise_);
      return node;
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
  bool specialise_;  // conditions of common forms by their shortcuts
  std::vector<Token> tokens_;
  size_t next_ = 0;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(std::string_view text, const FieldLookup& lookup,
                                                            char wildcard) {
  Parser parser(text, lookup, wildcard, true);
  return std::make_unique<ParsedExpression>(parser.ParseAll());
}

std::unique_ptr<TFilterExpression> TFilterExpression::ParseGeneral(std::string_view text, const FieldLookup& lookup,
                                                                   char wildcard) {
  Parser parser(text, lookup, wildcard, false);
  return std::make_unique<ParsedExpression>(parser.ParseAll());
}

}  // namespace tai
