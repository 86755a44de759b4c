/*
 * Turns numbers into text and back, and fills format strings from a list of Variant arguments.
 * Each finite floating-point value is first split by ToDecimal into decimal digits and an
 * exponent; RoundDigits then shortens the digits, and the fixed, general and scientific writers
 * only place the point, zeros and sign. Format reads its specifiers from left to right and hands
 * floating-point ones to these same writers. Text that does not parse is reported as false by the
 * Try functions and as EConvertError by the others.
 */
#include "common/base/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/base/exceptions.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// A finite double as decimal digits: value = 0.d1d2d3... * 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int exponent = 0;
};

// The value with 18 significant digits, as the platform's extended
// conversion sees it, before any rounding to the requested precision.
Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  // Negative zero compares equal to 0 as well, and so loses its sign.
  if (value == 0) {
    d.negative = false;
    return d;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
  // "d.ddddddddddddddddde+XX"
  std::string s(buf);
  size_t e = s.find('e');
  d.digits = s.substr(0, 1) + s.substr(2, e - 2);
  // The point moves from behind the first digit to before it, which adds one: 1234.5 prints with
  // e+03 and gives digits 12345 and exponent 4.
  d.exponent = std::atoi(s.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(Decimal& d, int keep) {
  // The value is too small to reach the last place kept: 0.0001 with two decimals has exponent -3
  // and keep -1, and becomes zero.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<size_t>(keep) >= d.digits.size()) return;
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    // Carries through trailing nines. If none but nines were kept, or nothing was, a new leading 1
    // raises the exponent: 0.6 with no decimals has digits 6, exponent 0 and keep 0, and becomes
    // digits 1 with exponent 1.
    while (i >= 0 && d.digits[i] == '9') {
      d.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

char DigitAt(const Decimal& d, int index) {
  return index >= 0 && static_cast<size_t>(index) < d.digits.size() ? d.digits[index] : '0';
}

std::string GroupThousands(const std::string& intPart) {
  std::string r;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes wherever a multiple of three digits remains: 1234567 becomes 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) r += ',';
    r += intPart[i];
  }
  return r;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// The general form drops trailing zeros and writes the exponent as short as it can; the other
// fills up to precision digits and writes a sign and at least three exponent digits. There,
// 12345.678 with precision 4 gives 1.235E+004.
std::string Scientific(Decimal d, int precision, bool general) {
  RoundDigits(d, precision);
  std::string r = d.negative && !d.digits.empty() ? "-" : "";
  int exp = d.digits.empty() ? 0 : d.exponent - 1;
  std::string mant = d.digits.empty() ? "0" : d.digits;
  if (!general) mant.resize(precision, '0');
  r += mant[0];
  if (mant.size() > 1) {
    r += '.';
    r.append(mant, 1, std::string::npos);
  }
  r += 'E';
  if (general) {
    if (exp < 0) r += '-';
    r += std::to_string(std::abs(exp));
  } else {
    r += exp < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(exp));
    r += std::string(e.size() < 3 ? 3 - e.size() : 0, '0') + e;
  }
  return r;
}

[[noreturn]] void BadFormat(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::string_view fmt) {
  throw EConvertError("No argument for format '" + std::string(fmt) + "'");
}

// Accepts leading spaces, one sign and a $ or 0x prefix for hexadecimal, but nothing after the
// digits, not even a space. out is written only on success.
bool ParseIntText(std::string_view text, int64_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t value = 0;
  // The negative range reaches one further, to -2^63.
  const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Checks before multiplying, so value * base + digit cannot pass the limit or wrap around.
    if (value > (limit - digit) / base) return false;
    value = value * base + digit;
  }
  // Negating in unsigned arithmetic also handles 2^63, which has no positive int64_t.
  out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

}  // namespace

std::string FloatToStrGeneral(double value, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  Decimal d = ToDecimal(value);
  RoundDigits(d, precision);
  if (d.digits.empty()) return "0";
  // Plain notation covers exponents from -4 to precision. With 15 digits, 0.00001 stays as it is,
  // 0.000001 becomes 1E-6 and 1e15 becomes 1E15.
  if (d.exponent > precision || d.exponent < -4) return Scientific(d, precision, true);
  std::string r = d.negative ? "-" : "";
  if (d.exponent <= 0) {
    r += "0." + std::string(-d.exponent, '0') + d.digits;
  } else if (static_cast<int>(d.digits.size()) <= d.exponent) {
    r += d.digits + std::string(d.exponent - d.digits.size(), '0');
  } else {
    r += d.digits.substr(0, d.exponent) + "." + d.digits.substr(d.exponent);
  }
  return r;
}

std::string FloatToStr(double value) { return FloatToStrGeneral(value, 15); }

std::string FloatToStrFixed(double value, int decimals, bool thousands) {
  if (!std::isfinite(value)) return NonFinite(value);
  Decimal d = ToDecimal(value);
  // The digits before the point plus the decimals are significant: 1234.567 with two decimals
  // keeps 4 + 2 digits and gives 1234.57.
  RoundDigits(d, d.exponent + decimals);
  std::string intPart;
  for (int i = 0; i < d.exponent; ++i) intPart += DigitAt(d, i);
  if (intPart.empty()) intPart.push_back('0');
  if (thousands) intPart = GroupThousands(intPart);
  // A value that rounds to zero loses its minus: -0.001 with two decimals is 0.00.
  std::string r = d.negative && !d.digits.empty() ? "-" : "";
  r += intPart;
  if (decimals > 0) {
    r += '.';
    for (int i = 0; i < decimals; ++i) r += DigitAt(d, d.exponent + i);
  }
  return r;
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) { return std::nearbyint(value); }

bool TryStrToInt64(std::string_view s, int64_t& out) { return ParseIntText(s, out); }

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!ParseIntText(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int32_t StrToInt(std::string_view s) {
  int64_t v;
  if (!ParseIntText(s, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

// Checks the whole syntax before strtod, which by itself would also take "inf", "nan" and
// hexadecimal, and would stop quietly at trailing text. ".5" and "5." pass; "." does not.
bool TryStrToFloat(std::string_view s, double& out) {
  std::string t = Trim(s);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  out = std::strtod(t.c_str(), nullptr);
  // A number too large for a double, such as 1e999, comes out infinite and is refused. out has
  // been written by then, so it counts only when the result is true.
  return std::isfinite(out);
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

std::string Format(std::string_view fmt, const std::vector<Variant>& args) {
  std::string out;
  size_t argIndex = 0;
  size_t i = 0;
  auto nextArg = [&]() -> const Variant& {
    if (argIndex >= args.size()) NoArgument(fmt);
    return args[argIndex++];
  };
  // A "*" takes its number from the next argument, so width and precision arguments come before
  // the value they format.
  auto readNumber = [&](int& value) -> bool {  // digits or "*"; false when none
    if (i < fmt.size() && fmt[i] == '*') {
      ++i;
      const Variant& a = nextArg();
      if (a.Type() != VarType::Integer) BadFormat(fmt);
      value = static_cast<int>(a.AsInt());
      return true;
    }
    size_t start = i;
    value = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      value = value * 10 + (fmt[i] - '0');
      // Stops long before value could overflow an int.
      if (value > 100000) BadFormat(fmt);
      ++i;
    }
    return i > start;
  };

  while (i < fmt.size()) {
    size_t pct = fmt.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, pct - i));
    i = pct + 1;
    if (i >= fmt.size()) BadFormat(fmt);
    if (fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    int number = 0;
    // The first number may be an argument index or the width; only a following colon tells which.
    bool haveNumber = readNumber(number);
    if (haveNumber && i < fmt.size() && fmt[i] == ':') {
      // Later specifiers go on from here: "%1:s %s" uses arguments 1 and 2.
      argIndex = static_cast<size_t>(number);
      ++i;
      haveNumber = false;
    }
    bool left = false;
    if (!haveNumber && i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (haveNumber) width = number;
    else if (readNumber(number)) width = number;
    int precision = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A point without a number means precision 0, so "%.s" gives empty text.
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= fmt.size()) BadFormat(fmt);
    char type = fmt[i++];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);

    const Variant& arg = nextArg();
    std::string text;
    switch (type) {
      case 'd':
      case 'u': {
        if (arg.Type() != VarType::Integer) BadFormat(fmt);
        int64_t v = arg.AsInt();
        // Negates as unsigned, because the smallest int64_t has no positive counterpart.
        uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        // A negative value prints as its low 32 bits: -1 gives 4294967295.
        if (type == 'u' && v < 0) magnitude = static_cast<uint32_t>(v);
        std::string digits = std::to_string(magnitude);
        // For whole numbers the precision is a minimum digit count: "%.4d" with -7 gives -0007,
        // the sign not counted.
        if (precision > 0 && static_cast<int>(digits.size()) < precision)
          digits.insert(0, precision - digits.size(), '0');
        text = (v < 0 && type == 'd' ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (arg.Type() != VarType::Integer) BadFormat(fmt);
        char buf[32];
        // The digits are capitals for both "%x" and "%X", and a negative value shows all 64 bits.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(arg.AsInt()));
        text = buf;
        if (precision > 0 && static_cast<int>(text.size()) < precision)
          text.insert(0, precision - text.size(), '0');
        break;
      }
      case 'f':
      case 'n':
      case 'e':
      case 'g': {
        if (!arg.IsNumeric() || arg.Type() == VarType::Boolean) BadFormat(fmt);
        double v = arg.AsFloat();
        // Limited to 18, the number of digits ToDecimal delivers.
        if (type == 'f') text = FloatToStrFixed(v, precision < 0 ? 2 : std::min(precision, 18));
        else if (type == 'n') text = FloatToStrFixed(v, precision < 0 ? 2 : std::min(precision, 18), true);
        else if (!std::isfinite(v)) text = NonFinite(v);
        else if (type == 'e') text = Scientific(ToDecimal(v), precision < 1 ? 15 : std::min(precision, 18), false);
        else text = FloatToStrGeneral(v, precision < 1 ? 15 : std::min(precision, 18));
        break;
      }
      case 's': {
        if (arg.IsArray()) BadFormat(fmt);
        text = arg.AsString();
        // For text the precision is a maximum length: "%.3s" with abcdef gives abc.
        if (precision >= 0 && static_cast<int>(text.size()) > precision) text.resize(precision);
        break;
      }
      default:
        BadFormat(fmt);
    }
    // Width only pads and never cuts; the default -1 and a negative "*" width add nothing.
    if (width > static_cast<int>(text.size())) {
      std::string pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace tai
