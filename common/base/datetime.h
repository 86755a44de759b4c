// Date-times as the program keeps them: a day count since 30 December 1899
// with the time of day as the fraction (the form the data packets and the
// payroll server's values convert to and from).
#pragma once

#include <string>
#include <string_view>

namespace tai {

using TDateTime = double;

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
// Raises EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(const DateParts& parts);
DateParts DecodeDateTime(TDateTime value);

// The current local date and time.
TDateTime Now();

// Formats with the specifiers yyyy, yy, m, mm, d, dd, h, hh, n, nn, s, ss,
// zzz and am/pm; "mm" right after an hour specifier means minutes. Text in
// double or single quotes is copied; other characters are copied as they are.
std::string FormatDateTime(std::string_view format, TDateTime value);

// The system's short date ("M/d/yyyy") and its date-time text
// ("M/d/yyyy h:mm:ss AM", the time left out at midnight).
std::string DateToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);

}  // namespace tai
