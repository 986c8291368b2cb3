// Hypothesis tests (t, z, F and chi-squared) and confidence-interval half-widths.
#include <algorithm>
#include <cmath>
#include <vector>

#include "functions/dist_shared.h"
#include "functions/math_args.h"
#include "functions/special_functions.h"
#include "functions/stat_kernels.h"
#include "functions/stat_paired.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

using detail::number;

// Turns cell data into test probabilities and interval half-widths, and lists the functions as
// numbered rows for test_rows() to hand over. The tests settle argument errors first, reduce their
// data to a statistic and pass that to a distribution function; the confidence functions work from
// three plain numbers. Samples that are too small and variances of zero are turned away before the
// divisions they would break. Current and older names share one implementation.
constexpr double sqrt_two = 1.4142135623730951;

// The numbers of a data set, other kinds passed over.
std::vector<double> numbers_of(const Array& cells) {
  std::vector<double> out;
  for (const Value& v : cells.data())
    if (v.is_number()) out.push_back(v.as_number());
  return out;
}

// The numbers of two samples, read one after the other, whatever their sizes: an error in place
// of either set first, then every error of the first set before any of the second
// (`samples_error`).
Result<Pairs, CellError> two_samples(Args args) {
  if (auto e = error_in_place(args[0])) return Err{*e};
  if (auto e = error_in_place(args[1])) return Err{*e};
  const auto a = util::as_array(args[0].value);
  const auto b = util::as_array(args[1].value);
  if (auto e = samples_error(a->data(), b->data())) return Err{*e};
  // Each set is filtered by itself, so the lists can differ in length and equal indexes need not
  // come from matching cells.
  return Pairs{numbers_of(*a), numbers_of(*b)};
}

