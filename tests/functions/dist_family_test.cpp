// Continuous and discrete distributions, the gamma and beta families, tests and intervals.
#include <gtest/gtest.h>

#include <cmath>

#include "functions/special_functions.h"
#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

// Hands back a plain double for the tolerance checks. A result of another kind records a failure
// and comes back as NAN, which compares unequal even to itself, so the check around the call fails
// too, even where both of its sides are NAN.
double value_of(std::string_view name, std::vector<Arg> args) {
  const Value v = eval(name, std::move(args));
  // EXPECT rather than ASSERT, because the fatal form returns without a value and will not compile
  // in a function that returns double.
  EXPECT_TRUE(v.is_number()) << name << " gave " << show(v);
  return v.is_number() ? v.as_number() : NAN;
}

// The inverses refuse probabilities 0 and 1, whose quantiles are infinite, and a spread of 0 or
// less is refused as well. The lognormal cases take a logarithm first: at x = 1 it is 0, which is
// the mean, so the share is 0.5.
TEST(DistNormal, ExactValuesAndDomains) {
  check_cases({
      {"NORM.DIST", {n(0), n(0), n(1), b(false)}, "0.3989422804014327"},
      {"NORM.DIST", {n(1), n(0), n(0), b(true)}, "#NUM!"},
      {"NORMSDIST", {n(0)}, "0.5"},
      {"NORM.S.DIST", {n(0), b(true)}, "0.5"},
      {"NORM.S.DIST", {n(0), b(false)}, show(eval("PHI", {n(0)}))},
      {"NORM.S.INV", {n(0)}, "#NUM!"},
      {"NORM.S.INV", {n(1)}, "#NUM!"},
      {"NORM.S.INV", {n(0.5)}, "0"},
      {"NORM.INV", {n(0.5), n(0), n(-1)}, "#NUM!"},
      {"NORM.INV", {n(0.5), n(3), n(2)}, "3"},
      {"LOGNORMDIST", {n(0), n(0), n(1)}, "#NUM!"},
      {"LOGNORM.DIST", {n(1), n(0), n(1), b(true)}, "0.5"},
      {"LOGNORM.INV", {n(0.5), n(0), n(1)}, "1"},
      {"GAUSS", {n(0)}, "0"},
      {"NORM.DIST", {n(0), n(0), n(1), t("maybe")}, "#VALUE!"},
  });
  // GAUSS is the normal share between 0 and z, so it is odd in z. The exact comparison asks for
  // the same bits on both sides, not merely close values.
  EXPECT_EQ(value_of("GAUSS", {n(-1.3)}), -value_of("GAUSS", {n(1.3)}));
  EXPECT_NEAR(value_of("NORM.DIST", {n(1.96), n(0), n(1), b(true)}), 0.9750021048517795, 1e-15);
}

TEST(DistT, ArgumentOrderAndTails) {
  check_cases({
      {"T.DIST", {n(1), n(0.9), t("maybe")}, "#DIV/0!"},
      {"T.DIST", {n(0), n(0), n(0)}, "#DIV/0!"},
      // The cumulative form refuses degrees below 1 before any division.
      {"T.DIST", {n(0), n(0), n(1)}, "#NUM!"},
      {"T.DIST", {n(1), n(0.5), b(true)}, "#NUM!"},
      {"T.DIST", {n(1), n(-0.5), t("maybe")}, "#NUM!"},
      {"T.DIST", {n(1), n(2), t("maybe")}, "#VALUE!"},
      {"TDIST", {n(-1), n(5), n(1)}, "#NUM!"},
      {"TDIST", {n(1), n(5), n(3)}, "#NUM!"},
      {"TDIST", {n(1), n(0), t("x")}, "#NUM!"},
      {"T.INV", {n(0.5), n(10)}, "0"},
      {"T.INV.2T", {n(1), n(10)}, "0"},
      {"T.DIST.2T", {n(-1), n(3)}, "#NUM!"},
      {"T.INV", {n(0), n(10)}, "#NUM!"},
  });
  // The number of tails is truncated, so 2.7 means 2.
  EXPECT_EQ(value_of("TDIST", {n(1), n(5), n(2.7)}), value_of("TDIST", {n(1), n(5), n(2)}));
  // Degrees of 1.9 truncate to 1, where the share is 0.5 + atan(x)/π; at x = 1 that is 0.5 + 0.25.
  EXPECT_NEAR(value_of("T.DIST", {n(1), n(1.9), b(true)}), 0.75, 1e-15);
  EXPECT_NEAR(value_of("TDIST", {n(1), n(5), n(2)}), 0.3632174676491226, 1e-14);
  // Probabilities 0.25 and 0.75 lie evenly around the median 0, so the two quantiles must differ
  // only in sign.
  const double lo = value_of("T.INV", {n(0.25), n(10)});
  const double hi = value_of("T.INV", {n(0.75), n(10)});
  EXPECT_LT(lo, 0);
  EXPECT_NEAR(hi, -lo, 1e-14);
  EXPECT_NEAR(hi, 0.699812061312, 1e-11);
  // For a positive x the two-tailed share is twice the right tail.
  EXPECT_NEAR(value_of("T.DIST.RT", {n(1), n(5)}) * 2, value_of("T.DIST.2T", {n(1), n(5)}), 1e-15);
  EXPECT_NEAR(value_of("T.INV.2T", {n(0.05), n(10)}), 2.22813885198627, 1e-11);
}

