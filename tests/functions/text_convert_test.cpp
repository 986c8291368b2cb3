// VALUE, NUMBERVALUE, FIXED, DOLLAR, VALUETOTEXT and ARRAYTOTEXT.
#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(TextConvert, Value) {
  // A blank cell reads as 0, but an empty text is an error, and so is a boolean. Date text is read
  // month first: 43832 is 2 January 2020.
  check_cases({
      {"VALUE", {t("  12.5 ")}, "12.5"},
      {"VALUE", {t("12%")}, "0.12"},
      {"VALUE", {t("$1,000")}, "1000"},
      {"VALUE", {b(true)}, "#VALUE!"},
      {"VALUE", {t("")}, "#VALUE!"},
      {"VALUE", {cell(blank())}, "0"},
      {"VALUE", {t("abc")}, "#VALUE!"},
      {"VALUE", {t("1/2/2020")}, "43832"},
      {"VALUE", {e(CellError::Name)}, "#NAME?"},
  });
}

// Text read as a date uses the 1900 system even in a 1904 workbook.
TEST(TextConvert, ValueOfDateTextIgnoresTheWorkbookDateSystem) {
  // Only the date system matters to this test; the clock and the random source return constants.
  struct Ctx1904 final : Ctx {
    DateSystem date_system() const override { return DateSystem::D1904; }
    double now_serial() override { return 0; }
    double random() override { return 0.5; }
  } ctx;
  std::vector<Arg> args{t("1/2/2020")};
  // The function is called through its registry row so that this context can be passed in. Counted
  // from 1904, the same day would be 1,462 lower, 42370.
  EXPECT_EQ(show(call(*registry::lookup("VALUE"), args, ctx)), "43832");
}

TEST(TextConvert, NumberValue) {
  // Each trailing percent sign divides by 100, so "12%%" is 12 / 10,000 = 0.0012. A group
  // separator may not follow the decimal one, as in "1.2,3". Plain, no-break and thin spaces
  // between digits are all dropped.
  check_cases({
      {"NUMBERVALUE", {t("1.234,5"), t(","), t(".")}, "1234.5"},
      {"NUMBERVALUE", {t("1 000,5"), t(","), t(" ")}, "1000.5"},
      {"NUMBERVALUE", {t("12%%")}, "0.0012"},
      {"NUMBERVALUE", {t("1,5"), t(",")}, "#VALUE!"},
      {"NUMBERVALUE", {t("1.2.3")}, "#VALUE!"},
      {"NUMBERVALUE", {t("1.2,3")}, "#VALUE!"},
      {"NUMBERVALUE", {t("")}, "0"},
      {"NUMBERVALUE", {t("   ")}, "0"},
      {"NUMBERVALUE", {t("%")}, "#VALUE!"},
      {"NUMBERVALUE", {t("1"), t("")}, "#VALUE!"},
      {"NUMBERVALUE", {t("1 234")}, "1234"},
      {"NUMBERVALUE", {t("1\u00A0234")}, "1234"},
      {"NUMBERVALUE", {t("1\u2009234")}, "1234"},
      {"NUMBERVALUE", {t("1,234.5")}, "1234.5"},
      {"NUMBERVALUE", {t("1"), e(CellError::Ref)}, "#REF!"},
  });
}

TEST(TextConvert, FixedAndDollar) {
  // Rounding works on the decimal digits, not the binary value: 2.675 is stored slightly below
  // itself and still gives 2.68. A carry can add a digit and a separator, as 999.995 does, and a
  // negative number that rounds to zero loses its sign.
  check_cases({
      {"FIXED", {n(1234.567)}, "\"1,234.57\""},
      {"FIXED", {n(1234.567), n(1), b(true)}, "\"1234.6\""},
      {"FIXED", {n(-1234.567), n(-2)}, "\"-1,200\""},
      {"FIXED", {n(2.5), n(0)}, "\"3\""},
      {"FIXED", {n(-0.001), n(2)}, "\"0.00\""},
      {"FIXED", {n(1), n(128)}, "#VALUE!"},
      {"FIXED", {n(1e300)}, "#NUM!"},
      {"FIXED", {n(123456789), n(0)}, "\"123,456,789\""},
      {"FIXED", {n(0.1), n(20)}, "\"0.10000000000000000000\""},
      {"FIXED", {n(2.675)}, "\"2.68\""},
      {"FIXED", {n(999.995)}, "\"1,000.00\""},
      {"FIXED", {n(1), n(2), t("x")}, "#VALUE!"},
      {"DOLLAR", {n(1234.567)}, "\"$1,234.57\""},
      {"DOLLAR", {n(-1234.567)}, "\"($1,234.57)\""},
      {"DOLLAR", {n(0.5), n(0)}, "\"$1\""},
      {"DOLLAR", {t("x")}, "#VALUE!"},
  });
}

TEST(TextConvert, ValueToTextAndArrayToText) {
  // The expected strings carry an outer pair of quotes added by the display helper, which doesn't
  // double inner ones. So format 0 returns a"b unchanged, while format 1 returns it quoted with
  // its inner quote doubled. The format is truncated, so 1.9 means 1. Errors inside an array
  // become text and do not fail the call.
  check_cases({
      {"VALUETOTEXT", {t("a\"b")}, "\"a\"b\""},
      {"VALUETOTEXT", {t("a\"b"), n(1)}, "\"\"a\"\"b\"\""},
      {"VALUETOTEXT", {e(CellError::NA)}, "\"#N/A\""},
      {"VALUETOTEXT", {b(true), n(1)}, "\"TRUE\""},
      {"VALUETOTEXT", {n(1), n(2)}, "#VALUE!"},
      {"VALUETOTEXT", {n(1), n(1e16)}, "#NUM!"},
      {"VALUETOTEXT", {n(0.5), n(1.9)}, "\"0.5\""},
      {"ARRAYTOTEXT", {arr(2, 2, {num(1), num(2), num(3), num(4)})}, "\"1, 2, 3, 4\""},
      {"ARRAYTOTEXT", {arr(2, 2, {num(1), num(2), num(3), num(4)}), n(1)}, "\"{1,2;3,4}\""},
      {"ARRAYTOTEXT", {arr(1, 2, {txt("a"), boo(true)}), n(1)}, "\"{\"a\",TRUE}\""},
      {"ARRAYTOTEXT", {range(1, 3, {err(CellError::Div0), blank(), txt("x")})}, "\"#DIV/0!, , x\""},
      {"ARRAYTOTEXT", {n(5), n(1)}, "\"{5}\""},
  });
}

}  // namespace
}  // namespace quorvane
