// Plain decimal text of a float, from the shortest round-trip digits.
#include "core/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace quorvane {

std::string plain_decimal_text(double x) {
  if (x == 0) return "0";
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
    // Below 2^53 every whole number is exact, so its integer digits are its shortest digits.
    return std::to_string(static_cast<std::int64_t>(x));
  }
  char buf[64];
  if (!std::isfinite(x)) {
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
  }
  // The shortest digits come from the scientific form; the fixed form of to_chars would give the
  // exact binary value of large numbers (1e308 with 309 significant digits).
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string out;
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  // The scientific form has one digit before its point and no trailing zeros after it.
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // The value is 0.DIGITS times 10^(exponent + 1).
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace quorvane
