// Roman numerals, positional notation and the matrix functions.
#include <gtest/gtest.h>

#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

TEST(MathRoman, FormsAndLimits) {
  check_cases({
      {"ROMAN", {n(499)}, "\"CDXCIX\""},
      {"ROMAN", {n(499), n(0)}, "\"CDXCIX\""},
      {"ROMAN", {n(499), n(1)}, "\"LDVLIV\""},
      {"ROMAN", {n(499), n(2)}, "\"XDIX\""},
      {"ROMAN", {n(499), n(3)}, "\"VDIV\""},
      {"ROMAN", {n(499), n(4)}, "\"ID\""},
      {"ROMAN", {n(1999), n(4)}, "\"MIM\""},
      {"ROMAN", {n(3999)}, "\"MMMCMXCIX\""},
      {"ROMAN", {n(0)}, "\"\""},
      {"ROMAN", {n(4000)}, "#VALUE!"},
      {"ROMAN", {n(5), n(5)}, "#VALUE!"},
      {"ROMAN", {n(499), b(true)}, "\"CDXCIX\""},
      {"ROMAN", {n(499), b(false)}, "\"ID\""},
      {"ROMAN", {n(12.9)}, "\"XII\""},
  });
}

// Each form lets the smaller letter of a subtractive pair move down one more letter, while the
// pair still fits; the values come from saved workbooks.
TEST(MathRoman, FormsShiftTheSmallerLetter) {
  check_cases({
      {"ROMAN", {n(99), n(1)}, "\"VCIV\""},
      {"ROMAN", {n(99), n(2)}, "\"IC\""},
      {"ROMAN", {n(99), n(3)}, "\"IC\""},
      {"ROMAN", {n(3999), n(1)}, "\"MMMLMVLIV\""},
      {"ROMAN", {n(3999), n(2)}, "\"MMMXMIX\""},
      {"ROMAN", {n(3999), n(3)}, "\"MMMVMIV\""},
      {"ROMAN", {n(3999), n(4)}, "\"MMMIM\""},
      {"ROMAN", {n(45), n(1)}, "\"VL\""},
      {"ROMAN", {n(40), n(4)}, "\"XL\""},
      {"ROMAN", {n(490), n(2)}, "\"XD\""},
      {"ROMAN", {n(1998), n(3)}, "\"MVMIII\""},
      {"ROMAN", {n(1998), n(4)}, "\"MVMIII\""},
      {"ROMAN", {n(2024), n(4)}, "\"MMXXIV\""},
      {"ARABIC", {t("mcmxcix")}, "1999"},
      {"ARABIC", {t(" -XIV ")}, "-14"},
      {"ARABIC", {t("IIII")}, "4"},
      {"ARABIC", {t("IC")}, "99"},
      {"ARABIC", {t("ABC")}, "#VALUE!"},
      {"ARABIC", {t("")}, "0"},
      {"ARABIC", {t(std::string(256, 'I'))}, "#VALUE!"},
  });
}

TEST(MathBase, BothDirections) {
  check_cases({
      {"BASE", {n(255), n(16)}, "\"FF\""},
      {"BASE", {n(5), n(2), n(8)}, "\"00000101\""},
      {"BASE", {n(0), n(2)}, "\"0\""},
      {"BASE", {n(-1), n(2)}, "#NUM!"},
      {"BASE", {n(10), n(37)}, "#NUM!"},
      {"BASE", {n(1), n(2), n(256)}, "#NUM!"},
      {"DECIMAL", {t("ff"), n(16)}, "255"},
      {"DECIMAL", {t(" 101 "), n(2)}, "5"},
      {"DECIMAL", {t("12"), n(2)}, "#NUM!"},
      {"DECIMAL", {t(""), n(2)}, "0"},
      {"DECIMAL", {t("1"), n(37)}, "#NUM!"},
  });
}

TEST(MathMatrix, ProductsDeterminantsInverses) {
  check_cases({
      {"MMULT", {arr(2, 3, {1, 2, 3, 4, 5, 6}), arr(3, 2, {1, 0, 0, 1, 1, 1})}, "{4,5;10,11}"},
      {"MMULT", {arr(2, 3, {1, 2, 3, 4, 5, 6}), arr(2, 3, {1, 2, 3, 4, 5, 6})}, "#VALUE!"},
      {"MMULT", {cells({num(1), Value()}), row({1})}, "#VALUE!"},
      {"MDETERM", {arr(2, 2, {1, 2, 3, 4})}, "-2"},
      {"MDETERM", {arr(2, 2, {0, 2, 0, 4})}, "0"},
      {"MDETERM", {arr(3, 2, {1, 2, 3, 4, 5, 6})}, "#VALUE!"},
      {"MDETERM", {mixed(1, 1, {Value::error(CellError::NA)})}, "#N/A"},
      {"MINVERSE", {arr(2, 2, {2, 0, 0, 4})}, "{0.5,0;0,0.25}"},
      {"MINVERSE", {arr(2, 2, {4, 7, 2, 6})}, "{0.6,-0.7;-0.2,0.4}"},
      {"MINVERSE", {arr(2, 2, {1, 2, 2, 4})}, "#NUM!"},
      {"MUNIT", {n(3)}, "{1,0,0;0,1,0;0,0,1}"},
      {"MUNIT", {n(0)}, "#VALUE!"},
      {"MUNIT", {n(3163)}, "#NUM!"},
  });
  // A pivot swap and elimination above and below the pivot: the inverse is whole numbers.
  const Value inv = eval("MINVERSE", {arr(3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0})});
  ASSERT_TRUE(inv.is_array());
  const double want[] = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(inv.as_array().data()[i].as_number(), want[i], 1e-12);
  EXPECT_NEAR(eval("MDETERM", {arr(3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0})}).as_number(), 1, 1e-14);
  const Value big = eval("MUNIT", {n(3162)});
  ASSERT_TRUE(big.is_array());
  EXPECT_EQ(big.as_array().rows(), 3162u);
}

}  // namespace
}  // namespace quorvane
