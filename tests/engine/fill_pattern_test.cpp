// The pieces of fill patterns: number splits, month arithmetic, stored rounding and the values
// patterns give far from their source.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/date.h"
#include "engine/fill/pattern.h"

namespace quorvane {
namespace {

// Checks the pieces that fill patterns are built from, without a workbook or a session. Text is
// split around its last digit run, months are added to a date serial, results are rounded to
// fifteen digits, and Pattern::value is asked for near and distant positions in both directions.
// The tests pass literals and compare what comes back, and they share no state, so their order
// doesn't matter.
TEST(FillSplit, LastDigitRun) {
  struct Case {
    std::string_view text;
    bool splits;
    std::string_view prefix;
    std::int64_t number;
    std::string_view suffix;
    std::uint32_t width;
  };
  // The width is the digit count where a leading zero has to be kept: "007" gives 3, while the two
  // digits of "12" give 1. In "a1b22" the last run is split off, so the first digit stays in the
  // prefix. One past the largest 64-bit number doesn't split at all.
  const Case cases[] = {
      {"Item 12b", true, "Item ", 12, "b", 1},
      {"007", true, "", 7, "", 3},
      {"Week-3", true, "Week-", 3, "", 1},
      {"a1b22", true, "a1b", 22, "", 1},
      {"0", true, "", 0, "", 1},
      {"x", false, "", 0, "", 0},
      {"9223372036854775807", true, "", std::numeric_limits<std::int64_t>::max(), "", 1},
      {"9223372036854775808", false, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = fill::split_num(c.text);
    ASSERT_EQ(s.has_value(), c.splits);
    // Text that doesn't split has no fields to compare, so the rest of its row is filler.
    if (!s) continue;
    EXPECT_EQ(s->prefix, c.prefix);
    EXPECT_EQ(s->number, c.number);
    EXPECT_EQ(s->suffix, c.suffix);
    EXPECT_EQ(s->width, c.width);
  }
}

TEST(FillMonths, ClampsWithoutSticking) {
  const DateSystem sys = DateSystem::D1900;
  const double jan31 = *serial_from_ymd(sys, 2023, 1, 31);
  EXPECT_EQ(fill::add_months_clamped(sys, jan31, 1), serial_from_ymd(sys, 2023, 2, 28));
  // The day comes from the source date, not from the clamped month before: 31 January plus two
  // months is the 31st of March again.
  EXPECT_EQ(fill::add_months_clamped(sys, jan31, 2), serial_from_ymd(sys, 2023, 3, 31));
  EXPECT_EQ(fill::add_months_clamped(sys, jan31, -2), serial_from_ymd(sys, 2022, 11, 30));
  // The time of day is dropped: the serial with .75 gives a whole serial.
  EXPECT_EQ(fill::add_months_clamped(sys, jan31 + 0.75, 12), serial_from_ymd(sys, 2024, 1, 31));
  EXPECT_EQ(fill::add_months_clamped(sys, *serial_from_ymd(sys, 2000, 1, 31), 1), serial_from_ymd(sys, 2000, 2, 29));
  EXPECT_FALSE(fill::add_months_clamped(sys, jan31, std::numeric_limits<std::int64_t>::max()));
  // 8000 years on is the year 10023, and the next line goes back to 1823, before the 1900 date
  // system begins.
  EXPECT_FALSE(fill::add_months_clamped(sys, jan31, 12 * 8000));
  EXPECT_FALSE(fill::add_months_clamped(sys, jan31, -12 * 200));
  EXPECT_FALSE(fill::add_months_clamped(sys, -1, 1));
}

TEST(FillRounding, FifteenDigitsHalvesAway) {
  EXPECT_EQ(fill::rounded_value(0.1 + 0.2).as_number(), 0.3);
  EXPECT_EQ(fill::rounded_value(1.0000000000000049).as_number(), 1.0);
  EXPECT_EQ(fill::rounded_value(-2.5e-300).as_number(), -2.5e-300);
  // 0.0 and -0.0 compare equal, so the sign bit has to be tested.
  EXPECT_FALSE(std::signbit(fill::rounded_value(-0.0).as_number()));
  EXPECT_EQ(fill::rounded_value(std::numeric_limits<double>::infinity()).as_error(), CellError::Num);
  EXPECT_EQ(fill::rounded_value(std::nan("")).as_error(), CellError::Num);
  // Rounded to fifteen digits the largest double passes the largest, so it becomes infinite.
  EXPECT_EQ(fill::rounded_value(1.7976931348623157e308).as_number(), std::numeric_limits<double>::infinity());
}

TEST(FillPattern, ValuesComeFromThePatternNotTheCellBefore) {
  // Positions count from zero: position 2 is three steps of 0.1 from the source, and 999,999 is a
  // million steps, with no drift from repeated adding.
  Pattern line{Pattern::Linear{0, 0, 0.1}};
  EXPECT_EQ(line.value(true, 2, DateSystem::D1900)->as_number(), 0.3);
  EXPECT_EQ(line.value(true, 999'999, DateSystem::D1900)->as_number(), 100000.0);

  // Counting wraps around in 64 bits and writes the magnitude without a sign.
  Pattern::TextNumber t;
  t.prefix = "n";
  // Filling forward counts on from `last`: the largest number plus 1 wraps to the smallest, whose
  // magnitude is 9223372036854775808.
  t.last = std::numeric_limits<std::int64_t>::max();
  t.step = 1;
  EXPECT_EQ(Pattern{t}.value(true, 0, DateSystem::D1900)->as_text(), "n9223372036854775808");
  t.width = 3;
  // Filling backward counts down from `first`: 1 - 3 is -2, written as 2 and padded to three
  // digits.
  t.first = 1;
  EXPECT_EQ(Pattern{t}.value(false, 2, DateSystem::D1900)->as_text(), "n002");

  Pattern::List q;
  q.words = {"Q1", "Q2", "Q3", "Q4"};
  q.first = 0;
  q.step = 1;
  // One step back from the first word wraps to the last.
  EXPECT_EQ(Pattern{q}.value(false, 0, DateSystem::D1900)->as_text(), "Q4");
  EXPECT_EQ(Pattern{Pattern::Copy{}}.value(true, 0, DateSystem::D1900), std::nullopt);

  // A month count that overflows gives the source value.
  Pattern months{Pattern::Months{45000, 45000, std::numeric_limits<std::int64_t>::max()}};
  EXPECT_EQ(months.value(true, 1, DateSystem::D1900), std::nullopt);
}

TEST(FillLists, CustomFirstThenBuiltIn) {
  const auto all = fill::lists({{"red", "green"}});
  // One custom list and five built-in ones.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0][1], "green");
  EXPECT_EQ(all[1][0], "Sun");
  EXPECT_EQ(all[4][8], "September");
  EXPECT_EQ(all[5][3], "Q4");
}

}  // namespace
}  // namespace quorvane
