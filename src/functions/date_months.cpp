// EDATE, EOMONTH, DATEDIF, DAYS, DAYS360 and YEARFRAC.
#include "functions/date_shared.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"
#include "functions/num_no_bool.h"

namespace quorvane::date {
namespace {

enum class Shift : std::uint8_t { SameDay, MonthEnd };

// EDATE, EOMONTH and YEARFRAC refuse a truth value in a date or month argument, typed or from a
// cell, as the other functions of their old add-in origin do (saved workbooks show #VALUE!).
bool truth_value_at(Args args, std::size_t pos) { return pos < args.size() && args[pos].value.scalar().is_bool(); }

FnResult shift_months(Args args, DateSystem sys, Shift how) {
  if (truth_value_at(args, 0)) return Err{CellError::Value};
  auto s = read_date(args, 0);
  if (!s) return Err{s.error()};
  if (truth_value_at(args, 1)) return Err{CellError::Value};
  auto months = util::int_(args, 1);
  if (!months) return Err{months.error()};
  if (*months > 200'000 || *months < -200'000) return Err{CellError::Num};
  // No shift gives the date back as it is.
  if (*months == 0 && how == Shift::SameDay) return Value::number(static_cast<double>(*s));
  const Ymd start = split(sys, *s);
  const std::int64_t index = start.y * 12 + (start.m - 1) + *months;
  const std::int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  if (year < 1'900 || year > 9'999) return Err{CellError::Num};
  const int month = static_cast<int>(index - year * 12) + 1;
  // days_in_month keeps the fictitious 29 February 1900 of the 1900 system.
  const int length = days_in_month(sys, year, month);
  // Serial 0 of the 1900 system is day 0 of January 1900 and keeps its day 0: the day before the
  // target month's first (EDATE(0,1) is 31 January 1900, serial 31).
  const bool day_zero = how == Shift::SameDay && start.d == 0;
  const int day = how == Shift::MonthEnd ? length : day_zero ? 1 : std::min(start.d, length);
  auto serial = serial_of(sys, year, month, day);
  if (!serial) return Err{CellError::Num};
  return Value::number(static_cast<double>(*serial - (day_zero ? 1 : 0)));
}

// The month before `month` of `year`, with its Gregorian length.
int previous_month_length(std::int64_t year, int month) {
  return month == 1 ? gregorian_month_length(year - 1, 12) : gregorian_month_length(year, month - 1);
}

FnResult datedif(Args args, DateSystem sys) {
  auto s = read_date(args, 0);
  if (!s) return Err{s.error()};
  auto e = read_date(args, 1);
  if (!e) return Err{e.error()};
  auto unit_text = util::text(args, 2);
  if (!unit_text) return Err{unit_text.error()};
  const std::string unit = ascii_upper(*unit_text);
  if (*e < *s) return Err{CellError::Num};
  const Ymd a = split(sys, *s), b = split(sys, *e);
  const std::int64_t months = (b.y * 12 + b.m) - (a.y * 12 + a.m) - (b.d < a.d ? 1 : 0);
  if (unit == "Y") return Value::number(static_cast<double>(months / 12));
  if (unit == "M") return Value::number(static_cast<double>(months));
  if (unit == "D") return Value::number(static_cast<double>(*e - *s));
  if (unit == "MD") {
    if (b.d >= a.d) return Value::number(b.d - a.d);
    return Value::number(previous_month_length(b.y, b.m) + b.d - a.d);
  }
  if (unit == "YM") return Value::number(static_cast<double>(months % 12));
  if (unit == "YD") {
    // The end's month and day are moved into the start's year (the next one when they fall
    // before the start's), so the start's year says whether a 29 February lies between:
    // DATEDIF(8,1987,"YD") counts 8 January to 9 June of 1900, whose serials hold a 29 February,
    // 153 days as saved workbooks show.
    const bool before = b.m == a.m ? b.d < a.d : b.m < a.m;
    auto moved = serial_of(sys, before ? a.y + 1 : a.y, b.m, b.d);
    if (!moved) return Err{CellError::Num};
    return Value::number(static_cast<double>(*moved - *s));
  }
  return Err{CellError::Num};
}

FnResult days(Args args) {
  auto e = read_date(args, 0);
  if (!e) return Err{e.error()};
  auto s = read_date(args, 1);
  if (!s) return Err{s.error()};
  return Value::number(static_cast<double>(*e - *s));
}

bool last_of_february(const Ymd& d) { return d.m == 2 && d.d == gregorian_month_length(d.y, 2); }

double days_360(const Ymd& a, const Ymd& b, int ds, int de) {
  return static_cast<double>((b.y - a.y) * 360 + (b.m - a.m) * 30 + (de - ds));
}

// DAYS360 takes a date's day after rounding its time to the whole second, so a time within
// half a second of midnight counts as the next day (files written elsewhere agree).
Result<std::int64_t, CellError> read_date_to_second(Args args, std::size_t pos) {
  auto day = read_date(args, pos);
  if (!day) return day;
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  const double seconds = std::round((*x - static_cast<double>(*day)) * 86'400.0);
  if (seconds >= 86'400.0 && static_cast<double>(*day) + 1 < serial_limit) return *day + 1;
  return day;
}

FnResult days360(Args args, DateSystem sys) {
  auto s = read_date_to_second(args, 0);
  if (!s) return Err{s.error()};
  auto e = read_date_to_second(args, 1);
  if (!e) return Err{e.error()};
  auto european = util::opt_bool(args, 2, false);
  if (!european) return Err{european.error()};
  const Ymd a = split(sys, *s), b = split(sys, *e);
  int ds = a.d, de = b.d;
  if (*european) {
    if (ds == 31) ds = 30;
    if (de == 31) de = 30;
  } else {
    if (ds == 31 || last_of_february(a)) ds = 30;
    if (de == 31 && ds >= 30) de = 30;
  }
  return Value::number(days_360(a, b, ds, de));
}

bool feb29_between(DateSystem sys, std::int64_t from, std::int64_t to, std::int64_t y0, std::int64_t y1) {
  for (std::int64_t y = y0; y <= y1; ++y) {
    if (!is_leap_year(y)) continue;
    auto leap_day = serial_of(sys, y, 2, 29);
    if (leap_day && *leap_day >= from && *leap_day <= to) return true;
  }
  return false;
}

// Basis 1. Over more than a year the days are divided by the average length of the calendar
// years the span touches, each year counted 365 or 366 days as the Gregorian calendar has it: the
// 1900 system's fictitious 29 February adds a day to the span but none to the year 1900.
double actual_actual(DateSystem sys, std::int64_t s, std::int64_t e, const Ymd& a, const Ymd& b) {
  const double d = static_cast<double>(e - s);
  if (a.y == b.y && is_leap_year(a.y)) return d / 366;
  const bool over_a_year = b.y > a.y + 1 || (b.y == a.y + 1 && (b.m > a.m || (b.m == a.m && b.d > a.d)));
  if (b.y != a.y && over_a_year) {
    double year_days = 0;
    for (std::int64_t y = a.y; y <= b.y; ++y) year_days += is_leap_year(y) ? 366 : 365;
    return d / (year_days / static_cast<double>(b.y - a.y + 1));
  }
  if (feb29_between(sys, s, e, a.y, b.y) || (b.m == 2 && b.d == 29)) return d / 366;
  return d / 365;
}

// The basis is read and judged before either date: a basis outside 0 to 4 is #NUM! whatever
// the dates hold.
FnResult yearfrac(Args args, DateSystem sys) {
  auto basis = util::opt_int_no_bool(args, 2, 0);
  if (!basis) return Err{basis.error()};
  if (*basis < 0 || *basis > 4) return Err{CellError::Num};
  // Its dates refuse a truth value as its basis does (YEARFRAC(TRUE,345,1) is #VALUE!).
  if (truth_value_at(args, 0)) return Err{CellError::Value};
  auto first = read_date(args, 0);
  if (!first) return Err{first.error()};
  if (truth_value_at(args, 1)) return Err{CellError::Value};
  auto second = read_date(args, 1);
  if (!second) return Err{second.error()};
  const std::int64_t s = std::min(*first, *second), e = std::max(*first, *second);
  const Ymd a = split(sys, s), b = split(sys, e);
  int ds = a.d, de = b.d;
  double result = 0;
  switch (*basis) {
    case 0:
      if (ds == 31) {
        ds = 30;
        if (de == 31) de = 30;
      } else if (de == 31 && ds == 30) {
        de = 30;
      } else if (last_of_february(a)) {
        ds = 30;
        if (last_of_february(b)) de = 30;
      }
      result = days_360(a, b, ds, de) / 360;
      break;
    case 1: result = actual_actual(sys, s, e, a, b); break;
    case 2: result = static_cast<double>(e - s) / 360; break;
    case 3: result = static_cast<double>(e - s) / 365; break;
    default: result = days_360(a, b, std::min(ds, 30), std::min(de, 30)) / 360; break;
  }
  if (!std::isfinite(result)) return Err{CellError::Num};
  return Value::number(result);
}

}  // namespace

Value edate_fn(Args args, Ctx& ctx) { return util::finish(shift_months(args, ctx.date_system(), Shift::SameDay)); }
Value eomonth_fn(Args args, Ctx& ctx) { return util::finish(shift_months(args, ctx.date_system(), Shift::MonthEnd)); }
Value datedif_fn(Args args, Ctx& ctx) { return util::finish(datedif(args, ctx.date_system())); }
Value days_fn(Args args, Ctx&) { return util::finish(days(args)); }
Value days360_fn(Args args, Ctx& ctx) { return util::finish(days360(args, ctx.date_system())); }
Value yearfrac_fn(Args args, Ctx& ctx) { return util::finish(yearfrac(args, ctx.date_system())); }

}  // namespace quorvane::date
