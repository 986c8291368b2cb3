// Sums, products, rounding to digits and multiples, and integer division.
#include <gtest/gtest.h>

#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

// How an argument arrives matters as much as its value. Through a reference, SUM skips text,
// booleans and blanks, so the cells 1, "x", TRUE, blank, 2 give 3, while the text "3" written
// directly is read as a number and "abc" is an error. The helpers cells and mixed keep these
// routes apart: the first marks a reference, the second an array constant.
TEST(MathSums, ReadersAndShapes) {
  // Some results by hand: PERCENTOF of {1,1} in {2,2} is 2/4; SUMX2PY2 is 1+9+4+16 = 30; SUMXMY2
  // is 4+9 = 13. SUMPRODUCT takes text in an array as 0, so {"a",2} by {5,3} gives 6. SUMX2MY2
  // pairs values by position, so a row of three matches a column of three, while unequal counts
  // give #N/A and no numeric pair at all gives #DIV/0!. PRODUCT over cells without numbers is 0,
  // not 1.
  check_cases({
      {"SUM", {cells({num(1), txt("x"), Value::boolean(true), Value(), num(2)})}, "3"},
      {"SUM", {t("3"), n(1)}, "4"},
      {"SUM", {t("abc")}, "#VALUE!"},
      {"SUM", {cells({num(1), Value::error(CellError::Div0)})}, "#DIV/0!"},
      {"PRODUCT", {cells({txt("a"), Value()})}, "0"},
      {"PRODUCT", {n(2), n(3), row({4})}, "24"},
      {"PERCENTOF", {row({1, 1}), row({2, 2})}, "0.5"},
      {"PERCENTOF", {row({1}), row({0})}, "#DIV/0!"},
      // An error written in place of a set answers, the second set's first; an error among a
      // set's elements or cells makes the share #NUM! (saved workbooks).
      {"PERCENTOF", {e(CellError::NA), e(CellError::Ref)}, "#REF!"},
      {"PERCENTOF", {e(CellError::NA), row({1, 2})}, "#N/A"},
      {"PERCENTOF", {mixed(1, 3, {Value::error(CellError::NA), Value::error(CellError::Name), Value::error(CellError::Div0)}),
                     mixed(1, 4, {Value::error(CellError::Name), Value::error(CellError::Div0), Value::error(CellError::Num), num(1)})}, "#NUM!"},
      {"PERCENTOF", {mixed(1, 2, {num(1), Value::error(CellError::Div0)}), row({1, 2})}, "#NUM!"},
      {"PERCENTOF", {mixed(1, 3, {txt("ciao"), Value::boolean(true), Value::error(CellError::Value)}),
                     mixed(1, 4, {Value::boolean(true), Value::error(CellError::Value), Value::error(CellError::NA), Value::error(CellError::Div0)})}, "#NUM!"},
      {"PERCENTOF", {mixed(1, 2, {Value::error(CellError::Value), Value::error(CellError::NA)}), row({2, 2.3, -0.2, -2})}, "#NUM!"},
      {"PERCENTOF", {row({1, 2}), cells({num(1), Value::error(CellError::Ref)})}, "#NUM!"},
      {"PERCENTOF", {cells({Value::error(CellError::NA)}), row({1, 2})}, "#NUM!"},
      {"SUMSQ", {n(3), n(4)}, "25"},
      {"SUMPRODUCT", {arr(2, 2, {1, 2, 3, 4}), arr(2, 3, {1, 2, 3, 4, 5, 6})}, "#VALUE!"},
      {"SUMPRODUCT", {row({1, 2, 3}), row({4, 5, 6})}, "32"},
      {"SUMPRODUCT", {mixed(1, 2, {txt("a"), num(2)}), row({5, 3})}, "6"},
      {"SUMPRODUCT", {t("a")}, "#VALUE!"},
      {"SUMPRODUCT", {mixed(1, 2, {txt("a"), num(2)}), mixed(1, 2, {Value::error(CellError::Ref), num(1)})}, "#REF!"},
      // An error held by arrays of different shapes wins over the mismatch, met position by
      // position with the arguments in turn.
      {"SUMPRODUCT", {mixed(1, 2, {Value::error(CellError::Num), num(2)}), row({3, 4}), row({1, 2, 3})}, "#NUM!"},
      {"SUMPRODUCT", {row({1, 2}), row({3, 4}), mixed(1, 3, {num(1), num(2), Value::error(CellError::NA)})}, "#N/A"},
      {"SUMPRODUCT", {mixed(1, 2, {num(1), Value::error(CellError::Div0)}), mixed(1, 3, {num(1), Value::error(CellError::NA), num(3)})}, "#DIV/0!"},
      {"SUMPRODUCT", {row({1, 2}), e(CellError::Name)}, "#NAME?"},
      {"SUMX2MY2", {row({1, 2, 3}), arr(3, 1, {1, 2, 3})}, "0"},
      {"SUMX2PY2", {row({1, 2}), row({3, 4})}, "30"},
      {"SUMXMY2", {row({1, 2}), row({3, 5})}, "13"},
      {"SUMXMY2", {row({1, 2, 3}), row({1, 2, 3, 4})}, "#N/A"},
      {"SUMX2MY2", {cells({txt("a")}), cells({txt("b")})}, "#DIV/0!"},
  });
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. 2.675 is stored slightly below its
// decimal value and must still round to 2.68, so scaling the raw double is not enough. The digit
// count is cut to an integer first: 2.9 acts as 2.
TEST(MathRounding, DigitsAndHalves) {
  // Negative digits round left of the point: ROUNDUP of 123 at -1 gives 130. At -309 the power of
  // ten no longer fits a double, hence #NUM!, while 1e20 at two digits comes back unchanged.
  // ROUNDDOWN of -0.4 must print "0", without a minus sign. MROUND takes the nearest multiple, so
  // 10 by 3 goes from 3.33 to 3 and gives 9; opposite signs are refused, and a multiple of 0
  // answers 0.
  check_cases({
      {"ROUND", {n(2.5), n(0)}, "3"},
      {"ROUND", {n(-2.5), n(0)}, "-3"},
      {"ROUND", {n(2.675), n(2)}, "2.68"},
      {"ROUND", {n(1234.5), n(-2)}, "1200"},
      {"ROUND", {n(0.4), n(0)}, "0"},
      {"ROUND", {n(1.2345), n(2.9)}, "1.23"},
      {"ROUNDUP", {n(3.2), n(0)}, "4"},
      {"ROUNDUP", {n(-3.2), n(0)}, "-4"},
      {"ROUNDDOWN", {n(-3.7), n(0)}, "-3"},
      {"TRUNC", {n(8.9)}, "8"},
      {"ROUNDUP", {n(123), n(-1)}, "130"},
      {"ROUNDUP", {n(1e20), n(2)}, "1e+20"},
      {"ROUNDUP", {n(5), n(-309)}, "#NUM!"},
      {"TRUNC", {n(5), n(-400)}, "#NUM!"},
      {"ROUNDDOWN", {n(-0.4), n(0)}, "0"},
      {"ROUNDDOWN", {n(0.1 + 0.2), n(1)}, "0.3"},
      {"MROUND", {n(10), n(3)}, "9"},
      {"MROUND", {n(-10), n(-3)}, "-9"},
      {"MROUND", {n(-10), n(3)}, "#NUM!"},
      {"MROUND", {n(5), n(0)}, "0"},
  });
}

// MROUND over cells, with the results a saved workbook holds for the same inputs: booleans are
// refused wherever they stand, a blank argument gives #N/A, an empty cell reads as 0, and text
// counts when it reads as a number.
TEST(MathRounding, MroundReadsCellsStrictly) {
  // The same blank value plays two parts: wrapped by cell() it is an empty referenced cell and
  // reads as 0, while none() passes it as a blank argument. The blank argument decides the result
  // even when the other argument is an empty cell.
  const Value empty;
  // FALSE needs its own cases: if it were read as 0, MROUND would quietly answer 0 instead of
  // #VALUE!.
  const Value yes = Value::boolean(true), no = Value::boolean(false);
  // Date text counts as its serial number: 2024-01-10 is 45301, which divided by 7 is about
  // 6471.57, so the nearest multiple is 6472 * 7 = 45304. Text "8" as the multiple of 2 gives 0,
  // because 2/8 rounds down to 0.
  check_cases({
      {"MROUND", {cell(txt("8")), cell(num(2))}, "8"},
      {"MROUND", {cell(num(2)), cell(txt("8"))}, "0"},
      {"MROUND", {cell(txt(" 10 ")), cell(num(3))}, "9"},
      {"MROUND", {cell(txt("eight")), cell(num(2))}, "#VALUE!"},
      {"MROUND", {cell(txt("")), cell(num(3))}, "#VALUE!"},
      {"MROUND", {cell(txt("2024-01-10")), cell(num(7))}, "45304"},
      {"MROUND", {none(), cell(num(5))}, "#N/A"},
      {"MROUND", {cell(empty), none()}, "#N/A"},
      {"MROUND", {cell(empty), cell(num(5))}, "0"},
      {"MROUND", {cell(num(0)), cell(txt(""))}, "#VALUE!"},
      {"MROUND", {cell(yes), cell(num(2))}, "#VALUE!"},
      {"MROUND", {cell(num(2)), cell(yes)}, "#VALUE!"},
      {"MROUND", {cell(no), cell(num(2))}, "#VALUE!"},
      {"MROUND", {cell(num(2)), cell(no)}, "#VALUE!"},
      {"MROUND", {b(true), n(2)}, "#VALUE!"},
      {"MROUND", {cell(Value::error(CellError::NA)), cell(num(5))}, "#N/A"},
  });
}

// The variants differ in how they treat signs. CEILING moves -2.5 up to -2 with a multiple of 1
// but away from zero to -3 with -1, and refuses a positive number with a negative multiple. The
// PRECISE and ISO forms ignore the sign of the multiple, so 4.3 by -2 gives 6. In the MATH forms a
// third argument of 1 reverses the direction for negative numbers.
TEST(MathRounding, MultiplesSignsAndZeros) {
  // A zero multiple is 0 for CEILING but #DIV/0! for FLOOR, unless the number is 0 too. For
  // CEILING.MATH an empty cell is a multiple of 0, while a blank argument falls back to 1. CEILING
  // of 0.3 by 0.1 must print 0.3, although 3 * 0.1 in doubles is 0.30000000000000004. MOD takes
  // the sign of the divisor: -3 - 2 * floor(-1.5) = 1. QUOTIENT cuts -3.5 to -3, whereas INT goes
  // down.
  check_cases({
      {"CEILING", {n(2.5), n(1)}, "3"},
      {"CEILING", {n(-2.5), n(1)}, "-2"},
      {"CEILING", {n(-2.5), n(-1)}, "-3"},
      {"CEILING", {n(2.5), n(-1)}, "#NUM!"},
      {"CEILING", {n(5), n(0)}, "0"},
      {"FLOOR", {n(5), n(0)}, "#DIV/0!"},
      {"FLOOR", {n(0), n(0)}, "0"},
      {"FLOOR", {n(-2.5), n(2)}, "-4"},
      {"FLOOR", {n(2.5), n(-2)}, "#NUM!"},
      {"CEILING.MATH", {n(-2.5)}, "-2"},
      {"CEILING.MATH", {n(-2.5), n(1), n(1)}, "-3"},
      {"FLOOR.MATH", {n(-2.5)}, "-3"},
      {"FLOOR.MATH", {n(-2.5), n(1), n(1)}, "-2"},
      {"CEILING.PRECISE", {n(-4.3), n(-2)}, "-4"},
      {"ISO.CEILING", {n(4.3), n(-2)}, "6"},
      {"FLOOR.PRECISE", {n(4.3), n(-2)}, "4"},
      {"CEILING.MATH", {n(2.5)}, "3"},
      {"CEILING.MATH", {n(2.5), cell(Value())}, "0"},
      {"CEILING.MATH", {n(2.5), none()}, "3"},
      {"CEILING.MATH", {n(2.5), n(1), t("x")}, "#VALUE!"},
      {"CEILING", {n(0.3), n(0.1)}, "0.3"},
      {"INT", {n(-2.5)}, "-3"},
      {"MOD", {n(-3), n(2)}, "1"},
      {"MOD", {n(3), n(-2)}, "-1"},
      {"MOD", {n(5), n(0)}, "#DIV/0!"},
      {"MOD", {n(5.5), n(2)}, "1.5"},
      {"QUOTIENT", {n(-7), n(2)}, "-3"},
      {"QUOTIENT", {n(1), n(0)}, "#DIV/0!"},
      {"ABS", {n(-2)}, "2"},
      {"SIGN", {n(-0.5)}, "-1"},
      {"SIGN", {n(0)}, "0"},
  });
}

// These go through the lifting step of call(), which applies a one-value function to each element
// and builds an array of the results.
TEST(MathRounding, LiftsOverArrays) {
  EXPECT_EQ(run("ABS", {arr(2, 2, {-1, 2, -3, 4})}), "{1,2;3,4}");
  // A 1 by 3 row meets a 2 by 1 column, and both stretch to 2 by 3. The first result row uses 0
  // digits, the second 1 digit, where 1.25 becomes 1.3 because halves go away from zero.
  EXPECT_EQ(run("ROUND", {row({1.25, 2.25, 3.25}), arr(2, 1, {0, 1})}), "{1,2,3;1.3,2.3,3.3}");
}

}  // namespace
}  // namespace quorvane