FnResult t_test(Args args) {
  auto tails_read = util::num(args, 2);
  if (!tails_read) return Err{tails_read.error()};
  auto type_read = util::num(args, 3);
  if (!type_read) return Err{type_read.error()};
  const double tails = std::trunc(*tails_read);
  const double type = std::trunc(*type_read);
  // Both were cut to whole numbers above, so 2.9 tails count as 2. The negated range also refuses
  // a NaN type, which plain comparisons would let through.
  if ((tails != 1 && tails != 2) || !(type >= 1 && type <= 3)) return Err{CellError::Num};
  double t;
  double df;
  // The paired test is a one-sample test on the differences. Differences 1, 2, 3 have mean 2 and
  // variance 1, so t = 2 / (1/√3) ≈ 3.46 with df 2.
  if (type == 1) {
    auto pairs = arg_pairs(args, 0, 1);
    if (!pairs) return Err{pairs.error()};
    std::vector<double> d(pairs->first.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = pairs->first[i] - pairs->second[i];
    // Must come before the unchecked read of var_s, and it keeps df at 1 or more.
    if (d.size() <= 1) return Err{CellError::Div0};
    const double s2 = *var_s(d);
    // Equal differences in all pairs have no spread, and t would divide by zero.
    if (s2 == 0) return Err{CellError::Div0};
    const auto n = static_cast<double>(d.size());
    t = mean(d) / (std::sqrt(s2) / std::sqrt(n));
    df = n - 1;
  } else {
    auto samples = two_samples(args);
    if (!samples) return Err{samples.error()};
    const auto& a = samples->first;
    const auto& b = samples->second;
    if (a.size() < 2 || b.size() < 2) return Err{CellError::Div0};
    const auto n1 = static_cast<double>(a.size());
    const auto n2 = static_cast<double>(b.size());
    const double v1 = *var_s(a);
    const double v2 = *var_s(b);
    if (type == 3) {
      // Unequal variances: each sample brings its own variance of the mean, and df is usually
      // fractional. Variances 4 and 9 with sizes 4 and 9 give e1 = e2 = 1, q = 2 and df = 4 / (1/3
      // + 1/8) ≈ 8.73, where pooling would give 11.
      const double q = v1 / n1 + v2 / n2;
      if (q == 0) return Err{CellError::Div0};
      const double e1 = v1 / n1;
      const double e2 = v2 / n2;
      df = q * q / (e1 * e1 / (n1 - 1) + e2 * e2 / (n2 - 1));
      t = (mean(a) - mean(b)) / std::sqrt(q);
    } else {
      df = n1 + n2 - 2;
      // The pooled variance weights each sample by its own degrees of freedom. Sizes 3 and 5 with
      // variances 2 and 5 pool to (4·5 + 2·2) / 6 = 4, and the factor 1/3 + 1/5 makes s2 about
      // 2.13.
      const double s2 = (1 / n1 + 1 / n2) * (((n2 - 1) * v2 + (n1 - 1) * v1) / df);
      if (s2 == 0) return Err{CellError::Div0};
      t = (mean(a) - mean(b)) / std::sqrt(s2);
    }
  }
  // The incomplete beta value is the two-tailed probability, so one tail takes half of it and two
  // tails take it whole. t enters squared, so the order of the samples does not matter; t = 0
  // gives 0.5 or 1.
  return number(tails * 0.5 * special::reg_inc_beta(df / (t * t + df), df / 2, 0.5));
}

FnResult z_test(Args args) {
  auto xs = util::array_numbers(args[0].value);
  if (!xs) return Err{xs.error()};
  auto x = util::num(args, 1);
  if (!x) return Err{x.error()};
  // Comes before the size check below, which would report an empty set as #DIV/0! instead of #N/A.
  if (xs->empty()) return Err{CellError::NA};
  // One number alone is no sample, whatever sigma says (Z.TEST({5},2,1) is #DIV/0!, as saved
  // workbooks show).
  if (xs->size() < 2) return Err{CellError::Div0};
  double sigma;
  // A sigma that is given replaces the sample's own deviation, so a sample without spread fails
  // only when sigma is left out.
  if (util::supplied(args, 2)) {
    auto s = util::num(args, 2);
    if (!s) return Err{s.error()};
    if (*s <= 0) return Err{CellError::Num};
    sigma = *s;
  } else {
    auto v = var_s(*xs);
    if (!v) return Err{v.error()};
    if (*v == 0) return Err{CellError::Div0};
    sigma = std::sqrt(*v);
  }
  const auto n = static_cast<double>(xs->size());
  const double z = (mean(*xs) - *x) / (sigma / std::sqrt(n));
  // The erfc term is the normal probability below z, so this is the upper tail: 0.5 when the mean
  // equals x, near 0 when it lies far above, over 0.5 when below.
  return number(1 - 0.5 * special::erfc(-z / sqrt_two));
}

FnResult f_test(Args args) {
  auto samples = two_samples(args);
  if (!samples) return Err{samples.error()};
  const auto& a = samples->first;
  const auto& b = samples->second;
  if (a.size() < 2 || b.size() < 2) return Err{CellError::Div0};
  const double v1 = *var_s(a);
  if (v1 == 0) return Err{CellError::Div0};
  const double v2 = *var_s(b);
  if (v2 == 0) return Err{CellError::Div0};
  const double c = f_cdf(v1 / v2, static_cast<double>(a.size() - 1), static_cast<double>(b.size() - 1));
  // Doubles the smaller tail, so c = 0.97 gives 0.06, and swapping the samples gives the same
  // answer.
  return number(std::min(1.0, 2 * std::min(c, 1 - c)));
}

// The table's rows when cells beyond the sheet's used area are counted back in (a whole column
// arrives cut to the used rows).
double whole_rows(const Arg& a, const Array& cells) {
  // At least one column, so that a table without columns does not divide by zero.
  const double cols = static_cast<double>(std::max<std::size_t>(cells.cols(), 1));
  // For 10 rows of 2 columns with 180 unseen cells this is 10 + 180/2 = 100 rows.
  return static_cast<double>(cells.rows()) + static_cast<double>(a.unseen_empty) / cols;
}

// The two tables need only hold as many cells, paired in row order each by its own shape; the
// degrees of freedom come from the actual table's shape.
FnResult chisq_test(Args args) {
  if (auto e = error_in_place(args[0])) return Err{*e};
  if (auto e = error_in_place(args[1])) return Err{*e};
  const auto actual = util::as_array(args[0].value);
  const auto expected = util::as_array(args[1].value);
  if (element_count(args[0], *actual) != element_count(args[1], *expected)) return Err{CellError::NA};
  if (auto e = samples_error(actual->data(), expected->data())) return Err{*e};
  double statistic = 0;
  bool any_pair = false;
  // Pairing stops at the end of the shorter data, which keeps both indexes in range.
  const std::size_t n = std::min(actual->data().size(), expected->data().size());
  for (std::size_t i = 0; i < n; ++i) {
    const Value& a = actual->data()[i];
    const Value& e = expected->data()[i];
    // A pair with a non-number on either side adds nothing to the statistic, but the degrees of
    // freedom below still count its cell.
    if (a.is_number() && e.is_number()) {
      if (e.as_number() == 0) return Err{CellError::Div0};
      const double d = a.as_number() - e.as_number();
      // 12 observed against 10 expected adds 2² / 10 = 0.4.
      statistic += d * d / e.as_number();
      any_pair = true;
    }
  }
  if (!any_pair) return Err{CellError::Div0};
  const double rows = whole_rows(args[0], *actual);
  const auto cols = static_cast<double>(actual->cols());
  // A 3×4 table has 2·3 = 6 degrees of freedom; a single row or column of 5 cells has 4. A single
  // cell has 0 and becomes #N/A below.
  const double df = rows >= 2 && cols >= 2 ? (rows - 1) * (cols - 1) : rows * cols - 1;
  if (df == 0) return Err{CellError::NA};
  // The upper tail of the chi-squared distribution: 1 for a perfect match, falling as the
  // statistic grows.
  return number(special::reg_gamma_q(df / 2, statistic / 2));
}

FnResult confidence_norm(const std::array<double, 3>& v) {
  const auto [alpha, sd, size_read] = v;
  const double size = std::trunc(size_read);
  // The conditions are negated as a whole so that a NaN fails them. Size is already truncated, so
  // 0.9 is refused as 0.
  if (!(alpha > 0 && alpha < 1) || !(sd > 0) || !(size >= 1)) return Err{CellError::Num};
  // alpha is split over both tails: 0.05 asks for the 0.975 quantile, about 1.96, so sd 2 and size
  // 16 give 2·1.96/4 ≈ 0.98.
  return number(sd * special::norm_inv(1 - alpha / 2) / std::sqrt(size));
}

FnResult confidence_t(const std::array<double, 3>& v) {
  const auto [alpha, sd, size_read] = v;
  const double size = std::trunc(size_read);
  if (!(alpha > 0 && alpha < 1) || !(sd > 0) || !(size >= 1)) return Err{CellError::Num};
  // One observation leaves no degrees of freedom. Being after the range check, a bad alpha with
  // size 1 is still #NUM!.
  if (size == 1) return Err{CellError::Div0};
  // Takes the upper tail alpha/2 directly, where the normal version passes 1 − alpha/2.
  return number(sd * t_inv_upper(alpha / 2, size - 1) / std::sqrt(size));
}

constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;
using detail::over_nums;

// Positions must be unique across the whole family, because specs() asserts it; the order within
// this list is free, because specs() sorts.
constexpr NumberedRow rows[] = {
    // row  name              min max lift      cat impl                             signature, description
    {81,  {"T.TEST",          4,  4,  "0011",   S, finished<t_test>,                 "T.TEST(array1, array2, tails, type)", "Probability from Student's t-test."}},
    {82,  {"TTEST",           4,  4,  "0011",   C, finished<t_test>,                 "TTEST(array1, array2, tails, type)", "Probability from Student's t-test."}},
    {89,  {"CHISQ.TEST",      2,  2,  "0",      S, finished<chisq_test>,             "CHISQ.TEST(actual_range, expected_range)", "Chi-squared test of independence."}},
    {90,  {"CHITEST",         2,  2,  "0",      C, finished<chisq_test>,             "CHITEST(actual_range, expected_range)", "Chi-squared test of independence."}},
    {97,  {"F.TEST",          2,  2,  "0",      S, finished<f_test>,                 "F.TEST(array1, array2)", "Two-tailed probability that two variances do not differ."}},
    {98,  {"FTEST",           2,  2,  "0",      C, finished<f_test>,                 "FTEST(array1, array2)", "Two-tailed probability that two variances do not differ."}},
    {129, {"CONFIDENCE",      3,  3,  lift_all, C, over_nums<3, confidence_norm>,    "CONFIDENCE(alpha, standard_dev, size)", "Confidence interval half-width using the normal distribution."}},
    {130, {"CONFIDENCE.NORM", 3,  3,  lift_all, S, over_nums<3, confidence_norm>,    "CONFIDENCE.NORM(alpha, standard_dev, size)", "Confidence interval half-width using the normal distribution."}},
    {131, {"CONFIDENCE.T",    3,  3,  lift_all, S, over_nums<3, confidence_t>,       "CONFIDENCE.T(alpha, standard_dev, size)", "Confidence interval half-width using Student's t distribution."}},
    {132, {"Z.TEST",          2,  3,  "011",    S, finished<z_test>,                 "Z.TEST(array, x, [sigma])", "One-tailed probability of a z-test."}},
    {133, {"ZTEST",           2,  3,  "011",    C, finished<z_test>,                 "ZTEST(array, x, [sigma])", "One-tailed probability of a z-test."}},
};

}  // namespace

// The span views an array of static storage, so it stays valid after the call.
std::span<const NumberedRow> test_rows() { return rows; }

}  // namespace quorvane::stat
