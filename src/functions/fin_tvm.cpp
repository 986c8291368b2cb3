// Time value of money: annuity payments, values and periods, cumulative parts, and the rate
// solver that RATE, IRR and XIRR share.
#include <algorithm>
#include <array>
#include <cmath>

#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

constexpr int newton_steps = 200;
// Newton's method from the guess moves a long loan's rate down by about (1 + r) / nper a step
// while far from the root, so a 30-year monthly loan needs some 40 steps from 0.1 and settles.
// The steps are counted all the same: RATE(3300,-200,8000) would need some 240 and is #NUM!.
constexpr int rate_steps = 200;
constexpr double rate_tolerance = 1e-7;
constexpr int halvings = 200;
constexpr double max_periods = 1e15;
constexpr double max_span = 10'000'000;

FnResult number(double x) { return Value::number(x); }

// Payment timing: any non-zero type means the start of each period.
double timing(double type) { return type != 0 ? 1.0 : 0.0; }

// The payment functions refuse a rate below -100% even over a whole number of periods, where
// FV and PV still compute (saved workbooks show both).
bool below_minus_one(double rate) { return 1 + rate < 0; }

double payment(double rate, double nper, double pv, double fv, double t) {
  if (rate == 0) return -(pv + fv) / nper;
  const double h = std::pow(1 + rate, nper);
  return -(pv * h + fv) * rate / ((h - 1) * (1 + rate * t));
}

double ipmt_calc(double rate, double per, double nper, double pv, double fv, double t) {
  if (t == 1 && per == 1) return 0;
  if (rate == 0) return 0;
  const double h = std::pow(1 + rate, nper);
  const double l = std::pow(1 + rate, per - 1);
  const double a = (fv + pv * h) * rate / ((h - 1) * (1 + rate * t));
  const double balance = pv * l - (l - 1) * a * (1 + rate * t) / rate;
  double interest = -balance * rate;
  if (t == 1) interest /= 1 + rate;
  return interest;
}

enum class Part { Interest, Principal };

FnResult cumulative(Args args, Part part) {
  // A TRUE or FALSE read from a cell is not taken as a period count or a timing flag.
  for (const Arg& a : args) {
    if (a.by_ref && a.value.is_bool()) return Err{CellError::Value};
  }
  Reader r(args);
  const double rate = r.num(0);
  const double nper = r.num(1);
  const double pv = r.num(2);
  // The first period counted is the first whole one on or after start_period, so a start
  // of 1.2 begins at period 2; the span ends with the last whole period up to end_period.
  const double start = std::ceil(r.num(3));
  const double end = std::trunc(r.num(4));
  const double type = r.num(5);
  if (r.error()) return Err{*r.error()};
  // nper keeps its fraction: it only shapes the payment, the loop runs over whole periods.
  if (end > nper || rate <= 0) return Err{CellError::Num};
  if (nper <= 0 || pv <= 0 || start < 1 || end < start) return Err{CellError::Num};
  if (type != 0 && type != 1) return Err{CellError::Num};
  if (nper > max_periods || end - start > max_span) return Err{CellError::Num};
  const double base = 1 + rate;
  const double m = std::pow(base, nper);
  const double p = -pv * rate * m / ((m - 1) * (1 + rate * type));
  const double o = (1 + rate * type) * p;
  double sum = 0;
  for (double k = start; k <= end; ++k) {
    const double rk = std::pow(base, k - 1);
    const double balance = pv * rk + o * (rk - 1) / rate;
    double interest = 0;
    double principal = 0;
    if (type == 0) {
      interest = -balance * rate;
      principal = p + balance * rate;
    } else {
      interest = k == 1 ? 0 : -balance * rate / base;
      principal = p - interest;
    }
    sum += part == Part::Interest ? interest : principal;
  }
  return number(sum);
}

// Newton from one start; the converged rate, or none when this start is given up.
std::optional<double> newton(const std::function<double(double)>& f, double x, double tolerance) {
  for (int step = 0; step < newton_steps; ++step) {
    const double y = f(x);
    if (!std::isfinite(y)) return std::nullopt;
    const double h = std::max(std::fabs(x), 0.001) * 1e-6;
    const double d = (f(x + h) - f(x - h)) / (2 * h);
    if (d == 0 || !std::isfinite(d)) return std::nullopt;
    double next = x - y / d;
    if (next <= -1) {
      next = (x - 1) / 2;
      if (next <= -1) next = -0.999999999;
    }
    if (std::fabs(next - x) < std::max(std::fabs(next), 1.0) * 1e-12) {
      const double fn = f(next);
      if (next > -1 && std::isfinite(fn) && std::fabs(fn) < tolerance) return next;
      return std::nullopt;
    }
    x = next;
  }
  return std::nullopt;
}

}  // namespace

