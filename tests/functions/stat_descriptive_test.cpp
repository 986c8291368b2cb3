// Averages, spreads, counts, extremes, modes and shape measures.
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

// Checks the descriptive statistics by function name, with much of the weight on which values each
// function counts. The same TRUE or text may be a direct argument, a cell or an array element, and
// the result depends on which, so the builder chosen in a row matters as much as the value. In
// these shared cells AVERAGE sees only the 1, while AVERAGEA reads 1, 0 and 1 and gives 2/3.
Arg mixed_cells() { return cells({num(1), txt("x"), Value::boolean(true)}); }

// Direct arguments are converted, so "3" and TRUE average to 2. For AVERAGEA a text in cells or
// arrays counts as 0 and an empty cell is skipped; the array row therefore gives 7/4 = 1.75, with
// its TRUE left out.
TEST(StatDescriptive, ReadersDecideWhatCounts) {
  check_cases({
      {"AVERAGE", {mixed_cells()}, "1"},
      {"AVERAGEA", {mixed_cells()}, shortest_text(2.0 / 3)},
      {"AVERAGEA", {cells({num(3), txt("x"), Value::boolean(true), Value()})}, shortest_text(4.0 / 3)},
      {"AVERAGE", {t("3"), b(true)}, "2"},
      {"AVERAGE", {t("abc")}, "#VALUE!"},
      {"AVERAGE", {cells({txt("a")})}, "#DIV/0!"},
      {"AVERAGE", {n(1), cells({num(2), Value::error(CellError::NA)})}, "#N/A"},
      {"MIN", {}, "0"},
      {"MAX", {}, "#VALUE!"},
      {"MIN", {cells({txt("a")})}, "0"},
      {"MAX", {cells({txt("a")})}, "0"},
      {"MAXA", {cells({num(-1), Value::boolean(true)})}, "1"},
      {"MINA", {cells({num(2), txt("z")})}, "0"},
      // Truth values count in cells and as direct arguments, not inside an array value.
      {"AVERAGEA", {mixed(5, 1, {num(1), num(2), num(4), txt("Text"), Value::boolean(true)})}, "1.75"},
      {"MAXA", {mixed(1, 2, {num(-1), Value::boolean(true)})}, "-1"},
      {"MAXA", {n(-1), b(true)}, "1"},
  });
}

// Sample forms divide by n − 1, so one value gives #DIV/0! where the population form gives 0.
// TRIMMEAN with 0.4 of five values drops two, one at each end, leaving (2 + 3 + 4) / 3 = 3.
TEST(StatDescriptive, SpreadsAndShape) {
  check_cases({
      {"STDEV", {n(5)}, "#DIV/0!"},
      {"STDEV.P", {n(5)}, "0"},
      {"VAR.S", {n(2), n(4)}, "2"},
      {"VAR.P", {n(2), n(4)}, "1"},
      {"STDEVA", {mixed(1, 3, {num(1), txt("x"), num(3)})}, shortest_text(std::sqrt(7.0 / 3))},
      {"MEDIAN", {n(3), n(1), n(2), n(10)}, "2.5"},
      {"MEDIAN", {cells({txt("a")})}, "#NUM!"},
      {"DEVSQ", {row({1, 2, 3})}, "2"},
      {"DEVSQ", {cells({txt("a")})}, "#NUM!"},
      {"AVEDEV", {row({1, 2, 6})}, "2"},
      {"GEOMEAN", {n(1), n(0)}, "#NUM!"},
      {"HARMEAN", {n(2), n(-1)}, "#NUM!"},
      {"GEOMEAN", {n(2), n(8)}, "4"},
      {"HARMEAN", {n(1), n(4), n(4)}, "2"},
      {"KURT", {n(1), n(2), n(3)}, "#DIV/0!"},
      {"KURT", {n(2), n(2), n(2), n(2)}, "#DIV/0!"},
      {"SKEW", {n(1), n(2)}, "#DIV/0!"},
      {"SKEW.P", {n(1)}, "#DIV/0!"},
      {"SKEW", {n(1), n(2), n(3)}, "0"},
      {"TRIMMEAN", {row({1, 2, 3, 4, 100}), n(0.4)}, "3"},
      {"TRIMMEAN", {row({1, 2, 3, 4, 100}), n(1)}, "#NUM!"},
      {"TRIMMEAN", {row({1, 2, 3, 4, 100}), n(0)}, "22"},
      {"STANDARDIZE", {n(1), n(0), n(0)}, "#NUM!"},
      {"STANDARDIZE", {n(4), n(2), n(4)}, "0.5"},
  });
  // These results have no short decimal form, so they are compared as numbers within a tolerance
  // and not as text.
  EXPECT_NEAR(eval("KURT", {row({3, 4, 5, 2, 3, 4, 5, 6, 4, 7})}).as_number(), -0.151799637208394, 1e-12);
  EXPECT_NEAR(eval("SKEW", {row({3, 4, 5, 2, 3, 4, 5, 6, 4, 7})}).as_number(), 0.359543071407, 1e-12);
}

// Ties go to the value met first, so 2, 1, 1, 2 gives 2, and MODE.MULT keeps that order. With no
// repeat the answer is #N/A.
TEST(StatDescriptive, Modes) {
  check_cases({
      {"MODE", {n(1), n(2), n(3)}, "#N/A"},
      {"MODE", {n(2), n(1), n(1), n(2)}, "2"},
      {"MODE.SNGL", {row({5, 1, 1})}, "1"},
      {"MODE.MULT", {n(2), n(1), n(1), n(2)}, "{2;1}"},
      {"MODE", {b(true), b(true)}, "1"},
      {"MODE", {n(1), none()}, "#VALUE!"},
      {"MODE", {n(1), t("1")}, "#VALUE!"},
      {"MODE", {n(1), cell(txt("1"))}, "#VALUE!"},
      {"MODE", {n(1), cell(Value())}, "#VALUE!"},
      {"MODE", {n(1), cell(Value::boolean(true)), n(1)}, "1"},
  });
}

// COUNT accepts "2" and TRUE as direct arguments but only true numbers in cells. COUNTA counts
// errors, empty text and an omitted argument, though not an empty cell.
TEST(StatDescriptive, Counts) {
  Arg whole_column_of_three = cells({num(1), Value(), txt("")});
  // Three cells are held and the other 1,048,573 are only counted. COUNTBLANK adds the empty cell
  // and the empty text among the three, which makes 1,048,575.
  whole_column_of_three.unseen_empty = 1'048'576 - 3;
  check_cases({
      {"COUNT", {n(1), t("2"), t("x"), b(true)}, "3"},
      {"COUNT", {cells({num(1), txt("2"), Value::boolean(true)})}, "1"},
      {"COUNT", {cells({num(1), Value::error(CellError::Div0)})}, "1"},
      {"COUNT", {e(CellError::NA)}, "0"},
      {"COUNTA", {cell(Value())}, "0"},
      {"COUNTA", {none()}, "1"},
      {"COUNTA", {e(CellError::NA)}, "1"},
      {"COUNTA", {cells({num(1), Value(), txt("")})}, "2"},
      {"COUNTBLANK", {cells({Value(), txt(""), num(0)})}, "2"},
      {"COUNTBLANK", {e(CellError::NA)}, "0"},
      // A whole column cut to its used rows still counts the blank cells left out.
      {"COUNTBLANK", {whole_column_of_three}, "1048575"},
  });
}

}  // namespace
}  // namespace quorvane
