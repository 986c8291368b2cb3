// Value texts of OpenDocument cells: numbers, decimals, counts, dates and durations.
#include "formats/ods/ods_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "core/date.h"

namespace quorvane::ods {
namespace {

// Checks value and sign of each accepted text. Too small for a double becomes zero, too large is
// refused: 1e-400 gives 0, 1e309 gives nothing.
TEST(OdsValues, Numbers) {
  struct Case {
    std::string_view text;
    std::optional<double> want;
  };
  // The long literal is one text, since adjacent string literals join: it underflows by its digits
  // alone. In 0e99999 the zero mantissa wins over the huge exponent, so the result is 0 and not an
  // overflow.
  const Case cases[] = {
      {"3", 3},          {"-2.5", -2.5},      {"+4", 4},          {".5", 0.5},        {"5.", 5},
      {"1e3", 1000},     {"1E-2", 0.01},      {"-1.5e+2", -150},  {"1e-400", 0},      {"-1e-400", -0.0},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000001",
       0},
      {"1e308", 1e308},  {"1e309", std::nullopt},         {"-1e999999999999", std::nullopt},
      {"0e99999", 0},    {"", std::nullopt},  {"-", std::nullopt}, {".", std::nullopt}, {"e5", std::nullopt},
      {"1e", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt},
      {"inf", std::nullopt}, {"NaN", std::nullopt}, {"1,5", std::nullopt}, {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_number(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.want);
      // -0.0 == 0.0 holds, so only the sign bit shows that -1e-400 keeps its minus.
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.want));
    }
  }
  EXPECT_GT(*parse_number("4e-320"), 0);  // a subnormal keeps its value
}

