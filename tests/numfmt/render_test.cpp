// Rendering numbers, dates and times through format codes.
#include <gtest/gtest.h>

#include <string>

#include "numfmt/format.h"
#include "numfmt/number_format.h"

namespace quorvane {
namespace {

struct Case {
  const char* code;
  double x;
  const char* want;
};

std::string show(const char* code, double x, DateSystem sys = DateSystem::D1900) {
  return format_value(Value::number(x), NumberFormat::parse(code), sys).text;
}

void check_all(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.code << "' with " << c.x);
    EXPECT_EQ(show(c.code, c.x), c.want);
  }
}

TEST(RenderNumber, PlaceholdersGroupingAndRounding) {
  check_all({
      {"#,##0", 1234567.4, "1,234,567"},
      {"#,##0", 0, "0"},
      {"#,###", 0, ""},
      {"0,000", 5, "0,005"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", 1234567890.125, "1,234,567,890.13"},
      {"0.00", 1.005, "1.01"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 0.125, "0.13"},
      {"0", 12345, "12345"},
      {"0", 1e20, "100000000000000000000"},
      {"0.000", 1.0 / 3, "0.333"},
      {"0.0000000000000000", 1.0 / 3, "0.3333333333333330"},
      {"0.0#", 1.5, "1.5"},
      {"0.0#", 1.25, "1.25"},
      {"0.00", 1.5, "1.50"},
      {"0.??", 1.5, "1.5 "},
      {".00", 12.5, "12.50"},
      {"#.##", 0.5, ".5"},
      {"0.", 5, "5."},
      {"?,??0", 5, "    5"},
      {"00000", 42, "00042"},
      {"\"zero\"", 5, "zero"},
      {"0 @", 5, "5 "},
      {",0", 5, ",5"},
  });
}

TEST(RenderNumber, ScalingAndPercent) {
  check_all({
      {"#,##0,", 1234567, "1,235"},
      {"0.0,,", 1234567, "1.2"},
      {"0%", 0.256, "26%"},
      {"0.0%%", 0.5, "5000.0%%"},
      {"0.00%", -0.0123, "-1.23%"},
  });
}

TEST(RenderNumber, ScientificAndEngineering) {
  check_all({
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.00012, "1.20E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E+00", 9.999, "1.00E+01"},
      {"##0.0E+0", 12345, "12.3E+3"},
      {"##0.0E+0", 0.00012, "120.0E-6"},
      {"0.0e-0", 12345, "1.2e4"},
      {"0.0e-0", 0.00012, "1.2e-4"},
      {"0E+#", 5e10, "5E+10"},
      {"0.00E+00", 1e300, "1.00E+300"},
      // A literal among the exponent's placeholders keeps its place.
      {"0E+0\"x\"0", 1234, "1E+0x3"},
      {"0.00E+00\"|\"0", 0.00012, "1.20E-00|4"},
      {"0E+#\"x\"#", 5e10, "5E+1x0"},
  });
}

// A zero fills every whole-part placeholder of a scientific mantissa with 0; "?" pads the exponent
// with spaces as it does the whole part, the sign going before the first placeholder that shows
// anything; a comma among the exponent's placeholders groups nothing and shows nothing. The
// first four are cells the desktop application saved (TEXT of these codes).
TEST(RenderNumber, ScientificZeroAndExponentPadding) {
  check_all({
      {"|#,e-#|", 0, "|0e0|"},
      {"|####.####|e-|#|", 0, "|0000.|e|0|"},
      {"|?|e-|?|", 0, "|0|e|0|"},
      {"|#.#|e+|????|", 1.2345678E+142, "|1.2|e|+ 142|"},
      {"##0.0E+0", 0, "000.0E+0"},
      {"#,###.##E+00", 0, "0,000.E+00"},
      {"?0.0?E-0", 0, "00.0 E0"},
      {".00E+00", 0, ".00E+00"},
      {"#.##E+##", 0, "0.E+0"},
      {"0.00E+??", 12345, "1.23E+ 4"},
      {"0.00E+?\"x\"?", 12345, "1.23E+ x4"},
      {"0E-??", 0.00012, "1E- 4"},
      {"0E+??", 0, "0E+ 0"},
      {"0E-???", 1e-100, "1E-100"},
      {"0E+#,###", 1.5E+142, "2E+142"},
      {"0E+0,000", 1.5E+142, "2E+0142"},
      {"0E+0,0", 12345, "1E+04"},
      // Beside a literal the comma stays a literal, as in the whole part.
      {"0E+0\"x\",0", 12345, "1E+0x,4"},
      // Numbers other than zero keep their placeholders' rules.
      {"##0.0E+0", 0.00012, "120.0E-6"},
      {"#.##E+##", 5, "5.E+0"},
  });
}

