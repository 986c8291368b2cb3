// Powers, logarithms, combinatorics, random numbers and the trigonometric functions.
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

TEST(MathPowers, DomainsAndExactValues) {
  check_cases({
      {"POWER", {n(-8), n(1.0 / 3)}, "#NUM!"},
      {"POWER", {n(-2), n(3)}, "-8"},
      {"POWER", {n(0), n(0)}, "#NUM!"},
      {"POWER", {n(0), n(-1)}, "#DIV/0!"},
      {"SQRT", {n(-1)}, "#NUM!"},
      {"SQRTPI", {n(1)}, "1.7724538509055159"},
      {"LOG", {n(8), n(2)}, "3"},
      {"LOG", {n(100)}, "2"},
      {"LOG", {n(5), n(1)}, "#DIV/0!"},
      {"LOG", {n(-1), t("x")}, "#VALUE!"},
      {"LN", {n(0)}, "#NUM!"},
      {"EXP", {n(1000)}, "#NUM!"},
      {"PI", {}, "3.141592653589793"},
      {"FACT", {n(171)}, "#NUM!"},
      {"FACT", {n(5.9)}, "120"},
      {"FACTDOUBLE", {n(-1)}, "1"},
      {"FACTDOUBLE", {n(0)}, "1"},
      {"FACTDOUBLE", {n(7)}, "105"},
      {"FACTDOUBLE", {n(-2)}, "#NUM!"},
      {"COMBIN", {n(5), n(2)}, "10"},
      {"COMBIN", {n(2), n(5)}, "#NUM!"},
      {"COMBINA", {n(0), n(0)}, "1"},
      {"COMBINA", {n(0), n(1)}, "#NUM!"},
      {"COMBINA", {n(4), n(3)}, "20"},
      {"PERMUT", {n(5), n(0)}, "1"},
      {"PERMUT", {n(5), n(2)}, "20"},
      {"PERMUTATIONA", {n(0), n(0)}, "1"},
      {"PERMUTATIONA", {n(3), n(2)}, "9"},
      {"GCD", {n(12), n(18), n(0)}, "6"},
      {"GCD", {n(-1)}, "#NUM!"},
      {"GCD", {n(5.9), n(10)}, "5"},
      {"LCM", {n(4), n(6)}, "12"},
      {"LCM", {n(4), n(0), n(6)}, "0"},
      // A range's empty cells are values of 0.
      {"LCM", {cells({Value(), Value()})}, "0"},
      {"LCM", {cells({num(4), Value()})}, "0"},
      {"GCD", {cells({Value(), Value()})}, "0"},
      {"LCM", {n(9007199254740991), n(2)}, "#NUM!"},
      {"EVEN", {n(1.5)}, "2"},
      {"EVEN", {n(-1)}, "-2"},
      {"EVEN", {n(0)}, "0"},
      {"ODD", {n(0)}, "1"},
      {"ODD", {n(2)}, "3"},
      {"ODD", {n(-0.5)}, "-1"},
      {"SERIESSUM", {n(2), n(0), n(1), row({1, 1, 1})}, "7"},
      {"SERIESSUM", {n(0), n(0), n(1), row({1})}, "#NUM!"},
      {"SERIESSUM", {n(0), n(1), n(1), row({1, 2})}, "0"},
      {"SERIESSUM", {n(2), n(0), n(1), mixed(1, 2, {num(1), txt("a")})}, "#VALUE!"},
      // A boolean x, typed or in a cell, is refused.
      {"SERIESSUM", {b(true), n(0), n(1), row({1, 1, 1})}, "#VALUE!"},
      {"SERIESSUM", {cell(Value::boolean(true)), n(0), n(1), row({1, 1, 1})}, "#VALUE!"},
      {"SERIESSUM", {cell(num(1)), n(0), n(1), row({1, 1, 0.5})}, "2.5"},
      {"MULTINOMIAL", {n(2), n(3), n(4)}, "1260"},
      {"MULTINOMIAL", {cells({Value()})}, "1"},
  });
}

