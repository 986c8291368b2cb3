// The 15-digit decimal layer: digit forms, fixed-point rounding and fitted General text.
#include "numfmt/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iomanip>
#include <random>
#include <limits>
#include <string>

namespace quorvane {
namespace {

// Checks the reduction of a double to fifteen decimal digits and an exponent, and the fixed-point
// and General text made from such values. Most tests walk a table of inputs and exact results,
// with digits_of turning the digit values into characters so that a row can hold them as a string.
// The fast decimal_digits is also compared, over many random doubles, with a slow reference built
// from significant_digits. The appending and returning forms of the General text are held to the
// same output.
std::string digits_of(const Decimal15& d) {
  std::string s;
  for (auto x : d.digits) s.push_back(static_cast<char>('0' + x));
  return s;
}

TEST(SignificantDigits, RoundsExactValueTiesToEven) {
  auto r = significant_digits(1.2345e3, 5);
  EXPECT_EQ(r.digits, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(r.exp, 3);
  // 0.125 is exact: a tie at the third digit goes to the even digit.
  r = significant_digits(0.125, 2);
  EXPECT_EQ(r.digits, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(r.exp, -1);
  // 0.375 is also exact in binary, but here the even neighbour lies above, so 37|5 becomes 38.
  // Together with 0.125 going down to 12, this tells ties-to-even apart from always rounding up or
  // down.
  r = significant_digits(0.375, 2);
  EXPECT_EQ(r.digits, (std::vector<std::uint8_t>{3, 8}));
}

TEST(DecimalDigits, FifteenDigitForms) {
  struct Case {
    double x;
    const char* digits;
    int exp;
  };
  // 9.999999999999999 has sixteen nines, so rounding to fifteen carries through all of them and
  // raises the exponent to 1. A negative, infinite or NaN input gives the same all-zero form as 0,
  // so a caller has to take off the sign and sort out non-finite values beforehand.
  const Case cases[] = {
      {0.1 + 0.2, "300000000000000", -1},
      // An exact tie at the 16th digit rounds toward zero; anything above rounds up.
      {1234567890123455.0, "123456789012345", 15},
      {1234567890123456.0, "123456789012346", 15},
      {9.999999999999999, "100000000000000", 1},
      {2.675, "267500000000000", 0},
      {1.005, "100500000000000", 0},
      {-5, "000000000000000", 0},
      {0, "000000000000000", 0},
      {std::numeric_limits<double>::infinity(), "000000000000000", 0},
      {std::nan(""), "000000000000000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Decimal15 d = decimal_digits(c.x);
    EXPECT_EQ(digits_of(d), c.digits);
    EXPECT_EQ(d.exp, c.exp);
  }
}

// The rounding rule spelled out digit by digit, to check the faster paths against.
Decimal15 reference_decimal(double x) {
  Decimal15 r;
  // The sixteenth digit decides: 4 or less means the first fifteen digits stand as they are.
  SignificantDigits d16 = significant_digits(x, 16);
  std::copy_n(d16.digits.begin(), 15, r.digits.begin());
  r.exp = d16.exp;
  if (d16.digits[15] <= 4) return r;
  if (d16.digits[15] == 5) {
    // A 5 here may itself be rounded, from 4.6 for instance, or have more digits behind it. No
    // double has more than 767 significant digits, so 800 show its exact value. 1234567890123455
    // is 5 followed by zeros, a true tie, and keeps 123456789012345.
    SignificantDigits d800 = significant_digits(x, 800);
    if (d800.digits[15] == 5 && std::all_of(d800.digits.begin() + 16, d800.digits.end(), [](auto v) { return v == 0; }))
      return r;
  }
  // Rounds again from the double, not from the sixteen digits, since a 4.6 already rounded to 5
  // would then wrongly go up. True ties have returned by now, so the ties-to-even rule of
  // significant_digits has no effect here.
  SignificantDigits d15 = significant_digits(x, 15);
  std::copy_n(d15.digits.begin(), 15, r.digits.begin());
  r.exp = d15.exp;
  return r;
}

TEST(DecimalDigits, AgreesWithTheDigitByDigitRule) {
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<std::int64_t> cents(1, 999'999'999'999'999);
  // As bit patterns, 1 is the smallest subnormal and the upper bound is the largest finite double.
  // Zero, negatives, infinities and NaN stay out, as reference_decimal has no handling for them.
  std::uniform_int_distribution<std::uint64_t> bits(1, 0x7FEF'FFFF'FFFF'FFFF);
  std::uniform_int_distribution<int> shift(0, 20);
  std::vector<double> xs = {0.5, 1e15, 999999999999999.0, 1e15 - 0.5, 123456789012345.6, 5e-324,
                            1.7976931348623157e308, 0.1, 1.0 / 3, 2.5, 1234567890123455.0};
  for (int i = 0; i < 20000; ++i) {
    // Whole numbers of up to fifteen digits divided by powers of ten lie close to short decimals,
    // which uniformly drawn bit patterns seldom do.
    xs.push_back(static_cast<double>(cents(rng)) / std::pow(10.0, shift(rng)));
    xs.push_back(std::bit_cast<double>(bits(rng)));
  }
  for (double x : xs) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << x);
    ASSERT_EQ(decimal_digits(x), reference_decimal(x));
  }
}

// Rounding starts from the fifteen-digit form, not the binary value: 1.005 is stored slightly
// below 1.005, yet its digits read 1.00500000000000 and two places give 1.01. A zero whole part
// yields an empty string, and places past the fifteenth digit are filled with 0.
TEST(Fixed, RoundsHalfUpOnTheFifteenDigitForm) {
  struct Case {
    double x;
    unsigned places;
    const char* int_digits;
    const char* frac_digits;
  };
  const Case cases[] = {
      {1234.5678, 2, "1234", "57"}, {0.125, 2, "", "13"},  {2.675, 2, "2", "68"}, {1.005, 2, "1", "01"},
      {0.5, 0, "1", ""},            {0.4, 0, "", ""},      {0.004, 2, "", "00"},  {0.005, 2, "", "01"},
      {99.996, 2, "100", "00"},     {1e20, 0, "100000000000000000000", ""},
      {1.0 / 3, 16, "", "3333333333333330"},                {0, 3, "", "000"},
      {-2, 1, "", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " places " << c.places);
    Fixed f = fixed(c.x, c.places);
    EXPECT_EQ(f.int_digits, c.int_digits);
    EXPECT_EQ(f.frac_digits, c.frac_digits);
  }
}

TEST(Fixed, CapsPlacesAndPadsBeyondTheCap) {
  Fixed f = fixed(0.5, 405);
  EXPECT_EQ(f.int_digits, "");
  EXPECT_EQ(f.frac_digits.size(), 405u);
  EXPECT_EQ(f.frac_digits.substr(0, 2), "50");
  // The result can be shorter than the places asked for: 5000 gives 1600 digits.
  EXPECT_EQ(fixed(0, 5000).frac_digits.size(), 1600u);
}

TEST(FormatGeneralFit, Width11AndSmallWidths) {
  struct Case {
    double x;
    unsigned width;
    const char* want;  // nullptr: nothing fits
  };
  // The width counts every character, sign, point and exponent included. 123456789012 needs
  // twelve, so it becomes 1.23457E+11, which is exactly eleven. 0.00001234 would fit as plain text
  // but still turns scientific, while 0.0001234 stays plain. 12345 in width 3 has no form at all,
  // as even 1E+04 takes five.
  const Case cases[] = {
      {0.30000000000000004, 11, "0.3"},
      {12345678901, 11, "12345678901"},
      {123456789012, 11, "1.23457E+11"},
      {-1234567890, 11, "-1234567890"},
      {-12345678901, 11, "-1.2346E+10"},
      {0.0001234, 11, "0.0001234"},
      {0.00001234, 11, "1.234E-05"},
      {1e100, 11, "1E+100"},
      {1.5e-300, 11, "1.5E-300"},
      {2.0 / 3, 11, "0.666666667"},
      {1234567.891, 11, "1234567.891"},
      {-0.000012345, 11, "-1.2345E-05"},
      {12345, 3, nullptr},
      {0.5, 1, "1"},
      {0, 11, "0"},
      {-0.0, 11, "0"},
      {0, 0, nullptr},
      {9.99999, 5, "10"},
      {std::nan(""), 11, nullptr},
      {std::numeric_limits<double>::infinity(), 11, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " width " << c.width);
    auto got = format_general_fit(c.x, c.width);
    if (c.want == nullptr) {
      // The text is read only when the check fails, which is when there is a value to read.
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
    }
  }
}

// Appending adds the fitted text after what is there, and nothing when no form fits; the
// grid's width of 21 keeps every digit of a 15-digit value.
TEST(GeneralFit, AppendsInPlace) {
  struct Case {
    double x;
    std::uint32_t width;
    const char* want;
  } cases[] = {
      {123456789.123456, 21, "123456789.123456"},
      {-0.00012345678901234, 21, "-0.00012345678901234"},
      {-0.000012345678901234, 21, "-1.2345678901234E-05"},
      {1.23456789012345e20, 21, "123456789012345000000"},
      {-1.23456789012345e20, 21, "-1.23456789012345E+20"},
      {9.99999999999999e-5, 21, "9.99999999999999E-05"},
      {12345, 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " width " << c.width);
    // The starting text shows up both an overwrite and a partial write left behind by a failed
    // fit.
    std::string out = "a;";
    const bool fitted = append_general_fit(out, c.x, c.width);
    EXPECT_EQ(fitted, c.want != nullptr);
    EXPECT_EQ(out, std::string("a;") + (c.want ? c.want : ""));
    if (c.want) EXPECT_EQ(format_general_fit(c.x, c.width), std::optional<std::string>(c.want));
  }
}

// Whole numbers show all their digits when they fit and the scientific form when they do not,
// on both sides of each length.
TEST(GeneralFit, WholeNumbers) {
  std::mt19937_64 rng(15);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 15);
    std::int64_t n = 0;
    // Leading digits may be drawn as 0, so the number can be shorter than planned; the width is
    // therefore taken from its text, minus sign included.
    for (int d = 0; d < digits; ++d) n = n * 10 + static_cast<std::int64_t>(rng() % 10);
    if (rng() % 2) n = -n;
    const std::string text = std::to_string(n);
    SCOPED_TRACE(text);
    const auto width = static_cast<std::uint32_t>(text.size());
    EXPECT_EQ(format_general_fit(static_cast<double>(n), 21), std::optional<std::string>(text));
    EXPECT_EQ(format_general_fit(static_cast<double>(n), width), std::optional<std::string>(text));
  }
  struct Case {
    double x;
    std::uint32_t width;
    const char* want;
  };
  // 999999 in width 5 rounds its single mantissa digit up to 10, which moves the exponent from 5
  // to 6. The minus sign costs a place, so -123456 needs width 6 for the form that 123456 gets in
  // 5.
  const Case cases[] = {{123456, 5, "1E+05"}, {-123456, 6, "-1E+05"}, {999999, 5, "1E+06"},
                        {100000000000000, 21, "100000000000000"}, {999999999999999, 21, "999999999999999"},
                        {1e15, 21, "1000000000000000"}, {-42, 2, nullptr}, {7, 1, "7"}, {-7, 2, "-7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " width " << c.width);
    const auto got = format_general_fit(c.x, c.width);
    EXPECT_EQ(got, c.want ? std::optional<std::string>(c.want) : std::nullopt);
  }
}

}  // namespace
}  // namespace quorvane
