// Cash-flow schedules: NPV, XNPV, IRR, XIRR, MIRR and FVSCHEDULE, and the reader that pairs
// values with dates.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/text.h"
#include "core/typed_input.h"
#include "functions/fin_shared.h"
#include "functions/num_no_bool.h"

namespace quorvane::financial {
namespace {

FnResult number(double x) { return Value::number(x); }

struct DatedFlows {
  std::vector<double> values;
  std::vector<double> dates;
};

Result<double, CellError> flow_date(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number: return std::trunc(v.as_number());
    case Value::Kind::Text: {
      auto x = parse_number_text(v.as_text());
      if (!x) return Err{CellError::Value};
      return std::trunc(*x);
    }
    case Value::Kind::Error: return Err{v.as_error()};
    default: return Err{CellError::Value};
  }
}

// Values and dates side by side; the shapes may differ as long as the counts agree. The dates'
// first error answers before anything in the values.
// The two readers differ on values that are not numbers, as workbooks saved elsewhere show: XIRR
// passes over a pair whose value is empty (it adds no flow; its date is still read, an empty
// date cell as the date 0, so empty cells at the end of both ranges fall before the first date,
// #NUM!), refuses text or a truth value with #VALUE!, and a single flow, which has no dates to
// pair, with #VALUE! too; XNPV refuses any of those values with #NUM!.
enum class FlowReader : std::uint8_t { Xirr, Xnpv };

Result<DatedFlows, CellError> dated_flows(const Value& values, const Value& dates, FlowReader reader) {
  auto vs = util::as_array(values);
  auto ds = util::as_array(dates);
  for (const Value& d : ds->data())
    if (d.is_error()) return Err{d.as_error()};
  const std::size_t n = vs->rows() * vs->cols();
  if (reader == FlowReader::Xirr && n == 1) return Err{CellError::Value};
  if (n != ds->rows() * ds->cols() || n == 0) return Err{CellError::Num};
  DatedFlows out;
  out.values.reserve(n);
  out.dates.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = vs->at(i / vs->cols(), i % vs->cols());
    if (v.is_error()) return Err{v.as_error()};
    if (v.is_empty() && reader == FlowReader::Xirr) {
      // A flow of 0 moves no rate: the pair is passed over, its date kept for the date checks.
      out.values.push_back(0);
    } else {
      if (!v.is_number()) return Err{reader == FlowReader::Xnpv ? CellError::Num : CellError::Value};
      out.values.push_back(v.as_number());
    }
    const Value& date = ds->at(i / ds->cols(), i % ds->cols());
    auto d = date.is_empty() && reader == FlowReader::Xirr ? Result<double, CellError>(0.0) : flow_date(date);
    if (!d) return Err{d.error()};
    out.dates.push_back(*d);
  }
  for (double d : out.dates)
    if (!(d >= 0 && d >= out.dates[0])) return Err{CellError::Num};
  return out;
}

bool has_both_signs(const std::vector<double>& xs) {
  bool pos = false, neg = false;
  for (double x : xs) {
    pos = pos || x > 0;
    neg = neg || x < 0;
  }
  return pos && neg;
}

double dated_sum(const DatedFlows& f, double rate) {
  double sum = 0;
  for (std::size_t i = 0; i < f.values.size(); ++i)
    sum += f.values[i] / std::pow(1 + rate, (f.dates[i] - f.dates[0]) / 365);
  return sum;
}

// XIRR's own search, as saved workbooks show it: the rate is bracketed from the guess g — above
// 0 by doubling g until the sum changes sign, giving [0, g·2^j]; below 0 by [-1, -g] — and the
// bracket is halved: at least 27 midpoints, then until the sum at the midpoint is below 2e-8 of
// the largest flow, at most 100 in all. The result is a midpoint, so it lies within about 1e-8
// of the exact root, as the application's results do. None when the guess is not positive or
// no bracket holds a sign change; the general solver takes over then.
constexpr int xirr_min_midpoints = 27;
constexpr int xirr_max_midpoints = 100;
constexpr double xirr_settled = 2e-8;
constexpr int xirr_doublings = 64;