// Stricter than parse_number, which takes .5, 5., +4 and 1e3: a point needs digits on both sides,
// and signs and exponents are refused.
TEST(OdsValues, Decimals) {
  EXPECT_EQ(decimal("12"), 12);
  EXPECT_EQ(decimal("0.5"), 0.5);
  for (std::string_view bad : {"", ".5", "5.", "+1", "-1", "1e2", "1.2.3", " 1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decimal(bad));
  }
}

TEST(OdsValues, Counts) {
  struct Case {
    // Absent counts as 1, while text that is present but empty is refused.
    std::optional<std::string_view> text;
    // Inclusive: 5 passes with a bound of 5, and 6 does not.
    std::uint32_t bound;
    std::optional<std::uint32_t> want;
    IoError::Kind kind;  // of the refusal
  };
  // A refusal is TooLarge when the text reads as a 32-bit count outside 1 to bound, so 0 lands
  // there too. 4294967296 is one more than 32 bits hold, so it is Invalid even under the widest
  // bound.
  const Case cases[] = {
      {std::nullopt, 5, 1, IoError::Invalid},
      {"5", 5, 5, IoError::Invalid},
      {"+3", 5, 3, IoError::Invalid},
      {"007", 16'384, 7, IoError::Invalid},
      {"4294967295", 0xFFFF'FFFFu, 0xFFFF'FFFFu, IoError::Invalid},
      {"6", 5, std::nullopt, IoError::TooLarge},
      {"0", 5, std::nullopt, IoError::TooLarge},
      {"4294967296", 0xFFFF'FFFFu, std::nullopt, IoError::Invalid},
      {"-1", 5, std::nullopt, IoError::Invalid},
      {"", 5, std::nullopt, IoError::Invalid},
      {"+", 5, std::nullopt, IoError::Invalid},
      {"1.0", 5, std::nullopt, IoError::Invalid},
      {" 1", 5, std::nullopt, IoError::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    const auto got = positive(c.text, c.bound);
    ASSERT_EQ(bool(got), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_EQ(got.error().kind, c.kind);
      EXPECT_EQ(got.error().detail, c.kind == IoError::TooLarge ? "ODS repeat or span exceeds worksheet bounds"
                                                                 : "invalid ODS repeat or span count");
    }
  }
}

TEST(OdsValues, Dates) {
  // Dereferenced unchecked, so pass it real dates only.
  const auto day = [](int y, int m, int d) { return *serial_from_ymd(DateSystem::D1900, y, m, d); };
  struct Case {
    std::string_view text;
    std::optional<double> want;
    // T00:00:00 adds nothing to the serial but still sets this flag.
    bool has_time;
  };
  // March 1, 1900 is 61, not 60, as the 1900 date system counts a February 29 that never existed;
  // the text 1900-02-29 is refused all the same. 13:30:00.5 is 46,800 + 1,800 + 0.5 = 48,600.5
  // seconds, taken as a fraction of 86,400.
  const Case cases[] = {
      {"2024-02-29", day(2024, 2, 29), false},
      {"1900-01-01", 1, false},
      {"1900-03-01", 61, false},
      {"9999-12-31", 2'958'465, false},
      {"2000-02-29", day(2000, 2, 29), false},
      {"2024-01-05T13:30:00.5", day(2024, 1, 5) + 48'600.5 / 86'400, true},
      {"2024-01-05T00:00:00", day(2024, 1, 5), true},
      {"2024-01-05T23:59:59.999", day(2024, 1, 5) + 86'399.999 / 86'400, true},
      {"2023-02-29", std::nullopt, false},
      {"1900-02-29", std::nullopt, false},
      {"1899-12-31", std::nullopt, false},
      {"2024-13-01", std::nullopt, false},
      {"2024-04-31", std::nullopt, false},
      {"2024-1-05", std::nullopt, false},
      {"+2024-01-05", std::nullopt, false},
      {"2024-01-05T", std::nullopt, false},
      {"2024-01-05T24:00:00", std::nullopt, false},
      {"2024-01-05T12:60:00", std::nullopt, false},
      {"2024-01-05T12:00:60", std::nullopt, false},
      {"2024-01-05T12:00", std::nullopt, false},
      {"2024-01-05T12:00:00Z", std::nullopt, false},
      {"2024-01-05T12:00:00+01:00", std::nullopt, false},
      {"2024-01-05T12:00:00.", std::nullopt, false},
      {"2024-01-05T12:00:5.5", std::nullopt, false},
      {"2024-01-05T12:00:00:00", std::nullopt, false},
      {"2024-01-05 12:00:00", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_date(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      // Exact equality: the parser must reach the same double as day plus seconds / 86,400, so a
      // changed order of arithmetic can fail here by the last bit.
      EXPECT_EQ(got->serial, *c.want);
      EXPECT_EQ(got->has_time, c.has_time);
    }
  }
}

// Durations come back in days: PT36H00M00S is 36 / 24 = 1.5.
TEST(OdsValues, Durations) {
  struct Case {
    std::string_view text;
    std::optional<double> want;
  };
  // The day limit is 2,958,465, the serial of 9999-12-31 in the date cases; one more is refused.
  // Hours must precede minutes and follow a T, and a T with nothing after it is refused. PT1.5S
  // may have a fraction, PT1.5H may not.
  const Case cases[] = {
      {"PT36H00M00S", 1.5},
      {"-PT6H", -0.25},
      {"P1D", 1},
      {"P2DT12H", 2.5},
      {"PT30M", 30.0 * 60 / 86'400},
      {"PT1.5S", 1.5 / 86'400},
      {"PT0S", 0},
      {"P2958465D", 2'958'465},
      {"P2958466D", std::nullopt},
      {"PT99999999999999999999H", std::nullopt},
      {"P", std::nullopt},
      {"PT", std::nullopt},
      {"P1DT", std::nullopt},
      {"", std::nullopt},
      {"T1H", std::nullopt},
      {"P1H", std::nullopt},
      {"PT1M1H", std::nullopt},
      {"PT1.5H", std::nullopt},
      {"PT.5S", std::nullopt},
      {"PT1S ", std::nullopt},
      {"+PT1H", std::nullopt},
      {"--PT1H", std::nullopt},
      {"P-1D", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_duration(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) EXPECT_EQ(*got, *c.want);
  }
}

}  // namespace
}  // namespace quorvane::ods
