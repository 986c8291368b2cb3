// Serial dates: conversions between serial day numbers and calendar fields.
#include "core/date.h"

#include <cmath>
#include <limits>

#include "core/num.h"

namespace quorvane {
namespace {

constexpr std::int64_t epoch_1900 = 25'569;  // serial of 1970-01-01 in the 1900 system
constexpr std::int64_t epoch_1904 = 24'107;  // serial of 1970-01-01 in the 1904 system
constexpr double ms_per_day = 86'400'000.0;

}  // namespace

// Howard Hinnant's algorithms over the 400-year Gregorian cycle.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day at
  // the very end of the counted year.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted to round down: year -1 gives era
  // -1 and yoe 399, never a negative yoe.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing by 365. On the last day of an era, 146096 -
  // 100 + 4 - 1 = 145999 gives 399; without the last term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool is_leap_year(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(DateSystem sys, std::int64_t year, int month) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && (is_leap_year(year) || (sys == DateSystem::D1900 && year == 1900))) return 29;
  return lengths[month - 1];
}

// Finds the serial of the first of the month after rolling, then adds the day, so day 32 of
// January comes out as 1 February.
std::optional<double> serial_from_ymd(DateSystem sys, std::int64_t year, std::int64_t month, std::int64_t day) {
  // The subtraction of 1 below would overflow for this one value.
  if (month == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  if (year >= 0 && year <= 1899) year += 1900;
  const std::int64_t m0 = month - 1;
  // Remainders can be negative, so they are moved into 0..11: month 0 gives r = -1, then r = 11
  // and q = -1, December of the year before.
  std::int64_t q = m0 / 12, r = m0 % 12;
  if (r < 0) {
    r += 12;
    --q;
  }
  std::int64_t y = 0;
  if (__builtin_add_overflow(year, q, &y)) return std::nullopt;
  const std::int64_t min_year = sys == DateSystem::D1900 ? 1900 : 1904;
  if (y < min_year || y > 9999) return std::nullopt;
  const auto m = static_cast<unsigned>(r + 1);
  std::int64_t addend = epoch_1904;
  // Before the fictitious 29 February 1900 serials run one lower: 1 January 1900 is day -25567,
  // and adding 25568 gives serial 1.
  if (sys == DateSystem::D1900) addend = (y == 1900 && m <= 2) ? epoch_1900 - 1 : epoch_1900;
  const std::int64_t first = days_from_civil(y, m, 1) + addend;
  std::int64_t serial = 0;
  if (__builtin_add_overflow(first, day, &serial)) return std::nullopt;
  serial -= 1;  // cannot overflow: first is at least -1
  if (serial < 0 || serial > static_cast<std::int64_t>(max_serial)) return std::nullopt;
  return static_cast<double>(serial);
}

std::optional<DateParts> datetime_from_serial(DateSystem sys, double serial) {
  if (!std::isfinite(serial) || serial < 0 || serial >= max_serial + 1) return std::nullopt;
  double whole = std::floor(serial);
  auto d = static_cast<std::int64_t>(whole);
  // std::round takes halves away from zero, which for a non-negative value is "up".
  auto ms = static_cast<std::int64_t>(std::round((serial - whole) * ms_per_day));
  // Rounding can reach a full day: a fraction of 0.999999999 becomes 86,400,000 ms, which is
  // midnight of the next day. This must precede the weekday and date steps, which use d.
  if (ms >= 86'400'000) {
    ++d;
    ms = 0;
  }
  DateParts p;
  std::int64_t y = 0;
  unsigned m = 0, dd = 0;
  if (sys == DateSystem::D1900) {
    // Serial 1 comes out as Sunday although 1 January 1900 was a Monday; the fictitious day makes
    // weekdays agree with the calendar from serial 61 on.
    p.weekday = static_cast<std::int32_t>((d + 6) % 7);
    // Serials 0 and 60 have no calendar date, so their fields are set by hand; serial 0 reads as
    // day 0 of January 1900.
    if (d == 0) {
      y = 1900, m = 1, dd = 0;
    } else if (d == 60) {
      y = 1900, m = 2, dd = 29;
    } else {
      // Serials after the fictitious day are one ahead of the real calendar.
      civil_from_days(d - (d < 60 ? epoch_1900 - 1 : epoch_1900), y, m, dd);
    }
  } else {
    // Serial 0, 1 January 1904, was a Friday, hence 5.
    p.weekday = static_cast<std::int32_t>((d + 5) % 7);
    civil_from_days(d - epoch_1904, y, m, dd);
  }
  p.year = static_cast<std::int32_t>(y);
  p.month = static_cast<std::int32_t>(m);
  p.day = static_cast<std::int32_t>(dd);
  p.hour = static_cast<std::int32_t>(ms / 3'600'000);
  p.minute = static_cast<std::int32_t>((ms / 60'000) % 60);
  p.second = static_cast<std::int32_t>((ms / 1'000) % 60);
  p.millisecond = static_cast<std::int32_t>(ms % 1'000);
  return p;
}

std::int64_t current_utc_year() {
  auto now = unix_now_ms();
  if (!now) return 2026;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  // Clamp so a test clock far out of range cannot overflow the day arithmetic.
  civil_from_days(saturating_cast<std::int32_t>(std::floor(*now / ms_per_day)), y, m, d);
  return y;
}

}  // namespace quorvane
