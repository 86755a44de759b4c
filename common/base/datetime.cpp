/*
 * Converts between calendar dates and the program's day-count numbers, and writes those numbers as
 * text. Dates pass through a count of days from 1 January 1970: DaysFromCivil and CivilFromDays
 * are each other's inverse, and kUnixEpochDays shifts the count to the 1899 base. The encoders
 * refuse dates and times that do not exist. The formatters first take a number apart with
 * DecodeDateTime, so they print whole milliseconds at the finest.
 */
#include "common/base/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "common/base/exceptions.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr long kUnixEpochDays = 25569;

// Years are counted from 1 March, so the leap day comes last and (153 * mp + 2) / 5 gives the days
// before month mp (April is 1 and gives 31). For 1 January 1970, y becomes 1969, era 4, yoe 369,
// doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero; the shift by 399 rounds negative years down instead, which
  // keeps yoe within 0 to 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& year, int& month, int& day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before the division by 365. The last one keeps day
  // 146096, the end of an era, in year 399 rather than 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::string TwoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int max = kDays[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
  return day <= max;
}

TDateTime EncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
  return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    throw EConvertError("Invalid argument to time encode");
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

TDateTime EncodeDateTime(const DateParts& p) {
  // The time is added for days before the base date too: 29 December 1899 18:00 is -1 + 0.75 =
  // -0.25.
  return EncodeDate(p.year, p.month, p.day) + EncodeTime(p.hour, p.minute, p.second, p.millisecond);
}

DateParts DecodeDateTime(TDateTime value) {
  DateParts p;
  // Work in whole milliseconds so that 0.99999999 rounds to the next day
  // rather than to 23:59:59.1000.
  long long ms = std::llround(value * 86400000.0);
  long long days = ms / 86400000;
  long long rest = ms % 86400000;
  // Moves a negative remainder into the day before, so the time of day counts forward from
  // midnight: -0.25 has days 0 and rest -21600000, which become day -1 and 18:00.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  CivilFromDays(static_cast<long>(days - kUnixEpochDays), p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600000);
  p.minute = static_cast<int>(rest / 60000 % 60);
  p.second = static_cast<int>(rest / 1000 % 60);
  p.millisecond = static_cast<int>(rest % 1000);
  return p;
}

TDateTime Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // std::localtime hands out a buffer that the C library may share between
  // threads; it is copied under a lock (localtime_r is POSIX only).
  std::tm local{};
  {
    static std::mutex localTimeMutex;
    std::lock_guard<std::mutex> lock(localTimeMutex);
    // If the conversion fails, local stays zeroed; its day 0 then makes EncodeDateTime raise
    // EConvertError.
    if (const std::tm* now = std::localtime(&t)) local = *now;
  }
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  DateParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
              local.tm_hour,        local.tm_min,     local.tm_sec,
              static_cast<int>(ms)};
  return EncodeDateTime(p);
}

std::string FormatDateTime(std::string_view f, TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  std::string out;
  // Set by an hour specifier and cleared by the next run of m, which it turns from month into
  // minutes.
  bool afterHour = false;
  size_t i = 0;
  auto count = [&](char c) {
    size_t n = 0;
    while (i + n < f.size() && (f[i + n] == c || f[i + n] == c - 32 || f[i + n] == c + 32)) ++n;
    return n;
  };
  while (i < f.size()) {
    char c = f[i];
    char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (c == '"' || c == '\'') {
      size_t end = f.find(c, i + 1);
      // An unclosed quote copies the rest of the format.
      if (end == std::string_view::npos) end = f.size();
      out.append(f.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // Tested before the specifiers, or the m of "am/pm" would print as a month or minutes.
    if (lc == 'a' && (SameText(f.substr(i, 5), "am/pm"))) {
      out += p.hour < 12 ? "AM" : "PM";
      i += 5;
      continue;
    }
    size_t n = (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z')
                   ? count(lc)
                   : 0;
    switch (lc) {
      case 'y':
        out += n <= 2 ? TwoDigits(p.year % 100) : std::to_string(p.year);
        break;
      case 'm':
        if (afterHour) out += n >= 2 ? TwoDigits(p.minute) : std::to_string(p.minute);
        else out += n >= 2 ? TwoDigits(p.month) : std::to_string(p.month);
        afterHour = false;
        break;
      case 'd':
        out += n >= 2 ? TwoDigits(p.day) : std::to_string(p.day);
        break;
      case 'h': {
        int h = p.hour;
        // Only an am/pm from here on selects the 12-hour clock: hour 0 prints as 12 and 13 as 1.
        if (ContainsText(f.substr(i), "am/pm")) h = h % 12 == 0 ? 12 : h % 12;
        out += n >= 2 ? TwoDigits(h) : std::to_string(h);
        afterHour = true;
        break;
      }
      case 'n':
        out += n >= 2 ? TwoDigits(p.minute) : std::to_string(p.minute);
        break;
      case 's':
        out += n >= 2 ? TwoDigits(p.second) : std::to_string(p.second);
        break;
      case 'z': {
        std::string ms = std::to_string(p.millisecond);
        out += n >= 3 ? std::string(3 - ms.size(), '0') + ms : ms;
        break;
      }
      default:
        out += c;
        // n is 0 for a literal character; without this the loop would not advance.
        n = 1;
    }
    i += n;
  }
  return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime("m/d/yyyy", value); }

std::string DateTimeToStr(TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  // Compares the decoded parts, so a fraction that rounds to zero milliseconds counts as midnight.
  if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0) return DateToStr(value);
  return FormatDateTime("m/d/yyyy h:nn:ss am/pm", value);
}

}  // namespace tai