Num solve_rate(const std::function<double(double)>& f, double guess) {
  double at_guess = std::fabs(f(guess));
  if (std::isnan(at_guess)) at_guess = 1e12;
  const double tolerance = (std::min(at_guess, 1e12) + 1) * 1e-7;
  const std::array<double, 10> starts = {guess, 0.1, 0.01, 0.5, -0.5, 1, 0.001, 5, -0.9, 10};
  for (double s : starts)
    if (auto x = newton(f, s, tolerance)) return *x;

  static constexpr std::array<double, 16> grid = {-0.999999, -0.99, -0.9, -0.5, -0.2, 0,  0.05, 0.1,
                                                  0.2,       0.5,   1,    2,    5,    10, 100,  1000};
  for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
    double a = grid[i];
    double b = grid[i + 1];
    const double fa = f(a);
    const double fb = f(b);
    if (!std::isfinite(fa) || !std::isfinite(fb) || fa * fb > 0) continue;
    const bool a_below = fa < 0;
    for (int k = 0; k < halvings; ++k) {
      const double m = (a + b) / 2;
      if ((f(m) < 0) == a_below)
        a = m;
      else
        b = m;
    }
    return (a + b) / 2;
  }
  return Err{CellError::Num};
}

FnResult pmt(Args args) {
  Reader r(args);
  const double rate = r.num(0), nper = r.num(1), pv = r.num(2), fv = r.opt(3, 0), type = r.opt(4, 0);
  if (r.error()) return Err{*r.error()};
  // A rate of -100% leaves no growth to pay off against: PMT(-1,1,-100) is #NUM!, as saved
  // files show, where the formula runs to a payment of 0.
  if (nper == 0 || below_minus_one(rate) || 1 + rate == 0) return Err{CellError::Num};
  return number(payment(rate, nper, pv, fv, timing(type)));
}

namespace {

struct PeriodArgs {
  double rate, per, nper, pv, fv, t;
};

Result<PeriodArgs, CellError> period_args(Args args) {
  Reader r(args);
  PeriodArgs p{};
  p.rate = r.num(0);
  p.per = r.num(1);
  p.nper = r.num(2);
  p.pv = r.num(3);
  p.fv = r.opt(4, 0);
  p.t = timing(r.opt(5, 0));
  if (r.error()) return Err{*r.error()};
  // A period past the last one is accepted up to the next whole period: the formula runs on.
  if (p.nper == 0 || p.per < 1 || p.per >= p.nper + 1 || below_minus_one(p.rate)) return Err{CellError::Num};
  return p;
}

}  // namespace

FnResult ipmt(Args args) {
  auto p = period_args(args);
  if (!p) return Err{p.error()};
  return number(ipmt_calc(p->rate, p->per, p->nper, p->pv, p->fv, p->t));
}

FnResult ppmt(Args args) {
  auto p = period_args(args);
  if (!p) return Err{p.error()};
  return number(payment(p->rate, p->nper, p->pv, p->fv, p->t) -
                ipmt_calc(p->rate, p->per, p->nper, p->pv, p->fv, p->t));
}

FnResult pv(Args args) {
  Reader r(args);
  const double rate = r.num(0), nper = r.num(1), pmt = r.num(2), fv = r.opt(3, 0), t = timing(r.opt(4, 0));
  if (r.error()) return Err{*r.error()};
  if (rate == 0) return number(-(nper * pmt + fv));
  const double h = std::pow(1 + rate, nper);
  // A rate of -100% leaves nothing of the future value to discount back from.
  if (h == 0) return Err{CellError::Div0};
  return number(-(fv + (h - 1) * pmt * (1 + rate * t) / rate) / h);
}

FnResult fv(Args args) {
  Reader r(args);
  const double rate = r.num(0), nper = r.num(1), pmt = r.num(2), pv = r.opt(3, 0), t = timing(r.opt(4, 0));
  if (r.error()) return Err{*r.error()};
  if (rate == 0) return number(-(pmt * nper + pv));
  // A rate of -100% over a negative number of periods raises 0 to a negative power: a division
  // by zero, as saved files show it (other non-finite growth stays #NUM!).
  if (1 + rate == 0 && nper < 0) return Err{CellError::Div0};
  const double h = std::pow(1 + rate, nper);
  return number(-((h - 1) * pmt * (1 + rate * t) / rate + pv * h));
}

