// Fractional price notation (DOLLARDE, DOLLARFR) and conversion between the euro and the
// former national currencies at their fixed rates (EUROCONVERT).
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/num.h"
#include "core/text.h"
#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

// Converts prices between decimal and fractional notation, and amounts between currencies by way
// of the euro. Both notation functions share notation_args, which splits off the whole part and
// finds the power of ten that scales the fraction. euroconvert looks both codes up in one table,
// divides by the source rate and multiplies by the target rate, rounding on the way as its
// optional arguments ask.
FnResult number(double x) { return Value::number(x); }

struct Currency {
  std::string_view code;
  double per_euro;  // units of the currency for one euro
  std::int32_t decimals;
};

constexpr Currency currencies[] = {
    {"BEF", 40.3399, 0}, {"LUF", 40.3399, 0},  {"DEM", 1.95583, 2}, {"ESP", 166.386, 0}, {"FRF", 6.55957, 2},
    {"IEP", 0.787564, 2}, {"ITL", 1936.27, 0}, {"NLG", 2.20371, 2}, {"ATS", 13.7603, 2}, {"PTE", 200.482, 0},
    {"FIM", 5.94573, 2}, {"GRD", 340.75, 0},   {"SIT", 239.64, 2},  {"EUR", 1, 2},
};

constexpr double min_triangulation = 3;
constexpr double max_triangulation = 17;

Result<const Currency*, CellError> euro_currency(Args args, std::size_t pos) {
  auto s = util::text(args, pos);
  if (!s) return Err{s.error()};
  const std::string code = ascii_upper(trim(*s));
  for (const Currency& c : currencies)
    if (c.code == code) return &c;
  return Err{CellError::Value};
}

struct Notation {
  double amount, whole, scale, fraction;
};

Result<Notation, CellError> notation_args(Args args) {
  Reader r(args);
  r.refuse_bools();
  const double amount = r.num(0), fraction = std::trunc(r.num(1));
  if (r.error()) return Err{*r.error()};
  // The fraction is already truncated, so -1 gives Num while -0.5 and 0.5 both become zero and
  // give Div0.
  if (fraction < 0) return Err{CellError::Num};
  if (fraction < 1) return Err{CellError::Div0};
  // The scale is the power of ten at or above the fraction: 10 for 8 or 10, 100 for 16.
  return Notation{amount, std::trunc(amount), std::pow(10.0, std::ceil(std::log10(fraction))), fraction};
}

}  // namespace

FnResult dollarde(Args args) {
  auto n = notation_args(args);
  if (!n) return Err{n.error()};
  // 1.02 in sixteenths is 0.02 * 100 / 16 + 1 = 1.125. Truncating toward zero makes -1.02 give
  // -1.125.
  return number((n->amount - n->whole) * n->scale / n->fraction + n->whole);
}

FnResult dollarfr(Args args) {
  auto n = notation_args(args);
  if (!n) return Err{n.error()};
  return number((n->amount - n->whole) * n->fraction / n->scale + n->whole);
}

FnResult euroconvert(Args args) {
  auto amount = util::num(args, 0);
  if (!amount) return Err{amount.error()};
  auto source = euro_currency(args, 1);
  if (!source) return Err{source.error()};
  auto target = euro_currency(args, 2);
  if (!target) return Err{target.error()};
  auto full = util::opt_bool(args, 3, false);
  if (!full) return Err{full.error()};
  std::optional<std::size_t> digits;
  if (util::supplied(args, 4)) {
    auto p = util::num(args, 4);
    if (!p) return Err{p.error()};
    const double d = std::trunc(*p);
    if (!(d >= min_triangulation)) return Err{CellError::Value};
    digits = saturating_cast<std::size_t>(std::min(d, max_triangulation));
  }
  // The same currency returns the amount unrounded. BEF and LUF share a rate but are separate
  // entries, so they still go through the conversion.
  if (*source == *target) return number(*amount);
  double euros = *amount / (*source)->per_euro;
  // Without the digits argument the euro amount is not rounded. 100 DEM is about 51.1292 euros, or
  // 335.39 FRF; with 3 digits it is 51.1 euros, or 335.19 FRF.
  if (digits && (*source)->code != "EUR") euros = util::to_sig_digits(euros, *digits);
  const double result = euros * (*target)->per_euro;
  if (*full) return number(result);
  return number(util::round_half_away(result, (*target)->decimals));
}

}  // namespace quorvane::financial