std::optional<double> xirr_bisect(const DatedFlows& flows, double guess) {
  if (!(guess > 0) || !std::isfinite(guess)) return std::nullopt;
  auto f = [&flows](double r) { return dated_sum(flows, r); };
  double largest = 0;
  for (double v : flows.values) largest = std::max(largest, std::fabs(v));
  const double at_zero = f(0);
  if (at_zero == 0) return 0.0;
  double lo = 0, hi = guess;
  double f_hi = f(hi);
  for (int j = 0; j < xirr_doublings && std::isfinite(f_hi) && (f_hi < 0) == (at_zero < 0) && f_hi != 0; ++j) {
    hi *= 2;
    f_hi = f(hi);
  }
  if (!std::isfinite(f_hi) || ((f_hi < 0) == (at_zero < 0) && f_hi != 0)) {
    // No root above 0 within reach: the bracket below it, with the sum at -g on the side of 0's.
    lo = -1;
    hi = -guess;
    if (!(hi > -1)) return std::nullopt;
    f_hi = f(hi);
    const double near_minus_one = f(-1 + 1e-12);
    if (!std::isfinite(f_hi) || (std::isfinite(near_minus_one) && (near_minus_one < 0) == (f_hi < 0))) return std::nullopt;
  }
  for (int k = 0; k < xirr_max_midpoints; ++k) {
    const double mid = (lo + hi) / 2;
    const double f_mid = f(mid);
    if (!std::isfinite(f_mid)) return std::nullopt;
    if (k + 1 >= xirr_min_midpoints && std::fabs(f_mid) <= xirr_settled * largest) return mid;
    if (f_mid == 0) return mid;
    if ((f_mid < 0) == (f_hi < 0)) {
      hi = mid;
      f_hi = f_mid;
    } else {
      lo = mid;
    }
  }
  return (lo + hi) / 2;
}

}  // namespace

FnResult npv(Args args) {
  auto rate = util::num(args, 0);
  if (!rate) return Err{rate.error()};
  auto flows = util::numbers(args.subspan(1));
  if (!flows) return Err{flows.error()};
  if (*rate == -1) return Err{CellError::Div0};
  double factor = 1;
  double sum = 0;
  for (double v : *flows) {
    factor *= 1 + *rate;
    sum += v / factor;
  }
  return number(sum);
}


FnResult xnpv(Args args) {
  // A truth value is no rate: #VALUE!, before the flows are read.
  auto rate = util::num_no_bool(args, 0);
  if (!rate) return Err{rate.error()};
  // A rate of 0 or below, an empty rate included, is refused outright (saved workbooks show
  // #NUM! for 0, -0.3 and -1).
  if (*rate <= 0) return Err{CellError::Num};
  auto flows = dated_flows(util::value_at(args, 1), util::value_at(args, 2), FlowReader::Xnpv);
  if (!flows) return Err{flows.error()};
  return number(dated_sum(*flows, *rate));
}

FnResult irr(Args args) {
  auto values = util::array_numbers(util::value_at(args, 0));
  if (!values) return Err{values.error()};
  auto guess = util::opt_num(args, 1, 0.1);
  if (!guess) return Err{guess.error()};
  // A guess at or below -100% discounts by no growth factor at all (IRR(…,-10) is #VALUE!).
  if (*guess <= -1) return Err{CellError::Value};
  if (!has_both_signs(*values)) return Err{CellError::Num};
  const std::vector<double>& vs = *values;
  auto residual = [&vs](double r) {
    double factor = 1;
    double sum = 0;
    for (double v : vs) {
      sum += v / factor;
      factor *= 1 + r;
    }
    return sum;
  };
  auto x = solve_rate(residual, *guess);
  if (!x) return Err{x.error()};
  return number(*x);
}

FnResult xirr(Args args) {
  // The guess is judged before the flows: its error (taken ahead of the call) or a truth value
  // (#VALUE!).
  auto guess = util::opt_num_no_bool(args, 2, 0.1);
  if (!guess) return Err{guess.error()};
  auto flows = dated_flows(util::value_at(args, 0), util::value_at(args, 1), FlowReader::Xirr);
  if (!flows) return Err{flows.error()};
  if (!has_both_signs(flows->values)) return Err{CellError::Num};
  const DatedFlows& f = *flows;
  if (auto r = xirr_bisect(f, *guess)) return number(*r);
  auto x = solve_rate([&f](double r) { return dated_sum(f, r); }, *guess);
  if (!x) return Err{x.error()};
  return number(*x);
}

FnResult mirr(Args args) {
  auto values = util::array_numbers(util::value_at(args, 0));
  if (!values) return Err{values.error()};
  Reader r(args);
  const double finance = r.num(1), reinvest = r.num(2);
  if (r.error()) return Err{*r.error()};
  const std::size_t n = values->size();
  if (n < 2) return Err{CellError::Div0};
  double p = 0;
  double q = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = (*values)[i];
    if (v > 0) p += v / std::pow(1 + reinvest, double(i));
    if (v < 0) q += v / std::pow(1 + finance, double(i));
  }
  // Without a negative flow the ratio divides by zero; without a positive one it is 0 and the
  // rate is -1, as saved workbooks show.
  if (q == 0) return Err{CellError::Div0};
  const double periods = double(n - 1);
  return number(std::pow(std::pow(1 + reinvest, periods) * (-p / q), 1 / periods) - 1);
}

FnResult fvschedule(Args args) {
  auto principal = util::num(args, 0);
  if (!principal) return Err{principal.error()};
  double product = *principal;
  for (const Value& v : util::flatten(args.subspan(1))) {
    switch (v.kind()) {
      case Value::Kind::Empty: break;
      case Value::Kind::Number: product *= 1 + v.as_number(); break;
      case Value::Kind::Error: return Err{v.as_error()};
      default: return Err{CellError::Value};
    }
  }
  return number(product);
}

}  // namespace quorvane::financial
