// Securities whose first or last coupon period is irregular: ODDFPRICE, ODDFYIELD, ODDLPRICE
// and ODDLYIELD. The odd period is measured in regular quasi-coupon periods.
#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

constexpr std::int64_t max_quasi_periods = 40'000;

FnResult number(double x) { return Value::number(x); }

double normal_length(Basis basis, double freq, double start, double end) {
  if (basis == Basis::Actual365) return 365 / freq;
  if (basis == Basis::Actual) return end - start;
  return 360 / freq;
}

bool is_thirty_360(Basis basis) { return basis == Basis::Us30_360 || basis == Basis::Euro30_360; }

// day_count(a, b) when a < b, else 0.
Num days_if_after(double a, double b, Basis basis) {
  if (!(a < b)) return 0.0;
  return day_count(a, b, basis);
}

struct OddFirstTerms {
  double n = 0;       // coupons after the first coupon up to maturity
  double k = 0;       // quasi-period holding settlement, counted back from the first coupon
  double dsc_nl = 0;  // days from settlement to the end of that period, in periods
  double dc = 0;      // the odd period in quasi-periods, counted from issue
  double a = 0;       // issue to settlement in quasi-periods
  double freq = 0, rate = 0, sixth = 0, redemption = 0;
};

Result<OddFirstTerms, CellError> odd_first(double settlement, double maturity, double issue, double first,
                                           double freq, Basis basis) {
  if (!(issue < settlement && first < maturity && settlement < first)) return Err{CellError::Num};
  auto anchor = ymd(first);
  if (!anchor) return Err{anchor.error()};
  const bool month_end = at_month_end(*anchor);
  const std::int64_t step = saturating_cast<std::int64_t>(12 / freq);
  OddFirstTerms t;
  bool found = false;
  for (std::int64_t k = 0;; ++k) {
    if (k == max_quasi_periods) return Err{CellError::Num};
    auto end = shift_months(*anchor, -k * step, month_end);
    if (!end) return Err{end.error()};
    auto start = shift_months(*anchor, -(k + 1) * step, month_end);
    if (!start) return Err{start.error()};
    const double nl = normal_length(basis, freq, *start, *end);
    if (nl <= 0) return Err{CellError::Num};
    // A quasi-period the odd period covers whole counts one normal period, under actual/360 and
    // actual/365 too, where its calendar days may run past or short of it; the part after issue
    // counts its days by the basis.
    const bool whole = issue <= *start;
    const double lo = std::max(*start, issue);
    auto dc = whole ? Num(nl) : days_if_after(lo, *end, basis);
    if (!dc) return Err{dc.error()};
    auto a = whole && settlement >= *end ? Num(nl) : days_if_after(lo, std::min(*end, settlement), basis);
    if (!a) return Err{a.error()};
    t.dc += *dc / nl;
    t.a += *a / nl;
    if (*start <= settlement && settlement < *end) {
      // What is left of the settlement's period: 30-day months under 30/360, calendar days under
      // the actual bases (not the rest of the nominal period, as PRICE takes it).
      auto dsc = is_thirty_360(basis) ? day_count(settlement, *end, basis) : Num(*end - settlement);
      if (!dsc) return Err{dsc.error()};
      t.k = double(k);
      t.dsc_nl = *dsc / nl;
      found = true;
      if (!(issue < *start)) break;
    } else if (*start <= issue) {
      if (!found) return Err{CellError::Num};
      break;
    }
  }
  auto c = coupons(first, maturity, freq);
  if (!c) return Err{c.error()};
  t.n = c->count;
  t.freq = freq;
  return t;
}

Result<OddFirstTerms, CellError> odd_first_args(Args args) {
  Reader r(args);
  const double settlement = r.date(0), maturity = r.date(1), issue = r.date(2), first = r.date(3),
               rate = r.num(4), sixth = r.num(5), redemption = r.num(6), freq = r.freq(7);
  const Basis basis = r.basis(8);
  if (r.error()) return Err{*r.error()};
  if (rate < 0 || redemption <= 0) return Err{CellError::Num};
  auto t = odd_first(settlement, maturity, issue, first, freq, basis);
  if (!t) return t;
  t->rate = rate;
  t->sixth = sixth;
  t->redemption = redemption;
  return t;
}