// The chi-squared density at 0 depends on the degrees: it is infinite at 1 (refused), 0.5 at 2 and
// 0 at 3. F behaves alike in its first degrees. An inverse gives 0 at the probability that belongs
// to x = 0, which is 0 for the left-tail forms and 1 for the right-tail ones.
TEST(DistChiSquaredAndF, EndsAndLimits) {
  check_cases({
      {"CHISQ.DIST", {n(0), n(2), b(false)}, "0.5"},
      {"CHISQ.DIST", {n(0), n(1), b(false)}, "#NUM!"},
      {"CHISQ.DIST", {n(0), n(3), b(false)}, "0"},
      {"CHISQ.DIST.RT", {n(1), n(1e10 + 1)}, "#NUM!"},
      {"CHISQ.INV", {n(0), n(3)}, "0"},
      {"CHISQ.INV.RT", {n(1), n(3)}, "0"},
      {"CHISQ.INV", {n(1), n(3)}, "#NUM!"},
      {"F.DIST.RT", {n(1), n(1e10), n(1)}, "#NUM!"},
      {"F.DIST", {n(0), n(1), n(5), b(false)}, "#NUM!"},
      {"F.DIST", {n(0), n(2), n(5), b(false)}, "1"},
      {"F.DIST.RT", {n(0), n(3), n(5)}, "1"},
      {"F.INV", {n(0), n(3), n(5)}, "0"},
      {"FINV", {n(1), n(3), n(5)}, "0"},
  });
  // For chi-squared the bound of 1e10 degrees is itself allowed and 1e10 + 1 is refused, whereas
  // F.DIST.RT above refuses 1e10.
  EXPECT_TRUE(eval("CHISQ.DIST.RT", {n(1), n(1e10)}).is_number());
  EXPECT_NEAR(value_of("CHIDIST", {n(3.84145882069412), n(1)}), 0.05, 1e-13);
  EXPECT_NEAR(value_of("CHISQ.INV.RT", {n(0.05), n(1)}), 3.84145882069412, 1e-11);
  // The chi-squared inverse to the last digit, as saved workbooks hold it (the roots of the
  // double probabilities, found to 40 digits).
  struct Root {
    // Both the older and the newer spelling appear, and they must give the same bits.
    const char* name;
    // p is the share to the right of x.
    double p, df, x;
  } roots[] = {
      {"CHISQ.INV.RT", 2.0 / 15, 5, 8.445480112856497},
      {"CHIINV", 2.0 / 15, 5, 8.445480112856497},
      {"CHISQ.INV.RT", 0.05, 1, 3.841458820694126},
      {"CHISQ.INV.RT", 0.01, 10, 23.20925115895436},
      {"CHISQ.INV.RT", 1e-10, 7, 60.89519536467025},
      {"CHISQ.INV.RT", 0.3, 100, 106.9057606538451},
      {"CHISQ.INV.RT", 1e-300, 3, 1388.3367738546858},
  };
  // Exact equality is intended, so a change to the root finder that moves the last bit fails here.
  // The row with p = 1e-300 cannot be solved through the left tail, because 1 - 1e-300 rounds to
  // 1.
  for (const Root& r : roots) EXPECT_EQ(value_of(r.name, {n(r.p), n(r.df)}), r.x) << r.name << " " << r.p << " " << r.df;
  EXPECT_NEAR(value_of("F.INV.RT", {n(0.05), n(3), n(10)}), 3.70826481904, 1e-10);
  EXPECT_NEAR(value_of("F.DIST", {n(2), n(3), n(10), b(true)}) + value_of("F.DIST.RT", {n(2), n(3), n(10)}), 1, 1e-15);
}

