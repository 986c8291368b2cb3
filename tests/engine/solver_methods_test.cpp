// The Solver's numeric methods on formulas of their own, without a workbook: the evaluator's
// reading rules, the nonlinear method, linearisation and simplex, and branch and bound.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/solver/branch.h"
#include "engine/solver/evaluator.h"
#include "engine/solver/linearize.h"
#include "engine/solver/nlp.h"
#include "engine/solver/simplex.h"
#include "solver_fake_probe.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace solver;
// Names other modules also use, taken from the solver here.
using solver::Trials;
using solver_test::FakeProbe;
using solver_test::nums;
using solver_test::row_on;
using solver_test::var_cells;

// Tests the solver's numeric layers from the bottom up, each on small formulas with known answers.
// Trials sends a point to a Probe and turns the shown values into an objective and row residuals.
// The nonlinear method and the linearisation work on Trials, the simplex method takes the linear
// rows, and branch and bound calls a node solver with changing bounds. FakeProbe records the
// points tried and Script the bounds asked for, so tests can check the order and the number of
// calls as well as the results. The linear programs are minimised, so a maximum is entered with
// negated coefficients.
constexpr double inf = std::numeric_limits<double>::infinity();
// Cells count from zero, so this is B10, clear of the variable cells that start at B1.
const CellRef objective_cell{9, 1};

// The probe is passed by reference, so a test can read p.points after the run. The default budget
// is large, and tests about running out pass their own.
Trials make_eval(FakeProbe& p, std::size_t n, std::vector<Row> rows = {}, std::uint64_t budget = 20000) {
  return Trials(p, var_cells(n), std::move(rows), 0, objective_cell, budget);
}

// ---- evaluator ----

TEST(SolverEvaluator, BudgetCountsAnswersAndRefusesPastIt) {
  FakeProbe p({0}, [](auto x) { return nums({x[0]}); });
  // A budget of 0 must refuse the very first call and not allow one before checking.
  Trials none = make_eval(p, 1, {}, 0);
  EXPECT_FALSE(none.eval(std::vector<double>{1}));
  EXPECT_EQ(none.evaluations, 0u);
  Trials three = make_eval(p, 1, {}, 3);
  // The same point is asked for three times and each call counts, so an answer is not reused for a
  // repeated point.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(three.eval(std::vector<double>{1}));
  EXPECT_FALSE(three.eval(std::vector<double>{1}));
  EXPECT_EQ(three.evaluations, 3u);
  // The refused call never reached the probe: the budget is checked before the evaluation and not
  // after it.
  EXPECT_EQ(p.points.size(), 3u);
}

TEST(SolverEvaluator, ReadsShownValuesByTheNumberRule) {
  struct Case {
    Value shown;
    double want;
  };
  // Truth values and empty cells read as numbers. Text does not, even when it looks like one, and
  // like an error it becomes NaN, which leaves the answer itself present.
  const Case cases[] = {{Value::boolean(true), 1},      {Value::boolean(false), 0},
                        {Value::empty(), 0},            {Value::number(-2.5), -2.5},
                        {Value::text("12"), NAN},       {Value::error(CellError::Div0), NAN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.kind() == Value::Kind::Text ? "text" : "other");
    FakeProbe p({0}, [&](auto) { return std::vector<Value>{c.shown}; });
    Trials ev = make_eval(p, 1);
    auto a = ev.eval(std::vector<double>{0});
    ASSERT_TRUE(a);
    // NaN never equals itself, so an equality check could not confirm it.
    if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(a->objective));
    else EXPECT_EQ(a->objective, c.want);
  }
}

TEST(SolverEvaluator, ResidualsAreLeftMinusRightAndMissingValuesReadNaN) {
  // Rows: D1 <= C5 (cell), D2 >= 10, D3 = 0 (left value missing from the answer).
  std::vector<Row> rows{Row{CellRef{0, 3}, 0, CellRef{4, 2}, Sense::Le}, row_on(1, Sense::Ge, 10),
                        row_on(2, Sense::Eq, 0)};
  // The values are taken in order: 7 is the objective, 6 and 4 are D1 and C5, and the last 6 is
  // D2. A row against a constant uses one value, a row against a cell two. This gives 6-4 = 2 and
  // 6-10 = -4, and nothing is left for D3, which must read NaN and not 0.
  FakeProbe p({0}, [](auto) { return nums({7, 6, 4, 6}); });
  Trials ev = make_eval(p, 1, rows);
  auto a = ev.eval(std::vector<double>{0});
  ASSERT_TRUE(a);
  ASSERT_EQ(a->residuals.size(), 3u);
  EXPECT_EQ(a->residuals[0], 2.0);
  EXPECT_EQ(a->residuals[1], -4.0);
  EXPECT_TRUE(std::isnan(a->residuals[2]));
}

