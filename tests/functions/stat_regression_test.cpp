// TREND, GROWTH, LINEST and LOGEST: data shapes, collinearity and the statistics block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "functions/stat_regression.h"
#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

TEST(StatRegression, TrendAndGrowth) {
  check_cases({
      {"TREND", {row({1, 2, 3})}, "{1,2,3}"},
      {"TREND", {row({2, 4, 6}), row({1, 2, 3}), row({4, 5})}, "{8,10}"},
      {"GROWTH", {row({1, 0, 4})}, "#NUM!"},
      {"TREND", {cells({num(1), Value(), num(3)})}, "#VALUE!"},
      {"TREND", {row({1, 2, 3}), row({1, 2, 3}), mixed(1, 2, {txt("a"), num(1)})}, "#VALUE!"},
      {"TREND", {mixed(1, 2, {num(1), Value::boolean(true)})}, "#VALUE!"},
      {"GROWTH", {row({1, 2, 4}), row({1, 2, 3}), row({1})}, "{1}"},
      {"GROWTH", {row({1, 2, 4}), row({1, 2, 3}), row({2000})}, "{#NUM!}"},
      {"GROWTH", {row({1, 2, 4}), row({1, 2, 3}), row({1, 2000})}, "{1,#NUM!}"},
  });
}

TEST(StatRegression, SeveralVariables) {
  // y = 1 + 2·x1 + 3·x2 over five observations in a column.
  const Arg ys = arr(5, 1, {6, 5, 14, 14, 19});
  const Arg xs = arr(5, 2, {1, 1, 2, 0, 2, 3, 5, 1, 3, 4});
  EXPECT_EQ(run("TREND", {ys, xs, arr(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})}), "#REF!");
  const Value at = eval("TREND", {ys, xs, arr(3, 2, {0, 0, 1, 0, 0, 1})});
  ASSERT_TRUE(at.is_array());
  ASSERT_EQ(at.as_array().rows(), 3u);
  const double want[] = {1, 3, 4};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(at.as_array().at(i, 0).as_number(), want[i], 1e-13);
  EXPECT_EQ(run("TREND", {ys, arr(4, 2, {1, 1, 2, 0, 2, 3, 5, 1})}), "#REF!");
  const Value fit = eval("LINEST", {ys, xs});
  ASSERT_TRUE(fit.is_array());
  EXPECT_NEAR(fit.as_array().at(0, 0).as_number(), 3, 1e-13);
  EXPECT_NEAR(fit.as_array().at(0, 1).as_number(), 2, 1e-13);
  EXPECT_NEAR(fit.as_array().at(0, 2).as_number(), 1, 1e-13);
  // A second variable twice the first is collinear: coefficient and error 0, one fewer in df.
  const Arg twice = arr(4, 2, {1, 2, 2, 4, 3, 6, 4, 8});
  const Value c = eval("LINEST", {arr(4, 1, {3, 5, 7, 9.5}), twice, b(true), b(true)});
  ASSERT_TRUE(c.is_array());
  EXPECT_EQ(show(c.as_array().at(0, 0)), "0");
  EXPECT_EQ(show(c.as_array().at(1, 0)), "0");
  EXPECT_EQ(show(c.as_array().at(3, 1)), "2");
}