// Counts are truncated before use: 2.9 of 5.5 becomes 2 of 5, and 10/32 is 0.3125. BINOM.INV gives
// the smallest count whose cumulative share reaches the target: for 10 trials at 0.5 the share up
// to 4 is 386/1024 and up to 5 is 638/1024, so 0.5 gives 5. PROB wants probabilities that add up
// to 1, and reversed limits give 0.
TEST(DistDiscrete, TruncationAndDegenerateCases) {
  check_cases({
      {"BINOM.DIST", {n(2.9), n(5.5), n(0.5), b(false)}, "0.3125"},
      {"BINOM.DIST", {n(6), n(5), n(0.5), b(true)}, "#NUM!"},
      {"BINOM.DIST", {n(5), n(5), n(0.5), b(true)}, "1"},
      {"BINOM.DIST", {n(0), n(10), n(0), b(false)}, "1"},
      {"BINOM.DIST", {n(10), n(10), n(1), b(false)}, "1"},
      {"BINOM.DIST", {n(3), n(10), n(1), b(true)}, "0"},
      {"BINOM.DIST.RANGE", {n(10), n(0.5), n(4), n(3)}, "#NUM!"},
      {"BINOM.DIST.RANGE", {n(2e15), n(0.5), n(1)}, "#NUM!"},
      {"BINOM.INV", {n(10), n(0.5), n(0)}, "#NUM!"},
      {"BINOM.INV", {n(10), n(0.7), cell(Value())}, "#NUM!"},
      {"BINOM.INV", {n(10), n(0.5), n(1)}, "#NUM!"},
      {"BINOM.INV", {n(10), n(0.5), n(0.0005)}, "0"},
      {"BINOM.INV", {n(1), n(0.5), n(0.9)}, "1"},
      {"BINOM.INV", {n(10), n(0.5), n(1.1)}, "#NUM!"},
      {"BINOM.INV", {n(10), n(0.5), n(0.5)}, "5"},
      {"POISSON.DIST", {n(3), n(0), b(true)}, "1"},
      {"POISSON.DIST", {n(0), n(0), b(false)}, "1"},
      {"POISSON.DIST", {n(2), n(0), b(false)}, "0"},
      {"POISSON.DIST", {n(-1), n(2), b(true)}, "#NUM!"},
      {"HYPGEOM.DIST", {n(0), n(15), n(8), n(20), b(false)}, "#NUM!"},
      // Below the fewest successes a draw must hold, the mass is refused and the share up to it
      // is 0 (saved workbooks).
      {"HYPGEOM.DIST", {n(0), n(2), n(3), n(3), b(true)}, "0"},
      {"HYPGEOM.DIST", {n(0), n(2), n(3), n(3), b(false)}, "#NUM!"},
      {"HYPGEOM.DIST", {n(2), n(15), n(8), n(20), b(true)}, "0"},
      // The ends of the probability are refused, as saved workbooks show.
      {"NEGBINOM.DIST", {n(0), n(3), n(1), b(false)}, "#NUM!"},
      {"NEGBINOM.DIST", {n(2), n(3), n(0), b(true)}, "#NUM!"},
      {"NEGBINOM.DIST", {n(2), n(0.5), n(0.5), b(false)}, "#NUM!"},
      {"PROB", {row({1, 2, 3}), row({0.2, 0.3, 0.5}), n(2)}, "0.3"},
      {"PROB", {row({1, 2, 3}), row({0.2, 0.3, 0.4}), n(2)}, "#NUM!"},
      {"PROB", {row({1, 2, 3}), row({0.2, 0.3, 0.5}), n(3), n(1)}, "0"},
      {"PROB", {row({1, 2, 3}), row({0.2, 0.3, 0.5}), n(2), n(3)}, "0.8"},
  });
  // With one count and no upper limit, the range form is the mass at that count.
  EXPECT_EQ(eval("BINOM.DIST.RANGE", {n(10), n(0.5), n(3)}), eval("BINOM.DIST", {n(3), n(10), n(0.5), b(false)}));
  // A FALSE flag must give exactly what the older function, which has no flag, gives.
  EXPECT_EQ(eval("HYPGEOM.DIST", {n(1), n(4), n(8), n(20), b(false)}), eval("HYPGEOMDIST", {n(1), n(4), n(8), n(20)}));
  EXPECT_NEAR(value_of("HYPGEOMDIST", {n(1), n(4), n(8), n(20)}), 0.363261093911249, 1e-14);
  // Masses that are ratios of whole numbers small enough to hold come out to the last digit.
  struct Mass {
    // Sample successes, sample size, population successes, population size, and for the newer
    // function the cumulative flag.
    std::vector<Arg> args;
    // The quotients are worked out by hand. For 1 in a draw of 4 from 20 with 8 successes, 8 × 220
    // ways out of 4845 give 1760/4845; the cumulative row adds the 495 ways with none, so
    // 2255/4845.
    double want;
  } masses[] = {
      {{n(1), n(2), n(5), n(100)}, 19.0 / 198},
      {{n(1), n(4), n(8), n(20)}, 1760.0 / 4845},
      {{n(1), n(4), n(8), n(20), b(true)}, 0.46542827657378744},
      {{n(1), n(2), n(5), n(100), b(false)}, 19.0 / 198},
  };
  for (const Mass& m : masses) {
    // The argument count picks the function: four fit the form without a flag, five the one with
    // it.
    const char* name = m.args.size() == 4 ? "HYPGEOMDIST" : "HYPGEOM.DIST";
    EXPECT_EQ(value_of(name, m.args), m.want) << name << " " << m.want;
  }
  EXPECT_NEAR(value_of("POISSON.DIST", {n(2), n(5), b(true)}), 0.124652019483081, 1e-14);
  // 848 of the 1024 equally likely outcomes have at most 6 successes, which is 0.828125.
  EXPECT_NEAR(value_of("BINOM.DIST", {n(6), n(10), n(0.5), b(true)}), 0.828125, 1e-15);
  EXPECT_NEAR(value_of("NEGBINOM.DIST", {n(10), n(5), n(0.25), b(false)}), 0.05504866037517786, 1e-15);
  // The mean is 5000, so the share is a little over one half. The mass at 0 is 0.75 to the power
  // 20000, far below the smallest double, so a sum built up from that term would stay 0.
  EXPECT_NEAR(value_of("BINOM.DIST", {n(5000), n(20000), n(0.25), b(true)}), 0.5037, 1e-3);
}

