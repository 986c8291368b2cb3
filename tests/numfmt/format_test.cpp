// format_value's section choice, signs, colours and fills, and the TEXT function.
#include "numfmt/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quorvane {
namespace {

// Checks what a value looks like under a format code, along two paths: format_value for a cell's
// display and text_function for TEXT. The helpers parse the code afresh on each call and use the
// 1900 date system; fmt keeps the whole result for tests of colour, fill and the numeric flag,
// while text_of and text_fn reduce it to a string. The paths differ on purpose-built rows: a cell
// leaves the text 1234 alone under #,##0 where TEXT shows 1,234, and an impossible date is a row
// of # in a cell but #VALUE! from TEXT.
Formatted fmt(const Value& v, const char* code) { return format_value(v, NumberFormat::parse(code), DateSystem::D1900); }

std::string text_of(const Value& v, const char* code) { return fmt(v, code).text; }

// TEXT's result as a display string, errors as their literal.
std::string text_fn(const Value& v, const char* code) {
  auto r = text_function(v, code, DateSystem::D1900);
  // A text result spelled like an error literal would compare equal to the error itself, so the
  // tables cannot tell the two apart.
  return r ? *r : std::string(cell_error_text(r.error()));
}

TEST(FormatValue, GeneralFormat) {
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {
      {1234567.891, "1234567.891"}, {123456789012, "1.23457E+11"}, {-0.000012345, "-1.2345E-05"},
      {-12345678901, "-1.2346E+10"}, {0, "0"},
  };
  // A number under the text code @ gets the same fitted text as under General, and still counts as
  // numeric.
  for (const char* code : {"General", "checkbox", "@"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << code << " " << c.x);
      Formatted f = fmt(Value::number(c.x), code);
      EXPECT_EQ(f.text, c.want);
      EXPECT_TRUE(f.numeric);
      EXPECT_FALSE(f.color.has_value());
    }
  }
  const Formatted inf = fmt(Value::number(std::numeric_limits<double>::infinity()), "General");
  EXPECT_EQ(inf.text, "#NUM!");
  EXPECT_FALSE(inf.numeric);
  // "Checkbox" is an ordinary code, read as hour "h" and year "e" between literal letters.
  EXPECT_TRUE(NumberFormat::parse("Checkbox").is_date());
  // Serial 5 is a whole day in 1900, so the pieces are C, hour 0, year 1900 and ckbox.
  EXPECT_EQ(text_of(Value::number(5), "Checkbox"), "C01900ckbox");
  EXPECT_EQ(text_of(Value::number(5), "checkbox"), "5");
}

