// Typed input: values and implied number formats.
#include "core/typed_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Checks how typed text becomes a value and, where its form implies one, a number format. Tables
// go through parse_input, then the smaller parsers for numbers, times, dates and month names are
// called directly. Text that fits no form must come back unchanged as text without a format, so
// the refusals matter as much as the accepted forms. The fixture fixes the clock, because a date
// without a year takes the current one, and the date system decides both the serial and the
// earliest date allowed.
constexpr auto d1900 = DateSystem::D1900;
constexpr auto d1904 = DateSystem::D1904;

// Dates without a year land in 2025 under this clock.
class TypedInput : public testing::Test {
 protected:
  // The clock takes milliseconds since 1970, so the day count is multiplied by 86,400,000. As a
  // member, it holds for the whole of each fixture test.
  ScopedClock clock_{static_cast<double>(days_from_civil(2025, 6, 1)) * 86'400'000.0};
  // The optional is dereferenced unchecked, so pass only dates that exist in the given system.
  static double ymd(int y, int m, int d, DateSystem sys = d1900) { return *serial_from_ymd(sys, y, m, d); }
};

// Renders a result for failure messages, for example "Number 1234.000000 fmt #,##0". to_string
// keeps six decimals, so two different numbers can look the same here; the checks therefore
// compare the values themselves.
std::string show(const Parsed& p) {
  std::string s;
  switch (p.value.kind()) {
    case Value::Kind::Empty: s = "Empty"; break;
    case Value::Kind::Text: s = "Text[" + p.value.as_text() + "]"; break;
    case Value::Kind::Bool: s = p.value.as_bool() ? "TRUE" : "FALSE"; break;
    case Value::Kind::Error: s = std::string(cell_error_text(p.value.as_error())); break;
    case Value::Kind::Number: s = "Number " + std::to_string(p.value.as_number()); break;
    case Value::Kind::Array: s = "Array"; break;
  }
  if (p.format) s += " fmt " + std::string(*p.format);
  return s;
}

