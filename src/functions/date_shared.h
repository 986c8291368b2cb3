// The date and time family: its argument readers, calendar helpers and the working-day core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/date.h"
#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::date {

// The largest serial any date argument may have, plus one (31 December 9999 + 1 in 1900 dates).
inline constexpr double serial_limit = 2'958'466.0;

// A date argument as a whole day: util::num, then #NUM! below 0 or from serial_limit on; the
// time of day is dropped.
Result<std::int64_t, CellError> read_date(Args args, std::size_t pos);

// Day of the week of a whole serial: 0 Sunday ... 6 Saturday, following the serial numbers
// (so the 1900 system's first two months are one day off the historical calendar).
int weekday_index(DateSystem sys, std::int64_t serial);

// Days in a month of the plain Gregorian calendar (February 1900 has 28).
int gregorian_month_length(std::int64_t year, int month);

// Year, month and day of a whole serial the readers accepted.
struct Ymd {
  std::int64_t y = 0;
  int m = 0;
  int d = 0;
};
Ymd split(DateSystem sys, std::int64_t serial);

// Serial of a calendar date as a whole day, or none.
std::optional<std::int64_t> serial_of(DateSystem sys, std::int64_t y, std::int64_t m, std::int64_t d);

// Seven flags indexed by weekday index, set for the days that are not working days.
using WeekendMask = std::array<bool, 7>;
inline constexpr WeekendMask saturday_sunday = {true, false, false, false, false, false, true};

// The weekend argument of the .INTL forms at `pos` (absent or an empty slot: Saturday and
// Sunday): a seven-character 0/1 text from Monday to Sunday, or a code 1-7, 11-17.
Result<WeekendMask, CellError> weekend_mask(Args args, std::size_t pos);

// The holidays at `pos` as whole days, sorted, each once (absent: none).
Result<std::vector<std::int64_t>, CellError> holidays(Args args, std::size_t pos);

// Signed count of working days from the first argument to the second, both included.
Value networkdays_core(Args args, Ctx& ctx, const WeekendMask& mask, std::size_t holidays_pos);
// The date a number of working days (second argument) away from the first argument.
Value workday_core(Args args, Ctx& ctx, const WeekendMask& mask, std::size_t holidays_pos);

// The bodies of the family's rows; specs() lists them in registry order.
Value date_fn(Args args, Ctx& ctx);
Value time_fn(Args args, Ctx& ctx);
Value year_fn(Args args, Ctx& ctx);
Value month_fn(Args args, Ctx& ctx);
Value day_fn(Args args, Ctx& ctx);
Value hour_fn(Args args, Ctx& ctx);
Value minute_fn(Args args, Ctx& ctx);
Value second_fn(Args args, Ctx& ctx);
Value now_fn(Args args, Ctx& ctx);
Value today_fn(Args args, Ctx& ctx);
Value datevalue_fn(Args args, Ctx& ctx);
Value timevalue_fn(Args args, Ctx& ctx);
Value weekday_fn(Args args, Ctx& ctx);
Value weeknum_fn(Args args, Ctx& ctx);
Value isoweeknum_fn(Args args, Ctx& ctx);
Value edate_fn(Args args, Ctx& ctx);
Value eomonth_fn(Args args, Ctx& ctx);
Value datedif_fn(Args args, Ctx& ctx);
Value days_fn(Args args, Ctx& ctx);
Value days360_fn(Args args, Ctx& ctx);
Value yearfrac_fn(Args args, Ctx& ctx);
Value networkdays_fn(Args args, Ctx& ctx);
Value networkdays_intl_fn(Args args, Ctx& ctx);
Value workday_fn(Args args, Ctx& ctx);
Value workday_intl_fn(Args args, Ctx& ctx);

// The family's 25 rows in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::date