TEST(FormatValue, SectionChoiceAndSign) {
  struct Case {
    const char* code;
    double x;
    const char* want;
  };
  // A negative number loses its sign when a section of its own takes it, since that section writes
  // its own marks: -5 gives (5.00). With a single section the minus goes in front of everything,
  // literals included. This also holds for [=1]"one";0, where -2 falls to the second section and
  // shows 2. Zero, even -0.0, uses the first section unless there is a third, and an empty third
  // section shows nothing. In a cell the minus uses up one of General's eleven characters, hence
  // -x1.2346E+10.
  const Case cases[] = {
      {"0.00;(0.00)", -5, "(5.00)"},
      {"0.00", -5, "-5.00"},
      {"0;-0;\"zero\"", 0, "zero"},
      {"0;-0;\"zero\"", -3, "-3"},
      {"0;\"neg\"", 0, "0"},
      {"0;0", -0.0, "0"},
      {"[>=100]\"big\";[<0]\"neg\";\"small\"", 150, "big"},
      {"[>=100]\"big\";[<0]\"neg\";\"small\"", -3, "neg"},
      {"[>=100]\"big\";[<0]\"neg\";\"small\"", 50, "small"},
      {"[>100]0", 50, "50"},
      {"[>100]0", 150, "150"},
      {"[<0]0", -5, "-5"},
      {"0;[<-10]\"low\";\"mid\"", -20, "low"},
      {"[=1]\"one\";0", 1, "one"},
      {"[=1]\"one\";0", -2, "2"},
      {"0;0;0", 0, "0"},
      // A section choice past the numeric sections falls back to General.
      {"[>100]0;[>50]0", 10, "10"},
      {"0.0;0.0;", 0, ""},
      {"[Red]General;[Blue]-General", -2.5, "-2.5"},
      {"General\" units\"", 12.5, "12.5 units"},
      {"General", -12345678901, "-1.2346E+10"},
      {"\"x\"General", -12345678901, "-x1.2346E+10"},
      // A text section used for numbers shows the fitted General text, sign included.
      {"0;\"<\"@\">\";0", -4, "<-4>"},
      {"\"<\"@\">\";0", 0.1 + 0.2, "<0.3>"},
      // With a single numeric section before the text section, a failed condition means General.
      {"[>0]0;\"<\"@\">\"", -4, "-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.code << "' with " << c.x);
    EXPECT_EQ(text_of(Value::number(c.x), c.code), c.want);
  }
}

TEST(FormatValue, NegativeAndOutOfRangeDates) {
  // An impossible date still reports its section's colour and counts as numeric; just the text is
  // replaced.
  Formatted f = fmt(Value::number(-1), "[Red]m/d/yyyy");
  EXPECT_EQ(f.text, "########");
  EXPECT_EQ(f.color, (FmtColor{FmtColor::Red, 0}));
  EXPECT_TRUE(f.numeric);
  // The second section receives the number without its sign, so -1 becomes serial 1, a valid date.
  EXPECT_EQ(text_of(Value::number(-1), "m/d/yyyy;m/d/yyyy"), "1/1/1900");
  // Serial 2958465 is 31 December 9999, so this is the first day too late.
  EXPECT_EQ(text_of(Value::number(2958466), "m/d/yyyy"), "########");

  // format_number reports the failure through a flag, so a caller need not compare the text with a
  // row of #.
  auto r = NumberFormat::parse("m/d/yyyy").format_number(-1, DateSystem::D1900);
  EXPECT_TRUE(r.overflow);
  EXPECT_FALSE(NumberFormat::parse("m/d/yyyy").format_number(1, DateSystem::D1900).overflow);
}

// Text goes through the text section if the code has one and is otherwise shown unchanged; an
// empty text section hides it. Booleans and errors skip the sections, so TRUE appears without the
// x.
TEST(FormatValue, OtherKinds) {
  EXPECT_EQ(text_of(Value::text("Bob"), "\"Name: \"@"), "Name: Bob");
  EXPECT_EQ(text_of(Value::text("Bob"), "@"), "Bob");
  EXPECT_EQ(text_of(Value::text("Bob"), "0.00"), "Bob");
  EXPECT_EQ(text_of(Value::text("Bob"), "0;0;0;"), "");
  EXPECT_EQ(text_of(Value::text("Bob"), ";;;"), "");
  EXPECT_EQ(text_of(Value::text("1234"), "#,##0"), "1234");
  EXPECT_EQ(text_of(Value::boolean(true), "0;0;0;\"x\"@"), "TRUE");
  EXPECT_EQ(text_of(Value::boolean(false), "0"), "FALSE");
  EXPECT_EQ(text_of(Value::error(CellError::Div0), "0.00"), "#DIV/0!");
  EXPECT_EQ(text_of(Value::empty(), "0.00"), "");
  // An array shows its first element, but if that is itself an array the cell stays blank.
  EXPECT_EQ(text_of(Value::array(Array::row({Value::number(2), Value::number(3)})), "0.0"), "2.0");
  EXPECT_EQ(text_of(Value::array(Array::scalar(Value::array(Array::scalar(Value::number(1))))), "0.0"), "");

  const Formatted t = fmt(Value::text("Bob"), "0;[Blue]@*-");
  EXPECT_EQ(t.text, "Bob");
  EXPECT_EQ(t.color, (FmtColor{FmtColor::Blue, 0}));
  EXPECT_EQ(t.fill, (FillMark{U'-', 3}));
  EXPECT_FALSE(t.numeric);
  // Neither section applies to a boolean, so neither colour does.
  const Formatted b = fmt(Value::boolean(true), "[Blue]0;[Red]@");
  EXPECT_FALSE(b.color.has_value());
}

TEST(FormatValue, FillsAndColours) {
  Formatted f = fmt(Value::number(5), "0*-");
  EXPECT_EQ(f.text, "5");
  // The position is the place in the finished text where the fill goes: 1 is after the 5, and 0 is
  // before it.
  EXPECT_EQ(f.fill, (FillMark{U'-', 1}));
  f = fmt(Value::number(5), "*.0");
  EXPECT_EQ(f.fill, (FillMark{U'.', 0}));
  // The minus sign moves the fill right by one.
  f = fmt(Value::number(-5), "*.0");
  EXPECT_EQ(f.text, "-5");
  EXPECT_EQ(f.fill, (FillMark{U'.', 1}));
  // Only the first fill counts.
  f = fmt(Value::number(5), "*a0*b");
  EXPECT_EQ(f.fill, (FillMark{U'a', 0}));
  f = fmt(Value::number(-5), "[Red]0;[Color12]0");
  EXPECT_EQ(f.color, (FmtColor{FmtColor::Indexed, 12}));
  f = fmt(Value::number(5), "General");
  EXPECT_FALSE(f.fill.has_value());
}

TEST(TextFunction, ReducesValuesThenFormats) {
  struct Case {
    Value v;
    const char* code;
    const char* want;
  };
  // Text that reads as a number is converted first, so " 12 " gives 12.0 and 50% gives 0.50; other
  // text keeps to the text rules. An empty value counts as 0. An empty code gives empty text,
  // although parsing it alone yields General. Unlike a cell, TEXT sends a boolean through the text
  // section, giving xTRUE, and reports a nested array as #VALUE!.
  const Case cases[] = {
      {Value::text("1234"), "#,##0", "1,234"},
      {Value::text(" 12 "), "0.0", "12.0"},
      {Value::text("abc"), "0.0", "abc"},
      {Value::text("abc"), "0;\"<\"@\">\"", "<abc>"},
      {Value::empty(), "0.0", "0.0"},
      {Value::number(5), "", ""},
      {Value::boolean(true), "0;0;0;\"x\"@", "xTRUE"},
      {Value::boolean(true), "0.0", "TRUE"},
      {Value::error(CellError::NA), "0.0", "#N/A"},
      {Value::number(-1), "m/d/yyyy", "#VALUE!"},
      {Value::number(45000), "m/d/yyyy", "3/15/2023"},
      {Value::number(std::numeric_limits<double>::infinity()), "0", "#NUM!"},
      {Value::number(std::nan("")), "0", "#NUM!"},
      {Value::array(Array::row({Value::number(2), Value::number(3)})), "0.0", "2.0"},
      {Value::array(Array::scalar(Value::array(Array::scalar(Value::number(1))))), "0.0", "#VALUE!"},
      {Value::text("50%"), "0.00", "0.50"},
      {Value::number(0.5), "# ?/?", " 1/2"},
      {Value::number(-5), "0.00;(0.00)", "(5.00)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.code << "' with " << c.v.display());
    EXPECT_EQ(text_fn(c.v, c.code), c.want);
  }
  // The caller's date system applies to numbers.
  auto r = text_function(Value::number(0), "m/d/yyyy", DateSystem::D1904);
  // Stops here on an error, since the next line reads the string.
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "1/1/1904");
}

// Values saved workbooks hold: a negative number that rounds to zero shows no minus sign, in
// TEXT and in a cell's display; TEXT's General keeps 11 characters for the digits of a negative
// number, where a cell's display gives one of them to the sign.
TEST(TextFunction, NegativeZeroAndGeneralDigits) {
  struct Case {
    double x;
    const char* code;
    const char* want;
  };
  // The sign goes when the digits shown are all zero: -0.001 under 0.00 loses it, while -0.006
  // rounds to -0.01 and keeps it. Scientific form still has a nonzero digit to show, and a
  // fraction keeps the minus even beside 0.
  const Case cases[] = {
      {-0.001, "0", "0"},
      {-0.001, "0.00", "0.00"},
      {-0.001, "00-00-00-00", "00-00-00-00"},
      {-0.4, "0\" kg\"", "0 kg"},
      {-0.001, "0%", "0%"},
      {-0.006, "0.00", "-0.01"},
      {-0.001, "0.00E+00", "-1.00E-03"},
      {-0.001, "# ?/?", "-0    "},
      {-0.5, "# ?/?", "- 1/2"},
      {-1.0 / 3, "General", "-0.333333333"},
      {1.0 / 3, "General", "0.333333333"},
      {-12345678901, "General", "-12345678901"},
      {-123456789012, "General", "-1.23457E+11"},
      {-1.0 / 3, "\"x\"General", "-x0.333333333"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.code << "' with " << c.x);
    EXPECT_EQ(text_fn(Value::number(c.x), c.code), c.want);
  }
  EXPECT_EQ(text_of(Value::number(-0.001), "0.00"), "0.00");
  // Eight decimals here against nine from TEXT above: a cell fits sign and digits into eleven
  // characters, while TEXT adds the sign to eleven.
  EXPECT_EQ(text_of(Value::number(-1.0 / 3), "General"), "-0.33333333");
}

}  // namespace
}  // namespace quorvane