// The exponent's sign stands right before its digits, after a literal written between the
// marker and them; a comma after the last placeholder and "%" scale nothing in a scientific
// section, the comma showing nothing and "%" itself.
TEST(RenderNumber, ScientificSignAndScaling) {
  check_all({
      {"|0|e+|0|", 123456.789, "|1|e|+5|"},
      {"|0|e-|0|", 0.00012, "|1|e|-4|"},
      {"0E-\"x\"00", 0.00012, "1Ex-04"},
      {"0E+\"x\"#", 1, "1Ex+0"},
      {"|#,e-#|", 123456.789, "|1e5|"},
      {"0,E+0", 123456.789, "1E+5"},
      {"0.0E+0,,", 123456.789, "1.2E+5"},
      {"|#%e-#|", 123456.789, "|1%e5|"},
      {"0.0%E+00", 0.5, "5.0%E-01"},
      {"#,##0.0E+0", 123456.789, "12.3E+4"},
      // Outside a scientific section the comma and "%" still scale.
      {"0,\"E\"", 123456.789, "123E"},
      {"0%", 0.5, "50%"},
  });
}

TEST(RenderNumber, Fractions) {
  check_all({
      {"# ?/?", 1.5, "1 1/2"},
      {"# ?/?", 0.5, " 1/2"},
      {"# ?/?", 2, "2    "},
      {"# ?/?", 0, "0    "},
      {"# ?/?", 0.99, "1    "},
      {"# ?/?", 3.14159, "3 1/7"},
      {"?/?", 1.5, "3/2"},
      {"?/??", 0.25, "1/4 "},
      {"# ?/8", 2.3, "2 2/8"},
      {"# ?/8", 2.99, "3    "},
      {"0 0/0", 0.5, "0 1/2"},
      {"# ?\?/16", 1.5, "1  8/16"},
      {"# #/#", 0, "0"},
      {"#,### ?/?", 1234.5, "1,234 1/2"},
      {"?/?", -0.75, "-3/4"},
  });
}

// A cell shows the last convergent whose denominator fits even where an in-between fraction
// lies closer, as the application's exports of its fraction workbook show (-1.03 in "# ??/??"
// is "-1  1/33" where 2/67 is closer); a negative number keeps its sign when the fraction shows
// zero. TEXT takes the closer fraction (tests/calc/cases/text_number_formats.cases).
TEST(RenderNumber, FractionsInACellShowTheLastConvergentThatFits) {
  check_all({
      {"# ?\?/??", 3.14159, "3  1/7 "},
      {"# ?\?/??", -1.03, "-1  1/33"},
      {"# ?/?", 0.7, " 2/3"},
      {"?\?/??", 0.33, " 1/3 "},
      {"# ?/?", 0.94, "1    "},
      {"# ?/?", 0.73, " 3/4"},
      {"# ?/?", 0.1, "0    "},
      {"# ?/?", -0.1, "-0    "},
      {"# ?/2", -0.24, "-0    "},
      {"# ?\?/??", 0.83, " 39/47"},
      {"# ?\?/??", 1.11, "1  1/9 "},
      {"# ?\?/??", 0.01, "0      "},
      {"# ?/?", 0.845771144, " 5/6"},
      {"# ?\?\?/???", 3.14159, "3  16/113"},
  });
}

TEST(RenderDate, CalendarParts) {
  // Serial 45000 is Wednesday, 15 March 2023.
  check_all({
      {"m/d/yyyy", 45000, "3/15/2023"},
      {"dd-mm-yy", 45000, "15-03-23"},
      {"mmm d, yyyy", 45000, "Mar 15, 2023"},
      {"dddd, mmmm d", 45000, "Wednesday, March 15"},
      {"mmmmm", 45000, "M"},
      {"ddd", 45000, "Wed"},
      {"m/d/yyyy", 60, "2/29/1900"},
      {"yyy", 45000, "2023"},
      {"y", 45000, "23"},
      {"mmmmmm", 45000, "March"},
  });
  EXPECT_EQ(show("m/d/yyyy", 0, DateSystem::D1904), "1/1/1904");
  EXPECT_EQ(show("m/d/yyyy", 43844, DateSystem::D1904), "1/15/2024");
}

