// Statistics of paired data: correlation, the least-squares line and covariance.
#include "functions/stat_paired.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "functions/math_args.h"
#include "functions/stat_kernels.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {

std::optional<CellError> error_in_place(const Arg& a) {
  if (!a.by_ref && a.value.is_error()) return a.value.as_error();
  return std::nullopt;
}

std::uint64_t element_count(const Arg& a, const Array& cells) { return cells.data().size() + a.unseen_empty; }

Result<Pairs, CellError> arg_pairs(Args args, std::size_t i, std::size_t j) {
  if (i >= args.size() || j >= args.size()) return Err{CellError::Value};
  // An error standing for a whole set is the answer before anything is counted: SLOPE with an
  // undefined name in place of a range is #NAME?.
  if (auto e = error_in_place(args[i])) return Err{*e};
  if (auto e = error_in_place(args[j])) return Err{*e};
  const auto a = util::as_array(args[i].value);
  const auto b = util::as_array(args[j].value);
  // The sizes are compared before any element is looked at: CORREL({#NUM!,#REF!},{#REF!,-0.72,-1})
  // is #N/A.
  if (element_count(args[i], *a) != element_count(args[j], *b)) return Err{CellError::NA};
  Pairs out;
  // Past the cells an argument holds lie only empty ones.
  const Value empty;
  const std::size_t n = std::max(a->data().size(), b->data().size());
  for (std::size_t k = 0; k < n; ++k) {
    const Value& x = k < a->data().size() ? a->data()[k] : empty;
    const Value& y = k < b->data().size() ? b->data()[k] : empty;
    if (x.is_error()) {
      // #NULL! in the first set drops its pair whole, the second set's element unread.
      if (x.as_error() == CellError::Null) continue;
      return Err{x.as_error()};
    }
    if (y.is_error()) return Err{y.as_error()};
    if (x.is_number() && y.is_number()) {
      out.first.push_back(x.as_number());
      out.second.push_back(y.as_number());
    }
  }
  return out;
}

std::optional<CellError> samples_error(std::span<const Value> first, std::span<const Value> second) {
  for (const Value& v : first)
    if (v.is_error() && v.as_error() != CellError::Null) return v.as_error();
  for (const Value& v : second)
    if (v.is_error()) return v.as_error();
  return std::nullopt;
}

namespace {

using detail::number;

// Means and centred sums of squares and products over the pairs (a, b), in two passes.
struct Moments {
  double n = 0;
  double mean_a = 0;
  double mean_b = 0;
  double s_ab = -0.0;
  double s_aa = -0.0;
  double s_bb = -0.0;
};

Moments moments(const Pairs& p) {
  Moments m;
  m.n = static_cast<double>(p.first.size());
  m.mean_a = sum(p.first) / m.n;
  m.mean_b = sum(p.second) / m.n;
  for (std::size_t k = 0; k < p.first.size(); ++k) {
    const double da = p.first[k] - m.mean_a;
    const double db = p.second[k] - m.mean_b;
    m.s_ab += da * db;
    m.s_aa += da * da;
    m.s_bb += db * db;
  }
  return m;
}

using Stat = FnResult (*)(const Moments&);

// A row over the pairs of its first two arguments.
template <Stat F>
FnResult over_pairs(Args args) {
  auto p = arg_pairs(args, 0, 1);
  if (!p) return Err{p.error()};
  return F(moments(*p));
}

FnResult correl(const Moments& m) {
  if (m.n < 2 || m.s_aa == 0 || m.s_bb == 0) return Err{CellError::Div0};
  return number(m.s_ab / std::sqrt(m.s_aa * m.s_bb));
}

FnResult rsq(const Moments& m) {
  if (m.n < 2 || m.s_aa == 0 || m.s_bb == 0) return Err{CellError::Div0};
  const double r = m.s_ab / std::sqrt(m.s_aa * m.s_bb);
  return number(r * r);
}

// For the line fits the pairs are (y, x): a is y, b is x.
FnResult slope(const Moments& m) {
  if (m.n == 0 || m.s_bb == 0) return Err{CellError::Div0};
  return number(m.s_ab / m.s_bb);
}

FnResult intercept(const Moments& m) {
  if (m.n == 0 || m.s_bb == 0) return Err{CellError::Div0};
  return number(m.mean_a - (m.s_ab / m.s_bb) * m.mean_b);
}

FnResult steyx(const Moments& m) {
  if (m.n < 3 || m.s_bb == 0) return Err{CellError::Div0};
  return number(std::sqrt(std::max(0.0, (m.s_aa - m.s_ab * m.s_ab / m.s_bb) / (m.n - 2))));
}

FnResult covariance_p(const Moments& m) {
  if (m.n == 0) return Err{CellError::Div0};
  return number(m.s_ab / m.n);
}

FnResult covariance_s(const Moments& m) {
  if (m.n < 2) return Err{CellError::Div0};
  return number(m.s_ab / (m.n - 1));
}

FnResult forecast(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto p = arg_pairs(args, 1, 2);
  if (!p) return Err{p.error()};
  const Moments m = moments(*p);
  if (m.n == 0 || m.s_bb == 0) return Err{CellError::Div0};
  const double b = m.s_ab / m.s_bb;
  return number(*x * b + (m.mean_a - m.mean_b * b));
}

constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;

constexpr NumberedRow rows[] = {
    // row name              min max lift   cat impl                               signature, description
    {40, {"CORREL",          2,  2,  "0",   S, finished<over_pairs<correl>>,       "CORREL(array1, array2)", "Correlation coefficient of two data sets."}},
    {41, {"PEARSON",         2,  2,  "0",   S, finished<over_pairs<correl>>,       "PEARSON(array1, array2)", "Pearson product-moment correlation coefficient."}},
    {42, {"RSQ",             2,  2,  "0",   S, finished<over_pairs<rsq>>,          "RSQ(known_ys, known_xs)", "Square of the correlation coefficient."}},
    {43, {"SLOPE",           2,  2,  "0",   S, finished<over_pairs<slope>>,        "SLOPE(known_ys, known_xs)", "Slope of the least-squares regression line."}},
    {44, {"INTERCEPT",       2,  2,  "0",   S, finished<over_pairs<intercept>>,    "INTERCEPT(known_ys, known_xs)", "Y-intercept of the least-squares regression line."}},
    {45, {"STEYX",           2,  2,  "0",   S, finished<over_pairs<steyx>>,        "STEYX(known_ys, known_xs)", "Standard error of predicted y values in a regression."}},
    {46, {"FORECAST",        3,  3,  "100", C, finished<forecast>,                 "FORECAST(x, known_ys, known_xs)", "Predicts a value along a linear trend."}},
    {47, {"FORECAST.LINEAR", 3,  3,  "100", S, finished<forecast>,                 "FORECAST.LINEAR(x, known_ys, known_xs)", "Predicts a value along a linear trend."}},
    {52, {"COVARIANCE.P",    2,  2,  "0",   S, finished<over_pairs<covariance_p>>, "COVARIANCE.P(array1, array2)", "Population covariance of paired values."}},
    {53, {"COVARIANCE.S",    2,  2,  "0",   S, finished<over_pairs<covariance_s>>, "COVARIANCE.S(array1, array2)", "Sample covariance of paired values."}},
    {54, {"COVAR",           2,  2,  "0",   C, finished<over_pairs<covariance_p>>, "COVAR(array1, array2)", "Population covariance of paired values."}},
};

}  // namespace

std::span<const NumberedRow> paired_rows() { return rows; }

}  // namespace quorvane::stat
