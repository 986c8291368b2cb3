// Date arguments, weekday indexes and calendar splitting shared by the date and time family.
#include "functions/date_shared.h"

#include <cmath>

#include "core/num.h"

namespace quorvane::date {

Result<std::int64_t, CellError> read_date(Args args, std::size_t pos) {
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  if (!(*x >= 0 && *x < serial_limit)) return Err{CellError::Num};
  return saturating_cast<std::int64_t>(std::floor(*x));
}

int weekday_index(DateSystem sys, std::int64_t serial) {
  const std::int64_t k = sys == DateSystem::D1900 ? 0 : 1;
  std::int64_t r = (serial + 6 - k) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r);
}

int gregorian_month_length(std::int64_t year, int month) {
  // The 1904 system's lengths carry no fictitious day, so they are the plain Gregorian ones.
  return days_in_month(DateSystem::D1904, year, month);
}

Ymd split(DateSystem sys, std::int64_t serial) {
  auto p = datetime_from_serial(sys, static_cast<double>(serial));
  if (!p) return Ymd{};
  return Ymd{p->year, p->month, p->day};
}

std::optional<std::int64_t> serial_of(DateSystem sys, std::int64_t y, std::int64_t m, std::int64_t d) {
  auto s = serial_from_ymd(sys, y, m, d);
  if (!s) return std::nullopt;
  return static_cast<std::int64_t>(*s);
}

}  // namespace quorvane::date
