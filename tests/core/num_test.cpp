// Saturating conversion and exact float text.
#include "core/num.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quorvane {
namespace {

// Checks number conversion at its edges: a cast that clamps instead of overflowing, text writers
// that show a double's exact digits, and strict readers that return an empty optional for
// malformed text. The two readers run through tables that compare whole optionals, so a refusal
// and a parsed zero can't be confused. The cast turns NaN into 0 and cuts fractions toward zero,
// so -2.7 gives -2.
TEST(SaturatingCast, NanZeroAndBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(saturating_cast<int>(nan), 0);
  EXPECT_EQ(saturating_cast<int>(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(saturating_cast<int>(-1e300), std::numeric_limits<int>::min());
  // The value lies above the largest int only by its fraction, so cutting it gives the bound
  // itself.
  EXPECT_EQ(saturating_cast<int>(2147483647.9), 2147483647);
  EXPECT_EQ(saturating_cast<int>(-2147483648.9), std::numeric_limits<int>::min());
  EXPECT_EQ(saturating_cast<int>(-2.7), -2);
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
  // This is 2^63 - 1024, the largest double below 2^63: it must convert exactly, not clamp to the
  // maximum.
  EXPECT_EQ(saturating_cast<std::int64_t>(9223372036854774784.0), 9223372036854774784LL);
  EXPECT_EQ(saturating_cast<std::uint32_t>(-5.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(5e9), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint64_t>(INFINITY), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9), 255);
  static_assert(saturating_cast<short>(1e9) == 32767);
}

TEST(FloatText, ShortestAndExactDigits) {
  EXPECT_EQ(shortest_text(0.1), "0.1");
  EXPECT_EQ(shortest_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(shortest_text(1e22), "1e+22");
  EXPECT_EQ(fixed_text(0.125, 2), "0.12");  // exact tie to even
  // The double nearest 0.1 lies slightly above it, and twenty places are enough to show that.
  EXPECT_EQ(fixed_text(0.1, 20), "0.10000000000000000555");
  EXPECT_EQ(fixed_text(2.5, 0), "2");
  EXPECT_EQ(fixed_text(1e300, 0).size(), 301u);
  EXPECT_EQ(scientific_text(123456, 2), "1.23e+05");
}

TEST(ParseFloat, StrictSyntax) {
  struct Case { std::string_view text; std::optional<double> want; };
  const Case cases[] = {
      {"5", 5}, {"5.", 5}, {".5", 0.5}, {"+1.5e-2", 0.015}, {"-0", -0.0}, {"1E3", 1000}, {"1e+3", 1000},
      {".", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"1e", std::nullopt}, {"e5", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.2.3", std::nullopt}, {"0x10", std::nullopt},
      {"1,5", std::nullopt}, {"++1", std::nullopt}, {"nan(1)", std::nullopt}, {"1e5.5", std::nullopt},
      {"1e-400", 0.0}, {"0.1e-330", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Underflow is a value, not a refusal: "1e-400" gives 0. As -0.0 equals 0.0, the "-0" row
    // doesn't check the sign.
    EXPECT_EQ(parse_float(c.text), c.want);
  }
  EXPECT_EQ(parse_float("1e400"), INFINITY);
  EXPECT_EQ(parse_float("-INFINITY"), -INFINITY);
  EXPECT_EQ(parse_float("Inf"), INFINITY);
  EXPECT_TRUE(std::isnan(*parse_float("NaN")));
  EXPECT_EQ(parse_float("0.1"), 0.1);
}

TEST(ParseInt64, SignDigitsAndOverflow) {
  struct Case { std::string_view text; std::optional<long long> want; };
  const Case cases[] = {
      {"42", 42}, {"+7", 7}, {"-0", 0}, {"007", 7}, {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", std::numeric_limits<long long>::min()}, {"9223372036854775808", std::nullopt},
      {"", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt}, {"+-5", std::nullopt}, {"1.0", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Overflow is refused here, not clamped: 9223372036854775807 is read, one more gives nullopt.
    EXPECT_EQ(parse_int64(c.text), c.want);
  }
}

}  // namespace
}  // namespace quorvane
