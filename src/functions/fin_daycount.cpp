// Financial argument readers, calendar steps and the day-count bases.
#include <algorithm>
#include <cmath>

#include "core/date.h"
#include "core/num.h"
#include "functions/fin_shared.h"
#include "functions/num_no_bool.h"

namespace quorvane::financial {
namespace {

// Floor division and a non-negative remainder, for month indices before year 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division rounds toward zero: -1 / 12 is 0 with remainder -1, and the step down makes it
  // -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The 30/360 count of two split dates with the days already adjusted.
double thirty_360(const Ymd& a, double d1, const Ymd& b, double d2) {
  // From 15 January to 10 March of one year this is -5 + 60 = 55.
  return (d2 - d1) + double(b.month - a.month) * 30 + double(b.year - a.year) * 360;
}

Result<DateParts, CellError> split(double serial) {
  auto p = datetime_from_serial(DateSystem::D1900, std::trunc(serial));
  if (!p) return Err{CellError::Num};
  return *p;
}

}  // namespace

// ---- Reader ----

double Reader::num(std::size_t pos) {
  // Once a read has failed, later ones return a placeholder and leave err_ alone. Callers can
  // therefore read everything in order and check error() once, but must do so before using the
  // values.
  if (err_) return 0;
  auto x = refuse_bools_ ? util::num_no_bool(args_, pos) : util::num(args_, pos);
  if (!x) {
    err_ = x.error();
    return 0;
  }
  return *x;
}

double Reader::opt(std::size_t pos, double def) {
  if (err_) return 0;
  auto x = refuse_bools_ ? util::opt_num_no_bool(args_, pos, def) : util::opt_num(args_, pos, def);
  if (!x) {
    err_ = x.error();
    return 0;
  }
  return *x;
}

bool Reader::opt_bool(std::size_t pos, bool def) {
  if (err_) return def;
  auto x = util::opt_bool(args_, pos, def);
  if (!x) {
    err_ = x.error();
    return def;
  }
  return *x;
}

double Reader::date(std::size_t pos) {
  const double x = std::trunc(num(pos));
  if (err_) return 0;
  // The negated test also catches NaN.
  if (!(x >= 0 && x <= last_date)) {
    err_ = CellError::Num;
    return 0;
  }
  return x;
}

double Reader::freq(std::size_t pos) {
  if (err_) return 1;
  auto f = freq_arg(args_, pos);
  if (!f) {
    err_ = f.error();
    // A placeholder that is itself a valid frequency, unlike 0, which callers could not divide by.
    return 1;
  }
  return *f;
}

Basis Reader::basis(std::size_t pos) {
  if (err_) return Basis::Us30_360;
  auto b = basis_arg(args_, pos);
  if (!b) {
    err_ = b.error();
    return Basis::Us30_360;
  }
  return *b;
}

void Reader::fail(CellError e) {
  if (!err_) err_ = e;
}

Result<double, CellError> freq_arg(Args args, std::size_t pos) {
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  // The fraction is dropped before the check, so 2.9 is read as 2.
  const double f = std::trunc(*x);
  if (f == 1 || f == 2 || f == 4) return f;
  return Err{CellError::Num};
}

Result<Basis, CellError> basis_arg(Args args, std::size_t pos) {
  auto x = util::opt_num(args, pos, 0);
  if (!x) return Err{x.error()};
  const double b = std::trunc(*x);
  // Tested after truncation, so 4.9 passes as 4 and -0.5 as 0. NaN fails the negated test, which
  // keeps it from the cast.
  if (!(b >= 0 && b <= 4)) return Err{CellError::Num};
  return static_cast<Basis>(saturating_cast<std::uint32_t>(b));
}

// ---- calendar ----

int month_len(std::int64_t year, int month) {
  // The remainder wraps month 13 to January, but month must be at least 1: 0 would index before
  // the array.
  static constexpr int lens[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return lens[(month - 1) % 12];
}

Result<Ymd, CellError> ymd(double serial) {
  auto p = split(serial);
  if (!p) return Err{p.error()};
  // A day of 0 is taken as the 1st, so callers get a day that exists in the month.
  return Ymd{p->year, p->month, std::max(p->day, 1)};
}

bool at_month_end(const Ymd& d) { return std::max(d.day, 1) == month_len(d.year, d.month); }

Num shift_months(const Ymd& d, std::int64_t k, bool month_end) {
  // Months are counted from year 0. January 2024 less one month is 24287, which splits into year
  // 2023 and month 12.
  const std::int64_t n = std::int64_t(d.year) * 12 + d.month - 1 + k;
  const std::int64_t year = floor_div(n, 12);
  const int month = int(n - year * 12) + 1;
  if (year < 1900 || year > 9999) return Err{CellError::Num};
  const int len = month_len(year, month);
  // With month_end, 28 February plus six months is 31 August; without it the day is kept and cut
  // to the month's length, so 31 January moves to the end of February.
  const int day = month_end ? len : std::min(d.day, len);
  auto s = serial_from_ymd(DateSystem::D1900, year, month, day);
  if (!s) return Err{CellError::Num};
  return *s;
}

// ---- day counts ----

Num days360(double start, double end) {
  auto a = split(start);
  if (!a) return Err{a.error()};
  auto b = split(end);
  if (!b) return Err{b.error()};
  const int d1 = a->day;
  const int d2 = b->day;
  int D1 = std::max(d1, 1);
  int D2 = std::max(d2, 1);
  // The comparison is >= because serials hold a 29 February 1900, while month_len gives that month
  // 28 days.
  const bool start_feb_end = a->month == 2 && d1 >= month_len(a->year, 2);
  if (start_feb_end && b->month == 2 && d2 >= month_len(b->year, 2)) {
    D1 = 30;
    D2 = 30;
  } else if (start_feb_end) {
    D1 = 30;
    if (d2 == 31) D2 = 30;
  } else {
    // An end on the 31st becomes the 30th only if the start is the 30th or 31st: 15 to 31 January
    // counts 16 days, 30 January to 31 March counts 60.
    if (d2 == 31) D2 = d1 < 30 ? 31 : 30;
    if (d1 == 31) D1 = 30;
  }
  return thirty_360(Ymd{a->year, a->month, d1}, D1, Ymd{b->year, b->month, d2}, D2);
}

Num day_count(double start, double end, Basis basis) {
  switch (basis) {
    case Basis::Us30_360: return days360(start, end);
    case Basis::Euro30_360: {
      auto a = ymd(start);
      if (!a) return Err{a.error()};
      auto b = ymd(end);
      if (!b) return Err{b.error()};
      // Both days are capped at 30 whatever the other is, and the end of February is left as it
      // stands. 15 to 31 January counts 15 days here, against 16 under the US rule.
      return thirty_360(*a, std::min(a->day, 30), *b, std::min(b->day, 30));
    }
    default: return end - start;
  }
}

Num year_frac(double first, double second, Basis basis) {
  // Sorting the dates makes the result the same in either order and not negative.
  const double start = std::min(first, second);
  const double end = std::max(first, second);
  switch (basis) {
    case Basis::Us30_360: {
      auto d = days360(start, end);
      if (!d) return d;
      return *d / 360;
    }
    case Basis::Actual360: return (end - start) / 360;
    case Basis::Actual365: return (end - start) / 365;
    case Basis::Euro30_360: {
      auto d = day_count(start, end, basis);
      if (!d) return d;
      return *d / 360;
    }
    case Basis::Actual: break;
  }
  auto a = split(start);
  if (!a) return Err{a.error()};
  auto b = split(end);
  if (!b) return Err{b.error()};
  const double days = end - start;
  const int y1 = a->year, m1 = a->month, D1 = std::max(a->day, 1);
  const int y2 = b->year, m2 = b->month, d2 = b->day;
  if (y1 == y2) return days / (is_leap_year(y1) ? 366 : 365);
  // True when the end falls past the start's anniversary in the calendar, which for consecutive
  // years means a span of more than one year.
  const bool later = m2 > m1 || (m2 == m1 && d2 > D1);
  if (y2 != y1 + 1 || later) {
    // The average length of the calendar years touched, each 365 or 366 days as the Gregorian
    // calendar has it (1900 has 365, though its serials hold a 29 February).
    double year_days = 0;
    for (int y = y1; y <= y2; ++y) year_days += is_leap_year(y) ? 366 : 365;
    // From 1 July 2023 to 1 January 2025 is 550 days; the three years average 1096 / 3 days,
    // giving about 1.5055.
    return days / (year_days / double(y2 - y1 + 1));
  }
  // The span is at most a year here, and the divisor is 366 if it takes in a 29 February. From 1
  // March 2023 to 1 March 2024 is 366 days, so the result is exactly 1.
  const bool has_feb29 = (is_leap_year(y1) && m1 <= 2) || (is_leap_year(y2) && m2 >= 3) ||
                         (m2 == 2 && d2 == 29);
  return days / (has_feb29 ? 366 : 365);
}

}  // namespace quorvane::financial