// Each later payment is discounted over its whole periods and then over the part up to the
// first coupon (v^r · v^p rather than v^(r + p)), and the regular coupons are summed on their
// own before they join the rest: the application's prices agree to the last digit.
double odd_first_price(const OddFirstTerms& t, double yld) {
  const double c = 100 * t.rate / t.freq;
  const double v = 1 + yld / t.freq;
  const double vp = std::pow(v, t.k + t.dsc_nl);
  double coupons = 0;
  for (double r = 1; r <= t.n; ++r) coupons += c / (std::pow(v, r) * vp);
  return c * t.dc / vp + t.redemption / (std::pow(v, t.n) * vp) + coupons - c * t.a;
}

struct OddLastTerms {
  double dc = 0, a = 0, dsc = 0;
  double rate = 0, fifth = 0, redemption = 0, freq = 0;
};

Result<OddLastTerms, CellError> odd_last(double settlement, double maturity, double last, double freq,
                                         Basis basis) {
  if (!(settlement < maturity && last < settlement)) return Err{CellError::Num};
  auto anchor = ymd(last);
  if (!anchor) return Err{anchor.error()};
  const bool month_end = at_month_end(*anchor);
  const std::int64_t step = saturating_cast<std::int64_t>(12 / freq);
  OddLastTerms t;
  double start = last;
  for (std::int64_t k = 1;; ++k) {
    if (k > max_quasi_periods) return Err{CellError::Num};
    auto end = shift_months(*anchor, k * step, month_end);
    if (!end) return Err{end.error()};
    // The odd last period measures every actual basis by the quasi-period's calendar length,
    // actual/360 and actual/365 included (the odd first period keeps their nominal years).
    const double nl = is_thirty_360(basis) ? 360 / freq : *end - start;
    if (nl <= 0) return Err{CellError::Num};
    const double e = std::min(*end, maturity);
    auto dc = days_if_after(start, e, basis);
    if (!dc) return Err{dc.error()};
    auto a = days_if_after(start, std::min(e, settlement), basis);
    if (!a) return Err{a.error()};
    auto dsc = days_if_after(std::max(settlement, start), e, basis);
    if (!dsc) return Err{dsc.error()};
    t.dc += *dc / nl;
    t.a += *a / nl;
    t.dsc += *dsc / nl;
    if (*end >= maturity) break;
    start = *end;
  }
  return t;
}

Result<OddLastTerms, CellError> odd_last_args(Args args) {
  Reader r(args);
  const double settlement = r.date(0), maturity = r.date(1), last = r.date(2), rate = r.num(3),
               fifth = r.num(4), redemption = r.num(5), freq = r.freq(6);
  const Basis basis = r.basis(7);
  if (r.error()) return Err{*r.error()};
  if (rate < 0 || redemption <= 0) return Err{CellError::Num};
  auto t = odd_last(settlement, maturity, last, freq, basis);
  if (!t) return t;
  t->rate = rate;
  t->fifth = fifth;
  t->redemption = redemption;
  t->freq = freq;
  return t;
}

}  // namespace

FnResult oddfprice(Args args) {
  auto t = odd_first_args(args);
  if (!t) return Err{t.error()};
  if (t->sixth < 0) return Err{CellError::Num};
  return number(odd_first_price(*t, t->sixth));
}

FnResult oddfyield(Args args) {
  auto t = odd_first_args(args);
  if (!t) return Err{t.error()};
  if (t->sixth <= 0) return Err{CellError::Num};
  const OddFirstTerms& terms = *t;
  auto y = bisect_yield([&terms](double x) { return odd_first_price(terms, x); }, terms.sixth, terms.freq);
  if (!y) return Err{y.error()};
  return number(*y);
}

FnResult oddlprice(Args args) {
  auto t = odd_last_args(args);
  if (!t) return Err{t.error()};
  if (t->fifth < 0) return Err{CellError::Num};
  const double c = 100 * t->rate / t->freq;
  return number((t->dc * c + t->redemption) / (1 + t->fifth * t->dsc / t->freq) - c * t->a);
}

FnResult oddlyield(Args args) {
  auto t = odd_last_args(args);
  if (!t) return Err{t.error()};
  const double pr = t->fifth;
  if (pr <= 0 || t->dsc <= 0) return Err{CellError::Num};
  const double c = 100 * t->rate / t->freq;
  const double q = pr + t->a * c;
  if (q <= 0) return Err{CellError::Num};
  return number(t->freq * ((c * t->dc + t->redemption - q) / q) / t->dsc);
}

}  // namespace quorvane::financial
