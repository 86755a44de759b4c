// Filter expressions of the datasets: comparisons (=, <>, <, >, <=, >=) of
// fields and literals (quoted strings, numbers, True, False, Null),
// "is [not] null", "[not] like" with wildcards, "and", "or", "not",
// parentheses and the functions Upper and Lower; constant terms such as
// 1=1. Parsed once, evaluated for each row.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/data/dataset.h"

namespace tai {

class TFilterExpression {
 public:
  struct FieldInfo {
    int index;
    TFieldType type;
  };
  // The field of a name (letter case ignored), or nothing when the name is
  // not a field.
  using FieldLookup = std::function<std::optional<FieldInfo>(std::string_view name)>;

  virtual ~TFilterExpression() = default;

  // Parses the text; a malformed expression (or an unknown field name)
  // raises EDatabaseError whose message quotes the text. `wildcard` is the
  // "any characters" character of like patterns ("%" or "*"); "_" (with
  // "%") or "?" (with "*") stands for one character.
  static std::unique_ptr<TFilterExpression> Parse(std::string_view text, const FieldLookup& lookup,
                                                  char wildcard);

  // The same, with every condition evaluated the general way, none by the
  // shortcuts for common forms (a field against a constant, a text field
  // against a pattern); both must give the same results, which tests hold
  // them to.
  static std::unique_ptr<TFilterExpression> ParseGeneral(std::string_view text, const FieldLookup& lookup,
                                                         char wildcard);

  // Whether a row (its values in field order, each in its field's type)
  // passes. With caseInsensitive, text comparisons and like ignore ASCII
  // letter case.
  virtual bool Evaluate(std::span<const Variant> row, bool caseInsensitive) const = 0;
};

}  // namespace tai
