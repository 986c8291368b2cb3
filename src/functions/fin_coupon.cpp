// Coupon schedules (the COUP functions) and securities paying periodic interest: PRICE,
// YIELD, DURATION and MDURATION.
#include <cmath>

#include "core/num.h"
#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

// Counts coupon dates back from maturity to the period that holds settlement, then derives day
// counts, prices, yields and durations from it. The COUP functions read their arguments through
// coup_args and report parts of what coupons finds. PRICE, YIELD and the two durations go through
// bond, which turns the same dates into the day counts whose ratios bond_price and duration_calc
// use. Arguments are read and checked first, so coupons divides by a frequency of 1, 2 or 4.
constexpr std::int64_t max_walk_back = 100'000;
constexpr int max_doublings = 60;
constexpr int halvings = 200;

FnResult number(double x) { return Value::number(x); }

struct CouponArgs {
  double settlement, maturity, freq;
  Basis basis;
  CouponDates dates;
};

Result<CouponArgs, CellError> coup_args(Args args) {
  Reader r(args);
  CouponArgs c{};
  c.settlement = r.date(0);
  c.maturity = r.date(1);
  c.freq = r.freq(2);
  c.basis = r.basis(3);
  if (r.error()) return Err{*r.error()};
  auto d = coupons(c.settlement, c.maturity, c.freq);
  if (!d) return Err{d.error()};
  c.dates = *d;
  return c;
}

// With freq 4 this gives 91.25 days for actual/365 and 90 otherwise. Basis::Actual would get the
// 360-day figure too, so callers must take its calendar length before coming here.
double nominal_days(Basis basis, double freq) { return basis == Basis::Actual365 ? 365 / freq : 360 / freq; }

struct Duration {
  double macaulay, yld, freq;
};

Result<Duration, CellError> duration_calc(Args args) {
  Reader r(args);
  const double settlement = r.date(0), maturity = r.date(1), coupon = r.num(2), yld = r.num(3), freq = r.freq(4);
  const Basis basis = r.basis(5);
  if (r.error()) return Err{*r.error()};
  if (coupon < 0 || yld < 0) return Err{CellError::Num};
  auto t = bond(settlement, maturity, freq, basis);
  if (!t) return Err{t.error()};
  const double x = t->dsc / t->e;
  double s = 0;
  double p = 0;
  for (double k = 1; k <= t->n; ++k) {
    // Time in coupon periods from settlement: with dsc 90 and e 180 the flows fall at 0.5, 1.5,
    // 2.5 and so on.
    const double tk = k - 1 + x;
    double flow = 100 * coupon / freq;
    if (k == t->n) flow += 100;
    const double pk = flow / std::pow(1 + yld / freq, tk);
    s += tk * pk;
    p += pk;
  }
  if (t->n < 1 || p == 0) return Err{CellError::Num};
  // s / p is in coupon periods; dividing by freq makes it years, so 5 periods at freq 2 become
  // 2.5.
  return Duration{s / p / freq, yld, freq};
}

}  // namespace

Result<CouponDates, CellError> coupons(double settlement, double maturity, double freq) {
  if (maturity <= settlement) return Err{CellError::Num};
  auto m = ymd(maturity);
  if (!m) return Err{m.error()};
  const bool month_end = at_month_end(*m);
  const std::int64_t step = saturating_cast<std::int64_t>(12 / freq);
  // Counts from maturity, not from the coupon last found, so a day cut short in February comes
  // back: 30 August steps to 28 February and then to 30 August again.
  auto before = [&](std::int64_t steps) { return shift_months(*m, -steps * step, month_end); };
  // Start near the answer so that long terms cost a few date constructions, not one per coupon.
  std::int64_t n = saturating_cast<std::int64_t>(std::floor((maturity - settlement) / 365.25 * freq));
  // The estimate may be too high or too low. This loop lowers it until coupon n - 1 falls after
  // settlement, which the walk below needs for its first hit to be the right period. With 2.6
  // years left at freq 2 the estimate is 5; the date 5 steps back is still after settlement, so
  // the walk moves on to 6.
  if (n > 1) {
    std::int64_t found = 1;
    for (std::int64_t c = n; c >= 2; --c) {
      auto d = before(c - 1);
      if (!d) return Err{d.error()};
      if (*d > settlement) {
        found = c;
        break;
      }
    }
    n = found;
  } else {
    n = 1;
  }
  for (std::int64_t k = 0; k <= max_walk_back; ++k) {
    auto p = before(n + k);
    // A previous coupon before 1900 cannot be built, and the whole schedule then fails with Num.
    if (!p) return Err{p.error()};
    if (*p <= settlement) {
      auto next = before(n + k - 1);
      if (!next) return Err{next.error()};
      return CouponDates{*p, *next, double(n + k)};
    }
  }
  return Err{CellError::Num};
}

Result<BondTerms, CellError> bond(double settlement, double maturity, double freq, Basis basis) {
  auto c = coupons(settlement, maturity, freq);
  if (!c) return Err{c.error()};
  BondTerms t;
  t.n = c->count;
  t.freq = freq;
  t.e = basis == Basis::Actual ? c->ncd - c->pcd : nominal_days(basis, freq);
  auto a = day_count(c->pcd, settlement, basis);
  if (!a) return Err{a.error()};
  t.a = *a;
  // Only the actual/actual basis counts the days to the next coupon; the others take what is
  // left of their nominal period (365/360 and 360-day bases too, as saved workbooks show).
  t.dsc = basis == Basis::Actual ? c->ncd - settlement : t.e - t.a;
  if (t.e <= 0) return Err{CellError::Num};
  return t;
}

