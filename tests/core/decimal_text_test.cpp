// Plain decimal text: whole numbers, shortest digits without an exponent, and what is not finite.
#include "core/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace quorvane {
namespace {

// Checks that a double is written with the fewest digits that read back to the same value, padded
// with zeros where an exponent would stand. The table fixes the exact text, including negative
// zero without its sign and words for what is not finite. The second test sends values near the
// limits of the type through strtod and back.
TEST(PlainDecimalText, ShortestDigitsWithoutExponent) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // 0.1 + 0.2 needs all 17 digits because 0.3 is a different double, while 1e23 prints as a one
  // and zeros although the stored value is slightly below it.
  struct Case {
    double x;
    std::string text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {2.0, "2"},
      {-3.0, "-3"},
      {10.0, "10"},
      {99999999999999.0, "99999999999999"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      // From 1e15 up the digits come from the shortest form, then zeros.
      {1e15, "1000000000000000"},
      {-1e15, "-1000000000000000"},
      {1e20, "100000000000000000000"},
      {1e21, "1000000000000000000000"},
      {1e23, "100000000000000000000000"},
      {-1.5e300, "-15" + std::string(299, '0')},
      {0.1, "0.1"},
      {0.25, "0.25"},
      {2.5, "2.5"},
      {-0.5, "-0.5"},
      {-1.5, "-1.5"},
      {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1234567.125, "1234567.125"},
      {123456.789, "123456.789"},
      {1.25e-10, "0.000000000125"},
      {1.5e-10, "0.00000000015"},
      {123456789012345.5, "123456789012345.5"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plain_decimal_text(c.x), c.text);
  }
}

TEST(PlainDecimalText, ReadsBackToTheSameValue) {
  for (double x : {1e-300, 5e-324, 1.7976931348623157e308, 123456789.987654321, -2.2250738585072014e-308}) {
    SCOPED_TRACE(x);
    const std::string text = plain_decimal_text(x);
    EXPECT_EQ(text.find('e'), std::string::npos);
    // Compared exactly, since one digit too few could give a neighbouring double.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x);
  }
}

}  // namespace
}  // namespace quorvane