TEST(SolverEvaluator, WritesNonFiniteAsNumErrorNegativeZeroAsZeroAndOnlyTheLeadingVariables) {
  std::vector<Value> seen;
  // FakeProbe turns its inputs into plain numbers, which would hide what was written. This probe
  // keeps the raw values so that the error and the sign of zero can be seen.
  struct Spy : Probe {
    std::vector<Value>* seen;
    std::size_t inputs = 0;
    void run(std::size_t, std::span<const CellRef> in, std::span<const Value> v, std::span<const CellRef>,
             std::vector<Value>& out) override {
      inputs = in.size();
      seen->assign(v.begin(), v.end());
      out = {Value::number(0)};
    }
  } spy;
  spy.seen = &seen;
  Trials ev(spy, var_cells(3), {}, 0, objective_cell, 10);
  // Two values for three variable cells: only the first two cells may be written, and the third
  // keeps what the sheet holds.
  ASSERT_TRUE(ev.eval(std::vector<double>{inf, -0.0}));
  EXPECT_EQ(spy.inputs, 2u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].is_error());
  ASSERT_TRUE(seen[1].is_number());
  // -0.0 compares equal to 0, so only the sign bit shows whether it was cleaned.
  EXPECT_FALSE(std::signbit(seen[1].as_number()));
}

// ---- nonlinear method ----

TEST(SolverNlp, ShapeViolationAndDiff) {
  const std::vector<Row> rows{row_on(0, Sense::Ge, 0), row_on(1, Sense::Eq, 0), row_on(2, Sense::Le, 0)};
  const std::vector<double> r{-4, -4, -4};
  // Shaping turns >= rows round so that a positive number means a violation for both kinds of
  // inequality. Only the first entry changes sign, from -4 to 4.
  const auto g = shape(r, rows);
  EXPECT_EQ(g, (std::vector<double>{4, -4, -4}));
  // Fewer values than rows is allowed: only the rows that have a value count.
  EXPECT_EQ(violation(std::vector<double>{g[0]}, rows), 4.0);
  // An equality is violated on either side, so -4 counts as 4.
  EXPECT_EQ(violation(std::vector<double>{0, g[1]}, rows), 4.0);
  // The same -4 on a <= row is slack and adds nothing.
  EXPECT_EQ(violation(std::vector<double>{0, 0, g[2]}, rows), 0.0);
  // A NaN entry is passed over, so the largest violation is the 0.5 of the equality row.
  EXPECT_EQ(violation(std::vector<double>{NAN, 0.5, 0}, rows), 0.5);
  // The result is as long as the shorter input: 5-1 and 7-2, and the 9 has no partner.
  EXPECT_EQ(diff(std::vector<double>{5, 7, 9}, std::vector<double>{1, 2}), (std::vector<double>{4, 5}));
}

TEST(SolverNlp, MinimisesASquareOverAFreeVariable) {
  FakeProbe p({0}, [](auto x) { return nums({(x[0] - 3) * (x[0] - 3)}); });
  Trials ev = make_eval(p, 1);
  Outcome o = nlp(ev, std::vector<double>{0}, std::vector<double>{-inf}, std::vector<double>{inf}, Goal{Goal::Min{}});
  const auto* s = o.solved();
  ASSERT_TRUE(s);
  // A complete result means that the method finished by itself and was not stopped by the budget.
  EXPECT_TRUE(s->complete);
  EXPECT_NEAR(s->x[0], 3.0, 1e-4);
}

TEST(SolverNlp, ProjectsTheStartIntoTheBoxBeforeTheFirstEvaluation) {
  FakeProbe p({0}, [](auto x) { return nums({x[0]}); });
  Trials ev = make_eval(p, 1);
  Outcome o = nlp(ev, std::vector<double>{5}, std::vector<double>{0}, std::vector<double>{2}, Goal{Goal::Max{}});
  ASSERT_FALSE(p.points.empty());
  // The start of 5 lies outside 0..2, so the first point evaluated must already be 2.
  EXPECT_EQ(p.points[0][0], 2.0);
  ASSERT_TRUE(o.solved());
  EXPECT_EQ(o.solved()->x[0], 2.0);
  // Covers the difference steps for the gradient too: at the upper bound they may not look past
  // it.
  for (const auto& pt : p.points) EXPECT_LE(pt[0], 2.0);
}

