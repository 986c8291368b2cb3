// LINEST against the certified values of the NIST StRD linear least-squares data sets: the
// polynomial sets are ill-conditioned on purpose, so a solve through the normal equations loses
// most of the digits that a QR decomposition keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "fn_test_support.h"
#include "functions/regression_nist.h"

namespace quorvane::testing_fn {
namespace {

// LINEST with statistics over the set's model; its cells in the certified order.
nist::Estimates linest(const nist::Set& set, const nist::Certified& c) {
  const std::size_t n = c.rows.size();
  std::vector<Value> ys, xs;
  std::size_t k = 0;
  for (const auto& row : c.rows) {
    ys.push_back(num(row[0]));
    const std::vector<double> x = nist::predictors(set, row);
    k = x.size();
    for (double v : x) xs.push_back(num(v));
  }
  const Value v = eval("LINEST", {range(n, 1, std::move(ys)), range(n, k, std::move(xs)), b(!set.through_origin), b(true)});
  nist::Estimates e;
  EXPECT_TRUE(v.is_array()) << show(v);
  if (!v.is_array()) return e;
  const Array& a = v.as_array();
  EXPECT_EQ(a.rows(), 5u);
  EXPECT_EQ(a.cols(), k + 1);
  if (a.rows() != 5 || a.cols() != k + 1) return e;
  auto number = [&](std::size_t r, std::size_t col) {
    EXPECT_TRUE(a.at(r, col).is_number()) << "row " << r << " column " << col << ": " << show(a.at(r, col));
    return a.at(r, col).is_number() ? a.at(r, col).as_number() : 0.0;
  };
  // LINEST lists the coefficients from the last variable down to the constant.
  if (set.through_origin) {
    EXPECT_EQ(show(a.at(0, k)), "0");
    EXPECT_EQ(show(a.at(1, k)), "#N/A");
  } else {
    e.estimates.push_back(number(0, k));
    e.deviations.push_back(number(1, k));
  }
  for (std::size_t j = k; j-- > 0;) {
    e.estimates.push_back(number(0, j));
    e.deviations.push_back(number(1, j));
  }
  e.r_squared = number(2, 0);
  e.residual_sd = number(2, 1);
  // An exact fit has no F: its residual mean square is 0.
  if (c.residual_sd != 0) e.f = number(3, 0);
  e.ss_reg = number(4, 0);
  e.ss_res = number(4, 1);
  return e;
}

TEST(RegressionNist, LinestReproducesTheCertifiedValues) {
  for (const nist::Set& set : nist::sets) {
    SCOPED_TRACE(set.name);
    const nist::Certified c = nist::read_set(set.name);
    ASSERT_FALSE(c.rows.empty());
    const double kept = nist::least_digits(c, linest(set, c));
    std::printf("%-9s %4.1f digits\n", set.name, kept);
    EXPECT_GE(kept, set.least);
  }
}

}  // namespace
}  // namespace quorvane::testing_fn
