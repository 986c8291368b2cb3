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

// The per-period amounts of the declining-balance schedule, one after another. VDB sums
// them as they come rather than holding up to ten million of them in a list.
class VdbSchedule {
 public:
  explicit VdbSchedule(const Schedule& s) : s_(s), book_(s.cost) {}

  double next() {
    const double rem = std::max(book_ - s_.salvage, 0.0);
    const double declining = std::min(s_.factor * book_ / s_.life, rem);
    double amount = declining;
    if (!s_.no_switch) {
      if (!switched_) {
        const double left = s_.life - double(period_);
        const double sl = left > 0 ? (book_ - s_.salvage) / std::max(left, 1.0) : 0;
        if (sl > declining) {
          // Straight line pays more from here on: switch for good and keep this amount.
          switched_ = true;
          straight_ = sl;
        }
      }
      if (switched_) amount = std::min(straight_, rem);
    }
    book_ -= amount;
    ++period_;
    return amount;
  }

 private:
  Schedule s_;
  double book_;
  std::size_t period_ = 0;
  bool switched_ = false;
  double straight_ = 0;
};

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

FnResult vdb(Args args) {
  Reader r(args);
  const double cost = r.num(0), salvage = r.num(1), life = r.num(2), start = r.num(3), end = r.num(4),
               factor = r.opt(5, 2);
  const bool no_switch = r.opt_bool(6, false);
  if (r.error()) return Err{*r.error()};
  if (life < end || cost < 0 || salvage < 0 || life <= 0 || start < 0 || start > end || factor <= 0)
    return Err{CellError::Num};
  const double n = std::ceil(end);
  if (!(n <= max_vdb_periods)) return Err{CellError::Num};
  const std::size_t count = saturating_cast<std::size_t>(n);
  VdbSchedule schedule(Schedule{cost, salvage, life, factor, no_switch});
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double amount = schedule.next();
    const double lo = double(i);
    // Fractional start and end periods take their share of a period's amount.
    const double w = std::max(std::min(lo + 1, end) - std::max(start, lo), 0.0);
    sum += w * amount;
  }
  return number(sum);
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
