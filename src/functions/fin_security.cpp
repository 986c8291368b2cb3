// Accrued interest (ACCRINT, ACCRINTM), discounted securities, securities paying interest at
// maturity, and Treasury bills.
#include <algorithm>
#include <cmath>

#include "core/date.h"
#include "core/num.h"
#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

constexpr std::int64_t max_period_index = 200'000;
constexpr std::int64_t max_search_dates = 400'001;
constexpr double default_par = 1000;

FnResult number(double x) { return Value::number(x); }

// ---- discounted securities ----

struct DiscArgs {
  double settlement, maturity, third, fourth;
  Basis basis;
  double dsm;   // day count from settlement to maturity
  double year;  // days per year of the basis
};

Result<DiscArgs, CellError> disc_args(Args args) {
  Reader r(args);
  DiscArgs d{};
  d.settlement = r.date(0);
  d.maturity = r.date(1);
  d.third = r.num(2);
  d.fourth = r.num(3);
  d.basis = r.basis(4);
  if (r.error()) return Err{*r.error()};
  if (d.settlement >= d.maturity || d.third <= 0 || d.fourth <= 0) return Err{CellError::Num};
  auto dsm = day_count(d.settlement, d.maturity, d.basis);
  if (!dsm) return Err{dsm.error()};
  d.dsm = *dsm;
  switch (d.basis) {
    case Basis::Actual: {
      // Within a year the settlement's year decides, even when maturity falls in the next one;
      // over a longer term the average length of the calendar years it touches.
      auto s = ymd(d.settlement);
      if (!s) return Err{s.error()};
      auto m = ymd(d.maturity);
      if (!m) return Err{m.error()};
      auto year_on = serial_from_ymd(DateSystem::D1900, std::int64_t(s->year) + 1, s->month,
                                     std::min(s->day, month_len(std::int64_t(s->year) + 1, s->month)));
      if (year_on && d.maturity > *year_on) {
        double days = 0;
        for (auto y = std::int64_t(s->year); y <= std::int64_t(m->year); ++y) days += is_leap_year(y) ? 366 : 365;
        d.year = days / double(m->year - s->year + 1);
      } else {
        d.year = is_leap_year(s->year) ? 366 : 365;
      }
      break;
    }
    case Basis::Actual365: d.year = 365; break;
    default: d.year = 360; break;
  }
  return d;
}

// ---- securities paying interest at maturity ----

struct MatTerms {
  double dim, dsm, a, rate, fifth;
};

Result<MatTerms, CellError> mat_terms(Args args) {
  Reader r(args);
  const double settlement = r.date(0), maturity = r.date(1), issue = r.date(2), rate = r.num(3), fifth = r.num(4);
  const Basis basis = r.basis(5);
  if (r.error()) return Err{*r.error()};
  if (settlement >= maturity || settlement <= issue || rate < 0 || fifth < 0) return Err{CellError::Num};
  auto dim = year_frac(issue, maturity, basis);
  if (!dim) return Err{dim.error()};
  auto dsm = year_frac(settlement, maturity, basis);
  if (!dsm) return Err{dsm.error()};
  auto a = year_frac(issue, settlement, basis);
  if (!a) return Err{a.error()};
  return MatTerms{*dim, *dsm, *a, rate, fifth};
}

// ---- Treasury bills ----

struct TbillArgs {
  double dsm, third;
};

Result<TbillArgs, CellError> tbill_args(Args args) {
  Reader r(args);
  r.refuse_bools();
  const double settlement = r.date(0), maturity = r.date(1), third = r.num(2);
  if (r.error()) return Err{*r.error()};
  if (settlement >= maturity || third <= 0) return Err{CellError::Num};
  auto s = ymd(settlement);
  if (!s) return Err{s.error()};
  const int day = std::min(s->day, month_len(std::int64_t(s->year) + 1, s->month));
  auto limit = serial_from_ymd(DateSystem::D1900, std::int64_t(s->year) + 1, s->month, day);
  if (!limit || maturity > *limit) return Err{CellError::Num};
  return TbillArgs{maturity - settlement, third};
}

// ---- accrued interest ----

// Quasi-coupon dates anchored on the first interest date; date(j) for any whole j.
struct QuasiCoupons {
  Ymd anchor;
  double anchor_serial;
  bool month_end;
  std::int64_t step;
  double freq;

  Num date(std::int64_t j) const { return shift_months(anchor, j * step, month_end); }

  // The k with date(k) <= x < date(k + 1).
  Result<std::int64_t, CellError> period_of(double x) const {
    const double estimate = std::floor((x - anchor_serial) / 365.25 * freq);
    std::int64_t k = saturating_cast<std::int64_t>(
        std::clamp(estimate, double(-max_period_index), double(max_period_index)));
    std::int64_t budget = max_search_dates;
    for (;;) {
      if (budget-- == 0) return Err{CellError::Num};
      auto d = date(k);
      if (!d) return Err{d.error()};
      if (*d <= x) break;
      --k;
    }
    for (;;) {
      if (budget-- == 0) return Err{CellError::Num};
      auto d = date(k + 1);
      if (!d) return Err{d.error()};
      if (*d > x) break;
      ++k;
    }
    return k;
  }
};

// Days of the quasi-coupon period [h, i) as ACCRINT divides by them.
double accrual_period_days(double h, double i, Basis basis, double freq) {
  switch (basis) {
    case Basis::Actual: return i - h;
    case Basis::Actual365: return 365 / freq;
    default: return 360 / freq;
  }
}

}  // namespace