TEST(SolverNlp, AnErrorAtTheStartIsInfeasibleAfterOneEvaluation) {
  FakeProbe p({0}, [](auto) { return std::vector<Value>{Value::error(CellError::Div0)}; });
  Trials ev = make_eval(p, 1);
  Outcome o = nlp(ev, std::vector<double>{1}, std::vector<double>{-inf}, std::vector<double>{inf}, Goal{Goal::Min{}});
  EXPECT_TRUE(o.infeasible());
  // Without a number at the start there is nothing to improve on, so the method stops and does not
  // search for a better start.
  EXPECT_EQ(ev.evaluations, 1u);
}

TEST(SolverNlp, ABudgetOfOneStopsAtTheStartPoint) {
  {
    FakeProbe p({0}, [](auto x) { return nums({x[0] * x[0]}); });
    Trials ev = make_eval(p, 1, {}, 1);
    // There are no rows, so the start is feasible and comes back as the best point so far: x = 4
    // with the value 16, marked incomplete.
    Outcome o = nlp(ev, std::vector<double>{4}, std::vector<double>{-inf}, std::vector<double>{inf}, Goal{Goal::Min{}});
    const auto* s = o.solved();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->complete);
    EXPECT_EQ(s->x, std::vector<double>{4});
    EXPECT_EQ(s->objective, 16.0);
  }
  {
    // D1 <= 0 while D1 shows 1: violated by far more than ten times the tolerance.
    FakeProbe p({0}, [](auto x) { return nums({x[0], 1}); });
    Trials ev = make_eval(p, 1, {row_on(0, Sense::Le, 0)}, 1);
    Outcome o = nlp(ev, std::vector<double>{4}, std::vector<double>{-inf}, std::vector<double>{inf}, Goal{Goal::Min{}});
    // The start breaks the row, so there is no point worth returning, and the outcome is exhausted
    // instead of an incomplete solution.
    EXPECT_TRUE(o.exhausted());
  }
}

TEST(SolverNlp, AFixedVariableNeverMovesAndCostsNoGradientEvaluations) {
  FakeProbe p({0, 0}, [](auto x) { return nums({(x[0] - 1) * (x[0] - 1) + (x[1] - 5) * (x[1] - 5)}); });
  Trials ev = make_eval(p, 2);
  // Equal bounds of 2 and 2 fix the second variable, although its own best value would be 5.
  Outcome o = nlp(ev, std::vector<double>{0, 2}, std::vector<double>{-inf, 2}, std::vector<double>{inf, 2},
                  Goal{Goal::Min{}});
  ASSERT_TRUE(o.solved());
  EXPECT_NEAR(o.solved()->x[0], 1.0, 1e-4);
  for (const auto& pt : p.points) EXPECT_EQ(pt[1], 2.0);
  // The start, then a two-sided difference of the free variable only.
  ASSERT_GE(p.points.size(), 3u);
  // Both points after the start differ from it in the first variable, so no evaluation is spent on
  // stepping the fixed one.
  EXPECT_NE(p.points[1][0], p.points[0][0]);
  EXPECT_NE(p.points[2][0], p.points[0][0]);
}

TEST(SolverNlp, MaximisingAnUnboundedCellIsUnbounded) {
  FakeProbe p({0}, [](auto x) { return nums({x[0]}); });
  Trials ev = make_eval(p, 1);
  Outcome o = nlp(ev, std::vector<double>{0}, std::vector<double>{-inf}, std::vector<double>{inf}, Goal{Goal::Max{}});
  // The cell grows with x and nothing limits x, so the outcome must be unbounded and not a very
  // large solution.
  EXPECT_TRUE(o.unbounded());
}

TEST(SolverNlp, ATargetValueIsMetBySquaredDistance) {
  FakeProbe p({0}, [](auto x) { return nums({2 * x[0] + 4}); });
  Trials ev = make_eval(p, 1);
  // The target is reached where 2x + 4 = 10, at x = 3.
  Outcome o = nlp(ev, std::vector<double>{0}, std::vector<double>{-inf}, std::vector<double>{inf},
                  Goal{Goal::Value{10}});
  const auto* s = o.solved();
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->x[0], 3.0, 1e-3);
  // For a target goal the reported objective is the squared distance to the target, near 0 here,
  // and not the 10 that the cell shows.
  EXPECT_LT(s->objective, 1e-6);
}

