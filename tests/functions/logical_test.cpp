// AND, OR, XOR, NOT and the eager conditionals IF, IFS, IFERROR, IFNA, SWITCH and CHOOSE.
#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/info.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(Logical, AndOrXorCollectTruthValues) {
  check_cases({
      {"AND", {range(2, 1, {blank(), txt("x")})}, "#VALUE!"},
      // A text that is no truth value refuses the call only after every argument is read: an
      // error anywhere, before or after it, wins.
      {"AND", {b(true), t("x")}, "#VALUE!"},
      {"AND", {b(true), t("0")}, "#VALUE!"},
      {"AND", {b(true), t("0"), e(CellError::Ref)}, "#REF!"},
      {"AND", {b(true), t("ciao"), e(CellError::Ref), t("0")}, "#REF!"},
      {"OR", {t("x"), arr(1, 2, {boo(true), err(CellError::NA)})}, "#N/A"},
      {"XOR", {e(CellError::Div0), t("x")}, "#DIV/0!"},
      {"AND", {t("1"), n(1)}, "#VALUE!"},
      {"AND", {t("1"), n(0)}, "#VALUE!"},
      {"OR", {t("TRUE")}, "TRUE"},
      {"AND", {b(true), cell(txt("x"))}, "TRUE"},
      {"AND", {t("true")}, "TRUE"},
      {"AND", {none()}, "FALSE"},
      {"AND", {cell(blank())}, "#VALUE!"},
      {"AND", {row({1, 2}), n(0)}, "FALSE"},
      {"AND", {arr(1, 3, {num(1), txt("x"), blank()})}, "TRUE"},
      {"AND", {arr(1, 2, {boo(true), err(CellError::Ref)})}, "#REF!"},
      {"OR", {b(true), e(CellError::Div0)}, "#DIV/0!"},
      {"OR", {b(false), n(0)}, "FALSE"},
      {"OR", {n(0), n(-2)}, "TRUE"},
      {"XOR", {b(true), b(true), b(true)}, "TRUE"},
      {"XOR", {b(true), b(true)}, "FALSE"},
      // Direct texts, as saved files show them: "TRUE"/"FALSE" count, the empty text is passed
      // over like an empty cell, any other text (digits too) is #VALUE!, and nothing left is
      // #VALUE!.
      {"OR", {t("")}, "#VALUE!"},
      {"XOR", {t(""), t("")}, "#VALUE!"},
      {"OR", {t(""), b(true)}, "TRUE"},
      {"XOR", {t(""), b(true)}, "TRUE"},
      {"AND", {t(""), b(false)}, "FALSE"},
      {"OR", {t("FALSE")}, "FALSE"},
      {"OR", {t("0")}, "#VALUE!"},
      {"XOR", {t("1")}, "#VALUE!"},
      {"XOR", {b(true), t("1")}, "#VALUE!"},
      {"OR", {b(false), t("yes")}, "#VALUE!"},
      {"OR", {t("true"), t("")}, "TRUE"},
      {"NOT", {n(0)}, "TRUE"},
      {"NOT", {t("x")}, "#VALUE!"},
      {"NOT", {row({0, 1})}, "{TRUE,FALSE}"},
      {"TRUE", {}, "TRUE"},
      {"FALSE", {}, "FALSE"},
  });
}

TEST(Logical, IfOnValuesAndArrays) {
  check_cases({
      {"IF", {b(true), n(1)}, "1"},
      {"IF", {b(false), n(1)}, "FALSE"},
      {"IF", {b(true), none()}, "0"},
      {"IF", {t("yes"), n(1), n(2)}, "#VALUE!"},
      {"IF", {e(CellError::NA), n(1), n(2)}, "#N/A"},
      {"IF", {b(false), n(1), e(CellError::Ref)}, "#REF!"},
      {"IF", {b(true), n(1), e(CellError::Ref)}, "1"},
      {"IF", {arr(1, 2, {boo(true), boo(false)}), row({1, 2}), row({3, 4})}, "{1,4}"},
      {"IF", {arr(2, 1, {boo(true), boo(false)}), row({1, 2})}, "{1,2;FALSE,FALSE}"},
      {"IF", {arr(1, 1, {boo(true)}), n(5)}, "{5}"},
      {"IF", {arr(3, 1, {boo(true), boo(true), boo(false)}), arr(2, 1, {num(1), num(2)}), n(0)}, "{1;2;0}"},
      {"IF", {arr(2, 1, {boo(true), boo(true)}), arr(1, 1, {num(7)}), n(0)}, "{7;7}"},
      {"IF", {arr(1, 2, {boo(true), txt("x")}), n(1), n(2)}, "{1,#VALUE!}"},
      // A branch array alone does not make the call element-wise.
      {"IF", {b(true), row({1, 2})}, "{1,2}"},
  });
}

