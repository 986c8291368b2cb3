// Number formats by menu name or code, the fixed codes, and one decimal more or less.
#include <gtest/gtest.h>

#include "engine/cmd/format/number_codes.h"
#include "format_fixture.h"

namespace quorvane {
namespace {

using cmd::format::accounting_code;
using cmd::format::adjust_decimals;
using cmd::format::comma_code;
using cmd::format::format_code_for;
using format_testing::FormatCommands;

using FormatNumber = FormatCommands;

// Covers turning menu names into number format codes, adding or dropping one decimal, and the home
// commands that store the resulting code in cells. The plain tests call format_code_for and
// adjust_decimals straight from tables of literals. The fixture tests send JSON parameters through
// run and read the stored code back with style_at. Steps within one fixture test share a workbook,
// so later expectations can rest on formats that earlier commands left behind.
TEST(NumberCodes, MenuNamesAndOtherTexts) {
  struct Case {
    std::string_view name, code;
  };
  constexpr Case cases[] = {
      {"General", "General"},       {"Number", "0.00"},          {"Currency", R"("$"#,##0.00)"},
      {"Accounting", accounting_code}, {"Comma", comma_code},    {"Short Date", "m/d/yyyy"},
      {"Long Date", "[$-F800]dddd, mmmm dd, yyyy"},              {"Time", "[$-F400]h:mm:ss AM/PM"},
      {"Percentage", "0.00%"},      {"Fraction", "# ?/?"},       {"Scientific", "0.00E+00"},
      {"Text", "@"},                {"percentage", "percentage"}, {"", ""},
  };
  // Names match by exact letter case, and a text that is no menu name comes back unchanged:
  // "Percentage" gives "0.00%", but "percentage" stays "percentage".
  for (const Case& c : cases) EXPECT_EQ(format_code_for(c.name), c.code) << c.name;
}

TEST(NumberCodes, DecimalsMoveByPosition) {
  struct Case {
    std::string_view code, more, fewer;
  };
  constexpr Case cases[] = {
      {"0.00", "0.000", "0.0"},
      {"0.0", "0.00", "0"},
      {"0", "0.0", "0"},
      {"0%", "0.0%", "0%"},
      {"0.0%", "0.00%", "0%"},
      {"#,##0", "#,##0.0", "#,##0"},
      {"0.00E+00", "0.000E+00", "0.0E+00"},
      {"0.0E+00", "0.00E+00", "0E+00"},
      {"0E+00", "0.0E+00", "0E+00"},
      {"@", "@", "@"},
      {"m/d/yyyy", "m/d/yyyy", "m/d/yyyy"},
      {"[$-F400]h:mm:ss AM/PM", "[$-F400]h:mm:ss AM/PM", "[$-F400]h:mm:ss AM/PM"},
      {"", "", ""},
      {"general", "general", "general"},
      {R"(0.0" 0")", R"(0.00" 0")", R"(0" 0")"},
      {R"([Red]0.00;[Blue]-0.00)", R"([Red]0.000;[Blue]-0.000)", R"([Red]0.0;[Blue]-0.0)"},
      {"0.00;;", "0.000;;", "0.0;;"},
      {R"("€"0.00)", R"("€"0.000)", R"("€"0.0)"},
      {accounting_code, R"(_("$"* #,##0.000_);_("$"* \(#,##0.000\);_("$"* "-"??.0_);_(@_))",
       R"(_("$"* #,##0.0_);_("$"* \(#,##0.0\);_("$"* "-"??_);_(@_))"},
      {comma_code, R"(_(* #,##0.000_);_(* \(#,##0.000\);_(* "-"??.0_);_(@_))",
       R"(_(* #,##0.0_);_(* \(#,##0.0\);_(* "-"??_);_(@_))"},
  };
  // An empty value will do here because these codes carry their own decimals; the value counts for
  // "General", tested below.
  const Value none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(adjust_decimals(c.code, none, +1), c.more);
    EXPECT_EQ(adjust_decimals(c.code, none, -1), c.fewer);
  }
}

TEST(NumberCodes, GeneralCountsTheDigitsTheValueShows) {
  struct Case {
    Value value;
    std::string_view more, fewer;
  };
  // 3.14159 shows five decimals, so one more gives six and one fewer gives four. Texts, booleans
  // and the empty value count as showing none: "0.0" and "0".
  const Case cases[] = {
      {Value::number(3.14159), "0.000000", "0.0000"}, {Value::number(42), "0.0", "0"},
      {Value::number(0.5), "0.00", "0"},              {Value::text("x"), "0.0", "0"},
      {Value(), "0.0", "0"},                          {Value::boolean(true), "0.0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.more);
    EXPECT_EQ(adjust_decimals("General", c.value, +1), c.more);
    EXPECT_EQ(adjust_decimals("General", c.value, -1), c.fewer);
  }
}

TEST_F(FormatNumber, NumberFormatTakesCodeBeforeFormat) {
  EXPECT_EQ(run("home.numberFormat", R"({"range":"A1","format":"Percentage"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "0.00%");
  EXPECT_EQ(run("home.numberFormat", R"({"range":"A1","format":"percentage"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "percentage");
  // A `code` text wins over `format`, so "Text" does not give "@" here.
  EXPECT_EQ(run("home.numberFormat", R"({"range":"A1","format":"Text","code":"0.0"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "0.0");
  // A `code` that is not a string is ignored and `format` decides: "Number" gives "0.00".
  EXPECT_EQ(run("home.numberFormat", R"({"range":"A1","format":"Number","code":5})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "0.00");
  // An empty `code` is still a code and is stored as it is, not treated as missing.
  EXPECT_EQ(run("home.numberFormat", R"({"range":"A1","code":""})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "");
  // A `format` of the wrong type counts as missing, just as null or empty parameters do.
  for (std::string_view p : {R"({"range":"A1"})", "{}", "null", R"({"format":1})"})
    EXPECT_EQ(run("home.numberFormat", p), "error: invalid parameters for `home.numberFormat`: missing `format` or `code`");
}

TEST_F(FormatNumber, FixedCodes) {
  EXPECT_EQ(run("home.percent", R"({"range":"A1"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "0%");
  EXPECT_EQ(run("home.comma", R"({"range":"A1"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), comma_code);
  // The stored code is the fixed accounting_code even though the call passes a symbol.
  EXPECT_EQ(run("home.accounting", R"({"range":"A1","symbol":"€"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), accounting_code);
}

TEST_F(FormatNumber, DecimalsStartFromTheActiveCellAndGiveEveryTargetOneCode) {
  put("A1", Value::number(3.14159));
  Style pct;
  pct.num_fmt = NumFmt("0.0%");
  put("C1", Value::number(0.5), add_style(pct));
  // The new code comes from A1 (General, five decimals shown, plus one). C1 receives that same
  // code and loses its percent format; it is not moved to "0.00%" on its own.
  EXPECT_EQ(run("home.increaseDecimal", R"({"range":"A1,C1"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "0.000000");
  EXPECT_EQ(style_at("C1").num_fmt.text(), "0.000000");
  // The active cell now lies outside the target range, so the starting code is taken from C3 and
  // not from the six decimals A1 already has.
  select("C3");
  ASSERT_EQ(run("home.decreaseDecimal", R"({"range":"A1"})"), "null");
  EXPECT_EQ(style_at("A1").num_fmt.text(), "0");  // C3 is empty and General
  ASSERT_EQ(run("home.numberFormat", R"({"range":"C3","code":"0.00E+00"})"), "null");
  // The third press finds no decimal left and keeps "0E+00".
  for (std::string_view want : {"0.0E+00", "0E+00", "0E+00"}) {
    ASSERT_EQ(run("home.decreaseDecimal", R"({"range":"C3"})"), "null");
    EXPECT_EQ(style_at("C3").num_fmt.text(), want);
  }
}

}  // namespace
}  // namespace quorvane
