// NETWORKDAYS, WORKDAY and their .INTL forms: weekend masks, holiday lists and the counting.
#include "functions/date_shared.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "core/typed_input.h"

namespace quorvane::date {
namespace {

// Counts the working days between two dates, or finds the date a number of working days away,
// leaving out weekend days and holidays. Each exported function settles the weekend mask first,
// fixed for the plain forms and read from the third argument for the .INTL ones, so a bad weekend
// is reported before a bad date. A core then reads the dates and holidays. Both cores cover whole
// weeks by multiplication and step day by day only through the rest. Masks are indexed by
// weekday_index, with Sunday at 0.
constexpr double two_pow_53 = 9'007'199'254'740'992.0;
constexpr std::int64_t max_workdays = 10'000'000;
constexpr std::int64_t last_serial = 2'958'465;

int working_days_per_week(const WeekendMask& mask) {
  return static_cast<int>(std::count(mask.begin(), mask.end(), false));
}

Result<WeekendMask, CellError> mask_from_text(std::string_view s) {
  if (s.size() != 7) return Err{CellError::Value};
  WeekendMask mask{};
  for (std::size_t i = 0; i < 7; ++i) {
    if (s[i] != '0' && s[i] != '1') return Err{CellError::Value};
    mask[(i + 1) % 7] = s[i] == '1';  // the text runs Monday (index 1) to Sunday (index 0)
  }
  // A text of seven 1s leaves no working day and is refused, while "0000011" sets indexes 6 and 0,
  // Saturday and Sunday.
  if (working_days_per_week(mask) == 0) return Err{CellError::Value};
  return mask;
}

Result<WeekendMask, CellError> mask_from_code(double x) {
  // The size test comes before the cast to an integer; a fraction is then cut off, so 2.9 is code
  // 2.
  if (!std::isfinite(x) || std::fabs(x) > two_pow_53) return Err{CellError::Num};
  const auto code = saturating_cast<std::int64_t>(std::trunc(x));
  WeekendMask mask{};
  if (code >= 1 && code <= 7) {
    // Code 1 is Saturday and Sunday; each later code moves both days one day on.
    mask[static_cast<std::size_t>((code + 5) % 7)] = true;
    mask[static_cast<std::size_t>((code + 6) % 7)] = true;
    return mask;
  }
  if (code >= 11 && code <= 17) {
    // These codes name a single day off: 11 is Sunday (index 0) and 17 is Saturday (index 6).
    mask[static_cast<std::size_t>(code - 11)] = true;
    return mask;
  }
  return Err{CellError::Num};
}

Result<double, CellError> holiday_number(const Value& v) {
  if (v.is_text()) {
    auto x = parse_number_text(v.as_text());
    if (!x) return Err{CellError::Value};
    return *x;
  }
  return v.to_number();
}

}  // namespace

Result<WeekendMask, CellError> weekend_mask(Args args, std::size_t pos) {
  if (!util::supplied(args, pos)) return saturday_sunday;
  const Value v = args[pos].value.scalar();
  if (v.is_error()) return Err{v.as_error()};
  if (v.is_text()) return mask_from_text(v.as_text());
  auto x = v.to_number();
  if (!x) return Err{x.error()};
  return mask_from_code(*x);
}

Result<std::vector<std::int64_t>, CellError> holidays(Args args, std::size_t pos) {
  std::vector<std::int64_t> days;
  if (pos >= args.size()) return days;
  auto arr = util::as_array(args[pos].value);
  days.reserve(arr->data().size());
  for (const Value& v : arr->data()) {
    if (v.is_empty()) continue;
    if (v.is_error()) return Err{v.as_error()};
    auto x = holiday_number(v);
    if (!x) return Err{x.error()};
    if (!(*x >= 0 && *x < serial_limit)) return Err{CellError::Num};
    days.push_back(saturating_cast<std::int64_t>(std::floor(*x)));
  }
  // Both cores count once per entry, so a duplicate would count twice, and workday_core's binary
  // search needs the ascending order.
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

Value networkdays_core(Args args, Ctx& ctx, const WeekendMask& mask, std::size_t holidays_pos) {
  const DateSystem sys = ctx.date_system();
  auto s = read_date(args, 0);
  if (!s) return util::finish(s.error());
  auto e = read_date(args, 1);
  if (!e) return util::finish(e.error());
  auto off = holidays(args, holidays_pos);
  if (!off) return util::finish(off.error());
  const std::int64_t lo = std::min(*s, *e), hi = std::max(*s, *e);
  auto working = [&](std::int64_t day) { return !mask[static_cast<std::size_t>(weekday_index(sys, day))]; };
  // Seven days in a row hold each weekday once, so 17 days with a two-day weekend give 2 * 5
  // working days plus a check of the last three.
  const std::int64_t weeks = (hi - lo + 1) / 7;
  std::int64_t count = weeks * working_days_per_week(mask);
  for (std::int64_t day = lo + 7 * weeks; day <= hi; ++day)
    if (working(day)) ++count;
  // A holiday on a weekend day was not counted, so it must not be subtracted.
  for (std::int64_t h : *off)
    if (h >= lo && h <= hi && working(h)) --count;
  return util::finish(Value::number(static_cast<double>(*e < *s ? -count : count)));
}

Value workday_core(Args args, Ctx& ctx, const WeekendMask& mask, std::size_t holidays_pos) {
  const DateSystem sys = ctx.date_system();
  auto u = read_date(args, 0);
  if (!u) return util::finish(u.error());
  auto days_arg = util::num(args, 1);
  if (!days_arg) return util::finish(days_arg.error());
  const double days = std::trunc(*days_arg);
  // This bounds the stepping below and, being negated, refuses NaN too.
  if (!(std::fabs(days) <= static_cast<double>(max_workdays))) return util::finish(CellError::Num);
  auto off = holidays(args, holidays_pos);
  if (!off) return util::finish(off.error());
  const int per_week = working_days_per_week(mask);
  // Without a working day the division by per_week would be by zero.
  if (per_week == 0) return util::finish(CellError::Value);
  // Zero days returns the start date even when it is a weekend day or holiday.
  if (days == 0) return util::finish(Value::number(static_cast<double>(*u)));

  auto working = [&](std::int64_t day) { return !mask[static_cast<std::size_t>(weekday_index(sys, day))]; };
  const std::int64_t dir = days > 0 ? 1 : -1;
  std::int64_t n = static_cast<std::int64_t>(std::fabs(days));
  std::int64_t pos = *u;
  // Each pass steps n working days, then as many again as it passed working holidays.
  while (n >= 1) {
    const std::int64_t from = pos;
    // Using n - 1 leaves at least one day to step, so the walk ends on a working day: 10 days at 5
    // per week jump one week and step 5.
    const std::int64_t weeks = (n - 1) / per_week;
    pos += dir * 7 * weeks;
    n -= weeks * per_week;
    while (n > 0) {
      pos += dir;
      if (working(pos)) --n;
    }
    // Holidays strictly after `from` up to and including `pos`, in the direction of travel.
    const std::int64_t lo = dir > 0 ? from + 1 : pos, hi = dir > 0 ? pos : from - 1;
    auto first = std::lower_bound(off->begin(), off->end(), lo);
    // n is 0 here, so each working holiday passed adds one day to the next pass, which starts from
    // pos.
    for (auto it = first; it != off->end() && *it <= hi; ++it)
      if (working(*it)) ++n;
    if (pos < 0 || pos > last_serial) return util::finish(CellError::Num);
  }
  return util::finish(Value::number(static_cast<double>(pos)));
}

Value networkdays_fn(Args args, Ctx& ctx) { return networkdays_core(args, ctx, saturday_sunday, 2); }
Value workday_fn(Args args, Ctx& ctx) { return workday_core(args, ctx, saturday_sunday, 2); }

Value networkdays_intl_fn(Args args, Ctx& ctx) {
  auto mask = weekend_mask(args, 2);
  if (!mask) return util::finish(mask.error());
  return networkdays_core(args, ctx, *mask, 3);
}

Value workday_intl_fn(Args args, Ctx& ctx) {
  auto mask = weekend_mask(args, 2);
  if (!mask) return util::finish(mask.error());
  return workday_core(args, ctx, *mask, 3);
}

}  // namespace quorvane::date
