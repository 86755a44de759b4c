// Text formatting and number conversion, with the platform's rules: the
// printf-style Format over variants behind every quoted message and the
// logger's Fmt operations, the general float format with 15 significant
// digits, and the integer and float parsers with their error messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/variant.h"

namespace tai {

// Format(fmt, args): "%" [index ":"] ["-"] [width] ["." precision] type,
// with width, precision and index also given as "*" (taken from the
// arguments). Types: d (integer; precision = least digits), u, x (upper-case
// hexadecimal), f (fixed; precision 2 by default), n (fixed with thousands
// separators), e (scientific; 15 digits by default), g (general; 15 digits),
// s (text; precision = most characters). "%%" gives one "%". An argument of
// the wrong kind or a missing argument raises EConvertError.
std::string Format(std::string_view fmt, const std::vector<Variant>& args);
inline std::string Format(std::string_view fmt, std::initializer_list<Variant> args) {
  return Format(fmt, std::vector<Variant>(args));
}

// The general format: the shortest text of the value rounded to 15
// significant digits; fixed notation from 0.00001 in magnitude up to 15
// integer digits, otherwise scientific ("1E20", "1.5E-6"). Period as
// separator.
std::string FloatToStr(double value);
// The general format with a given number of significant digits (1-18).
std::string FloatToStrGeneral(double value, int precision);
// Fixed notation with the given number of decimals (0-18), rounded half away
// from zero in decimal.
std::string FloatToStrFixed(double value, int decimals, bool thousands = false);

// Round half to even, the platform's Round.
double RoundHalfEven(double value);

// Integer parsing: optional leading blanks, optional sign, decimal digits or
// "$"/"0x" hexadecimal; anything else raises EConvertError
// "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
bool TryStrToInt64(std::string_view s, int64_t& out);

// Float parsing: blanks around, optional sign, digits with an optional
// period and exponent; anything else raises EConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& out);

}  // namespace tai