TEST(Logical, IfsIferrorIfna) {
  check_cases({
      {"IFS", {b(false), n(1), b(true), n(2)}, "2"},
      {"IFS", {b(false), n(1)}, "#N/A"},
      {"IFS", {b(true), n(1), b(false)}, "#N/A"},
      {"IFS", {e(CellError::Div0), n(1), b(true), n(2)}, "#DIV/0!"},
      {"IFS", {row({0, 1}), t("a"), b(true), t("b")}, "{\"b\",\"a\"}"},
      {"IFERROR", {e(CellError::Div0), t("x")}, "\"x\""},
      {"IFERROR", {n(3), t("x")}, "3"},
      {"IFERROR", {e(CellError::Div0), none()}, "0"},
      {"IFERROR", {arr(1, 2, {num(1), err(CellError::NA)}), n(0)}, "{1,0}"},
      {"IFNA", {e(CellError::Div0), n(0)}, "#DIV/0!"},
      {"IFNA", {e(CellError::NA), n(0)}, "0"},
  });
}

TEST(Logical, SwitchMatchesByKind) {
  check_cases({
      {"SWITCH", {t("A"), t("a"), n(1)}, "1"},
      {"SWITCH", {n(1), b(true), t("t"), t("f")}, "\"f\""},
      {"SWITCH", {n(2), n(1), t("one")}, "#N/A"},
      {"SWITCH", {n(1), e(CellError::NA), n(2), n(3)}, "#N/A"},
      {"SWITCH", {n(0), none(), t("zero")}, "\"zero\""},
      {"SWITCH", {none(), t(""), t("empty")}, "\"empty\""},
      {"SWITCH", {n(1), t("1"), t("text"), t("default")}, "\"default\""},
      {"SWITCH", {e(CellError::Ref), n(1), n(2)}, "#REF!"},
      {"SWITCH", {n(3), n(1), t("a"), n(3), t("c")}, "\"c\""},
      {"SWITCH", {t("\xC3\x84"), t("\xC3\xA4"), t("umlaut")}, "\"umlaut\""},
  });
}

TEST(Logical, ChooseByIndex) {
  check_cases({
      {"CHOOSE", {n(2.9), t("a"), t("b"), t("c")}, "\"b\""},
      {"CHOOSE", {t("2"), t("a"), t("b")}, "\"b\""},
      {"CHOOSE", {t(" x "), t("a"), t("b")}, "#VALUE!"},
      {"CHOOSE", {b(true), t("a"), t("b")}, "\"a\""},
      {"CHOOSE", {n(0), t("a")}, "#VALUE!"},
      {"CHOOSE", {n(2), t("a")}, "#VALUE!"},
      {"CHOOSE", {e(CellError::Num), t("a")}, "#NUM!"},
      {"CHOOSE", {row({1, 2}), t("a"), t("b")}, "{\"a\",\"b\"}"},
      {"CHOOSE", {n(1), none()}, "0"},
  });
}

TEST(Logical, DriveCapsTheElementwiseResult) {
  Value tall = grid(4000, 1, std::vector<Value>(4000, boo(true)));
  Value wide = grid(1, 3000, std::vector<Value>(3000, num(1)));
  EXPECT_EQ(run("IF", {lit(tall), lit(wide)}), "#NUM!");
}

}  // namespace
}  // namespace quorvane
