// Goal seek: the search itself on plain functions, then the command on a worksheet.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/whatif/goal_seek.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using cmd::whatif::seek;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(GoalSeekSearch, StopsAndLimits) {
  int calls = 0;
  auto line = [&](double x) {
    ++calls;
    return 2 * x - 10;
  };
  // Already within the tolerance: no iteration.
  auto r = seek(5.0004, line, 100, 0.001);
  EXPECT_EQ(r.iterations, 0u);
  EXPECT_TRUE(r.converged);
  EXPECT_EQ(r.x, 5.0004);
  // A tolerance of 0 or below, or not a number, is 0.001.
  for (double tol : {0.0, -1.0, nan}) {
    r = seek(5.0004, line, 100, tol);
    EXPECT_EQ(r.iterations, 0u) << tol;
  }
  // Maximum Iterations 1 evaluates x0 and x1 and stops.
  calls = 0;
  r = seek(1, line, 1, 0.001);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(r.iterations, 1u);
  EXPECT_EQ(r.x, 1.01);
  EXPECT_FALSE(r.converged);
  // A search that never ends by itself stops at 10,000 iterations, whatever the limit asks.
  calls = 0;
  r = seek(1, [&](double) { return ++calls, nan; }, 50'000, 0.001);
  EXPECT_EQ(r.iterations, 10'000u);
  EXPECT_EQ(calls, 10'001);
  EXPECT_FALSE(r.converged);
  // The worked example: 3 iterations to x = 5.
  r = seek(1, line, 100, 0.001);
  EXPECT_EQ(r.iterations, 3u);
  EXPECT_NEAR(r.x, 5, 1e-12);
  EXPECT_TRUE(r.converged);
}

TEST(GoalSeekSearch, UnreachableTargetsAndErrors) {
  // x² never reaches -1: the closest point found stands, not converged.
  auto r = seek(3, [](double x) { return x * x + 1; }, 100, 0.001);
  EXPECT_FALSE(r.converged);
  EXPECT_LT(std::fabs(r.x), 0.05);
  EXPECT_NEAR(r.f, 1, 0.01);
  // Candidates where the formula fails never become the best point; the search goes on.
  bool failed = false;
  r = seek(1, [&](double x) { return x > 2 ? (failed = true, nan) : x - 1.5; }, 100, 0.001);
  EXPECT_TRUE(r.converged);
  EXPECT_NEAR(r.x, 1.5, 0.001);
  r = seek(0, [&](double x) { return x > 0.005 ? (failed = true, nan) : 7.0; }, 100, 0.001);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.f, 7.0);
  EXPECT_TRUE(failed);
  // A start that is not a number starts at 0; the first step is then 0.01.
  r = seek(nan, [](double x) { return x; }, 100, 0.001);
  EXPECT_EQ(r.iterations, 0u);
  EXPECT_EQ(r.x, 0);
  // A root found by bisection once bracketed, far from a linear function.
  r = seek(0.1, [](double x) { return std::cbrt(x - 3); }, 100, 1e-6);
  EXPECT_TRUE(r.converged);
  EXPECT_NEAR(r.x, 3, 1e-12);
}

class GoalSeek : public whatif_testing::WhatIfFixture {};

TEST_F(GoalSeek, FindsTheValueWritesItAndUndoes) {
  set("A1", "1");
  set("B2", "=A1*2");
  EXPECT_EQ(run("data.goalSeek", R"({"set":"B2","to":10,"changing":"A1"})"),
            R"({"converged":true,"iterations":3,"result":10.0,"value":5.0})");
  EXPECT_EQ(input("A1"), "5");
  EXPECT_EQ(doc().undo.back().label, "Goal Seek");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Goal Seek"})");
  EXPECT_EQ(input("A1"), "1");
}

TEST_F(GoalSeek, TargetsStartsAndOtherSheets) {
  add_sheet("Data");
  set("B2", "=Data!A1*A1");
  set("A1", "2");
  // A percentage text is a number; an empty input cell starts at 0.
  EXPECT_EQ(run("data.goalSeek", R"({"set":"B2","to":"25%","changing":"Data!A1"})").substr(0, 32),
            R"({"converged":true,"iterations":2)");
  EXPECT_NEAR(sheet(1).value(0, 0).as_number(), 0.125, 1e-9);
  // In Manual mode the trial still recalculates; the result is what the cell shows afterwards.
  manual();
  set("C1", "=A1^2");
  EXPECT_EQ(run("data.goalSeek", R"({"set":"C1","to":"1,000","changing":"A1"})").substr(0, 18), R"({"converged":true,)");
  EXPECT_NEAR(sheet().value(0, 0).as_number(), std::sqrt(1000.0), 0.001);
  // An unreachable target writes the closest value and is no failure.
  EXPECT_EQ(run("data.goalSeek", R"({"set":"C1","to":-1,"changing":"A1"})").substr(0, 19), R"({"converged":false,)");
}

TEST_F(GoalSeek, Refusals) {
  set("A1", "1");
  set("B2", "=A1*2");
  set("B3", "=A1");
  const std::string bad = "error: invalid parameters for `data.goalSeek`: ";
  struct Case {
    std::string_view params;
    std::string want;
  };
  const Case cases[] = {
      {R"({"set":"B5:B6","to":1,"changing":"A1"})", bad + "`set` is not a cell: `B5:B6`"},
      {R"({"to":1,"changing":"A1"})", bad + "missing `set`"},
      {R"({"set":"B2","to":1,"changing":7})", bad + "missing `changing`"},
      {R"({"set":"B2","to":"abc","changing":"A1"})", bad + "`to` must be a number"},
      {R"({"set":"B2","changing":"A1"})", bad + "`to` must be a number"},
      {R"({"set":"B2","to":true,"changing":"A1"})", bad + "`to` must be a number"},
      {R"({"set":"A1","to":1,"changing":"A1"})", "error: Cell must contain a formula."},
      {R"({"set":"C9","to":1,"changing":"A1"})", "error: Cell must contain a formula."},
      {R"({"set":"B2","to":1,"changing":"B3"})", "error: Cell must contain a value."},
      {R"({"set":"B2","to":1,"changing":"A1","other":1})", bad + "unknown parameter `other`"},
  };
  const std::size_t steps = doc().undo.size();
  for (const Case& c : cases) EXPECT_EQ(run("data.goalSeek", c.params), c.want) << c.params;
  EXPECT_EQ(input("A1"), "1");
  EXPECT_EQ(doc().undo.size(), steps);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