// In T.TEST the tails and the type are checked before the data, so 3 tails give #NUM! even when
// the first array is #REF!. In CHISQ.TEST a pair with text is left out, yet the degrees still come
// from the shape: the row of two leaves (2 - 1)²/1 = 1 with one degree, hence reg_gamma_q(0.5,
// 0.5). An expected count of 0 in a pair that does count gives #DIV/0!.
TEST(DistTests, ShapesAndDegenerateData) {
  // Both samples hold nine values, as the paired form (type 1) needs.
  const Arg a = row({3, 4, 5, 8, 9, 1, 2, 4, 5});
  const Arg b6 = row({6, 19, 3, 2, 14, 4, 5, 17, 1});
  check_cases({
      {"T.TEST", {a, b6, n(3), n(1)}, "#NUM!"},
      {"T.TEST", {a, b6, n(1), n(4)}, "#NUM!"},
      {"T.TEST", {row({1}), row({2}), n(2), n(1)}, "#DIV/0!"},
      {"T.TEST", {row({2, 2}), row({2, 2}), n(2), n(3)}, "#DIV/0!"},
      {"T.TEST", {e(CellError::Ref), b6, n(3), n(1)}, "#NUM!"},
      {"Z.TEST", {row({1, 2, 3}), n(2)}, "0.5"},
      {"Z.TEST", {row({5}), n(2)}, "#DIV/0!"},
      // One number is no sample even with sigma given (saved workbooks).
      {"Z.TEST", {row({5}), n(2), n(1)}, "#DIV/0!"},
      {"ZTEST", {mixed(1, 2, {num(5), txt("a")}), n(2), n(1)}, "#DIV/0!"},
      {"Z.TEST", {row({1, 2}), n(1), n(0)}, "#NUM!"},
      {"Z.TEST", {cells({txt("a")}), n(1)}, "#N/A"},
      {"F.TEST", {row({1, 2, 3}), row({5, 6, 7})}, "1"},
      {"F.TEST", {row({1}), row({5, 6, 7})}, "#DIV/0!"},
      {"CHISQ.TEST", {n(1), n(1)}, "#N/A"},
      // A row and a column of as many cells pair in row order (the row's shape gives df 2).
      {"CHISQ.TEST", {row({1, 2, 3}), arr(3, 1, {1, 2, 3})}, "1"},
      {"CHISQ.TEST", {row({1, 2, 3}), arr(2, 1, {1, 2})}, "#N/A"},
      {"CHISQ.TEST", {row({1, 2}), row({0, 1})}, "#DIV/0!"},
      {"CHISQ.TEST", {mixed(1, 2, {txt("a"), num(2)}), row({0, 1})}, show(Value::number(special::reg_gamma_q(0.5, 0.5)))},
      {"CONFIDENCE.T", {n(0.05), n(1), n(1)}, "#DIV/0!"},
      {"CONFIDENCE.T", {n(0.05), n(1), n(0.5)}, "#NUM!"},
      {"CONFIDENCE.NORM", {n(0.05), n(1), n(1)}, show(Value::number(special::norm_inv(0.975)))},
  });
  EXPECT_NEAR(value_of("T.TEST", {a, b6, n(2), n(1)}), 0.1960157849252821, 1e-15);
  // Doubling a double is exact, so the two-tailed result can be compared without a tolerance.
  EXPECT_EQ(value_of("T.TEST", {a, b6, n(2), n(2)}), 2 * value_of("T.TEST", {a, b6, n(1), n(2)}));
  // Tails and type are both truncated.
  EXPECT_EQ(value_of("T.TEST", {a, b6, n(2.9), n(1.5)}), value_of("T.TEST", {a, b6, n(2), n(1)}));
  // The mean is 6 against 4 with sigma 1 and two values, so z is 2 × √2, and the result is the
  // upper tail.
  EXPECT_NEAR(value_of("Z.TEST", {row({5, 7}), n(4), n(1)}), 1 - special::norm_cdf(2 * std::sqrt(2.0)), 1e-15);
  // A 2 × 2 table has one degree of freedom, a row of four has three.
  EXPECT_NEAR(value_of("CHISQ.TEST", {arr(2, 2, {10, 20, 30, 40}), arr(2, 2, {12, 18, 28, 42})}),
              special::reg_gamma_q(0.5, (4.0 / 12 + 4.0 / 18 + 4.0 / 28 + 4.0 / 42) / 2), 1e-15);
  // Each observed count is 2 away from its expected one, so each cell adds 4/expected. The call
  // takes half the degrees and half that sum.
  EXPECT_NEAR(value_of("CHISQ.TEST", {row({10, 20, 30, 40}), row({12, 18, 28, 42})}),
              special::reg_gamma_q(1.5, (4.0 / 12 + 4.0 / 18 + 4.0 / 28 + 4.0 / 42) / 2), 1e-15);
  EXPECT_NEAR(value_of("CONFIDENCE.T", {n(0.05), n(1), n(50)}), 0.284196855, 1e-9);
  EXPECT_NEAR(value_of("CONFIDENCE.NORM", {n(0.05), n(2.5), n(50)}), 0.692951912, 1e-9);
}

