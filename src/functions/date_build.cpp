// DATE, TIME, the part extractors, NOW, TODAY, DATEVALUE and TIMEVALUE.
#include "functions/date_shared.h"

#include <cmath>
#include <string_view>

#include "core/typed_input.h"

namespace quorvane::date {
namespace {

// Converts calendar parts, clock parts and typed text to date serials, and serials back to parts;
// the whole part of a serial is the day and its fraction the time of day. The helpers in the
// unnamed namespace read the arguments and return a number or a CellError, stopping at the first
// argument that fails. The exported functions supply the workbook's date system where the result
// depends on it and pass the outcome through util::finish. NOW and TODAY read no arguments and
// take their value from the context.
constexpr double seconds_per_day = 86'400.0;

FnResult build_date(Args args, DateSystem sys) {
  auto y = util::int_(args, 0);
  if (!y) return Err{y.error()};
  auto m = util::int_(args, 1);
  if (!m) return Err{m.error()};
  auto d = util::int_(args, 2);
  if (!d) return Err{d.error()};
  // Only extreme values stop here: a month of 14 or a day of -3 passes and reaches serial_of
  // unchanged, which decides whether a serial exists.
  if (*y < 0 || *y > 9'999 || *m > 1'000'000 || *m < -1'000'000 || *d > 100'000'000 || *d < -100'000'000)
    return Err{CellError::Num};
  auto s = serial_of(sys, *y, *m, *d);
  if (!s) return Err{CellError::Num};
  return Value::number(static_cast<double>(*s));
}

FnResult build_time(Args args) {
  double parts[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    auto x = util::num(args, i);
    if (!x) return Err{x.error()};
    // Each part loses its fraction before the sum, so TIME(1.9,0,0) is one hour.
    parts[i] = std::trunc(*x);
  }
  // Only the upper limit applies to each part. A negative part is accepted while the total stays
  // at or above zero: TIME(1,-30,0) is 1,800 seconds.
  for (double p : parts)
    if (p > 32'767) return Err{CellError::Num};
  const double total = parts[0] * 3'600 + parts[1] * 60 + parts[2];
  if (!(total >= 0)) return Err{CellError::Num};
  // Whole days drop out: TIME(25,0,0) is 90,000 seconds, which leaves 3,600, or 1/24 of a day.
  return Value::number(std::fmod(total, seconds_per_day) / seconds_per_day);
}

enum class Part : std::uint8_t { Year, Month, Day };

FnResult date_part(Args args, DateSystem sys, Part part) {
  auto s = read_date(args, 0);
  if (!s) return Err{s.error()};
  const Ymd ymd = split(sys, *s);
  switch (part) {
    case Part::Year: return Value::number(static_cast<double>(ymd.y));
    case Part::Month: return Value::number(ymd.m);
    case Part::Day: return Value::number(ymd.d);
  }
  return Err{CellError::Value};
}

enum class Clock : std::uint8_t { Hour, Minute, Second };

// Time of day in whole seconds, halves rounded up; a time that rounds to midnight is 0.
FnResult time_part(Args args, Clock part) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  // The negated range test also turns NaN into #NUM!.
  if (!(*x >= 0 && *x < serial_limit)) return Err{CellError::Num};
  double secs = std::round((*x - std::floor(*x)) * seconds_per_day);
  if (secs >= seconds_per_day) secs = 0;
  // Each part comes from the same rounded second, so they agree: 3,725 seconds reads as hour 1,
  // minute 2, second 5.
  switch (part) {
    case Clock::Hour: return Value::number(std::floor(secs / 3'600));
    case Clock::Minute: return Value::number(std::fmod(std::floor(secs / 60), 60));
    case Clock::Second: return Value::number(std::fmod(secs, 60));
  }
  return Err{CellError::Value};
}

// The number typed input reads from a date or time text, with whether its implied format
// shows a date (d or y) and a time (h).
struct DateTimeText {
  double value = 0;
  bool has_date = false;
};

Result<DateTimeText, CellError> read_date_time_text(Args args, DateSystem sys) {
  if (args.empty()) return Err{CellError::Value};
  const Value v = args[0].value.scalar();
  if (v.is_error()) return Err{v.as_error()};
  if (!v.is_text()) return Err{CellError::Value};
  const Parsed p = parse_input(v.as_text(), sys);
  if (!p.value.is_number() || !p.format) return Err{CellError::Value};
  const std::string_view code = *p.format;
  // The letter m is not tested, since it can mean months or minutes.
  const bool has_date = code.find_first_of("dy") != std::string_view::npos;
  const bool has_time = code.find('h') != std::string_view::npos;
  if (!has_date && !has_time) return Err{CellError::Value};
  return DateTimeText{p.value.as_number(), has_date};
}

}  // namespace

Value date_fn(Args args, Ctx& ctx) { return util::finish(build_date(args, ctx.date_system())); }
Value time_fn(Args args, Ctx&) { return util::finish(build_time(args)); }
Value year_fn(Args args, Ctx& ctx) { return util::finish(date_part(args, ctx.date_system(), Part::Year)); }
Value month_fn(Args args, Ctx& ctx) { return util::finish(date_part(args, ctx.date_system(), Part::Month)); }
Value day_fn(Args args, Ctx& ctx) { return util::finish(date_part(args, ctx.date_system(), Part::Day)); }
Value hour_fn(Args args, Ctx&) { return util::finish(time_part(args, Clock::Hour)); }
Value minute_fn(Args args, Ctx&) { return util::finish(time_part(args, Clock::Minute)); }
Value second_fn(Args args, Ctx&) { return util::finish(time_part(args, Clock::Second)); }

Value now_fn(Args, Ctx& ctx) {
  const double now = ctx.now_serial();
  if (!std::isfinite(now)) return util::finish(CellError::Num);
  return util::finish(Value::number(now));
}

Value today_fn(Args, Ctx& ctx) {
  const double now = ctx.now_serial();
  if (!std::isfinite(now)) return util::finish(CellError::Num);
  return util::finish(Value::number(std::floor(now)));
}

Value datevalue_fn(Args args, Ctx& ctx) {
  auto t = read_date_time_text(args, ctx.date_system());
  if (!t) return util::finish(t.error());
  // A time without a date has no day to return; TIMEVALUE accepts a date alone and gives 0 for it.
  if (!t->has_date) return util::finish(CellError::Value);
  return util::finish(Value::number(std::floor(t->value)));
}

Value timevalue_fn(Args args, Ctx& ctx) {
  auto t = read_date_time_text(args, ctx.date_system());
  if (!t) return util::finish(t.error());
  return util::finish(Value::number(t->value - std::floor(t->value)));
}

}  // namespace quorvane::date
