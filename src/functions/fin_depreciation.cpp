// Depreciation: straight line, sum of years' digits, the declining-balance methods and the
// prorated French linear and degressive methods.
#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

constexpr double max_db_periods = 10'000'000;
constexpr double max_vdb_periods = 10'000'000;
constexpr double max_amordegrc_periods = 1'000'000;

FnResult number(double x) { return Value::number(x); }

// Nearest whole number, halves away from zero.
double whole(double x) { return std::round(x); }

struct Schedule {
  double cost, salvage, life, factor;
  bool no_switch;
};

// The per-period amounts of the declining-balance schedule, one after another. The first period
// may be shorter than a whole one (`first_length`): it then takes that share of a whole period's
// amount, and every later period starts that much past a whole number. VDB sums the amounts as
// they come rather than holding up to ten million of them in a list.
class VdbSchedule {
 public:
  VdbSchedule(const Schedule& s, double first_length) : s_(s), book_(s.cost), length_(first_length) {}

  double next() {
    const double rem = std::max(book_ - s_.salvage, 0.0);
    const double declining = std::min(s_.factor * book_ / s_.life, rem);
    double amount = declining;
    if (!s_.no_switch) {
      if (!switched_) {
        const double left = s_.life - start_;
        const double sl = left > 0 ? (book_ - s_.salvage) / std::max(left, 1.0) : 0;
        if (sl > declining) {
          // Straight line pays more from here on: switch for good and keep this amount.
          switched_ = true;
          straight_ = sl;
        }
      }
      if (switched_) amount = std::min(straight_, rem);
    }
    amount *= length_;
    book_ -= amount;
    start_ += length_;
    length_ = 1;
    return amount;
  }

  double book() const { return book_; }

 private:
  Schedule s_;
  double book_;
  double length_;
  double start_ = 0;
  bool switched_ = false;
  double straight_ = 0;
};

// The periods that end on a point x of the life: ceil(x) of them, the first only as long as
// needed for the last to end on x (a whole period when x is whole).
struct PeriodsTo {
  std::size_t count;
  double first_length;
};

PeriodsTo periods_to(double x) {
  const double n = std::ceil(x);
  if (n < 1) return {0, 1};
  return {saturating_cast<std::size_t>(n), x - (n - 1)};
}

// The schedule's amounts of periods [from, to), counted on the grid whose first period is
// `first_length` long.
double schedule_sum(const Schedule& s, double first_length, std::size_t from, std::size_t to) {
  VdbSchedule schedule(s, first_length);
  double sum = 0;
  for (std::size_t i = 0; i < to; ++i) {
    const double amount = schedule.next();
    if (i >= from) sum += amount;
  }
  return sum;
}

// The book value left after the first `count` periods of that grid.
double book_after(const Schedule& s, double first_length, std::size_t count) {
  VdbSchedule schedule(s, first_length);
  for (std::size_t i = 0; i < count; ++i) schedule.next();
  return schedule.book();
}

struct AmorArgs {
  double cost, purchased, first, salvage, period, rate;
  Basis basis;
};

Result<AmorArgs, CellError> amor_args(Args args) {
  Reader r(args);
  AmorArgs a{};
  a.cost = r.num(0);
  a.purchased = r.date(1);
  a.first = r.date(2);
  a.salvage = r.num(3);
  a.period = std::trunc(r.num(4));
  a.rate = r.num(5);
  a.basis = r.basis(6);
  if (r.error()) return Err{*r.error()};
  return a;
}

}  // namespace

FnResult sln(Args args) {
  Reader r(args);
  const double cost = r.num(0), salvage = r.num(1), life = r.num(2);
  if (r.error()) return Err{*r.error()};
  if (life == 0) return Err{CellError::Div0};
  return number((cost - salvage) / life);
}

FnResult syd(Args args) {
  Reader r(args);
  const double cost = r.num(0), salvage = r.num(1), life = r.num(2), per = r.num(3);
  if (r.error()) return Err{*r.error()};
  if (salvage < 0) return Err{CellError::Num};
  if (life < per || life <= 0 || per <= 0) return Err{CellError::Num};
  return number((life - per + 1) * (cost - salvage) * 2 / ((1 + life) * life));
}

