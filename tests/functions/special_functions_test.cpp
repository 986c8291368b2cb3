// Tests of the gamma, beta, error-function and normal kernels and the root finder.
#include "functions/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::special {
namespace {

// Exercises the numeric kernels directly, using exact equality for results that must match to the
// last bit and tolerances elsewhere. Arguments outside a function's domain must come back as NaN,
// while a gamma value too large for a double becomes infinity. Expected values come from closed
// forms, the standard library or stored digits. The root finder is tested last, with small lambdas
// in place of the kernels.
TEST(LnGamma, ExactAndPoles) {
  EXPECT_EQ(ln_gamma(1), 0.0);
  EXPECT_EQ(ln_gamma(2), 0.0);
  EXPECT_EQ(ln_gamma(5), std::log(24.0));
  EXPECT_TRUE(std::isnan(ln_gamma(0)));
  EXPECT_TRUE(std::isnan(ln_gamma(-3)));
  // Infinity is refused as well, unlike std::lgamma, which returns infinity for it.
  EXPECT_TRUE(std::isnan(ln_gamma(INFINITY)));
  // Γ(−0.5) is −2√π, so the result is the logarithm of the absolute value.
  EXPECT_NEAR(ln_gamma(-0.5), std::log(2 * std::sqrt(M_PI)), 1e-14);
  EXPECT_NEAR(ln_gamma(100.5), std::lgamma(100.5), 1e-11);
  EXPECT_NEAR(ln_gamma(0.1), std::lgamma(0.1), 1e-13);
}

// The chi-squared upper tail in extended precision against the tail computed to 40 digits: both
// parities of the degrees of freedom, each side of the erfc switch at y = 2, and far tails.
TEST(ChiTail, ExtendedPrecisionAgainstReferenceDigits) {
  // y is half the chi-squared value and slope is the size of the tail's derivative in y. With 2
  // degrees of freedom both equal e^−y, which is why that row repeats 0.14956... for y = 1.9.
  struct Case {
    double df;
    double y;
    long double q;
    long double slope;
  } cases[] = {
      {1, 0.5, 0.3173105078629141028295349L, 0.4839414490382866995956604L},
      {2, 1.9, 0.1495686192226350659253741L, 0.1495686192226350659253741L},
      {5, 1.9, 0.5785552914362737373263189L, 0.2946691606764464752580426L},
      {5, 4.222740056428249, 0.1333333333333333441703754L, 0.09568472590488047543657127L},
      {7, 20, 0.000001258790387371308778973055L, 0.000001109453597366269260584895L},
      {10, 300, 1.760917694683184199791263e-122L, 1.737517575064054651139766e-122L},
      {999, 480, 0.8076196823475276960823835L, 0.01256394571764538606839541L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.df);
    const ChiTail t = chi_tail(c.df, c.y);
    // The bound is relative, so it still means something for the tail near 1e-122. It is finer
    // than double precision can hold, so a result rounded to double on the way would generally
    // miss it; the cast only shortens the failure message.
    EXPECT_LT(std::fabs(t.q - c.q), 1e-17L * c.q) << static_cast<double>(t.q);
    EXPECT_LT(std::fabs(t.slope - c.slope), 1e-17L * c.slope) << static_cast<double>(t.slope);
  }
  // The degrees of freedom must be a whole number from 1 to max_tail_df.
  for (double df : {0.0, 2.5, max_tail_df + 1}) EXPECT_TRUE(std::isnan(chi_tail(df, 1).q)) << df;
  EXPECT_TRUE(std::isnan(chi_tail(3, -1).q));
  EXPECT_EQ(chi_tail(3, 0).q, 1.0L);
}

TEST(Gamma, ExactProductsAndOverflow) {
  EXPECT_EQ(gamma(5), 24.0);
  double product = 1;
  // Γ(171) is 170!, about 7.3e306, and the equality holds only if gamma rounds just as this
  // ascending product does. The next factor, 171, passes the largest double, hence the infinity
  // for 172.
  for (int f = 2; f <= 170; ++f) product *= f;
  EXPECT_EQ(gamma(171), product);
  EXPECT_TRUE(std::isinf(gamma(172)));
  EXPECT_TRUE(std::isnan(gamma(0)));
  EXPECT_TRUE(std::isnan(gamma(-2)));
  EXPECT_NEAR(gamma(-1.5), 2.3632718012073548, 1e-13);
  EXPECT_NEAR(gamma(0.5), std::sqrt(M_PI), 1e-14);
}

TEST(IncompleteGamma, DomainAndEnds) {
  // The shape must be above zero and x must not be negative; a NaN argument gives NaN.
  EXPECT_TRUE(std::isnan(reg_gamma_p(0, 1)));
  EXPECT_TRUE(std::isnan(reg_gamma_p(1, -1)));
  EXPECT_TRUE(std::isnan(reg_gamma_q(1, NAN)));
  EXPECT_EQ(reg_gamma_p(2.5, 0), 0.0);
  EXPECT_EQ(reg_gamma_q(2.5, 0), 1.0);
  EXPECT_EQ(reg_gamma_p(2.5, INFINITY), 1.0);
  // P(1, x) = 1 − e^−x on both the series side and the continued-fraction side.
  EXPECT_NEAR(reg_gamma_p(1, 0.5), 1 - std::exp(-0.5), 1e-15);
  EXPECT_NEAR(reg_gamma_q(1, 5), std::exp(-5.0), 1e-15);
}

TEST(IncompleteBeta, SymmetricPointAndDomain) {
  // Equal shapes make the distribution symmetric, so half of it lies below 0.5.
  EXPECT_NEAR(reg_inc_beta(0.5, 2, 2), 0.5, 1e-15);
  EXPECT_TRUE(std::isnan(reg_inc_beta(1.0000001, 2, 2)));
  EXPECT_TRUE(std::isnan(reg_inc_beta(0.5, 0, 2)));
  EXPECT_EQ(reg_inc_beta(0, 2, 3), 0.0);
  EXPECT_EQ(reg_inc_beta(1, 2, 3), 1.0);
  // I_x(1, b) = 1 − (1 − x)^b.
  EXPECT_NEAR(reg_inc_beta(0.3, 1, 3), 1 - std::pow(0.7, 3), 1e-15);
}

TEST(ErrorFunction, SeriesAndGammaBranches) {
  EXPECT_EQ(erf(0), 0.0);
  // Unqualified erf is the kernel of this namespace; std::erf serves as the reference.
  EXPECT_NEAR(erf(0.49), std::erf(0.49), 1e-15);
  EXPECT_NEAR(erf(0.5), std::erf(0.5), 1e-15);
  EXPECT_NEAR(erf(2), std::erf(2.0), 1e-15);
  for (double x : {0.1, 0.49, 0.5, 1.5, 3.0}) {
    SCOPED_TRACE(x);
    // Odd symmetry must hold exactly, not just within the tolerance.
    EXPECT_EQ(erf(-x), -erf(x));
    EXPECT_NEAR(erfc(x), std::erfc(x), 1e-15);
    EXPECT_NEAR(erfc(-x), std::erfc(-x), 1e-15);
  }
  EXPECT_EQ(erfc(0), 1.0);
}

TEST(Normal, CdfAndInverse) {
  EXPECT_EQ(norm_cdf(0), 0.5);
  EXPECT_NEAR(norm_cdf(1.959963984540054), 0.975, 1e-15);
  EXPECT_EQ(norm_inv(0.5), 0.0);
  EXPECT_TRUE(std::isnan(norm_inv(0)));
  EXPECT_TRUE(std::isnan(norm_inv(1)));
  EXPECT_NEAR(norm_inv(0.975), 1.959963984540054, 1e-14);
  // 0.02425 and 0.97575 mirror each other about 0.5, and 0.0242 and 0.98 lie just outside them, so
  // a jump between central and tail formulas there would show in the round trip.
  for (double p : {0.02425, 0.0242, 0.5001, 0.97575, 0.98}) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(norm_cdf(norm_inv(p)), p, 4e-16);
  }
  EXPECT_NEAR(norm_inv(1e-10), -6.361340902404056, 1e-12);
  EXPECT_NEAR(norm_inv(0.999), 3.090232306167813, 1e-13);
}

