// Number helpers: saturating float-to-integer conversion and exact decimal text of floats.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// Converts a float to an integer type without undefined behaviour: NaN gives 0, values
// beyond the type's range give its least or greatest value, others are truncated toward 0.
template <std::integral Int>
constexpr Int saturating_cast(double x) {
  if (std::isnan(x)) return 0;
  using L = std::numeric_limits<Int>;
  // L::max() may not be representable as a double; 2^digits is, and is one past max
  // (built from integers, since ldexp is not a constant expression everywhere).
  constexpr double upper = static_cast<double>(L::max() / 2 + 1) * 2.0;
  if (x >= upper) return L::max();
  if constexpr (L::is_signed) {
    if (x <= -upper) return L::min();  // -2^digits is exactly min()
  } else {
    if (x <= 0) return 0;
  }
  return static_cast<Int>(x);
}

// Zero without its sign: -0 becomes 0, anything else (NaN included) stays. Cells, keys and
// saved files never tell the two zeros apart, so a computed or read number sheds the sign here.
constexpr double unsigned_zero(double x) { return x == 0 ? 0.0 : x; }
// A computed number as a cell may hold it: true with `out` set to x, its zero unsigned, when x
// is finite; false (out untouched) for NaN and the infinities, which a caller turns into #NUM!
// or gives up on.
inline bool finite_result(double x, double& out) {
  if (!std::isfinite(x)) return false;
  out = unsigned_zero(x);
  return true;
}

// Shortest text that reads back as the same double ("0.1", "1e+22", "-0", "inf", "nan").
std::string shortest_text(double x);
// Exact decimal digits, correctly rounded with exact ties going to even:
// fixed notation with `decimals` digits after the point ("3.14"), or scientific with
// `decimals` mantissa digits after the point ("1.23e+05"). Non-finite gives "inf", "-inf", "nan".
std::string fixed_text(double x, int decimals);
std::string scientific_text(double x, int decimals);
// Reads the float syntax (optional sign, digits with at most one ".", optional exponent; or
// inf/infinity/nan in any case) over the whole text, correctly rounded (overflow gives an
// infinity). None on anything else, white space included.
std::optional<double> parse_float(std::string_view s);
// Reads an optional sign and ASCII digits over the whole text into a signed 64-bit integer;
// none on anything else or on overflow.
std::optional<long long> parse_int64(std::string_view s);

}  // namespace quorvane