TEST(SolverNlp, HonoursConstraintRows) {
  // Minimise (x-3)² + (y-2)² with x + y <= 4 (row on D1) and x - y >= 0.5 (row on D2).
  FakeProbe p({0, 0}, [](auto x) {
    return nums({(x[0] - 3) * (x[0] - 3) + (x[1] - 2) * (x[1] - 2), x[0] + x[1], x[0] - x[1]});
  });
  Trials ev = make_eval(p, 2, {row_on(0, Sense::Le, 4), row_on(1, Sense::Ge, 0.5)});
  Outcome o = nlp(ev, std::vector<double>{0, 0}, std::vector<double>{-inf, -inf}, std::vector<double>{inf, inf},
                  Goal{Goal::Min{}});
  const auto* s = o.solved();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->complete);
  // The free optimum (3, 2) adds up to 5, one over the limit, and the nearest allowed point takes
  // 0.5 from each. There x - y is 1, so the second row is met with room to spare.
  EXPECT_NEAR(s->x[0], 2.5, 1e-4);
  EXPECT_NEAR(s->x[1], 1.5, 1e-4);
  // Rows are held to a tolerance, so a tiny excess over 4 is accepted.
  EXPECT_LE(s->x[0] + s->x[1], 4 + 1e-5);
}

TEST(SolverNlp, RunsRepeatToTheLastBit) {
  // Builds a new probe and a new Trials for each run, so nothing learned in the first run can
  // reach the second.
  auto run = [] {
    FakeProbe p({0, 0}, [](auto x) {
      return nums({std::pow(x[0] - 1.3, 2) + 3 * std::pow(x[1] + 0.7, 4) + x[0] * x[1], x[0] + x[1]});
    });
    Trials ev = make_eval(p, 2, {row_on(0, Sense::Ge, 0.25)});
    Outcome o = nlp(ev, std::vector<double>{0.5, 0.5}, std::vector<double>{-inf, -inf}, std::vector<double>{inf, inf},
                    Goal{Goal::Min{}});
    // A failed run gives an empty vector, which the size check below catches. Without that check
    // two equal failures would pass as a match.
    return std::make_pair(o.solved() ? o.solved()->x : std::vector<double>{}, ev.evaluations);
  };
  auto a = run();
  auto b = run();
  ASSERT_EQ(a.first.size(), 2u);
  // Compares without a tolerance and includes the evaluation count, so a different path to the
  // same point would also fail.
  EXPECT_EQ(a, b);
}

// ---- linearisation ----

TEST(SolverLinearize, TestPointOffsetsRepeatEveryThirtyVariables) {
  const double want[] = {1.7, -0.8, 2.3, -0.6, 2.9, -1.0, 2.0, -0.8, 2.6, -0.6, 1.7, -1.0};
  for (std::size_t j = 0; j < std::size(want); ++j) EXPECT_NEAR(test_offset(j), want[j], 1e-12) << j;
  // Exact equality is right here: the offset of variable 30 must be the same number as that of
  // variable 0, not just close to it.
  for (std::size_t j = 0; j < 30; ++j) EXPECT_EQ(test_offset(j), test_offset(j + 30)) << j;
  FakeProbe p({0, 0, 0}, [](auto x) { return nums({x[0] + x[1] + x[2]}); });
  Trials ev = make_eval(p, 3);
  ASSERT_TRUE(linearize(ev, std::vector<double>{0, 0, 0}));
  // Three variables take five evaluations: the start, one for each variable, and the test point
  // last.
  ASSERT_EQ(p.points.size(), 5u);
  // The start is the origin, so the test point shows the bare offsets.
  EXPECT_EQ(p.points[4], (std::vector<double>{1.7, -0.8, 2.3}));
}

TEST(SolverLinearize, MeasuresCoefficientsInNPlusTwoEvaluations) {
  // Objective 3x + 2y + 1; row D1 = x + y against 4 (residual x + y - 4).
  FakeProbe p({0, 0}, [](auto x) { return nums({3 * x[0] + 2 * x[1] + 1, x[0] + x[1]}); });
  Trials ev = make_eval(p, 2, {row_on(0, Sense::Le, 4)});
  auto lin = linearize(ev, std::vector<double>{1, 2});
  ASSERT_TRUE(lin);
  // Two variables need the start, two steps and the test point, so four evaluations.
  EXPECT_EQ(ev.evaluations, 4u);
  EXPECT_EQ(lin->c, (std::vector<double>{3, 2}));
  // At (1, 2) the objective is 8. Taking off 3*1 and 2*2 leaves 1, so the constant belongs to the
  // origin and not to the start point.
  EXPECT_EQ(lin->c0, 1.0);
  ASSERT_EQ(lin->rows.size(), 1u);
  EXPECT_EQ(lin->rows[0].a, (std::vector<double>{1, 1}));
  // The constant is that of the residual x + y - 4, so it already contains the right side with its
  // sign turned.
  EXPECT_EQ(lin->rows[0].b, -4.0);
}