FnResult nper(Args args) {
  Reader r(args);
  const double rate = r.num(0), pmt = r.num(1), pv = r.num(2), fv = r.opt(3, 0), t = timing(r.opt(4, 0));
  if (r.error()) return Err{*r.error()};
  if (rate == 0) {
    if (pmt == 0) return Err{CellError::Num};
    return number(-(pv + fv) / pmt);
  }
  const double c = pmt * (1 + rate * t);
  const double e = pv * rate + c;
  if (e == 0 || rate <= -1) return Err{CellError::Num};
  const double q = (c - fv * rate) / e;
  if (q <= 0) return Err{CellError::Num};
  return number(std::log(q) / std::log(1 + rate));
}

FnResult rate(Args args) {
  Reader r(args);
  const double nper = r.num(0), pmt = r.num(1), pv = r.num(2), fv = r.opt(3, 0), t = timing(r.opt(4, 0)),
               guess = r.opt(5, 0.1);
  if (r.error()) return Err{*r.error()};
  if (nper <= 0) return Err{CellError::Num};
  // Newton's method from the guess alone, done when a step moves the rate by less than 1e-7.
  // A rate at or below -100% has no growth factor, and a guess whose steps leave that range
  // gives #NUM! even when another start would reach a root: RATE(10,-1200,2000) heads below
  // -100% from 0.1, while a 360-period loan walks down to its rate from the same guess.
  double x = guess;
  for (int step = 0; step < rate_steps; ++step) {
    if (x <= -1) return Err{CellError::Num};
    double f = 0, d = 0;
    if (std::fabs(x) < 1e-12) {
      f = pv + pmt * nper + fv;
      d = pv * nper + pmt * (nper * (nper - 1) / 2 + t * nper);
    } else {
      const double h = std::pow(1 + x, nper);
      const double dh = nper * std::pow(1 + x, nper - 1);
      const double annuity = (h - 1) / x;
      f = pv * h + pmt * (1 + x * t) * annuity + fv;
      d = pv * dh + pmt * t * annuity + pmt * (1 + x * t) * (dh * x - (h - 1)) / (x * x);
    }
    if (!std::isfinite(f) || !std::isfinite(d) || d == 0) return Err{CellError::Num};
    const double next = x - f / d;
    if (std::fabs(next - x) < rate_tolerance) {
      if (!(next > -1)) return Err{CellError::Num};
      return number(next);
    }
    x = next;
  }
  return Err{CellError::Num};
}

FnResult cumipmt(Args args) { return cumulative(args, Part::Interest); }
FnResult cumprinc(Args args) { return cumulative(args, Part::Principal); }

FnResult ispmt(Args args) {
  Reader r(args);
  const double rate = r.num(0), per = r.num(1), nper = r.num(2), pv = r.num(3);
  if (r.error()) return Err{*r.error()};
  if (nper == 0) return Err{CellError::Div0};
  return number((per / nper - 1) * rate * pv);
}

FnResult pduration(Args args) {
  Reader r(args);
  const double rate = r.num(0), pv = r.num(1), fv = r.num(2);
  if (r.error()) return Err{*r.error()};
  if (rate <= 0 || pv <= 0 || fv <= 0) return Err{CellError::Num};
  return number((std::log(fv) - std::log(pv)) / std::log(1 + rate));
}

FnResult rri(Args args) {
  Reader r(args);
  const double nper = r.num(0), pv = r.num(1), fv = r.num(2);
  if (r.error()) return Err{*r.error()};
  if (nper <= 0 || pv == 0) return Err{CellError::Num};
  return number(std::pow(fv / pv, 1 / nper) - 1);
}

// EFFECT and NOMINAL refuse a truth value in either argument, typed or from a cell, as the
// other functions of their old add-in origin do.
// An error argument before the first truth value keeps its own error.
namespace {
bool has_truth_value(Args args) {
  for (const Arg& a : args) {
    const Value v = a.value.scalar();
    if (v.is_error()) return false;
    if (v.is_bool()) return true;
  }
  return false;
}
}  // namespace

FnResult effect(Args args) {
  if (has_truth_value(args)) return Err{CellError::Value};
  Reader r(args);
  const double nominal = r.num(0), npery = std::trunc(r.num(1));
  if (r.error()) return Err{*r.error()};
  if (nominal <= 0 || !(npery >= 1)) return Err{CellError::Num};
  return number(std::pow(1 + nominal / npery, npery) - 1);
}

FnResult nominal(Args args) {
  if (has_truth_value(args)) return Err{CellError::Value};
  Reader r(args);
  const double effective = r.num(0), npery = std::trunc(r.num(1));
  if (r.error()) return Err{*r.error()};
  if (effective <= 0 || !(npery >= 1)) return Err{CellError::Num};
  return number((std::pow(1 + effective, 1 / npery) - 1) * npery);
}

}  // namespace quorvane::financial
