// WEEKDAY, WEEKNUM and ISOWEEKNUM.
#include "functions/date_shared.h"

#include <optional>

#include "functions/num_no_bool.h"

namespace quorvane::date {
namespace {

// Weekday index of the day a week starts on for a return type shared by WEEKDAY and
// WEEKNUM; none for the types that name no start day.
std::optional<int> week_start(std::int64_t type) {
  if (type == 1 || type == 17) return 0;
  if (type == 2 || type == 11) return 1;
  if (type >= 12 && type <= 16) return static_cast<int>(type - 10);
  return std::nullopt;
}

int mod7(std::int64_t x) {
  std::int64_t r = x % 7;
  return static_cast<int>(r < 0 ? r + 7 : r);
}

// Whole weeks of a day count, rounded toward zero, plus 1 when the count is not negative.
double week_number(std::int64_t days) { return static_cast<double>(days / 7 + (days >= 0 ? 1 : 0)); }

FnResult iso_week(DateSystem sys, std::int64_t w) {
  const std::int64_t t = w + 3 - mod7(weekday_index(sys, w) + 6);
  // The first serials of the 1900 system fall on the weekdays of the fictitious calendar, so
  // their Thursday can lie in 1899 (serials 0 and 1 are in its week 52): count from 1 January
  // 1899, 364 days before serial 0.
  if (t <= 0 && sys == DateSystem::D1900) return Value::number(week_number(t + 364));
  std::int64_t year = 1900;
  if (t > 0) {
    auto p = datetime_from_serial(sys, static_cast<double>(t));
    if (!p) return Err{CellError::Num};  // the Thursday lies after the year 9999
    year = p->year;
  }
  if (sys == DateSystem::D1904 && year < 1904) return Err{CellError::Num};
  auto j = serial_of(sys, year, 1, 1);
  if (!j) return Err{CellError::Num};
  return Value::number(week_number(t - *j));
}

FnResult weekday(Args args, DateSystem sys) {
  auto s = read_date(args, 0);
  if (!s) return Err{s.error()};
  auto type = util::opt_int(args, 1, 1);
  if (!type) return Err{type.error()};
  const int d = weekday_index(sys, *s);
  if (*type == 3) return Value::number(mod7(d - 1));
  auto start = week_start(*type);
  if (!start) return Err{CellError::Num};
  return Value::number(mod7(d - *start) + 1);
}

FnResult weeknum(Args args, DateSystem sys) {
  // A truth value is no date here, as it is no type (WEEKNUM of a cell holding TRUE is #VALUE!).
  if (util::bool_at(args, 0)) return Err{CellError::Value};
  auto w = read_date(args, 0);
  if (!w) return Err{w.error()};
  auto type = util::opt_int_no_bool(args, 1, 1);
  if (!type) return Err{type.error()};
  if (*type == 21) return iso_week(sys, *w);
  auto start = week_start(*type);
  if (!start) return Err{CellError::Num};
  // In the 1904 system the last serials lie after 9999, whose 1 January has no serial.
  auto j = serial_of(sys, split(sys, *w).y, 1, 1);
  if (!j) return Err{CellError::Num};
  const int before = mod7(weekday_index(sys, *j) - *start);
  return Value::number(week_number(*w - *j + before));
}

FnResult isoweeknum(Args args, DateSystem sys) {
  auto w = read_date(args, 0);
  if (!w) return Err{w.error()};
  return iso_week(sys, *w);
}

}  // namespace

Value weekday_fn(Args args, Ctx& ctx) { return util::finish(weekday(args, ctx.date_system())); }
Value weeknum_fn(Args args, Ctx& ctx) { return util::finish(weeknum(args, ctx.date_system())); }
Value isoweeknum_fn(Args args, Ctx& ctx) { return util::finish(isoweeknum(args, ctx.date_system())); }

}  // namespace quorvane::date