double bond_price(const BondTerms& t, double rate, double yld, double redemption) {
  const double c = 100 * rate / t.freq;
  const double accrued = c * t.a / t.e;
  const double x = t.dsc / t.e;
  // The last period is discounted with simple interest, not a power. The closed form in yield
  // inverts this line, so the two must change together.
  if (t.n == 1) return (redemption + c) / (1 + yld * x / t.freq) - accrued;
  const double v = 1 + yld / t.freq;
  double sum = redemption / std::pow(v, t.n - 1 + x);
  for (double k = 1; k <= t.n; ++k) sum += c / std::pow(v, k - 1 + x);
  return sum - accrued;
}

// Needs a price that falls as the yield rises. The upper bound doubles until its price is no
// longer above pr (a yield of 3 stops it at 4), and the lower bound stays just above -freq so that
// 1 + yield / freq remains positive. A price outside these bounds gives Num.
Num bisect_yield(const std::function<double(double)>& price_at, double pr, double freq) {
  double upper = 1;
  for (int i = 0; i < max_doublings && price_at(upper) > pr; ++i) upper *= 2;
  double lower = -0.999999 * freq;
  if (price_at(lower) < pr || price_at(upper) > pr) return Err{CellError::Num};
  for (int i = 0; i < halvings; ++i) {
    const double mid = (lower + upper) / 2;
    if (price_at(mid) > pr)
      lower = mid;
    else
      upper = mid;
  }
  return (lower + upper) / 2;
}

FnResult couppcd(Args args) {
  auto c = coup_args(args);
  if (!c) return Err{c.error()};
  return number(c->dates.pcd);
}

FnResult coupncd(Args args) {
  auto c = coup_args(args);
  if (!c) return Err{c.error()};
  return number(c->dates.ncd);
}

FnResult coupnum(Args args) {
  auto c = coup_args(args);
  if (!c) return Err{c.error()};
  return number(c->dates.count);
}

FnResult coupdaybs(Args args) {
  auto c = coup_args(args);
  if (!c) return Err{c.error()};
  auto d = day_count(c->dates.pcd, c->settlement, c->basis);
  if (!d) return Err{d.error()};
  return number(*d);
}

FnResult coupdays(Args args) {
  auto c = coup_args(args);
  if (!c) return Err{c.error()};
  if (c->basis == Basis::Actual) return number(c->dates.ncd - c->dates.pcd);
  return number(nominal_days(c->basis, c->freq));
}

FnResult coupdaysnc(Args args) {
  auto c = coup_args(args);
  if (!c) return Err{c.error()};
  // The actual bases count calendar days here, even where bond takes the rest of a nominal period.
  // The 30/360 bases subtract the days gone, so that COUPDAYBS and COUPDAYSNC add up to COUPDAYS:
  // 50 and 130 make 180.
  if (c->basis != Basis::Us30_360 && c->basis != Basis::Euro30_360) return number(c->dates.ncd - c->settlement);
  auto d = day_count(c->dates.pcd, c->settlement, c->basis);
  if (!d) return Err{d.error()};
  return number(360 / c->freq - *d);
}

FnResult price(Args args) {
  Reader r(args);
  const double settlement = r.date(0), maturity = r.date(1), rate = r.num(2), yld = r.num(3),
               redemption = r.num(4), freq = r.freq(5);
  const Basis basis = r.basis(6);
  if (r.error()) return Err{*r.error()};
  if (rate < 0 || yld < 0 || redemption <= 0) return Err{CellError::Num};
  auto t = bond(settlement, maturity, freq, basis);
  if (!t) return Err{t.error()};
  return number(bond_price(*t, rate, yld, redemption));
}

FnResult yield(Args args) {
  Reader r(args);
  const double settlement = r.date(0), maturity = r.date(1), rate = r.num(2), pr = r.num(3),
               redemption = r.num(4), freq = r.freq(5);
  const Basis basis = r.basis(6);
  if (r.error()) return Err{*r.error()};
  if (rate < 0 || pr <= 0 || redemption <= 0) return Err{CellError::Num};
  auto t = bond(settlement, maturity, freq, basis);
  if (!t) return Err{t.error()};
  // Solves the one-coupon price directly. Rate 0.06, freq 2, price and redemption 100, a 60, dsc
  // 120 and e 180 give a = 1.03 and b = 1.01, hence a yield of about 0.0594.
  if (t->n == 1) {
    const double a = rate / freq + redemption / 100;
    const double b = (t->a / t->e) * rate / freq + pr / 100;
    return number(freq * ((a - b) / b) * t->e / t->dsc);
  }
  const BondTerms& terms = *t;
  auto y = bisect_yield([&](double x) { return bond_price(terms, rate, x, redemption); }, pr, freq);
  if (!y) return Err{y.error()};
  return number(*y);
}

FnResult duration(Args args) {
  auto d = duration_calc(args);
  if (!d) return Err{d.error()};
  return number(d->macaulay);
}

FnResult mduration(Args args) {
  auto d = duration_calc(args);
  if (!d) return Err{d.error()};
  return number(d->macaulay / (1 + d->yld / d->freq));
}

}  // namespace quorvane::financial
