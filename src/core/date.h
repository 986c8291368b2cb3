// Serial day numbers in the 1900 and 1904 date systems.
#pragma once

#include <cstdint>
#include <optional>

#include "core/clock.h"

namespace quorvane {

// D1900: serial 1 is 1 January 1900 and serial 60 the fictitious 29 February 1900.
// D1904: serial 0 is 1 January 1904.
enum class DateSystem : std::uint8_t { D1900, D1904 };

inline constexpr double max_serial = 2'958'465;  // 31 December 9999 in the 1900 system

// Calendar and clock fields of a serial; weekday 0 is Sunday.
struct DateParts {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;
  std::int32_t weekday = 0;
  bool operator==(const DateParts&) const = default;
};

// Serial of a date. Years 0..1899 gain 1900; months outside 1..12 roll the year; the day is
// not checked against the month (day 0 is the last day of the month before). None when the
// year leaves the system's range or the serial leaves 0..2,958,465.
std::optional<double> serial_from_ymd(DateSystem sys, std::int64_t year, std::int64_t month, std::int64_t day);

// Fields of a serial from 0 up to (not including) 2,958,466; the time rounds to the nearest
// millisecond, carrying into the next day. None for anything else.
std::optional<DateParts> datetime_from_serial(DateSystem sys, double serial);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);
void civil_from_days(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d);

bool is_leap_year(std::int64_t y);
// Days in a month of the Gregorian calendar (February 1900 has 29 in the 1900 system).
int days_in_month(DateSystem sys, std::int64_t year, int month);

// The current calendar year in UTC; 2026 when the clock reads before 1970.
std::int64_t current_utc_year();

}  // namespace quorvane