TEST(RenderDate, ClockAndElapsedParts) {
  check_all({
      {"h:mm AM/PM", 0.75, "6:00 PM"},
      {"h:mm AM/PM", 0, "12:00 AM"},
      {"hh:mm a/p", 0.25, "06:00 a"},
      {"h:mm:ss", 0.5, "12:00:00"},
      {"h:mm", 45000.75, "18:00"},
      {"[h]:mm", 1.5, "36:00"},
      {"[mm]:ss", 0.0625, "90:00"},
      {"[ss]", 1, "86400"},
      {"h:mm:ss.00", 1.234 / 86400, "0:00:01.23"},
      {"ss.000", 1.234 / 86400, "01.234"},
      {"ss.0000", 1.234 / 86400, "01.2340"},
      {"h:mm:ss", 0.99999999, "0:00:00"},
      {"m/d/yyyy h:mm:ss", 45000.99999999, "3/16/2023 0:00:00"},
      {"h:mm", (12 * 3600 + 59.6) / 86400, "12:01"},
      {"h:mm", 2958465.999999, "0:00"},
      {"m/d/yyyy", 2958465.999999, "########"},
      {"h A/P", 0.75, "6 P"},
  });
}

// Elapsed time beside literal text and plain parts; the answers are those a workbook saved by
// the desktop application holds for the same codes (3.14159 days, and 2:03:04).
TEST(RenderDate, ElapsedPartsAmongLiterals) {
  constexpr double pi_days = 3.14159;
  constexpr double t = 2.0 / 24 + 3.0 / (24 * 60) + 4.0 / (24 * 60 * 60);
  check_all({
      {"[h]:m:s.000", pi_days, "75:23:53.376"},
      {"[m]:s.000", pi_days, "4523:53.376"},
      {"[ss].000", pi_days, "271433.376"},
      {"[hh]:mm:ss.0", pi_days, "75:23:53.4"},
      {"s:m\" @ hour \"[hh]", pi_days, "53:23 @ hour 75"},
      {"s:m\" @ hour \"[hh]", t, "4:3 @ hour 02"},
      {"s:m\" @ hour \"[hh]", 0, "0:0 @ hour 00"},
      {"s\" secs and \"[m]\" mins\"", pi_days, "53 secs and 4523 mins"},
      {"\"It was \"[h]\" [yes, \"h\"] hours and \"mm:ss", pi_days, "It was 75 [yes, 75] hours and 23:53"},
      {"[s]\" [yes, \"ss\"] seconds\"", pi_days, "271433 [yes, 271433] seconds"},
      {"[s]\" [yes, \"ss\"] seconds\"", t, "7384 [yes, 7384] seconds"},
      {"[s]\" [yes, \"ss\"] seconds\"", 0, "0 [yes, 00] seconds"},
      // outside durations months stay months and negative dates stay impossible
      {"m/d/yyyy", -1, "########"},
      {"h:mm", -0.5, "########"},
      {"s:m", 45000, "0:3"},
      // "e" is the year, however many are written
      {"ee-mm-dd", 28313, "1977-07-07"},
      {"e", 28313, "1977"},
  });
}

// That workbook counts dates from 1904, where a negative duration keeps its sign in front of
// everything; from 1900 no negative time can be shown.
TEST(RenderDate, NegativeDurationsShowTheirSignOnlyFrom1904) {
  constexpr double pi_days = 3.14159;
  constexpr double t = 2.0 / 24 + 3.0 / (24 * 60) + 4.0 / (24 * 60 * 60);
  const Case cases[] = {
      {"[h]:m:s.000", -t, "-2:3:4.000"},
      {"[mm]:ss.0", -t, "-123:04.0"},
      {"[ss].000", -t, "-7384.000"},
      {"\"It was \"[h]\" [yes, \"h\"] hours and \"mm:ss", -t, "-It was 2 [yes, 2] hours and 03:04"},
      {"[h]:m:s.000", -pi_days, "-75:23:53.376"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(show(c.code, c.x, DateSystem::D1904), c.want);
    EXPECT_EQ(show(c.code, c.x, DateSystem::D1900), "########");
  }
  EXPECT_EQ(show("h:mm", -0.5, DateSystem::D1904), "########");
}

// Elapsed time needs no calendar, so it goes on past the last day a date can show; hours and
// seconds pad to two digits at most.
TEST(RenderDate, DurationsPastTheLastDateAndLongClockParts) {
  check_all({
      {"[h]", 2958466, "71003184"},
      {"[h]:mm", 1e10, "240000000000:00"},
      {"[h]", 1e11, "########"},
      {"[h] d", 2958466, "########"},
      {"h:mm", 2958466, "########"},
      {"hhh:mm:sss", 0.5 + 5.0 / 86400, "12:00:05"},
  });
}

TEST(RenderDate, FillPositionIsTheByteOffset) {
  const Formatted f = format_value(Value::number(45000), NumberFormat::parse("d*é\"€\"m"), DateSystem::D1900);
  EXPECT_EQ(f.text, "15€3");
  ASSERT_TRUE(f.fill.has_value());
  EXPECT_EQ(f.fill->ch, U'é');
  EXPECT_EQ(f.fill->pos, 2u);
}

}  // namespace
}  // namespace quorvane
