// The decimal layer under number formats: 15-digit forms, fixed-point digits and fitted General text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// d0.d1...d14 × 10^exp; fifteen zeros and exponent 0 for anything not a positive finite number.
struct Decimal15 {
  std::array<std::uint8_t, 15> digits{};
  std::int32_t exp = 0;
  bool operator==(const Decimal15&) const = default;
};

// Digits before the point (no leading zeros, empty for 0) and exactly the requested decimals.
struct Fixed {
  std::string int_digits;
  std::string frac_digits;
  bool operator==(const Fixed&) const = default;
};

struct SignificantDigits {
  std::vector<std::uint8_t> digits;
  std::int32_t exp = 0;
};

// The first n (1..800) significant digits of a finite float, correctly rounded from its exact
// binary value with exact ties going to the even digit.
SignificantDigits significant_digits(double x, int n);

// x rounded to 15 significant digits, to nearest, exact halves toward zero.
Decimal15 decimal_digits(double x);

// Places the 15 digits with exponent e and rounds half up to `places` decimals.
Fixed fixed_from_digits(const std::array<std::uint8_t, 15>& digits, std::int32_t e, std::uint32_t places);

// Fixed digits of a float with `places` decimals; anything not positive and finite gives zeros.
Fixed fixed(double x, std::uint32_t places);

// The General text of x in at most `width` characters, fixed or scientific; none when no form fits.
// Widths above 64 (more than any cell shows) count as 64.
std::optional<std::string> format_general_fit(double x, std::uint32_t width);
// The same text appended to `out`, without allocating; false (and `out` as it was) when no form fits.
bool append_general_fit(std::string& out, double x, std::uint32_t width);

// TEXT's General: a number below 1e-4 whose whole General text (its 15 significant digits, as
// formulas write it) fits the width shows in fixed notation, where the fitted text would turn
// scientific (TEXT(-1E-8,"General") is -0.00000001, a cell shows 1E-08); anything else shows the
// fitted text. Appends to `out`; false when no form fits.
bool append_text_general(std::string& out, double x, std::uint32_t width);

}  // namespace quorvane