FnResult db(Args args) {
  Reader r(args);
  const double cost = r.num(0), salvage = r.num(1), life = r.num(2), period = std::trunc(r.num(3)),
               month = std::trunc(r.opt(4, 12));
  if (r.error()) return Err{*r.error()};
  if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || month < 1 || month > 12) return Err{CellError::Num};
  const double whole_life = std::trunc(life);
  if (!(period <= max_db_periods)) return Err{CellError::Num};
  const double last = std::max(month == 12 ? whole_life : whole_life + 1, 1.0);
  if (period > last) return Err{CellError::Num};
  if (cost == 0) return number(0);
  const double rate = util::round_half_away(1 - std::pow(salvage / cost, 1 / life), 3);
  double total = 0;
  double amount = 0;
  for (double p = 1; p <= period; ++p) {
    if (p == 1) {
      amount = cost * rate * month / 12;
    } else {
      amount = (cost - total) * rate;
      if (p == whole_life + 1) amount *= (12 - month) / 12;
    }
    total += amount;
  }
  return number(amount);
}

FnResult ddb(Args args) {
  Reader r(args);
  const double cost = r.num(0), salvage = r.num(1), life = r.num(2), period = r.num(3), factor = r.opt(4, 2);
  if (r.error()) return Err{*r.error()};
  if (life < period || cost < 0 || salvage < 0 || life <= 0 || period <= 0 || factor <= 0)
    return Err{CellError::Num};
  double g = factor / life;
  double start_value = 0;
  if (g >= 1) {
    start_value = period == 1 ? cost : 0;
    g = 1;
  } else {
    start_value = cost * std::pow(1 - g, period - 1);
  }
  const double end_value = cost * std::pow(1 - g, period);
  return number(std::max(start_value - std::max(salvage, end_value), 0.0));
}

// The depreciation from start_period to end_period is what has gone by end_period less what
// had gone by start_period, each measured on periods that end on that point: a fractional point
// makes the first period of the life the short one, which moves the straight-line switch off the
// whole periods (VDB(1,0,14,13.5,14,1.25) switches at 3.5). Points a whole number of periods
// apart share one schedule, whose amounts between them are summed directly.
FnResult vdb(Args args) {
  Reader r(args);
  const double cost = r.num(0), salvage = r.num(1), life = r.num(2), start = r.num(3), end = r.num(4),
               factor = r.opt(5, 2);
  const bool no_switch = r.opt_bool(6, false);
  if (r.error()) return Err{*r.error()};
  if (life < end || cost < 0 || salvage < 0 || life <= 0 || start < 0 || start > end || factor <= 0)
    return Err{CellError::Num};
  if (!(std::ceil(end) <= max_vdb_periods)) return Err{CellError::Num};
  const Schedule s{cost, salvage, life, factor, no_switch};
  const PeriodsTo to_end = periods_to(end), to_start = periods_to(start);
  if (to_start.first_length == to_end.first_length)
    return number(schedule_sum(s, to_end.first_length, to_start.count, to_end.count));
  // What went between the points is the fall of the book value, which keeps more digits than
  // the difference of two totals near the cost.
  return number(book_after(s, to_start.first_length, to_start.count) -
                book_after(s, to_end.first_length, to_end.count));
}

FnResult amorlinc(Args args) {
  auto a = amor_args(args);
  if (!a) return Err{a.error()};
  if (a->purchased > a->first || a->cost < a->salvage || a->cost < 0 || a->salvage < 0 || a->period < 0)
    return Err{CellError::Num};
  if (a->rate <= 0) return Err{CellError::Num};
  auto f = year_frac(a->purchased, a->first, a->basis);
  if (!f) return Err{f.error()};
  const double depreciable = a->cost - a->salvage;
  const double annual = a->rate * a->cost;
  const double first = std::min(*f * annual, depreciable);
  if (a->period == 0) return number(first);
  return number(std::min(annual, std::max(depreciable - first - (a->period - 1) * annual, 0.0)));
}

FnResult amordegrc(Args args) {
  auto a = amor_args(args);
  if (!a) return Err{a.error()};
  if (a->period > max_amordegrc_periods) return Err{CellError::Num};
  if (a->purchased > a->first || a->cost < a->salvage || a->cost < 0 || a->salvage < 0)
    return Err{CellError::Num};
  if (a->period < 0 || a->rate <= 0) return Err{CellError::Num};
  const double life = 1 / a->rate;
  const double coefficient = life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5;
  const double rate = a->rate * coefficient;
  auto f = year_frac(a->purchased, a->first, a->basis);
  if (!f) return Err{f.error()};
  const double first = whole(*f * rate * a->cost);
  if (a->period == 0) return number(first);
  double book = a->cost - first;
  double rest = book - a->salvage;
  double amount = 0;
  for (double u = 1; u <= a->period; ++u) {
    amount = whole(rate * book);
    rest -= amount;
    if (rest < 0) return number(a->period - u <= 1 ? whole(book * 0.5) : 0);
    book -= amount;
  }
  return number(amount);
}

}  // namespace quorvane::financial