// GCD and LCM over single cells, with the results a saved workbook holds for the same inputs:
// text that reads as a number counts, any other text, an empty text and a boolean refuse the
// call, empty cells are skipped unless every argument is one, a blank argument gives #N/A, and
// a negative number is refused before it is truncated.
TEST(MathPowers, GcdAndLcmReadSingleCellsStrictly) {
  const Value empty;
  check_cases({
      {"LCM", {cell(txt("8")), cell(num(2)), cell(empty)}, "8"},
      {"GCD", {cell(txt("8")), cell(num(2)), cell(empty)}, "2"},
      {"LCM", {cell(txt(" 10 ")), cell(num(3)), cell(empty)}, "30"},
      {"GCD", {cell(txt(" 10 ")), cell(num(3)), cell(empty)}, "1"},
      {"LCM", {cell(txt("0")), cell(txt("5")), cell(empty)}, "0"},
      {"GCD", {cell(txt("0")), cell(txt("5")), cell(empty)}, "5"},
      {"LCM", {cell(txt("2024-01-10")), cell(num(7)), cell(empty)}, "317107"},
      {"GCD", {cell(txt("2024-01-10")), cell(num(7)), cell(empty)}, "1"},
      {"LCM", {cell(txt(" 2024-01-10 ")), cell(num(7)), cell(empty)}, "#VALUE!"},
      {"GCD", {cell(txt(" 2024-01-10 ")), cell(num(7)), cell(empty)}, "#VALUE!"},
      {"LCM", {cell(txt("eight")), cell(num(2)), cell(empty)}, "#VALUE!"},
      {"GCD", {cell(txt("@")), cell(num(5)), cell(empty)}, "#VALUE!"},
      {"LCM", {cell(num(10)), cell(txt("")), cell(empty)}, "#VALUE!"},
      {"GCD", {cell(txt("")), cell(txt("")), cell(empty)}, "#VALUE!"},
      {"LCM", {cell(Value::boolean(true)), cell(num(2)), cell(empty)}, "#VALUE!"},
      {"GCD", {cell(Value::boolean(false)), cell(num(2)), cell(empty)}, "#VALUE!"},
      {"GCD", {cell(Value::boolean(true)), cell(Value::boolean(false)), cell(empty)}, "#VALUE!"},
      {"LCM", {cell(empty), cell(empty), cell(empty)}, "#VALUE!"},
      {"GCD", {cell(empty), cell(empty), cell(empty)}, "#VALUE!"},
      {"LCM", {cell(empty), cell(num(5)), cell(empty)}, "5"},
      {"GCD", {cell(empty), cell(num(5)), cell(empty)}, "5"},
      {"LCM", {none(), cell(num(5)), cell(empty)}, "#N/A"},
      {"GCD", {none(), cell(num(5)), cell(empty)}, "#N/A"},
      {"LCM", {cell(num(-0.00037)), cell(num(0.0001)), cell(empty)}, "#NUM!"},
      {"GCD", {cell(num(-0.00037)), cell(num(0.0001)), cell(empty)}, "#NUM!"},
      {"LCM", {cell(num(0.00037)), cell(num(0.0001)), cell(empty)}, "0"},
      {"LCM", {cell(num(2147483647)), cell(num(1073741823)), n(-1)}, "#NUM!"},
      {"GCD", {cell(Value::error(CellError::Div0)), cell(num(5)), cell(empty)}, "#DIV/0!"},
  });
}

// The elements of an array read like single values (numeric text counts, other text and
// booleans refuse the call); so do the cells of a range given to GCD, LCM and MULTINOMIAL.
// QUOTIENT reads its arguments the same strict way.
TEST(MathPowers, StrictIntegerFunctionsReadArraysAndBooleans) {
  const Value empty;
  check_cases({
      {"LCM", {mixed(1, 3, {num(4), txt("8"), num(12)})}, "24"},
      {"GCD", {mixed(1, 3, {num(4), txt("8"), num(12)})}, "4"},
      {"GCD", {mixed(1, 2, {num(4), txt("x")})}, "#VALUE!"},
      {"LCM", {mixed(1, 2, {num(4), Value::boolean(true)})}, "#VALUE!"},
      {"LCM", {cells({num(4), txt("8"), num(6)})}, "24"},
      {"GCD", {cells({num(4), txt("8"), Value(), num(12)})}, "4"},
      {"GCD", {cells({num(4), txt("eight"), num(12)})}, "#VALUE!"},
      {"LCM", {cells({num(4), Value::boolean(true)})}, "#VALUE!"},
      {"LCM", {cells({num(4), txt(""), num(6)})}, "#VALUE!"},
      {"MULTINOMIAL", {b(true), n(2)}, "#VALUE!"},
      {"MULTINOMIAL", {cell(Value::boolean(true)), n(2)}, "#VALUE!"},
      {"MULTINOMIAL", {t("2"), n(3)}, "10"},
      {"MULTINOMIAL", {mixed(1, 2, {txt("2"), num(3)})}, "10"},
      {"MULTINOMIAL", {t("a"), n(3)}, "#VALUE!"},
      {"MULTINOMIAL", {cells({num(2), txt("a"), num(3)})}, "#VALUE!"},
      {"MULTINOMIAL", {cells({Value::boolean(true), num(2)})}, "#VALUE!"},
      {"MULTINOMIAL", {cells({num(2), txt("1"), Value(), num(3)})}, "60"},
      {"MULTINOMIAL", {cell(empty), n(3)}, "1"},
      {"QUOTIENT", {b(true), n(1)}, "#VALUE!"},
      {"QUOTIENT", {cell(Value::boolean(true)), n(1)}, "#VALUE!"},
      {"QUOTIENT", {t("7"), n(2)}, "3"},
      {"QUOTIENT", {n(7), none()}, "#N/A"},
      {"QUOTIENT", {n(7), cell(empty)}, "#DIV/0!"},
  });
}

TEST(MathPowers, FactorialsAreExactProducts) {
  double product = 1;
  for (int f = 2; f <= 170; ++f) product *= f;
  EXPECT_EQ(eval("FACT", {n(170)}), num(product));
}

