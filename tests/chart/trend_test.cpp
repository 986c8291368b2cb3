// Trendline fitting, evaluation, equation and R² texts, moving averages and automatic names.
#include "chart/trend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Checks the numeric side of trendlines: fitting a curve to points, evaluating it, writing its
// equation and R² as text, averaging over a window and naming the line. line_of builds the
// trendline from a kind and an optional fixed intercept. fit_trendline gives a fit only where the
// usable points allow one, so the tests assert it before asking for its texts, coefficients or
// values. eval is optional in the same way and comes back empty where the curve has no finite
// value.
TrendlineData line_of(TrendlineKind kind, std::optional<double> intercept = std::nullopt) {
  TrendlineData t;
  t.kind = kind;
  t.intercept = intercept;
  return t;
}

TEST(ChartTrend, FitsAndTheirTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    TrendlineData line;
    std::vector<XY> points;
    const char* equation;
    const char* r2;
  };
  // The usable points lie on the curve itself, so R² reads 1. The flat case has no spread in y to
  // explain, hence #N/A. Points a kind cannot take are left out: y = -5 for the exponential, x = 0
  // for the power, x = -1 for the logarithm. For the logarithm, y climbs 5 while ln(x) climbs 2,
  // giving the slope 2.5.
  const Case cases[] = {
      {"linear", line_of(TrendlineKind::Linear{}), {{1, 3}, {2, 5}, {3, 7}}, "y = 2x + 1", "R² = 1"},
      {"through the origin", line_of(TrendlineKind::Linear{}, 0), {{1, 2}, {2, 4}}, "y = 2x", "R² = 1"},
      {"flat", line_of(TrendlineKind::Linear{}), {{1, 1}, {2, 1}}, "y = 1", "R² = #N/A"},
      {"unit slope", line_of(TrendlineKind::Linear{}), {{0, 0}, {1, 1}, {2, 2}}, "y = x", "R² = 1"},
      {"negative", line_of(TrendlineKind::Linear{}), {{0, -2}, {1, -3}, {2, -4}}, "y = -x - 2", "R² = 1"},
      {"unusable points skipped", line_of(TrendlineKind::Linear{}), {{1, 3}, {nan, 9}, {2, 5}, {3, INFINITY}},
       "y = 2x + 1", "R² = 1"},
      {"exponential", line_of(TrendlineKind::Exponential{}), {{0, 2}, {2, 2 * std::exp(1.0)}, {1, -5}},
       "y = 2e^(0.5x)", "R² = 1"},
      {"power", line_of(TrendlineKind::Power{}), {{1, 3}, {2, 12}, {4, 48}, {0, 1}}, "y = 3x^2", "R² = 1"},
      {"logarithmic", line_of(TrendlineKind::Logarithmic{}), {{1, -1}, {std::exp(2.0), 4}, {-1, 0}},
       "y = 2.5ln(x) - 1", "R² = 1"},
      {"quadratic", line_of(TrendlineKind::Polynomial{2}), {{0, 0.5}, {1, 2.5}, {2, 10.5}, {3, 24.5}},
       "y = 3x² - x + 0.5", "R² = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fit = fit_trendline(c.line, c.points);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->equation(), c.equation);
    EXPECT_EQ(fit->r_squared(), c.r2);
  }
}