// Accrued interest as saved workbooks show it. The last period is the one that ends on the
// first interest date; with calc_method TRUE and settlement after that date it is instead the
// quasi-coupon period holding settlement. The days from its start (or from the issue, when
// later) to settlement count against the length of the period ending on the first interest
// date, whichever period is last, so a settlement before that period makes them negative and
// calc_method FALSE after the first interest date runs the whole span from the issue against
// that one length. The period holding the issue adds the fraction from the issue to its end, by
// its own length; with calc_method TRUE every whole period in between adds exactly 1.
FnResult accrint(Args args) {
  Reader r(args);
  const double issue = r.date(0), first = r.date(1), settlement = r.date(2), rate = r.num(3);
  const double par = util::supplied(args, 4) ? r.num(4) : default_par;
  const double freq = r.freq(5);
  const Basis basis = r.basis(6);
  const bool calc_method = r.opt_bool(7, true);
  if (r.error()) return Err{*r.error()};
  if (issue >= settlement || rate <= 0 || par <= 0) return Err{CellError::Num};
  auto anchor = ymd(first);
  if (!anchor) return Err{anchor.error()};
  const QuasiCoupons q{*anchor, first, at_month_end(*anchor), saturating_cast<std::int64_t>(12 / freq), freq};

  auto first_start = q.date(-1);
  if (!first_start) return Err{first_start.error()};
  const double length = accrual_period_days(*first_start, first, basis, freq);
  std::int64_t last = -1;
  if (calc_method && settlement > first) {
    auto k = q.period_of(settlement);
    if (!k) return Err{k.error()};
    last = *k;
  }
  auto pcd = q.date(last);
  if (!pcd) return Err{pcd.error()};
  auto days = day_count(std::max(issue, *pcd), settlement, basis);
  if (!days) return Err{days.error()};
  double sum = *days / length;

  if (issue < *pcd) {
    auto f = q.period_of(issue);
    if (!f) return Err{f.error()};
    std::int64_t whole_from = *f;
    auto h = q.date(*f);
    if (!h) return Err{h.error()};
    if (issue > *h) {
      auto i = q.date(*f + 1);
      if (!i) return Err{i.error()};
      auto part = day_count(issue, *i, basis);
      if (!part) return Err{part.error()};
      sum += *part / accrual_period_days(*h, *i, basis, freq);
      ++whole_from;
    }
    if (calc_method) sum += double(last - whole_from);
  }
  return number(rate * par / freq * sum);
}

FnResult accrintm(Args args) {
  Reader r(args);
  const double issue = r.date(0), settlement = r.date(1), rate = r.num(2);
  const double par = util::supplied(args, 3) ? r.num(3) : default_par;
  const Basis basis = r.basis(4);
  if (r.error()) return Err{*r.error()};
  if (issue >= settlement || rate <= 0 || par <= 0) return Err{CellError::Num};
  auto f = year_frac(issue, settlement, basis);
  if (!f) return Err{f.error()};
  return number(rate * par * *f);
}

FnResult disc(Args args) {
  auto d = disc_args(args);
  if (!d) return Err{d.error()};
  return number((1 - d->third / d->fourth) / (d->dsm / d->year));
}

FnResult pricedisc(Args args) {
  auto d = disc_args(args);
  if (!d) return Err{d.error()};
  return number(d->fourth - d->third * d->fourth * d->dsm / d->year);
}

FnResult yielddisc(Args args) {
  auto d = disc_args(args);
  if (!d) return Err{d.error()};
  return number((d->fourth / d->third - 1) / (d->dsm / d->year));
}

FnResult intrate(Args args) {
  auto d = disc_args(args);
  if (!d) return Err{d.error()};
  return number((d->fourth - d->third) / d->third / (d->dsm / d->year));
}

FnResult received(Args args) {
  auto d = disc_args(args);
  if (!d) return Err{d.error()};
  const double left = 1 - d->fourth * d->dsm / d->year;
  if (left <= 0) return Err{CellError::Num};
  return number(d->third / left);
}

FnResult tbillprice(Args args) {
  auto t = tbill_args(args);
  if (!t) return Err{t.error()};
  const double p = 100 * (1 - t->third * t->dsm / 360);
  if (p <= 0) return Err{CellError::Num};
  return number(p);
}

FnResult tbillyield(Args args) {
  auto t = tbill_args(args);
  if (!t) return Err{t.error()};
  return number((100 - t->third) / t->third * 360 / t->dsm);
}

FnResult tbilleq(Args args) {
  auto t = tbill_args(args);
  if (!t) return Err{t.error()};
  const double discount = t->third;
  const double dsm = t->dsm;
  if (dsm <= 182) return number(365 * discount / (360 - discount * dsm));
  const double p = 100 * (1 - discount * dsm / 360);
  if (p <= 0) return Err{CellError::Num};
  // A full leap year of 366 days is one year, not a little more.
  const double x = dsm / std::max(dsm, 365.0);
  const double q = x * x - (2 * x - 1) * (1 - 100 / p);
  if (q < 0) return Err{CellError::Num};
  return number((std::sqrt(q) - x) / (x - 0.5));
}

FnResult pricemat(Args args) {
  auto m = mat_terms(args);
  if (!m) return Err{m.error()};
  return number((100 + m->dim * m->rate * 100) / (1 + m->dsm * m->fifth) - m->a * m->rate * 100);
}

FnResult yieldmat(Args args) {
  auto m = mat_terms(args);
  if (!m) return Err{m.error()};
  if (m->dsm == 0 || m->fifth <= 0) return Err{CellError::Num};
  const double c = m->a * m->rate + m->fifth / 100;
  return number(((1 + m->dim * m->rate) - c) / c / m->dsm);
}

}  // namespace quorvane::financial
