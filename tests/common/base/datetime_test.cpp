/*
 * Checks the conversion between calendar dates, day counts and text; a TDateTime is a number of
 * days, so a date and a time of day are combined by adding them.
 */
#include "common/base/datetime.h"

#include <gtest/gtest.h>

#include "common/base/exceptions.h"

namespace tai {
namespace {

TEST(DateTime, DayCountFromTheEpochOfThePlatform) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2026, 12, 15), 46371);
  // The last millisecond of a leap day: rounding upwards would carry into 1 March.
  DateParts p = DecodeDateTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 23);
  EXPECT_EQ(p.millisecond, 999);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(DateTime, Formats) {
  TDateTime t = EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0);
  EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", t), "20260307140509");
  EXPECT_EQ(FormatDateTime("yyyy.mm.dd hh:nn", t), "2026.03.07 14:05");
  EXPECT_EQ(FormatDateTime("mm/dd/yyyy", t), "03/07/2026");
  EXPECT_EQ(FormatDateTime("yy", t), "26");
  EXPECT_EQ(DateToStr(t), "3/7/2026");
  EXPECT_EQ(DateTimeToStr(t), "3/7/2026 2:05:09 PM");
  // At exactly midnight the time is left out.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 7)), "3/7/2026");
}

}  // namespace
}  // namespace tai
