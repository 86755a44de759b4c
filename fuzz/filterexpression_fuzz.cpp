// Any bytes as a filter expression over fields of every type: Parse either
// returns an expression or raises EDatabaseError quoting the text, and
// evaluating it on a few rows (nulls, long text, odd values) never fails and
// gives what the general evaluation (ParseGeneral) gives.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/exceptions.h"
#include "common/data/filterexpression.h"
#include "common/base/strutils.h"

namespace {

struct FieldSpec {
  const char* name;
  tai::TFieldType type;
};

const FieldSpec kFields[] = {
    {"S", tai::TFieldType::ftString},      {"C", tai::TFieldType::ftFixedChar},
    {"I", tai::TFieldType::ftInteger},     {"L", tai::TFieldType::ftLargeint},
    {"F", tai::TFieldType::ftFloat},       {"N", tai::TFieldType::ftBCD},
    {"B", tai::TFieldType::ftBoolean},     {"D", tai::TFieldType::ftDate},
    {"T", tai::TFieldType::ftTime},        {"DT", tai::TFieldType::ftDateTime},
    {"M", tai::TFieldType::ftMemo},        {"X", tai::TFieldType::ftUnknown},
    {"A B", tai::TFieldType::ftString},
};
constexpr int kFieldCount = sizeof(kFields) / sizeof(kFields[0]);

std::vector<std::vector<tai::Variant>> Rows() {
  using tai::Variant;
  const Variant n = Variant::Null();
  return {
      {"ab", "E01", 5, int64_t(9007199254740993LL), 12.5, 0.25, true, Variant::DateTime(45306),
       Variant::DateTime(0.4375), Variant::DateTime(45306.4375), "a much longer text than fits inline", n, "x y"},
      {n, n, n, n, n, n, n, n, n, n, n, n, n},
      {"", "12", -3, int64_t(-1), -0.0, 1e300, false, Variant::DateTime(-693593), Variant::DateTime(0),
       Variant::DateTime(2958465.99), "\xC3\xB6\xC3", 7, ""},
      // Values of other types than their fields, and a short row.
      {12, 3.5, "12", "x", "1e5", n, "True", "1/15/2024", 1, false, n, "T", 0},
      {"only one"},
      {std::nan(""), n, n, n, std::nan(""), std::nan(""), n, n, n, n, n, n, n},
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<tai::Variant>> rows = Rows();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const tai::TFilterExpression::FieldLookup lookup =
      [](std::string_view name) -> std::optional<tai::TFilterExpression::FieldInfo> {
    for (int i = 0; i < kFieldCount; ++i)
      if (tai::SameText(name, kFields[i].name)) return tai::TFilterExpression::FieldInfo{i, kFields[i].type};
    return std::nullopt;
  };
  std::unique_ptr<tai::TFilterExpression> filter;
  try {
    filter = tai::TFilterExpression::Parse(text, lookup, size % 2 == 0 ? '%' : '*');
  } catch (const tai::EDatabaseError& e) {
    // Every refusal quotes the expression; nothing else may escape.
    if (e.Message().find(text) == std::string::npos) __builtin_trap();
    return 0;
  }
  // Evaluation never raises, and the shortcuts agree with the general way.
  const auto general = tai::TFilterExpression::ParseGeneral(text, lookup, size % 2 == 0 ? '%' : '*');
  for (const auto& row : rows)
    for (const bool caseInsensitive : {false, true})
      if (filter->Evaluate(row, caseInsensitive) != general->Evaluate(row, caseInsensitive)) __builtin_trap();
  return 0;
}