// Here too a density that is infinite at an end is refused. GAMMA stops at 172 because 171!
// exceeds the largest double. An omitted or blank lower bound of BETADIST is 0, so 0.5 on 0 to 2
// becomes 0.25; a blank upper bound is 0 too, not the default 1, which leaves no interval.
// BETA.INV refuses probability 0, unlike GAMMA.INV, and answers an array cell by cell.
TEST(DistGammaBeta, EndsBoundsAndInverses) {
  check_cases({
      {"GAMMA", {n(0)}, "#NUM!"},
      {"GAMMA", {n(-2)}, "#NUM!"},
      {"GAMMA", {n(172)}, "#NUM!"},
      {"GAMMA", {n(5)}, "24"},
      {"GAMMALN", {n(1)}, "0"},
      {"GAMMALN", {n(0)}, "#NUM!"},
      {"GAMMALN.PRECISE", {n(-0.5)}, "#NUM!"},
      {"GAMMA.DIST", {n(0), n(1), n(2), b(false)}, "0.5"},
      {"GAMMA.DIST", {n(0), n(0.5), n(2), b(false)}, "#NUM!"},
      {"GAMMA.DIST", {n(0), n(2), n(2), b(false)}, "0"},
      {"GAMMA.INV", {n(0), n(2), n(3)}, "0"},
      {"GAMMA.INV", {n(1), n(2), n(3)}, "#NUM!"},
      {"BETA.DIST", {n(0.5), n(2), n(2), b(true), n(1), n(1)}, "#NUM!"},
      {"BETA.DIST", {n(0), n(0.5), n(3), b(false)}, "#NUM!"},
      {"BETADIST", {n(0.5), n(2), n(2), none(), n(2)}, show(Value::number(special::reg_inc_beta(0.25, 2, 2)))},
      {"BETADIST", {n(0.5), n(2), n(2), cell(Value()), n(2)}, show(Value::number(special::reg_inc_beta(0.25, 2, 2)))},
      {"BETADIST", {n(0.5), n(2), n(2), n(0), cell(Value())}, "#NUM!"},
      {"BETA.INV", {n(0), n(2), n(3), n(10), n(20)}, "#NUM!"},
      {"BETA.INV", {mixed(1, 3, {num(0), num(0.5), Value()}), n(3), n(3)}, "{#NUM!,0.5,#NUM!}"},
      {"BETA.INV", {n(1), n(2), n(3), n(10), n(20)}, "#NUM!"},
      {"EXPON.DIST", {n(0), n(2), b(false)}, "2"},
      {"EXPON.DIST", {n(-1), n(2), b(true)}, "#NUM!"},
      {"WEIBULL.DIST", {n(0), n(0.5), n(2), b(false)}, "#NUM!"},
      {"WEIBULL", {n(0), n(1), n(2), b(false)}, "0.5"},
      {"FISHER", {n(1)}, "#NUM!"},
      {"FISHER", {n(-1)}, "#NUM!"},
  });
  EXPECT_NEAR(value_of("BETA.DIST", {n(0.5), n(2), n(2), b(true)}), 0.5, 1e-15);
  // On bounds 1 to 3 the value 2 scales to 0.5, so this matches the line before.
  EXPECT_NEAR(value_of("BETA.DIST", {n(2), n(2), n(2), b(true), n(1), n(3)}), 0.5, 1e-15);
  // With a first shape of 1 the density is 3(1 - x)², finite at 0; the next line is its mirror
  // image at 1.
  EXPECT_NEAR(value_of("BETA.DIST", {n(0), n(1), n(3), b(false)}), 3, 1e-15);
  EXPECT_NEAR(value_of("BETA.DIST", {n(1), n(3), n(1), b(false)}), 3, 1e-15);
  EXPECT_NEAR(value_of("GAMMA", {n(0.5)}), std::sqrt(3.141592653589793), 1e-15);
  // FISHERINV must undo FISHER. If FISHER gives no number, 0 goes in instead, and the check then
  // fails rather than reading a number from an error.
  EXPECT_NEAR(value_of("FISHERINV", {eval("FISHER", {n(0.3)}).is_number() ? n(eval("FISHER", {n(0.3)}).as_number()) : n(0)}), 0.3, 1e-15);
  const double g = value_of("GAMMA.INV", {n(0.068094), n(9), n(2)});
  EXPECT_NEAR(g, 10.0000112, 1e-6);
  // The shares are given to a few digits, so the tolerances here are wider. The expected 2 is the
  // middle of the bounds 1 to 3.
  const double bi = value_of("BETA.INV", {n(0.685470581), n(8), n(10), n(1), n(3)});
  EXPECT_NEAR(bi, 2, 1e-7);
}

}  // namespace
}  // namespace quorvane