TEST(StatRegression, LinestAndLogest) {
  check_cases({
      {"LINEST", {row({2, 4, 6})}, "{2,0}"},
      {"LINEST", {row({2, 4, 6}), row({1, 2, 3}), b(false)}, "{2,0}"},
      {"LINEST", {row({2, 4, 6}), none(), b(true), b(true)}, "{2,0;0,0;1,0;#NUM!,1;8,0}"},
      {"LOGEST", {row({1, -2})}, "#NUM!"},
      {"LINEST", {row({2, 4, 6}), row({1, 2, 3}), t("x")}, "#VALUE!"},
      // The sizes are compared before a cell is read: an empty known y beside one x row fewer
      // is #REF!; of equal sizes, the empty cell is #VALUE!.
      {"LINEST", {cells({num(2), num(4), num(6), Value()}), cells({num(1), num(2), num(3)})}, "#REF!"},
      {"TREND", {cells({num(2), num(4), num(6), Value()}), cells({num(1), num(2), num(3)})}, "#REF!"},
      {"LINEST", {cells({num(2), num(4), Value()}), cells({num(1), num(2), num(3)})}, "#VALUE!"},
      {"LOGEST", {cells({num(2), num(4), Value()})}, "#VALUE!"},
  });
  struct Exp { std::initializer_list<double> ys; double m, b; };
  for (const Exp& c : {Exp{{2, 4, 8, 16}, 2, 1}, Exp{{1, 2, 4, 8}, 2, 0.5}}) {
    const Value v = eval("LOGEST", {row(c.ys)});
    ASSERT_TRUE(v.is_array());
    EXPECT_NEAR(v.as_array().at(0, 0).as_number(), c.m, 1e-14);
    EXPECT_NEAR(v.as_array().at(0, 1).as_number(), c.b, 1e-14);
  }
  const Value no_const = eval("LINEST", {row({2, 4, 7}), row({1, 2, 3}), b(false), b(true)});
  ASSERT_TRUE(no_const.is_array());
  EXPECT_EQ(show(no_const.as_array().at(0, 1)), "0");
  EXPECT_EQ(show(no_const.as_array().at(1, 1)), "#N/A");
  const Value logest = eval("LOGEST", {row({2, 4, 7}), row({1, 2, 3}), b(false)});
  EXPECT_EQ(show(logest.as_array().at(0, 1)), "1");
  // Two variables: the statistics rows carry #N/A fillers beyond their two cells.
  const Value filled = eval("LINEST", {arr(4, 1, {1, 3, 2, 5}), arr(4, 2, {1, 0, 2, 1, 3, 0, 4, 2}), b(true), b(true)});
  ASSERT_TRUE(filled.is_array());
  EXPECT_EQ(show(filled.as_array().at(2, 2)), "#N/A");
  EXPECT_EQ(show(filled.as_array().at(4, 2)), "#N/A");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

using namespace testing_math;

TEST(StatRegression, WideXRangesAreRefusedBeforeAllocating) {
  // Two observations of 3,000 variables: the cross-product matrix alone would hold 9,000,000 numbers.
  std::vector<Value> wide(2 * 3000, num(1));
  EXPECT_EQ(run("LINEST", {arr(2, 1, {1, 2}), mixed(2, 3000, wide)}), "#NUM!");
  // A shape mismatch is reported before a bad cell.
  EXPECT_EQ(run("LINEST", {arr(3, 1, {1, 2, 3}), mixed(2, 1, {txt("a"), num(1)})}), "#REF!");
}

// The fit that LINEST and the Regression tool share, called directly.
TEST(StatRegression, TheSharedFit) {
  // y = 1 + 2 x1 - x2 exactly, the data laid out by variable and by observation alike.
  const std::vector<double> y = {2, 2, 6, 5, 9};
  const std::vector<double> by_variable = {1, 2, 3, 4, 5, 1, 3, 1, 4, 2};
  const std::vector<double> by_observation = {1, 1, 2, 3, 3, 1, 4, 4, 5, 2};
  for (const auto& x : {stat::Observations::by_variable(by_variable, 5, 2),
                        stat::Observations::by_observation(by_observation, 5, 2)}) {
    const auto fit = stat::regress(y, x, stat::Constant::Fitted);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->b, 1, 1e-12);
    EXPECT_NEAR(fit->m[0], 2, 1e-12);
    EXPECT_NEAR(fit->m[1], -1, 1e-12);
    EXPECT_NEAR(fit->ssresid, 0, 1e-20);
    EXPECT_EQ(fit->df, 2);
    EXPECT_EQ(fit->kept, 2u);
    EXPECT_NEAR(fit->predict(x, 3), 5, 1e-12);
    // Σ(y − ȳ)² with ȳ = 4.8.
    EXPECT_NEAR(fit->sstotal, 34.8, 1e-12);
  }
  // A column that is another times two is collinear: no coefficient, no degree of freedom.
  const std::vector<double> doubled = {1, 2, 3, 4, 5, 2, 4, 6, 8, 10};
  const auto collinear = stat::regress(y, stat::Observations::by_variable(doubled, 5, 2), stat::Constant::Fitted);
  ASSERT_TRUE(collinear);
  EXPECT_EQ(collinear->kept, 1u);
  EXPECT_EQ(collinear->m[1], 0);
  EXPECT_EQ(collinear->se[1], 0);
  EXPECT_EQ(collinear->df, 3);
  // A number that is not finite gives no fit; neither do counts that differ.
  const std::vector<double> gap = {1, 2, std::nan(""), 4, 5};
  EXPECT_EQ(stat::regress(y, stat::Observations::by_variable(gap, 5, 1), stat::Constant::Fitted).error(), CellError::Num);
  EXPECT_EQ(stat::regress(y, stat::Observations::by_variable(gap, 4, 1), stat::Constant::Zero).error(), CellError::Value);
}

}  // namespace
}  // namespace quorvane