TEST(SolverLinearize, RefusesErrorsCurvesAndARunOutBudget) {
  FakeProbe err({0}, [](auto) { return std::vector<Value>{Value::error(CellError::Value)}; });
  Trials e1 = make_eval(err, 1);
  auto r1 = linearize(e1, std::vector<double>{0});
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error(), "error");
  // An error at the start point ends the measurement at once.
  EXPECT_EQ(e1.evaluations, 1u);

  FakeProbe sq({0}, [](auto x) { return nums({x[0] * x[0]}); });
  Trials e2 = make_eval(sq, 1);
  auto r2 = linearize(e2, std::vector<double>{0});
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error(), "nonlinear");
  // Two points fit a line whatever the formula is, so the curve shows only at the third
  // evaluation, the test point.
  EXPECT_EQ(e2.evaluations, 3u);

  // An error only away from the start is refused at the test point.
  FakeProbe away({0}, [](auto x) {
    return std::vector<Value>{x[0] == 0 ? Value::number(0) : Value::error(CellError::Div0)};
  });
  Trials e3 = make_eval(away, 1);
  auto r3 = linearize(e3, std::vector<double>{0});
  ASSERT_FALSE(r3);
  EXPECT_EQ(r3.error(), "nonlinear");

  FakeProbe lin({0}, [](auto x) { return nums({x[0]}); });
  // One variable needs three evaluations, so a budget of 2 runs out before the test point and
  // nothing can be said about linearity.
  Trials e4 = make_eval(lin, 1, {}, 2);
  auto r4 = linearize(e4, std::vector<double>{0});
  ASSERT_FALSE(r4);
  EXPECT_EQ(r4.error(), "budget");
}

TEST(SolverLinearize, ATargetValueBecomesAnEqualityRowWithNothingToMinimise) {
  LinearModel lin;
  lin.c = {2};
  lin.c0 = 4;
  // The model is 2x + 4 and the target is 10, so the constant moves to the right side and the row
  // becomes 2x = 6.
  const LinearProgram lp = linear_program(lin, {}, Goal{Goal::Value{10}});
  // With zero costs, each point that meets the row is equally good, so solving only has to find
  // one.
  EXPECT_EQ(lp.objective, std::vector<double>{0});
  ASSERT_EQ(lp.rows.size(), 1u);
  EXPECT_EQ(lp.rows[0].sense, Sense::Eq);
  EXPECT_EQ(lp.rows[0].rhs, 6.0);
  // Needs a variable of its own because solve_lp counts the budget down in place.
  std::uint64_t budget = work_budget(1, 1);
  Outcome o = solve_lp(lp.objective, lp.rows, budget, std::vector<double>{-inf}, std::vector<double>{inf});
  ASSERT_TRUE(o.solved());
  EXPECT_EQ(o.solved()->x[0], 3.0);
}

// ---- simplex ----

struct Lp {
  // Costs to be minimised, so a test that wants a maximum enters them negated.
  std::vector<double> c;
  std::vector<LpRow> rows;
  // One entry for each variable, with infinity where there is no bound.
  std::vector<double> lower, upper;
};

// The budget is a copy here, so what is left of it is lost. Tests that look at the remainder call
// solve_lp directly.
Outcome solve(const Lp& lp, std::uint64_t budget = 2'000'000'000ull) {
  return solve_lp(lp.c, lp.rows, budget, lp.lower, lp.upper);
}

TEST(SolverSimplex, SolvesAProductMix) {
  // Maximise 3x + 2y: x + y <= 4, x <= 3 as a bound, both at least 0.
  Lp lp{{-3, -2}, {LpRow{{1, 1}, Sense::Le, 4}}, {0, 0}, {3, inf}};
  Outcome o = solve(lp);
  const auto* s = o.solved();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->complete);
  EXPECT_EQ(s->x, (std::vector<double>{3, 1}));
  // The maximum 3*3 + 2*1 = 11 comes back negated because the costs were.
  EXPECT_EQ(s->objective, -11.0);
}

