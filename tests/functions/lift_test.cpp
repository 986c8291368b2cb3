// Calling rows: the count check and element-wise lifting over arrays in lifted positions.
#include "functions/lift.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/util.h"

namespace quorvane {
namespace {

using namespace testing_fn;

int pair_calls = 0;

// Joins its arguments' texts with "|", marking referenced ones with "@", so a result shows
// exactly what each run received.
Value pair_fn(Args args, Ctx&) {
  ++pair_calls;
  std::string s;
  for (const Arg& a : args) {
    if (!s.empty()) s += '|';
    if (a.by_ref) s += '@';
    s += a.value.is_array() ? "array" : show(a.value);
  }
  return Value::text(std::move(s));
}

Value array_fn(Args args, Ctx&) { return grid(1, 2, {util::value_at(args, 0), num(99)}); }

constexpr FnSpec pair_row{"PAIR", 1, variadic, lift_all, Category::AddIn, pair_fn, "PAIR(x, ...)", "Test row."};
constexpr FnSpec first_only_row{"FIRST", 1, variadic, "10", Category::AddIn, pair_fn, "PAIR(x, ...)", "Test row."};
constexpr FnSpec array_row{"ARR", 1, 1, lift_all, Category::AddIn, array_fn, "ARR(x)", "Test row."};

Value lifted(const FnSpec& spec, std::vector<Arg> args) {
  FixedCtx ctx;
  return lift::call_lifted(spec, args, ctx);
}

TEST(Lifting, AbsRunsPerElement) {
  EXPECT_EQ(run("ABS", {arr(2, 2, {num(-1), num(2), num(-3), num(4)})}), "{1,2;3,4}");
}

TEST(Lifting, RowAgainstColumnGivesTheirCrossShape) {
  EXPECT_EQ(run("ROUND", {row({1.25, 2.55, 3.45}), col({0, 1})}), "{1,3,3;1.3,2.6,3.5}");
}

TEST(Lifting, ShorterArrayGivesNAInItsMissingRows) {
  Value got = lifted(pair_row, {arr(2, 2, {txt("a"), txt("b"), txt("c"), txt("d")}),
                                arr(3, 1, {num(1), num(2), num(3)})});
  EXPECT_EQ(show(got),
            "{\"\"a\"|1\",\"\"b\"|1\";\"\"c\"|2\",\"\"d\"|2\";\"#N/A|3\",\"#N/A|3\"}");
}

TEST(Lifting, SingleElementsAndUnliftedPositions) {
  // A 1 × 1 lifted array gives a plain value.
  EXPECT_EQ(show(lifted(pair_row, {arr(1, 1, {num(7)})})), "\"7\"");
  // An array in an unflagged position arrives whole.
  EXPECT_EQ(show(lifted(first_only_row, {n(1), row({1, 2})})), "\"1|array\"");
  EXPECT_EQ(show(lifted(first_only_row, {row({1, 2}), row({1, 2})})), "{\"1|array\",\"2|array\"}");
  // A lifted position holding a single value runs once.
  pair_calls = 0;
  EXPECT_EQ(show(lifted(pair_row, {n(5), t("x")})), "\"5|\"x\"\"");
  EXPECT_EQ(pair_calls, 1);
}

TEST(Lifting, ArrayResultsKeepTheirTopLeftElement) {
  EXPECT_EQ(show(lifted(array_row, {row({1, 2, 3})})), "{1,2,3}");
  // Without lifting the function's own array result stands.
  EXPECT_EQ(show(lifted(array_row, {n(4)})), "{4,99}");
}

TEST(Lifting, ElementsKeepTheReferenceMark) {
  EXPECT_EQ(show(lifted(pair_row, {range(1, 2, {num(1), txt("t")}), n(0)})), "{\"@1|0\",\"@\"t\"|0\"}");
}

TEST(Lifting, TooManyCellsFailWithoutRunning) {
  pair_calls = 0;
  // 4,000 × 3,000 = 12,000,000 cells: refused before any run, from the shapes alone.
  Value rows = grid(4000, 1, std::vector<Value>(4000, num(1)));
  Value cols = grid(1, 3000, std::vector<Value>(3000, num(1)));
  EXPECT_EQ(show(lifted(pair_row, {lit(rows), lit(cols)})), "#NUM!");
  EXPECT_EQ(pair_calls, 0);
}

TEST(Lifting, SumifWithSeveralCriteriaGivesOneSumEach) {
  Arg cells = range(4, 1, {num(1), num(2), num(3), txt("x")});
  EXPECT_EQ(run("SUMIF", {cells, range(2, 1, {txt(">0"), txt(">2")})}), "{6;3}");
  EXPECT_EQ(run("SUMIF", {cells, arr(3, 1, {txt(">0"), txt(">1"), txt("x")})}), "{6;5;0}");
}

TEST(Calling, CountOutsideTheRowsLimitsIsValueError) {
  pair_calls = 0;
  FixedCtx ctx;
  std::vector<Arg> args(256, n(1));
  EXPECT_EQ(show(call(pair_row, args, ctx)), "#VALUE!");
  EXPECT_EQ(pair_calls, 0);
  args.pop_back();
  EXPECT_TRUE(call(pair_row, args, ctx).is_text());
  EXPECT_EQ(show(call(array_row, {}, ctx)), "#VALUE!");
}

}  // namespace
}  // namespace quorvane
