// Serial dates in both date systems and the replaceable clock.
#include "core/date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane {
namespace {

// Checks the conversion between calendar dates and serial day numbers in both date systems, then
// the clock and the month lengths. The 1900 system counts a 29 February 1900 that never was, as
// serial 60, while the 1904 system has serial 0 at 1 January 1904. The tables fix single values in
// each direction, and the round trip feeds the parts of a serial back into serial_from_ymd.
constexpr auto d1900 = DateSystem::D1900;
constexpr auto d1904 = DateSystem::D1904;

TEST(SerialFromYmd, Table) {
  // The extremes guard the carrying: month 13 adds one to a year already at the 64-bit maximum,
  // which must give no date instead of overflowing.
  constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
  constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
  struct Case { DateSystem sys; std::int64_t y, m, d; std::optional<double> want; };
  // Years 0 to 1899 have 1900 added, so 99 is 1999 and 1899 is 3799. Months and days outside their
  // range carry over: month 14 of 2024 is February 2025, month 0 is December 2023, and 3/-30 is 31
  // days before 1 March. The result must still lie between serial 0 and the end of 9999.
  const Case cases[] = {
      {d1900, 2024, 1, 15, 45306},  {d1900, 99, 1, 1, 36161},      {d1900, 1899, 12, 31, 693962},
      {d1900, -1, 1, 1, std::nullopt}, {d1900, 1900, 1, 1, 1},   {d1900, 2024, 14, 1, 45689},
      {d1900, 2024, 0, 1, 45261},   {d1900, 2024, -11, 1, 44927},  {d1900, 10000, 1, 1, std::nullopt},
      {d1900, 9999, 12, 32, std::nullopt}, {d1900, 9999, 12, 31, 2958465},
      {d1900, 1900, 2, 28, 59},     {d1900, 1900, 2, 29, 60},      {d1900, 1900, 3, 0, 60},
      {d1900, 1900, 3, 1, 61},      {d1900, 1900, 1, 0, 0},        {d1900, 1900, 1, -1, std::nullopt},
      {d1900, 1970, 1, 1, 25569},   {d1900, 0, 1, 1, 1},           {d1900, 2024, 1, 32, 45323},
      {d1900, 2024, 3, -30, 45321}, {d1900, 2024, i64min, 1, std::nullopt},
      {d1900, 2024, 1, i64min, std::nullopt}, {d1900, 2024, 1, i64max, std::nullopt},
      {d1900, i64max, 13, 1, std::nullopt}, {d1900, 2024, i64max, 1, std::nullopt},
      {d1904, 1904, 1, 1, 0},       {d1904, 1903, 12, 31, std::nullopt}, {d1904, 2024, 1, 15, 43844},
      {d1904, 1904, 1, 0, std::nullopt}, {d1904, 4, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.sys == d1900 ? "1900 " : "1904 ") << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(serial_from_ymd(c.sys, c.y, c.m, c.d), c.want);
  }
}

TEST(DatetimeFromSerial, Table) {
  struct Case { DateSystem sys; double serial; DateParts want; };
  // The last part is the weekday, 0 for Sunday. Before the false leap day it lags the real
  // calendar by one, so 1 January 1900 counts as a Sunday. Times round to the millisecond:
  // 0.999999999 is under 0.1 ms short of midnight and becomes the next day, while 2958465.99999999
  // is 0.86 ms short and stays at 23:59:59.999.
  const Case cases[] = {
      {d1900, 0, {1900, 1, 0, 0, 0, 0, 0, 6}},
      {d1900, 1, {1900, 1, 1, 0, 0, 0, 0, 0}},
      {d1900, 59, {1900, 2, 28, 0, 0, 0, 0, 2}},
      {d1900, 60, {1900, 2, 29, 0, 0, 0, 0, 3}},
      {d1900, 61, {1900, 3, 1, 0, 0, 0, 0, 4}},
      {d1900, 45306.5, {2024, 1, 15, 12, 0, 0, 0, 1}},
      {d1900, 0.999999999, {1900, 1, 1, 0, 0, 0, 0, 0}},
      {d1900, 2958465.99999999, {9999, 12, 31, 23, 59, 59, 999, 5}},
      {d1900, 45306.75 + 1.5 / 86400, {2024, 1, 15, 18, 0, 1, 500, 1}},
      {d1904, 0, {1904, 1, 1, 0, 0, 0, 0, 5}},
      {d1904, 43844, {2024, 1, 15, 0, 0, 0, 0, 1}},
      {d1904, 2958465, {10004, 1, 1, 0, 0, 0, 0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    auto p = datetime_from_serial(c.sys, c.serial);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.want) << p->year << "-" << p->month << "-" << p->day << " " << p->hour << ":" << p->minute
                          << ":" << p->second << "." << p->millisecond << " wd " << p->weekday;
  }
  // Both systems share the upper limit on the serial. NaN compares false with any limit, so plain
  // range comparisons would not catch it.
  for (double bad : {-0.1, 2958466.0, std::numeric_limits<double>::quiet_NaN(), double(INFINITY), -double(INFINITY)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(datetime_from_serial(d1900, bad));
    EXPECT_FALSE(datetime_from_serial(d1904, bad));
  }
}

TEST(SerialDates, WholeSerialsRoundTrip) {
  for (DateSystem sys : {d1900, d1904}) {
    // The 1904 system starts 1462 days later, so 31 December 9999 is 2958465 - 1462 = 2957003.
    double last = sys == d1900 ? 2958465 : 2957003;
    // The first 1500 days go one by one to cross the false leap day; the later strides of 997 miss
    // `last`, which is checked after the loop.
    for (double s = 0; s <= last; s += (s < 1500 ? 1 : 997)) {
      auto p = datetime_from_serial(sys, s);
      ASSERT_TRUE(p);
      ASSERT_EQ(serial_from_ymd(sys, p->year, p->month, p->day), s) << s;
    }
    EXPECT_EQ(serial_from_ymd(sys, 9999, 12, 31), last);
  }
}

TEST(Clock, CanBeReplaced) {
  {
    ScopedClock fixed(1'700'000'000'123.5);
    EXPECT_EQ(unix_now_ms(), 1'700'000'000'123.5);
    EXPECT_EQ(current_utc_year(), 2023);
    {
      // Clocks nest: an empty one means no time is known, the year then falls back to 2026, and
      // the end of the scope brings the outer clock back.
      ScopedClock before_1970(std::nullopt);
      EXPECT_FALSE(unix_now_ms());
      EXPECT_EQ(current_utc_year(), 2026);
    }
    EXPECT_EQ(unix_now_ms(), 1'700'000'000'123.5);
  }
  auto now = unix_now_ms();
  ASSERT_TRUE(now);
  EXPECT_GT(*now, 1.7e12);
}

TEST(Calendar, MonthLengths) {
  EXPECT_EQ(days_in_month(d1900, 1900, 2), 29);
  EXPECT_EQ(days_in_month(d1904, 1900, 2), 28);
  EXPECT_EQ(days_in_month(d1900, 2000, 2), 29);
  EXPECT_EQ(days_in_month(d1900, 2023, 2), 28);
  EXPECT_EQ(days_in_month(d1900, 2023, 4), 30);
  // A month past 12 has length 0 here; it does not carry into the next year as in serial_from_ymd.
  EXPECT_EQ(days_in_month(d1900, 2023, 13), 0);
}

}  // namespace
}  // namespace quorvane