// A host whose random stream is fixed, so the random functions can be checked exactly.
class Draw final : public Ctx {
 public:
  explicit Draw(double r) : r_(r) {}
  DateSystem date_system() const override { return DateSystem::D1900; }
  double now_serial() override { return 0; }
  double random() override { return r_; }

 private:
  double r_;
};

TEST(MathRandom, DrawsFromTheHost) {
  const FnSpec* rand = find_row("RAND");
  const FnSpec* between = find_row("RANDBETWEEN");
  ASSERT_TRUE(rand && between);
  EXPECT_TRUE(rand->volatile_);
  EXPECT_TRUE(between->volatile_);
  Draw half(0.5);
  EXPECT_EQ(show(call(*rand, {}, half)), "0.5");
  std::vector<Arg> one_to_ten = {n(1), n(10)};
  EXPECT_EQ(show(call(*between, one_to_ten, half)), "6");
  Draw top(1.0);
  EXPECT_EQ(show(call(*between, one_to_ten, top)), "10");
  std::vector<Arg> empty_range = {n(1.2), n(1.8)};
  EXPECT_EQ(show(call(*between, empty_range, half)), "#NUM!");
  std::vector<Arg> single = {n(3), n(3)};
  EXPECT_EQ(show(call(*between, single, half)), "3");
}

TEST(MathTrig, LimitsAndQuadrants) {
  const std::string pi = shortest_text(3.141592653589793);
  check_cases({
      {"SIN", {n(134217728)}, "#NUM!"},
      // The hyperbolic reciprocals take any size (values a saved workbook holds).
      {"COTH", {n(134217728)}, "1"},
      {"COTH", {n(9999999999999)}, "1"},
      {"CSCH", {n(9999999999999)}, "0"},
      {"SECH", {n(-9999999999999)}, "0"},
      {"ASIN", {n(1.0000001)}, "#NUM!"},
      {"ACOS", {n(-1)}, pi},
      {"ATAN2", {n(1), n(1)}, shortest_text(std::atan2(1.0, 1.0))},
      {"ATAN2", {n(-1), n(0)}, pi},
      {"ATAN2", {n(0), n(0)}, "#DIV/0!"},
      {"ACOSH", {n(0.5)}, "#NUM!"},
      {"ACOSH", {n(1)}, "0"},
      {"ATANH", {n(1)}, "#NUM!"},
      {"ACOTH", {n(1)}, "#NUM!"},
      {"COT", {n(0)}, "#DIV/0!"},
      {"CSC", {n(0)}, "#DIV/0!"},
      {"COTH", {n(0)}, "#DIV/0!"},
      {"CSCH", {n(0)}, "#DIV/0!"},
      {"SEC", {n(0)}, "1"},
      {"SECH", {n(0)}, "1"},
      {"ACOT", {n(0)}, "1.5707963267948966"},
      {"DEGREES", {n(3.141592653589793)}, "180"},
      {"RADIANS", {n(180)}, pi},
      {"SINH", {n(1000)}, "#NUM!"},
      {"COSH", {n(-1000)}, "#NUM!"},
      {"TANH", {n(1000)}, "1"},
  });
  EXPECT_TRUE(eval("SIN", {n(134217727)}).is_number());
  EXPECT_LT(eval("ACOTH", {n(-2)}).as_number(), 0);
  EXPECT_NEAR(eval("ACOT", {n(-1)}).as_number(), 3 * 3.141592653589793 / 4, 1e-15);
}

// Near a multiple of pi/2 the angle functions give what saved workbooks hold: the angle is
// reduced by pi to 64 bits, not by the exact pi.
TEST(MathTrig, NearMultiplesOfHalfPiMatchSavedValues) {
  constexpr double pi = 3.141592653589793;
  check_cases({
      {"COT", {n(pi - 1e-12)}, "-999788629259.2037"},
      {"CSC", {n(pi - 1e-12)}, "999788629259.2037"},
      {"SEC", {n(pi / 2 - 1e-12)}, "999849864538.9548"},
      {"SEC", {n(pi / 2 + 1e-12)}, "-999972357604.5276"},
      {"TAN", {n(pi / 4)}, "0.9999999999999999"},
      {"COS", {n(pi / 4)}, "0.7071067811865476"},
      {"SIN", {n(pi / 4)}, "0.7071067811865475"},
      {"COS", {n(pi)}, "-1"},
      {"SIN", {n(pi / 2)}, "1"},
  });
  EXPECT_NEAR(eval("SIN", {n(pi)}).as_number(), 1.22514845490862e-16, 1e-30);
  EXPECT_NEAR(eval("TAN", {n(pi)}).as_number(), -1.22514845490862e-16, 1e-30);
  EXPECT_NEAR(eval("COS", {n(pi / 2)}).as_number(), 6.1257422745431001e-17, 1e-31);
  EXPECT_NEAR(eval("SIN", {n(-pi)}).as_number(), -1.22514845490862e-16, 1e-30);
}

}  // namespace
}  // namespace quorvane