TEST(ChartTrend, NoFit) {
  struct Case {
    const char* what;
    TrendlineData line;
    std::vector<XY> points;
  };
  // A straight line needs two different x. The exponential case keeps only its one point with y
  // above zero. Degree 1 is raised to 2, which needs three points and has two.
  const Case cases[] = {
      {"one point", line_of(TrendlineKind::Linear{}), {{1, 1}}},
      {"all at one x", line_of(TrendlineKind::Linear{}), {{2, 1}, {2, 5}, {2, 7}}},
      {"exponential with one positive y", line_of(TrendlineKind::Exponential{}), {{1, 1}, {2, 0}, {3, -1}}},
      {"degree 2 of two points", line_of(TrendlineKind::Polynomial{1}), {{1, 1}, {2, 3}}},
      {"moving averages are not fitted", line_of(TrendlineKind::MovingAverage{2}), {{1, 1}, {2, 3}, {3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(fit_trendline(c.line, c.points));
  }
}

TEST(ChartTrend, PolynomialDegreeIsHeldToTwoThroughSix) {
  std::vector<XY> pts;
  // Twelve points are enough for the seven coefficients of degree 6, so the sizes below show the
  // limit on the degree and not a shortage of points.
  for (int i = 0; i < 12; ++i) pts.push_back({double(i), double(i * i * i)});
  const auto nine = fit_trendline(line_of(TrendlineKind::Polynomial{9}), pts);
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->coefs.size(), 7u);
  const auto one = fit_trendline(line_of(TrendlineKind::Polynomial{1}), pts);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->coefs.size(), 3u);
  // Normalising x keeps high orders well conditioned on date serials.
  std::vector<XY> dates;
  for (int i = 0; i < 30; ++i) dates.push_back({45000.0 + i, 2.0 * i * i - 3 * i + 1});
  const auto q = fit_trendline(line_of(TrendlineKind::Polynomial{6}), dates);
  ASSERT_TRUE(q);
  // 45010 is i = 10, where the data give 2 · 100 - 30 + 1 = 171. Unscaled, 45000 to the sixth
  // power is about 8.3e27, which would swamp the small terms.
  EXPECT_NEAR(*q->eval(45010), 171, 1e-6);
}

TEST(ChartTrend, Evaluation) {
  // Both points lie on 3x², so x = 3 gives 27. A power curve has no value at zero or below.
  const auto power = fit_trendline(line_of(TrendlineKind::Power{}), std::vector<XY>{{1, 3}, {2, 12}});
  ASSERT_TRUE(power);
  EXPECT_FALSE(power->eval(0));
  EXPECT_FALSE(power->eval(-1));
  EXPECT_NEAR(*power->eval(3), 27, 1e-9);
  // The curve grows by a factor of 1e300 per unit of x, so at 5 it would be 1e1500, far beyond
  // what a double holds.
  const auto exp = fit_trendline(line_of(TrendlineKind::Exponential{}), std::vector<XY>{{0, 1}, {1, 1e300}});
  ASSERT_TRUE(exp);
  EXPECT_FALSE(exp->eval(5));  // overflows
  // The fixed intercept is the curve's value at x = 0, not the logarithm of it: 4 · 2^x passes
  // through 8 and 16.
  const auto fixed = fit_trendline(line_of(TrendlineKind::Exponential{}, 4), std::vector<XY>{{1, 8}, {2, 16}});
  ASSERT_TRUE(fixed);
  EXPECT_NEAR(*fixed->eval(0), 4, 1e-9);
}

TEST(ChartTrend, NumberTexts) {
  struct Case {
    double v;
    const char* want;
  };
  // Plain notation keeps at most four decimals and reaches down to 0.0001; 0.00009 already
  // switches to an exponent. Values that are not finite read #NUM!.
  const Case cases[] = {
      {0, "0"},          {2.5, "2.5"},         {100, "100"},     {3.14159265, "3.1416"}, {1e11, "1E+11"},
      {0.0001, "0.0001"}, {0.00009, "9E-05"}, {1.23456e12, "1.2346E+12"}, {0.00001234, "1.234E-05"},
      {-0.5, "-0.5"},    {1e-300, "1E-300"},  {std::numeric_limits<double>::quiet_NaN(), "#NUM!"},
      {INFINITY, "#NUM!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(num_text(c.v), c.want);
  }
  // Zeros are cut only behind a decimal point, and a point left bare goes with them, so 500 keeps
  // its zeros.
  EXPECT_EQ(trim_zeros("1.2500"), "1.25");
  EXPECT_EQ(trim_zeros("3.000"), "3");
  EXPECT_EQ(trim_zeros("500"), "500");
}

TEST(ChartTrend, Terms) {
  using P = std::pair<double, std::string_view>;
  EXPECT_EQ(terms(std::vector<P>{}), "y = 0");
  EXPECT_EQ(terms(std::vector<P>{{0, "x"}, {0, ""}}), "y = 0");
  // A factor of 1 is left out in front of a variable but written for the constant, and signs after
  // the first term become spaced operators. Terms with a zero factor vanish, and y = 0 stands in
  // when none is left.
  EXPECT_EQ(terms(std::vector<P>{{-1, "x²"}, {1, "x"}, {-1, ""}}), "y = -x² + x - 1");
  EXPECT_EQ(terms(std::vector<P>{{0.00001, "x"}, {2, ""}}), "y = 1E-05x + 2");
}

TEST(ChartTrend, MovingAverage) {
  const std::vector<XY> five = {{1, 1}, {2, 2}, {3, 6}, {4, 4}, {5, 8}};
  // Each average sits at the x of the last point in its window: (1 + 2 + 6) / 3 = 3 at x = 3, then
  // 4 and 6.
  EXPECT_EQ(moving_average(five, 3), (std::vector<XY>{{3, 3}, {4, 4}, {5, 6}}));
  EXPECT_EQ(moving_average(five, 1).size(), 4u);  // a period of 1 averages pairs
  EXPECT_TRUE(moving_average(five, 300).empty());  // 255 points needed
  // The NaN point is dropped before windows are formed, so 1 and 3 become neighbours and average
  // to 2 at x = 3.
  const std::vector<XY> gaps = {{1, 1}, {2, NAN}, {3, 3}};
  EXPECT_EQ(moving_average(gaps, 2), (std::vector<XY>{{3, 2}}));
}

TEST(ChartTrend, AutomaticNames) {
  EXPECT_EQ(auto_name(TrendlineKind::Linear{}, "Sales"), "Linear (Sales)");
  EXPECT_EQ(auto_name(TrendlineKind::Exponential{}, "S"), "Expon. (S)");
  EXPECT_EQ(auto_name(TrendlineKind::Logarithmic{}, "S"), "Log. (S)");
  EXPECT_EQ(auto_name(TrendlineKind::Polynomial{3}, "S"), "Poly. (S)");
  EXPECT_EQ(auto_name(TrendlineKind::Power{}, "S"), "Power (S)");
  EXPECT_EQ(auto_name(TrendlineKind::MovingAverage{2}, "Sales"), "2 per. Mov. Avg. (Sales)");
  // The name shows the period after it is held to 255, the same limit that moving_average applies.
  EXPECT_EQ(auto_name(TrendlineKind::MovingAverage{1000}, "S"), "255 per. Mov. Avg. (S)");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