TEST_F(TypedInput, NonNumericForms) {
  struct Case { std::string_view in; Value want; };
  const Case cases[] = {
      {"", Value()},
      {"'", Value::text("")},
      {"'=1", Value::text("=1")},
      {"' 12 ", Value::text(" 12 ")},
      {"  hello ", Value::text("  hello ")},
      {"   ", Value::text("   ")},
      {" TRUE ", Value::boolean(true)},
      {"False", Value::boolean(false)},
      {"fAlSe", Value::boolean(false)},
      {"#n/a", Value::error(CellError::NA)},
      {" #DIV/0! ", Value::error(CellError::Div0)},
      {"1e999", Value::text("1e999")},
      {"+-5", Value::text("+-5")},
      {"%", Value::text("%")},
      {"1e", Value::text("1e")},
      {"e5", Value::text("e5")},
      {"inf", Value::text("inf")},
      {"nan", Value::text("nan")},
      {"(abc)", Value::text("(abc)")},
      {"(42", Value::text("(42")},
      {"1,23", Value::text("1,23")},
      {",123", Value::text(",123")},
      {"1,2345", Value::text("1,2345")},
      {"1 1/0", Value::text("1 1/0")},
      {"13:00 pm", Value::text("13:00 pm")},
      {"10000:00", Value::text("10000:00")},
      {"24:60", Value::text("24:60")},
      {"25:00:60", Value::text("25:00:60")},
      {"1:60:00", Value::text("1:60:00")},
      {"23.:59", Value::text("23.:59")},
      {"23:59.:0", Value::text("23:59.:0")},
      {"0:inf", Value::text("0:inf")},
      {"10::30", Value::text("10::30")},
      {"13/5", Value::text("13/5")},
      {"2/29/2023", Value::text("2/29/2023")},
      {"2/30", Value::text("2/30")},
      {"2021-02-29", Value::text("2021-02-29")},
      {"32-Jan", Value::text("32-Jan")},
      {"March 5 24", Value::text("March 5 24")},
      {"ju-2024", Value::text("ju-2024")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Parsed p = parse_input(c.in, d1900);
    // Refused text keeps its spaces: "  hello " comes back whole. A leading apostrophe is dropped
    // and forces text, so "'=1" gives "=1" and "' 12 " stays " 12 " instead of becoming a number.
    EXPECT_EQ(p.value, c.want) << show(p);
    // Booleans, errors and plain text carry no format, and neither does a near miss such as
    // "1,23", whose comma group is too short.
    EXPECT_FALSE(p.format) << show(p);
  }
}

TEST_F(TypedInput, NumbersAndImpliedFormats) {
  struct Case { std::string_view in; double want; std::optional<std::string_view> fmt; };
  const Case cases[] = {
      {"1,234", 1234, "#,##0"},
      {"1,234.50", 1234.5, "#,##0.00"},
      {"12,345,678", 12345678, "#,##0"},
      {"-$1,234.5", -1234.5, "\"$\"#,##0.00"},
      {"$-1,234.5", -1234.5, "\"$\"#,##0.00"},
      {"- $ 1,234.5", -1234.5, "\"$\"#,##0.00"},
      {"$ 5", 5, "\"$\"#,##0"},
      {"+$5", 5, "\"$\"#,##0"},
      {"$50%", 0.5, "\"$\"#,##0"},
      {"15%", 0.15, "0%"},
      {"12.5 %", 0.125, "0.00%"},
      {"-3%", -0.03, "0%"},
      {"1e3", 1000, "0.00E+00"},
      {"1.5E-2", 0.015, "0.00E+00"},
      {"(42)", -42, std::nullopt},
      {"(5%)", -0.05, "0%"},
      {"(1,234)", -1234, "#,##0"},
      {"(-5)", 5, std::nullopt},
      {"( (7) )", 7, std::nullopt},
      {".5", 0.5, std::nullopt},
      {"5.", 5, std::nullopt},
      {"007", 7, std::nullopt},
      {"-0", 0, std::nullopt},
      {" 42 ", 42, std::nullopt},
      {"1 1/2", 1.5, "# ?/?"},
      {"-1 1/2", -1.5, "# ?/?"},
      {"0 3/4", 0.75, "# ?/?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Parsed p = parse_input(c.in, d1900);
    // as_number is read below, so a result of another kind must end the test here.
    ASSERT_TRUE(p.value.is_number()) << show(p);
    // Each pair of parentheses flips the sign: "(42)" is -42, "(-5)" is 5 and "( (7) )" is 7
    // again. A percent sign still divides by 100 when a dollar sign decides the format, so "$50%"
    // is 0.5.
    EXPECT_DOUBLE_EQ(p.value.as_number(), c.want);
    // "-0" must give plain zero. The comparison above takes -0.0 and 0.0 as equal, so the sign bit
    // is tested separately.
    EXPECT_FALSE(std::signbit(p.value.as_number()) && p.value.as_number() == 0);
    EXPECT_EQ(p.format, c.fmt) << show(p);
  }
}

TEST_F(TypedInput, NonFiniteResultIsNumErrorWithItsFormat) {
  // The form is a valid mixed number, but 1e308 / 1e-10 overflows to infinity. The value becomes
  // #NUM! and the fraction format stays, whereas "1e999" above remains text.
  Parsed p = parse_input("1 1e308/1e-10", d1900);
  EXPECT_EQ(p.value, Value::error(CellError::Num));
  EXPECT_EQ(p.format, "# ?/?");
}

TEST_F(TypedInput, Times) {
  struct Case { std::string_view in; double hours; std::string_view fmt; };
  const Case cases[] = {
      {"9:30", 9.5, "h:mm"},
      {"9:30:15", 9.5 + 15.0 / 3600, "h:mm:ss"},
      {"9:30 pm", 21.5, "h:mm AM/PM"},
      {"9:30PM", 21.5, "h:mm AM/PM"},
      {"9:30p", 21.5, "h:mm AM/PM"},
      {"12:15 am", 0.25, "h:mm AM/PM"},
      {"12:00 PM", 12, "h:mm AM/PM"},
      {"5 pm", 17, "h:mm AM/PM"},
      {"7:05:09 AM", 7 + 5.0 / 60 + 9.0 / 3600, "h:mm:ss AM/PM"},
      {"10:30:15.5", 10.5 + 15.5 / 3600, "h:mm:ss"},
      {"25:00", 25, "[h]:mm:ss"},
      {"24:00", 24, "[h]:mm:ss"},
      {"9999:59:59", 9999 + 59.0 / 60 + 59.0 / 3600, "[h]:mm:ss"},
      // before 24 hours the last field carries past 59
      {"10:60", 11, "h:mm"},
      {"0:90", 1.5, "h:mm"},
      {"23:9999", 23 + 9999.0 / 60, "[h]:mm:ss"},
      {"0:59:99", 1 + 39.0 / 3600, "h:mm:ss"},
      {"11:75 pm", 24.25, "[h]:mm:ss"},
      {"9:30:99.5", 9.5 + 99.5 / 3600, "h:mm:ss"},
      // two fields, the last with a point: minutes and seconds
      {"23:59.5", (23 + 59.5 / 60) / 60, "h:mm:ss"},
      {"23:59.012345", (23 + 59.012345 / 60) / 60, "h:mm:ss"},
      {"0:90.5", 90.5 / 3600, "h:mm:ss"},
      {"75:30.", 75.5 / 60, "h:mm:ss"},
      {"3/15/2024 1:30.5", 45366 * 24 + (1 + 30.5 / 60) / 60, "m/d/yyyy h:mm"},
      {"10:30.5 pm", 22 + 30.5 / 60, "h:mm AM/PM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Parsed p = parse_input(c.in, d1900);
    ASSERT_TRUE(p.value.is_number()) << show(p);
    // Times are stored as fractions of a day, hence the division by 24. Carrying comes first:
    // "0:59:99" is 3,639 seconds, or one hour and 39 seconds, and "11:75 pm" is 12:15 plus 12
    // hours, 24.25 in all, which brings the elapsed-hours format.
    EXPECT_NEAR(p.value.as_number(), c.hours / 24, 1e-12);
    EXPECT_EQ(p.format, c.fmt);
  }
  // An exact comparison, with no tolerance: the whole seconds are summed to 34,200 and divided
  // once. Adding separately rounded fractions of a day could differ in the last bit.
  EXPECT_EQ(parse_input("9:30", d1900).value.as_number(), (0 + (30.0 * 60 + 9.0 * 3600)) / 86400);
}

TEST_F(TypedInput, Dates) {
  const double mar15 = ymd(2024, 3, 15);
  struct Case { std::string_view in; double want; std::string_view fmt; };
  const Case cases[] = {
      {"2024-03-15", mar15, "yyyy-mm-dd"},
      {"2024/3/15", mar15, "yyyy-mm-dd"},
      {"2024.03.15", mar15, "yyyy-mm-dd"},
      {"3/15/2024", mar15, "m/d/yyyy"},
      {"3-15-24", mar15, "m/d/yyyy"},
      {"1/1/30", ymd(1930, 1, 1), "m/d/yyyy"},
      {"12/31/99", ymd(1999, 12, 31), "m/d/yyyy"},
      {"15-Mar-2024", mar15, "d-mmm-yy"},
      {"15-march-24", mar15, "d-mmm-yy"},
      {"2024-MAR-15", mar15, "d-mmm-yy"},
      {"2024-march-15", mar15, "d-mmm-yy"},
      {"March 15, 2024", mar15, "d-mmm-yy"},
      {"Mar 15 2024", mar15, "d-mmm-yy"},
      {"15 Mar 2024", mar15, "d-mmm-yy"},
      {"15 SEPT 2024", ymd(2024, 9, 15), "d-mmm-yy"},
      {"3/15", ymd(2025, 3, 15), "d-mmm"},
      {"1/2", ymd(2025, 1, 2), "d-mmm"},
      {"15-Mar", ymd(2025, 3, 15), "d-mmm"},
      // A month name and a number that can be a day of it: that day this year; else the year.
      {"Mar-24", ymd(2025, 3, 24), "d-mmm"},
      {"FEBRUARY-01", ymd(2025, 2, 1), "d-mmm"},
      {"Feb-30", ymd(1930, 2, 1), "mmm-yy"},
      {"Mar-45", ymd(1945, 3, 1), "mmm-yy"},
      {"Mar-2024", ymd(2024, 3, 1), "mmm-yy"},
      {"3/2024", ymd(2024, 3, 1), "mmm-yy"},
      {"2/29/1900", 60, "m/d/yyyy"},
      {"3/15/2024 14:30", mar15 + 14.5 / 24, "m/d/yyyy h:mm"},
      {"Mar 15 2024 2:30 pm", mar15 + 14.5 / 24, "m/d/yyyy h:mm"},
      {"2024-03-15 25:00", mar15 + 25.0 / 24, "m/d/yyyy h:mm"},
      {"3 - 15 - 2024 14:30", mar15 + 14.5 / 24, "m/d/yyyy h:mm"},
      {"March 15, 2024 2:30 pm", mar15 + 14.5 / 24, "m/d/yyyy h:mm"},
      {"15 Mar , 2024 14:30", mar15 + 14.5 / 24, "m/d/yyyy h:mm"},
      {"15 - Mar - 2024 2:30 p", mar15 + 14.5 / 24, "m/d/yyyy h:mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Parsed p = parse_input(c.in, d1900);
    ASSERT_TRUE(p.value.is_number()) << show(p);
    // Two-digit years split between 29 and 30 at the latest: 24 is 2024, while 30 is 1930 and 99
    // is 1999. Hours past 24 run into the next day, so "2024-03-15 25:00" is that date's serial
    // plus 25/24.
    EXPECT_NEAR(p.value.as_number(), c.want, 1e-9);
    EXPECT_EQ(p.format, c.fmt);
  }
}

TEST_F(TypedInput, DateSystemDecidesSerialAndRange) {
  // The 1900 system counts a 29 February 1900 that the calendar never had, and gives it serial 60.
  EXPECT_EQ(parse_input("2/29/1900", d1900).value, Value::number(60));
  // Dates before 1904 have no serial in the 1904 system, so they stay text instead of going
  // negative.
  EXPECT_EQ(parse_input("2/29/1900", d1904).value, Value::text("2/29/1900"));
  EXPECT_EQ(parse_input("1/1/1903", d1904).value, Value::text("1/1/1903"));
  // The same day is 45306 in the 1900 system; the two systems lie 1,462 days apart.
  EXPECT_EQ(parse_input("2024-01-15", d1904).value, Value::number(43844));
  // Years past 9999 are out of range, and the text is kept.
  EXPECT_EQ(parse_input("1/1/10000", d1900).value, Value::text("1/1/10000"));
  // Coercion always reads text in the 1900 system.
  EXPECT_EQ(*Value::text("2024-01-15").to_number(), 45306);
}

TEST_F(TypedInput, YearlessDatesFollowTheClock) {
  ScopedClock old_clock(std::nullopt);  // a clock before 1970 stands for 2026
  EXPECT_EQ(parse_input("3/15", d1900).value, Value::number(ymd(2026, 3, 15)));
  ScopedClock leap(static_cast<double>(days_from_civil(2023, 1, 1)) * 86'400'000.0);
  // 2023 has no 29 February, so the date can't be completed and the input stays text.
  EXPECT_EQ(parse_input("2/29", d1900).value, Value::text("2/29"));
}

TEST_F(TypedInput, HelperFunctions) {
  EXPECT_EQ(parse_number_text("  12%  "), 0.12);
  EXPECT_EQ(parse_number_text("abc"), std::nullopt);
  // In formulas, saved workbooks refuse a year-first date with spaces around it, not other
  // padded numbers.
  EXPECT_EQ(formula_number_text(" 2024-01-10 "), std::nullopt);
  // A single trailing space is enough for the refusal, while the month-first " 1/10/2024 " below
  // is still read.
  EXPECT_EQ(formula_number_text("2024-01-10 "), std::nullopt);
  EXPECT_EQ(formula_number_text("2024-01-10"), 45301);
  EXPECT_EQ(formula_number_text(" 10 "), 10);
  EXPECT_EQ(formula_number_text(" 1/10/2024 "), 45301);
  EXPECT_EQ(parse_number_text(" 2024-01-10 "), 45301);
  // Coercing a text value follows the formula rule and fails with #VALUE!, although
  // parse_number_text reads the very same text.
  EXPECT_EQ(Value::text(" 2024-01-10 ").to_number().error(), CellError::Value);
  // Outer spaces are the caller's to remove: parse_input accepts " 42 ", but this inner parser
  // doesn't.
  EXPECT_FALSE(parse_numeric(" 5", d1900));  // no trimming of the whole text
  EXPECT_FALSE(parse_numeric("", d1900));

  struct Month { std::string_view text; std::optional<int> want; };
  const Month months[] = {{"jan", 1}, {"Janu", 1}, {"SEPT", 9}, {"september", 9}, {"may", 5},
                          {"ju", std::nullopt}, {"jun", 6}, {"jul", 7}, {"mar", 3}, {"marc", 3},
                          {"janx", std::nullopt}, {"", std::nullopt}, {"septemberx", std::nullopt}};
  for (const auto& m : months) {
    SCOPED_TRACE(m.text);
    // A month matches by any beginning of its name from three letters up, in either case. "ju" is
    // too short, and "janx" runs off the name.
    EXPECT_EQ(month_from_name(m.text), m.want);
  }

  // Unlike parse_numeric, parse_time accepts spaces around its text.
  auto t = parse_time(" 7:05:09 AM ");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->has_seconds);
  EXPECT_TRUE(t->has_ampm);
  // A bare number isn't a time: it needs a colon or an am/pm mark, as in "5 pm".
  EXPECT_FALSE(parse_time("7"));
  EXPECT_FALSE(parse_time("a"));
  EXPECT_FALSE(parse_time("1:2:3:4"));
  EXPECT_FALSE(parse_time("-1:00"));
  EXPECT_FALSE(parse_time("nan:00"));

  auto d = parse_date("March 15, 2024,,", d1900);
  ASSERT_TRUE(d);
  // Commas left over at the end don't spoil the date or change its format.
  EXPECT_EQ(d->format, "d-mmm-yy");
}

// The search for a date before a time gives up once no longer start can be one; texts on either
// side of that line read as before.
TEST_F(TypedInput, WordsBeforeADateTimeKeepTheTextAText) {
  for (std::string_view in : {"on 3/15/2024 14:30", "a b c d", "3/15/2024 x 14:30", "1 2 3 4 5 6 7 8",
                              "x.y.z.w 1 2 3 4", "a, b, c, d 3/15/2024 1:00", "3.15.2024. 14:30"}) {
    SCOPED_TRACE(in);
    // One stray word or point makes the whole input text: neither the date nor the time in it is
    // taken alone.
    EXPECT_EQ(parse_input(in, d1900).value, Value::text(in));
  }
  std::string long_text;
  // Every seventh word looks like a date, so possible starts keep turning up through all 20,000
  // words. A search that tried each start against the whole rest would grow with the square of the
  // length.
  for (int i = 0; i < 20'000; ++i) long_text += i % 7 == 0 ? "1/2 " : "word ";
  EXPECT_EQ(parse_input(long_text, d1900).value, Value::text(long_text));
}

TEST(ImpliedFormats, NineteenDistinctCodes) {
  // The set drops duplicates, so a repeated code would lower the count below 19.
  std::set<std::string_view> codes(implied_format_codes.begin(), implied_format_codes.end());
  EXPECT_EQ(codes.size(), 19u);
  // Positions are pinned as well as contents: moving either of these two codes within the table
  // fails the test.
  EXPECT_EQ(implied_format_codes[10], "\"$\"#,##0");
  EXPECT_EQ(implied_format_codes[18], "m/d/yyyy h:mm");
}

TEST(TypedInputDepth, DeepParenthesesNeedNoStack) {
  // A parser that called itself for each parenthesis would need 100,000 nested calls here and
  // could exhaust the stack.
  std::string s(100'000, '(');
  s += "1";
  s += std::string(100'000, ')');
  auto r = parse_numeric(s, d1900);
  ASSERT_TRUE(r);
  // Each pair negates the number, and 100,000 is even, so the result is 1 and not -1.
  EXPECT_EQ(r->value, 1);
}

}  // namespace
}  // namespace quorvane
