// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS, MAXIFS and MINIFS.
#include "functions/conditional.h"

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// A1:A4 holding 1, 2, 3 and the text x.
Arg a1_a4() { return range(4, 1, {num(1), num(2), num(3), txt("x")}); }

TEST(Conditional, SumifAndAverageif) {
  check_cases({
      {"SUMIF", {a1_a4(), t(">2")}, "3"},
      {"SUMIF", {a1_a4(), range(2, 1, {txt(">0"), txt(">2")})}, "{6;3}"},
      // The aggregated range keeps its own shape: only matches in its first two rows count.
      {"SUMIF", {a1_a4(), t(">2"), range(2, 1, {num(10), num(20)})}, "0"},
      {"SUMIF", {a1_a4(), t(">1"), range(2, 1, {num(10), num(20)})}, "20"},
      {"SUMIF", {range(2, 1, {num(1), num(2)}), t(">0"), range(4, 1, {num(10), num(20), num(30), num(40)})}, "30"},
      // An Empty third argument given directly means no aggregated range...
      {"SUMIF", {a1_a4(), t(">0"), none()}, "6"},
      // ...but an empty cell by reference is one, of one cell, holding nothing.
      {"SUMIF", {range(3, 1, {num(1), num(2), num(3)}), t(">0"), cell(blank())}, "0"},
      {"SUMIF", {a1_a4(), t(">0"), range(4, 1, {num(1), txt("t"), num(3), num(4)})}, "4"},
      {"SUMIF", {a1_a4(), t(">1"), range(4, 1, {num(1), err(CellError::Ref), num(3), num(4)})}, "#REF!"},
      {"SUMIF", {a1_a4(), t("<2"), range(4, 1, {num(1), err(CellError::Ref), num(3), num(4)})}, "1"},
      {"SUMIF", {range(3, 1, {num(1), err(CellError::NA), num(3)}), t(">1")}, "3"},
      {"SUMIF", {range(2, 1, {num(1e308), num(1e308)}), t(">0")}, "#NUM!"},
      {"AVERAGEIF", {a1_a4(), t(">1")}, "2.5"},
      {"AVERAGEIF", {a1_a4(), t(">5")}, "#DIV/0!"},
      {"AVERAGEIF", {a1_a4(), t("x"), range(4, 1, {num(1), num(2), num(3), num(8)})}, "8"},
  });
}

TEST(Conditional, IfsFormsNeedMatchingShapesAndWholePairs) {
  Arg c1_c4 = range(4, 1, {num(10), num(20), num(30), num(40)});
  Arg b1_b4 = range(4, 1, {txt("x"), txt("y"), txt("x"), txt("X")});
  check_cases({
      {"SUMIFS", {c1_c4, a1_a4(), t(">1"), b1_b4, t("x")}, "30"},
      {"SUMIFS", {c1_c4, a1_a4(), t(">0"), range(3, 1, {txt("x"), txt("y"), txt("x")}), t("x")}, "#VALUE!"},
      {"SUMIFS", {c1_c4, a1_a4(), t(">0"), b1_b4}, "#VALUE!"},
      {"SUMIFS", {range(1, 3, {num(1), num(2), num(3)}), range(3, 1, {num(1), num(2), num(3)}), t(">0")}, "#VALUE!"},
      {"SUMIFS", {c1_c4, a1_a4(), t(">9")}, "0"},
      {"SUMIFS", {c1_c4, b1_b4, arr(1, 2, {txt("x"), txt("y")})}, "{80,20}"},
      {"AVERAGEIFS", {c1_c4, b1_b4, t("x")}, "26.666666666666668"},
      {"AVERAGEIFS", {c1_c4, b1_b4, t("z")}, "#DIV/0!"},
      {"MAXIFS", {c1_c4, b1_b4, t("x")}, "40"},
      {"MINIFS", {c1_c4, b1_b4, t("x"), a1_a4(), t(">1")}, "30"},
      {"MAXIFS", {c1_c4, b1_b4, t("z")}, "0"},
      {"MINIFS", {c1_c4, b1_b4, t("z")}, "0"},
      {"MAXIFS", {range(4, 1, {num(1), err(CellError::Div0), num(3), num(4)}), b1_b4, t("x")}, "4"},
      {"MAXIFS", {range(4, 1, {num(1), err(CellError::Div0), num(3), num(4)}), b1_b4, t("y")}, "#DIV/0!"},
  });
}

TEST(Conditional, CountifAndCountifs) {
  Arg with_blanks = range(5, 1, {num(1), blank(), txt(""), txt("a"), blank()});
  check_cases({
      {"COUNTIF", {with_blanks, t("")}, "3"},
      {"COUNTIF", {with_blanks, t("=")}, "2"},
      {"COUNTIF", {with_blanks, t("<>")}, "3"},
      {"COUNTIF", {a1_a4(), t(">=2")}, "2"},
      {"COUNTIF", {a1_a4(), n(2)}, "1"},
      {"COUNTIF", {range(2, 1, {err(CellError::NA), num(1)}), t("#N/A")}, "1"},
      {"COUNTIFS", {a1_a4(), t(">0"), range(4, 1, {txt("x"), txt("y"), txt("x"), txt("x")}), t("x")}, "2"},
      {"COUNTIFS", {a1_a4(), t(">0"), range(4, 1, {txt("x"), txt("y"), txt("x"), txt("x")})}, "#VALUE!"},
      {"COUNTIFS", {a1_a4(), t(">0"), range(2, 2, {num(1), num(2), num(3), num(4)}), t(">0")}, "#VALUE!"},
  });
}

}  // namespace
}  // namespace quorvane