TEST(SolverSimplex, BoundsAndRowShapes) {
  struct Case {
    const char* name;
    Lp lp;
    std::vector<double> want;
  };
  // The cases cover how bounds and signs are rewritten before solving. In the equality case x + 2y
  // = 8 can be met at (0, 4) for a cost of 4 or at (8, 0) for 8, so y takes the whole load.
  const Case cases[] = {
      // Minimising -x within 2..5: one column and the bound row y <= 3.
      {"two-sided bound", {{-1}, {}, {2}, {5}}, {5}},
      // Equal bounds 4..4: y <= 0, so only 4.
      {"fixed", {{-1}, {}, {4}, {4}}, {4}},
      // Only an upper bound: x = 6 - y.
      {"upper only", {{-1}, {}, {-inf}, {6}}, {6}},
      // A free variable takes two columns and may come out negative: min x with x >= -7.
      {"free", {{1}, {LpRow{{1}, Sense::Ge, -7}}, {-inf}, {inf}}, {-7}},
      // -x <= -5 enters as x >= 5.
      {"negative rhs", {{1}, {LpRow{{-1}, Sense::Le, -5}}, {0}, {inf}}, {5}},
      // An equality through phase 1, the other variable driven to its bound.
      {"equality", {{1, 1}, {LpRow{{1, 2}, Sense::Eq, 8}}, {0, 0}, {inf, inf}}, {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = solve(c.lp);
    ASSERT_TRUE(o.solved());
    ASSERT_EQ(o.solved()->x.size(), c.want.size());
    for (std::size_t j = 0; j < c.want.size(); ++j) EXPECT_NEAR(o.solved()->x[j], c.want[j], 1e-12);
  }
}

TEST(SolverSimplex, InfeasibleUnboundedAndExhausted) {
  // The coefficient is 0, so the row asks for 0 >= 1, which no x can meet.
  EXPECT_TRUE(solve(Lp{{1}, {LpRow{{0}, Sense::Ge, 1}}, {0}, {inf}}).infeasible());
  // The lower bound 3 is above the upper bound 2, and this must be noticed without any row.
  EXPECT_TRUE(solve(Lp{{1}, {}, {3}, {2}}).infeasible());
  EXPECT_TRUE(solve(Lp{{-1}, {}, {0}, {inf}}).unbounded());
  // One row, width 1 structural + 1 slack + rhs = 3: an iteration costs (1 + 1) × 3 = 6.
  std::uint64_t budget = 5;
  Lp small{{-1}, {LpRow{{1}, Sense::Le, 4}}, {0}, {inf}};
  EXPECT_TRUE(solve_lp(small.c, small.rows, budget, small.lower, small.upper).exhausted());
  // The iteration would cost 6 and only 5 are left. The cost is checked before the work starts, so
  // the budget is untouched and does not wrap below zero.
  EXPECT_EQ(budget, 5u);
}

TEST(SolverSimplex, ACyclingModelEndsThroughTheLowestIndexRule) {
  // A classic degenerate problem on which the most-negative rule cycles forever.
  Lp lp{{-0.75, 150, -0.02, 6},
        {LpRow{{0.25, -60, -0.04, 9}, Sense::Le, 0}, LpRow{{0.5, -90, -0.02, 3}, Sense::Le, 0},
         LpRow{{0, 0, 1, 0}, Sense::Le, 1}},
        {0, 0, 0, 0},
        {inf, inf, inf, inf}};
  // Kept in a variable so that the iterations can be worked out from what is left. The 8 columns
  // are 4 variables, 3 slacks and the right side, so an iteration costs 4 * 8 = 32.
  std::uint64_t budget = 2'000'000'000ull;
  Outcome o = solve_lp(lp.c, lp.rows, budget, lp.lower, lp.upper);
  ASSERT_TRUE(o.solved());
  EXPECT_NEAR(o.solved()->objective, -0.05, 1e-12);
  // Each iteration costs (3 rows + 1) × 8 columns: more than 51 of them means the degenerate run
  // went on until the lowest-index rule took over and broke the cycle.
  const std::uint64_t iterations = (2'000'000'000ull - budget) / 32;
  EXPECT_GT(iterations, 51u);
  // The upper limit shows that the run ends soon after the rule changes and does not wander on
  // through the budget.
  EXPECT_LT(iterations, 80u);
}

TEST(SolverSimplex, PivotIgnoresOutsideAndZeroEntries) {
  Tableau t;
  t.width = 3;
  // Two rows of three stored one after the other, with the right side as the last column: 2 0 4
  // and 1 1 3.
  t.cells = {2, 0, 4, 1, 1, 3};
  t.basis = {0, 1};
  t.objective = {-1, -1, 0};
  Tableau before = t;
  // Row 2 does not exist, column 3 is past the width, and the entry at row 0, column 1 is 0 and
  // cannot be divided by. Each of the three calls must leave the cells alone.
  solver::pivot(t, 2, 0);
  solver::pivot(t, 0, 3);
  solver::pivot(t, 0, 1);
  EXPECT_EQ(t.cells, before.cells);
  // Row 0 is divided by 2 and becomes 1 0 2. Taking it once from row 1 gives 0 1 1, and adding it
  // once to the objective row gives 0 -1 2, so column 0 is cleared outside the pivot row.
  solver::pivot(t, 0, 0);
  EXPECT_EQ(t.cells, (std::vector<double>{1, 0, 2, 0, 1, 1}));
  EXPECT_EQ(t.objective, (std::vector<double>{0, -1, 2}));
}

TEST(SolverSimplex, WorkBudgetHasAFloorAndSaturates) {
  // A small model gets the floor of two thousand million.
  EXPECT_EQ(work_budget(3, 2), 2'000'000'000ull);
  // The product is about 8.0e10, above the floor, so the size of the model decides.
  EXPECT_EQ(work_budget(100'000, 50'000), 200'001ull * 400'001ull);
  // These sizes overflow 64 bits. A wrapped product could come out tiny and stop a huge model at
  // once, so the largest value is used.
  EXPECT_EQ(work_budget(std::size_t(1) << 62, std::size_t(1) << 61), std::numeric_limits<std::uint64_t>::max());
}

// ---- branch and bound ----

// A node solver that answers from a script keyed by call number and records the bounds it saw.
struct Script {
  std::vector<Outcome> answers;
  std::vector<std::pair<std::vector<double>, std::vector<double>>> seen;
  // The returned function holds a pointer to this Script, so the Script must live until the search
  // is over.
  NodeSolver solver() {
    return [this](std::span<const double> lo, std::span<const double> hi) {
      // The spans only point at the caller's bounds, so they are copied for the checks that
      // follow.
      seen.emplace_back(std::vector<double>(lo.begin(), lo.end()), std::vector<double>(hi.begin(), hi.end()));
      const std::size_t k = seen.size() - 1;
      // Past the end of the script each node is infeasible, so branches without an answer close
      // and the search ends.
      return k < answers.size() ? answers[k] : Outcome{Outcome::Infeasible{}};
    };
  }
};

// The value z is an objective to be minimised, so a lower one is better.
Outcome solved(std::vector<double> x, double z, bool complete = true) {
  return Outcome{Outcome::Solved{std::move(x), z, complete}};
}

const std::vector<double> free1_lo{-inf}, free1_hi{inf};
// One flag for each variable; a nonzero flag means that it must be whole.
const std::vector<char> one_int{1};

TEST(SolverBranch, AnIntegralRootEndsAfterOneNodeAndRoundsNearWholeValues) {
  // The root is 0.0000005 away from 2, which counts as whole, so no branching follows.
  Script s{{solved({2.0000005}, -3, false)}};
  Outcome o = branch_and_bound(free1_lo, free1_hi, one_int, 200, 0, s.solver());
  ASSERT_TRUE(o.solved());
  EXPECT_EQ(o.solved()->x, std::vector<double>{2});
  // The objective is the node's own and is not worked out again for the rounded x.
  EXPECT_EQ(o.solved()->objective, -3.0);
  // An incomplete node makes the whole result incomplete, even when the search itself has ended.
  EXPECT_FALSE(o.solved()->complete);
  EXPECT_EQ(s.seen.size(), 1u);
}

TEST(SolverBranch, TheNearerBranchIsSolvedFirst) {
  struct Case {
    double v;
    double lo, hi;  // the bounds of the second node solved
  };
  // 2.3 is nearer to 2, so the branch with upper bound 2 comes first, and 2.7 is nearer to 3. The
  // tie at 2.5 goes up. For -2.7 the nearer whole number is -3, reached by the lower branch, so
  // rounding toward zero would give the wrong bounds.
  const Case cases[] = {{2.3, -inf, 2}, {2.5, 3, inf}, {2.7, 3, inf}, {-2.7, -inf, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    Script s{{solved({c.v}, 0)}};
    (void)branch_and_bound(free1_lo, free1_hi, one_int, 200, 0, s.solver());
    // The root and its two children, which the script leaves infeasible.
    ASSERT_EQ(s.seen.size(), 3u);
    EXPECT_EQ(s.seen[1].first[0], c.lo);
    EXPECT_EQ(s.seen[1].second[0], c.hi);
  }
}

TEST(SolverBranch, EqualFractionalityBranchesOnTheLaterVariable) {
  Script s{{solved({1.4, 2.6}, 0)}};
  (void)branch_and_bound(std::vector<double>{0, 0}, std::vector<double>{9, 9}, std::vector<char>{1, 1}, 200, 0,
                         s.solver());
  ASSERT_GE(s.seen.size(), 2u);
  // 1.4 and 2.6 are both 0.4 from a whole number, so the tie goes to the second variable. It is
  // nearer to 3, so its lower bound rises to 3 and the first variable keeps its bounds.
  EXPECT_EQ(s.seen[1].first, (std::vector<double>{0, 3}));
  EXPECT_EQ(s.seen[1].second, (std::vector<double>{9, 9}));
}

TEST(SolverBranch, UnboundedOnlyEndsTheSearchAtTheRoot) {
  Script root{{Outcome{Outcome::Unbounded{}}}};
  EXPECT_TRUE(branch_and_bound(free1_lo, free1_hi, one_int, 200, 0, root.solver()).unbounded());
  // The root's 2.5 gives two children. The first is unbounded and is dropped, and the second
  // supplies the whole point 2.
  Script child{{solved({2.5}, 0), Outcome{Outcome::Unbounded{}}, solved({2}, 1)}};
  Outcome o = branch_and_bound(free1_lo, free1_hi, one_int, 200, 0, child.solver());
  ASSERT_TRUE(o.solved());
  EXPECT_EQ(o.solved()->x, std::vector<double>{2});
  // Dropping the unbounded child does not count as an unfinished search.
  EXPECT_TRUE(o.solved()->complete);
}

TEST(SolverBranch, PruningThreshold) {
  // With an incumbent of -100 and a gap of 5 percent, a node must get below -105 by a further
  // margin of 1e-9 times 101. The margin grows with the size of the incumbent.
  EXPECT_EQ(prune_threshold(-100, 0.05), -100 - 0.05 * 100 - 1e-9 * 101);
  EXPECT_NEAR(prune_threshold(-100, 0.05), -105 - 1.01e-7, 1e-12);
  // Gap 0: a node not better than the incumbent by the absolute margin is pruned.
  Script s{{solved({0.5, 0}, -10), solved({1, 0}, -10), solved({0, 0.5}, -10 + 1e-9)}};
  (void)branch_and_bound(std::vector<double>{0, 0}, std::vector<double>{1, 1}, std::vector<char>{1, 1}, 200, 0,
                         s.solver());
  // Root, up child (incumbent), down child pruned without branching: three nodes.
  EXPECT_EQ(s.seen.size(), 3u);
}

TEST(SolverBranch, NodeLimitAndExhaustedNodesEndTheSearch) {
  // No whole point before the limit: Exhausted.
  Script none{{solved({0.5}, 0), solved({0.25}, 0)}};
  // Both nodes allowed by the limit are fractional, so there is no point to return.
  EXPECT_TRUE(branch_and_bound(std::vector<double>{0}, std::vector<double>{9}, one_int, 2, 0, none.solver()).exhausted());
  EXPECT_EQ(none.seen.size(), 2u);
  // A whole point found: Solved, incomplete.
  Script found{{solved({0.5}, 0), solved({0}, 1)}};
  Outcome o = branch_and_bound(std::vector<double>{0}, std::vector<double>{9}, one_int, 2, 0, found.solver());
  ASSERT_TRUE(o.solved());
  // The limit was reached with a child still open, so the whole point cannot be called the best.
  EXPECT_FALSE(o.solved()->complete);
  // A node out of evaluations ends everything, keeping the incumbent.
  Script out{{solved({0.5}, 0), solved({0}, 1), Outcome{Outcome::Exhausted{}}, solved({1}, -5)}};
  Outcome e = branch_and_bound(std::vector<double>{0}, std::vector<double>{9}, one_int, 200, 0, out.solver());
  ASSERT_TRUE(e.solved());
  EXPECT_EQ(e.solved()->x, std::vector<double>{0});
  EXPECT_FALSE(e.solved()->complete);
  // The search stops at the exhausted third node, so the fourth answer is never asked for.
  EXPECT_EQ(out.seen.size(), 3u);
}

TEST(SolverBranch, IntegerLinearModelThroughTheSimplexNodeSolver) {
  // Maximise 5x + 4y: 6x + 4y <= 24, x + 2y <= 6, whole numbers: best is x = 4, y = 0 (20).
  const std::vector<double> c{-5, -4};
  const std::vector<LpRow> rows{LpRow{{6, 4}, Sense::Le, 24}, LpRow{{1, 2}, Sense::Le, 6}};
  // One budget serves the whole tree: the node solver takes it by reference, so the work of each
  // node reduces what is left for the next.
  std::uint64_t budget = work_budget(2, 2);
  Outcome o = branch_and_bound(std::vector<double>{0, 0}, std::vector<double>{inf, inf}, std::vector<char>{1, 1},
                               10'000, 0, [&](std::span<const double> lo, std::span<const double> hi) {
                                 return solve_lp(c, rows, budget, lo, hi);
                               });
  ASSERT_TRUE(o.solved());
  EXPECT_TRUE(o.solved()->complete);
  // Without whole numbers the best point is (3, 1.5) with 21. Rounding down gives (3, 1) with only
  // 19, and rounding up breaks the first row with 26, so the 20 at (4, 0) has to come from
  // branching.
  EXPECT_EQ(o.solved()->x, (std::vector<double>{4, 0}));
  EXPECT_EQ(o.solved()->objective, -20.0);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