TEST(Kernels, AgreeWithHighPrecisionReferences) {
  struct Case {
    const char* what;
    double got, want, tolerance;
  };
  // The kernels run while this table is built; the loop only compares, and the label tells which
  // call failed.
  const Case cases[] = {
      {"P(5.5, 3)", reg_gamma_p(5.5, 3), 0.126635746772615434, 1e-15},
      {"Q(5.5, 9)", reg_gamma_q(5.5, 9), 0.0815806136928952785, 1e-15},
      {"Q(100, 90)", reg_gamma_q(100, 90), 0.841779010813569832, 1e-13},
      {"I_0.3(2.5, 7.1)", reg_inc_beta(0.3, 2.5, 7.1), 0.649022579021013033, 1e-14},
      {"I_0.5(50, 60)", reg_inc_beta(0.5, 50, 60), 0.830907293901669414, 1e-13},
      {"ln Γ(37.3)", ln_gamma(37.3), 96.8001270380233015, 1e-12},
      {"ln Γ(0.7)", ln_gamma(0.7), 0.260867246531666514, 1e-14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.got, c.want, c.tolerance);
  }
}

TEST(Invert, BracketsAndBisects) {
  auto square = [](double x) { return x * x; };
  // The arguments are the function, the target, the two ends of the bracket and the limit for its
  // upper end. On [0, 1] the square reaches only 1, so the bracket must grow before it can hold
  // the target 2.
  EXPECT_NEAR(invert(square, 2, 0, 1, 1e60), std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(invert(square, 1e6, 0, 1, 1e60), 1000, 1e-9);
  // Falling function.
  EXPECT_NEAR(invert([](double x) { return std::exp(-x); }, 0.25, 0, 1, 1e60), std::log(4.0), 1e-14);
  // No expansion when hi is already at max and there is no sign change.
  int calls = 0;
  auto counted = [&](double x) {
    ++calls;
    return x;
  };
  EXPECT_TRUE(std::isnan(invert(counted, 5, 0, 1, 1)));
  // An exact count proves that the search gives up early, since expansion or bisection would add
  // calls.
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace quorvane::special
