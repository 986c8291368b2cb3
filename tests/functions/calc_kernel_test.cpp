// The calculation kernel's rules: the number rule, the operators over scalars (their number-only
// form agreeing with the general one), the comparisons' truth values, the error order, the
// joined length, ROUND's digits, SUM over a range's cells, IF's unwritten branches and positions.
#include "functions/calc_kernel.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "core/cell_ref.h"
#include "formula/parser.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace testing_fn;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(KernelNumbers, FinishNumberUnsignsZeroAndRefusesWhatIsNotFinite) {
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {{1.5, "1.5"}, {-0.0, "0"}, {0.0, "0"}, {-2, "-2"}, {5e-324, "5e-324"},
                        {inf, "#NUM!"}, {-inf, "#NUM!"}, {nan, "#NUM!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(show(kernel::finish_number(c.x)), c.want);
  }
  double out = 7;
  EXPECT_FALSE(finite_result(nan, out));
  EXPECT_EQ(out, 7);  // untouched when refused
  EXPECT_EQ(unsigned_zero(-0.0), 0.0);
  EXPECT_FALSE(std::signbit(unsigned_zero(-0.0)));
  EXPECT_TRUE(std::isnan(unsigned_zero(nan)));
}

// The operators over two numbers: the number-only form (operator chains, the quick path) gives
// what the general form gives, its failures the same errors.
TEST(KernelOperators, NumberFormAgreesWithTheGeneralForm) {
  struct Case {
    BinaryOp op;
    double x, y;
    const char* want;
  };
  const Case cases[] = {
      {BinaryOp::Add, 1, 2, "3"},           {BinaryOp::Sub, 0.5, 0.5, "0"},
      {BinaryOp::Mul, -1, 0, "0"},          {BinaryOp::Div, -0.0, 4, "0"},
      {BinaryOp::Div, 1, 0, "#DIV/0!"},     {BinaryOp::Div, 0, 0, "#DIV/0!"},
      {BinaryOp::Div, 1e308, 1e-10, "#NUM!"}, {BinaryOp::Mul, 1e308, 10, "#NUM!"},
      {BinaryOp::Add, 1e308, 1e308, "#NUM!"}, {BinaryOp::Pow, 2, 10, "1024"},
      {BinaryOp::Pow, 0, 0, "#NUM!"},       {BinaryOp::Pow, 0, -1, "#DIV/0!"},
      {BinaryOp::Pow, 0, 2, "0"},           {BinaryOp::Pow, -8, 1.0 / 3, "#NUM!"},
      {BinaryOp::Pow, 10, 400, "#NUM!"},    {BinaryOp::Pow, -2, 3, "-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(binary_op_symbol(c.op)) + " " + shortest_text(c.x) + " " + shortest_text(c.y));
    EXPECT_EQ(show(kernel::binary_scalar(c.op, num(c.x), num(c.y))), c.want);
    double r = 0;
    const bool ok = kernel::number_op(c.op, c.x, c.y, r);
    EXPECT_EQ(show(ok ? num(r) : err(kernel::number_op_error(c.op, c.x, c.y))), c.want);
    if (ok) EXPECT_FALSE(std::signbit(r) && r == 0);
  }
  double untouched = 9;
  EXPECT_FALSE(kernel::number_op(BinaryOp::Concat, 1, 2, untouched));
  EXPECT_FALSE(kernel::number_op(BinaryOp::Eq, 1, 1, untouched));
  EXPECT_EQ(untouched, 9);
}

TEST(KernelOperators, OperandsAndErrorsInTheirOrder) {
  struct Case {
    BinaryOp op;
    Value a, b;
    const char* want;
  };
  const Case cases[] = {
      // The left error first, then the right one.
      {BinaryOp::Add, err(CellError::NA), err(CellError::Div0), "#N/A"},
      {BinaryOp::Add, num(1), err(CellError::Div0), "#DIV/0!"},
      {BinaryOp::Concat, err(CellError::Ref), err(CellError::NA), "#REF!"},
      {BinaryOp::Concat, txt("a"), err(CellError::NA), "#N/A"},
      {BinaryOp::Lt, num(1), err(CellError::Num), "#NUM!"},
      // Arithmetic reads the left operand as a number before looking at the right one.
      {BinaryOp::Add, txt("Liz"), err(CellError::Div0), "#VALUE!"},
      {BinaryOp::Mul, txt(" 3 "), boo(true), "3"},
      {BinaryOp::Sub, blank(), num(2), "-2"},
      // "&" reads each scalar as text: a number's general text, TRUE and FALSE, a blank nothing,
      // an array its top-left element.
      {BinaryOp::Concat, num(0.5), boo(false), "\"0.5FALSE\""},
      {BinaryOp::Concat, blank(), txt("x"), "\"x\""},
      {BinaryOp::Concat, grid(1, 2, {num(1), num(2)}), txt("x"), "\"1x\""},
      {BinaryOp::Concat, grid(1, 2, {err(CellError::NA), num(2)}), txt("x"), "#N/A"},
      // The comparisons.
      {BinaryOp::Eq, txt("a"), txt("A"), "TRUE"},
      {BinaryOp::Ne, num(1), txt("1"), "TRUE"},
      {BinaryOp::Gt, txt("a"), num(1e300), "TRUE"},
      {BinaryOp::Le, blank(), num(0), "TRUE"},
      {BinaryOp::Ge, boo(false), txt("z"), "TRUE"},
      // A reference operator over values.
      {BinaryOp::Range, num(1), num(2), "#VALUE!"},
      {BinaryOp::Union, num(1), err(CellError::Null), "#NULL!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.a) + " " + std::string(binary_op_symbol(c.op)) + " " + show(c.b));
    EXPECT_EQ(show(kernel::binary_scalar(c.op, c.a, c.b)), c.want);
  }
}

TEST(KernelComparisons, EachOperatorOverEachOrder) {
  struct Case {
    BinaryOp op;
    bool less, equal, greater;
  };
  constexpr Case cases[] = {{BinaryOp::Eq, false, true, false}, {BinaryOp::Ne, true, false, true},
                            {BinaryOp::Lt, true, false, false}, {BinaryOp::Gt, false, false, true},
                            {BinaryOp::Le, true, true, false},  {BinaryOp::Ge, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(binary_op_symbol(c.op));
    EXPECT_TRUE(kernel::is_comparison(c.op));
    EXPECT_EQ(kernel::comparison_holds(c.op, std::weak_ordering::less), c.less);
    EXPECT_EQ(kernel::comparison_holds(c.op, std::weak_ordering::equivalent), c.equal);
    EXPECT_EQ(kernel::comparison_holds(c.op, std::weak_ordering::greater), c.greater);
  }
  for (BinaryOp op : {BinaryOp::Add, BinaryOp::Pow, BinaryOp::Concat, BinaryOp::Range, BinaryOp::Intersect})
    EXPECT_FALSE(kernel::is_comparison(op)) << binary_op_symbol(op);
}

// "&" checks the joined length once, wherever it joins: a running join, a text written in the
// formula and two scalars alike stop at the same byte.
TEST(KernelJoin, OneLengthLimitForEveryJoin) {
  const std::string almost(kernel::max_join_bytes - 1, 'a');
  std::string text = almost;
  EXPECT_TRUE(kernel::join_append(text, std::string_view("b")));
  EXPECT_EQ(text.size(), kernel::max_join_bytes);
  EXPECT_FALSE(kernel::join_append(text, std::string_view("c")));
  EXPECT_FALSE(kernel::join_append(text, num(1)));
  EXPECT_EQ(text.size(), kernel::max_join_bytes);  // untouched when refused
  EXPECT_TRUE(kernel::join_append(text, blank()));  // nothing to add fits

  EXPECT_EQ(show(kernel::binary_scalar(BinaryOp::Concat, txt(almost), txt("b"))).size(), kernel::max_join_bytes + 2);
  EXPECT_EQ(show(kernel::binary_scalar(BinaryOp::Concat, txt(almost), txt("bc"))), "#VALUE!");
  EXPECT_EQ(show(kernel::binary_scalar(BinaryOp::Concat, txt(almost), num(10))), "#VALUE!");

  // The running join hands errors and arrays to the general rule, text untouched.
  std::string run = "x";
  EXPECT_FALSE(kernel::join_append(run, err(CellError::NA)));
  EXPECT_FALSE(kernel::join_append(run, grid(1, 1, {num(1)})));
  EXPECT_TRUE(kernel::join_append(run, boo(true)));
  EXPECT_TRUE(kernel::join_append(run, num(-0.25)));
  EXPECT_EQ(run, "xTRUE-0.25");
  std::string failed = "y";
  EXPECT_EQ(kernel::append_text(failed, grid(1, 1, {err(CellError::Ref)})), CellError::Ref);
  EXPECT_EQ(failed, "y");
}

TEST(KernelRound, DigitsCutAndClampedAndResultFinished) {
  struct Digits {
    double d;
    std::int32_t want;
  };
  constexpr Digits digits[] = {{2.9, 2}, {-2.9, -2}, {0.5, 0}, {1e10, 400}, {-1e10, -400}, {nan, 0}, {inf, 400}};
  for (const Digits& c : digits) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(kernel::round_digits(c.d), c.want);
  }
  struct Case {
    double x, digits;
    const char* want;  // null: not finite
  };
  const Case cases[] = {{2.675, 2, "2.68"},   {-2.675, 2, "-2.68"}, {-0.4, 0, "0"},     {1234.5, -2, "1200"},
                        {0.1 + 0.2, 15, "0.3"}, {1.5, 1e300, "1.5"},  {-1.5, -1e300, "0"}, {1e308, -308, "1e+308"},
                        {inf, 2, nullptr},      {nan, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(shortest_text(c.x) + " to " + shortest_text(c.digits));
    double r = 0;
    const bool ok = kernel::round_number(c.x, c.digits, r);
    EXPECT_EQ(ok, c.want != nullptr);
    if (ok) {
      EXPECT_EQ(shortest_text(r), c.want);
      EXPECT_FALSE(std::signbit(r) && r == 0);
    }
  }
}

// A range's cells in row order: numbers add, the rest is skipped, the first error is the sum;
// an error stops a walk that wants to stop, and one from elsewhere joins in its turn.
TEST(KernelRangeSum, NumbersAddOthersSkipFirstErrorWins) {
  struct Case {
    const char* name;
    std::vector<Value> cells;
    const char* want;
  };
  const Case cases[] = {
      {"numbers", {num(1), num(2.5), num(-0.5)}, "3"},
      {"texts, logicals, blanks", {num(1), txt("5"), boo(true), blank(), txt("x"), num(2)}, "3"},
      {"nothing", {}, "0"},
      {"first error in order", {num(1), err(CellError::NA), num(2), err(CellError::Div0)}, "#N/A"},
      {"an error after texts", {txt("a"), err(CellError::Ref)}, "#REF!"},
      {"negative zero", {num(-0.0), num(-0.0)}, "0"},
      {"overflow", {num(1e308), num(1e308)}, "#NUM!"},
      {"cancelling", {num(1), num(-1)}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kernel::RangeSum sum;
    for (const Value& v : c.cells) EXPECT_EQ(sum.add(v), !v.is_error());
    EXPECT_EQ(show(sum.result()), c.want);
    EXPECT_EQ(sum.error().has_value(), c.want[0] == '#' && std::string(c.want) != "#NUM!");
  }
  kernel::RangeSum sum;
  sum.add_number(4);
  sum.fail(CellError::Value);
  EXPECT_FALSE(sum.add(err(CellError::NA)));
  EXPECT_EQ(show(sum.result()), "#VALUE!");
  EXPECT_EQ(sum.total(), 4);
}

// IF's unwritten branches, read from the call's own arguments.
TEST(KernelIf, UnwrittenBranches) {
  struct Case {
    const char* formula;
    bool holds;
    const char* want;  // null: the branch is written, to compute
  };
  const Case cases[] = {
      {"IF(A1)", true, "TRUE"},       {"IF(A1)", false, "FALSE"},    {"IF(A1,5)", true, nullptr},
      {"IF(A1,5)", false, "FALSE"},   {"IF(A1,,5)", true, "0"},      {"IF(A1,,5)", false, nullptr},
      {"IF(A1,5,)", false, "0"},      {"IF(A1,5,)", true, nullptr},  {"IF(A1,,)", false, "0"},
      {"IF(A1,\"\",6)", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + (c.holds ? " holding" : " failing"));
    auto tree = parse(c.formula);
    ASSERT_TRUE(tree);
    const auto* call = tree->as<Expr::Func>();
    ASSERT_NE(call, nullptr);
    const auto unwritten = kernel::unwritten_branch(c.holds, call->args);
    EXPECT_EQ(unwritten.has_value(), c.want != nullptr);
    if (unwritten && c.want) EXPECT_EQ(show(*unwritten), c.want);
    EXPECT_EQ(kernel::if_branch(c.holds), c.holds ? 1u : 2u);
  }
}

TEST(KernelPositions, NumberedFromOne) {
  EXPECT_EQ(kernel::position_number(0), 1);
  EXPECT_EQ(kernel::position_number(CellRef::max_row), double(CellRef::max_row) + 1);
  EXPECT_EQ(kernel::position_number(std::numeric_limits<std::uint32_t>::max()), 4294967296.0);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
