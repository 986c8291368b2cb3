// The 15-digit decimal form of floats, fixed-point digit strings and the fitted General text.
#include "numfmt/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/num.h"

namespace quorvane {
namespace {

// Longest digit request: enough for every digit of any double (at most 767 significant digits).
constexpr int max_sig = 800;

// Writes the first n significant digits of a positive finite x as characters into `out` and
// returns the decimal exponent. std::to_chars with a precision is exact and rounds ties to even.
int sci_digits(double x, int n, char* out) {
  char buf[max_sig + 16];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, n - 1);
  const char* p = buf;
  const char* end = r.ptr;
  int k = 0;
  while (p < end && *p != 'e') {
    if (*p >= '0' && *p <= '9') out[k++] = *p;
    ++p;
  }
  while (k < n) out[k++] = '0';
  int exp = 0;
  if (p < end) {
    ++p;  // 'e'
    bool neg = *p == '-';
    ++p;
    std::from_chars(p, end, exp);
    if (neg) exp = -exp;
  }
  return exp;
}

Decimal15 from_chars15(const char* d, int exp) {
  Decimal15 r;
  for (int i = 0; i < 15; ++i) r.digits[i] = static_cast<std::uint8_t>(d[i] - '0');
  r.exp = exp;
  return r;
}

// Decimal forms with at most 15 digits that read back as x are already x rounded to 15 digits:
// x lies within half a binary unit of such a form, and that is less than half a unit of the
// 15th digit. Here the form is found by scaling with small powers of ten, which covers whole
// numbers and the few-decimal values that fill most sheets without any text conversion.
bool scaled_decimal(double x, Decimal15& out) {
  static constexpr double powers[] = {1, 10, 100, 1000, 10000};
  if (!(x < 1e15)) return false;
  for (double p : powers) {
    const double y = x * p;
    if (!(y < 1e15)) return false;
    const double whole = std::round(y);
    if (whole == 0 || whole / p != x) continue;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, saturating_cast<std::uint64_t>(whole));
    const int len = static_cast<int>(r.ptr - buf);
    out = Decimal15{};
    for (int i = 0; i < len; ++i) out.digits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(buf[i] - '0');
    int decimals = 0;
    while (powers[decimals] != p) ++decimals;
    out.exp = len - 1 - decimals;
    return true;
  }
  return false;
}

void strip_trailing_zeros(std::string& s) {
  while (!s.empty() && s.back() == '0') s.pop_back();
}

}  // namespace

SignificantDigits significant_digits(double x, int n) {
  n = std::clamp(n, 1, max_sig);
  SignificantDigits r;
  if (!std::isfinite(x)) {
    r.digits.assign(static_cast<std::size_t>(n), 0);
    return r;
  }
  char buf[max_sig];
  r.exp = sci_digits(std::fabs(x), n, buf);
  r.digits.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r.digits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(buf[i] - '0');
  return r;
}

Decimal15 decimal_digits(double x) {
  if (!(x > 0) || !std::isfinite(x)) return Decimal15{};
  if (Decimal15 quick; scaled_decimal(x, quick)) return quick;
  // When the shortest text that reads back as x has at most 15 digits, x lies within half a
  // binary unit of that text, which is far less than half a unit of the 15th digit, so the
  // text is already the rounded form. The shortest conversion is several times faster.
  // Subnormal numbers are left out: their binary unit is not small relative to them.
  if (x >= std::numeric_limits<double>::min()) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    char d[15];
    int k = 0;
    const char* p = buf;
    while (p < r.ptr && *p != 'e') {
      if (*p != '.') {
        if (k == 15) {
          k = -1;
          break;
        }
        d[k++] = *p;
      }
      ++p;
    }
    if (k > 0) {
      while (k < 15) d[k++] = '0';
      int exp = 0;
      ++p;  // 'e'
      const bool neg = *p == '-';
      ++p;
      std::from_chars(p, r.ptr, exp);
      return from_chars15(d, neg ? -exp : exp);
    }
  }
  char d16[16];
  int exp = sci_digits(x, 16, d16);
  const char last = d16[15];
  if (last <= '4') return from_chars15(d16, exp);
  if (last >= '6') {
    Decimal15 r = from_chars15(d16, exp);
    int i = 14;
    while (i >= 0 && r.digits[static_cast<std::size_t>(i)] == 9) r.digits[static_cast<std::size_t>(i--)] = 0;
    if (i < 0) {
      r.digits[0] = 1;
      r.exp += 1;
    } else {
      r.digits[static_cast<std::size_t>(i)] += 1;
    }
    return r;
  }
  // A 5 in the 16th place: an exact tie stands (rounds toward zero); anything above it rounds up,
  // which the correctly rounded 15-digit conversion gives.
  char d30[30];
  sci_digits(x, 30, d30);
  bool tie = d30[15] == '5' && std::all_of(d30 + 16, d30 + 30, [](char c) { return c == '0'; });
  if (tie) {
    char d800[max_sig];
    sci_digits(x, max_sig, d800);
    tie = d800[15] == '5' && std::all_of(d800 + 16, d800 + max_sig, [](char c) { return c == '0'; });
  }
  if (tie) return from_chars15(d16, exp);
  char d15[15];
  int e15 = sci_digits(x, 15, d15);
  return from_chars15(d15, e15);
}

Fixed fixed_from_digits(const std::array<std::uint8_t, 15>& digits, std::int32_t e, std::uint32_t places) {
  const std::int64_t m = std::min<std::uint32_t>(places, 400);
  const std::int64_t k = std::int64_t{e} + 1 + m;
  // At most 1 + 308 + 1 + 400 digits are kept (a carry, the largest exponent, 400 places);
  // exponents beyond any double's are cut to the buffer.
  char kept[720];
  std::size_t len = 0;
  if (k >= 1 && k <= 14) {
    kept[0] = '0';  // room for a carry out of the first digit
    for (std::int64_t i = 0; i < k; ++i) kept[1 + i] = static_cast<char>('0' + digits[static_cast<std::size_t>(i)]);
    len = static_cast<std::size_t>(k) + 1;
    if (digits[static_cast<std::size_t>(k)] >= 5) {
      std::size_t i = len - 1;
      while (kept[i] == '9') kept[i--] = '0';
      kept[i] += 1;
    }
  } else if (k >= 15) {
    for (std::size_t i = 0; i < 15; ++i) kept[i] = static_cast<char>('0' + digits[i]);
    len = static_cast<std::size_t>(std::min<std::int64_t>(k, sizeof kept));
    std::fill(kept + 15, kept + len, '0');
  } else if (k == 0 && digits[0] >= 5) {
    kept[0] = '1';
    len = 1;
  }
  std::size_t lead = 0;
  while (lead < len && kept[lead] == '0') ++lead;
  std::string_view rest(kept + lead, len - lead);
  Fixed r;
  const auto mm = static_cast<std::size_t>(m);
  if (rest.size() > mm) {
    r.int_digits.assign(rest.substr(0, rest.size() - mm));
    r.frac_digits.assign(rest.substr(rest.size() - mm));
  } else {
    r.frac_digits.reserve(mm);
    r.frac_digits.assign(mm - rest.size(), '0');
    r.frac_digits.append(rest);
  }
  if (places > 400) r.frac_digits.append(places - 400, '0');
  return r;
}

Fixed fixed(double x, std::uint32_t places) {
  if (x > 0 && std::isfinite(x)) {
    Decimal15 d = decimal_digits(x);
    return fixed_from_digits(d.digits, d.exp, places);
  }
  return Fixed{{}, std::string(std::min<std::uint32_t>(places, 1600), '0')};
}

std::optional<std::string> format_general_fit(double x, std::uint32_t width) {
  if (!std::isfinite(x)) return std::nullopt;
  if (x == 0) {
    if (width >= 1) return std::string("0");
    return std::nullopt;
  }
  const bool neg = x < 0;
  const Decimal15 d = decimal_digits(std::fabs(x));
  const std::int64_t e = d.exp;
  const std::string_view sign = neg ? "-" : "";
  const std::int64_t w = width;

  const std::int64_t j = std::max<std::int64_t>(e, 0) + (neg ? 1 : 0);
  if (e >= -4 && j < w) {
    for (std::int64_t dec = std::max<std::int64_t>(w - j - 2, 0); dec >= 0; --dec) {
      Fixed f = fixed_from_digits(d.digits, d.exp, static_cast<std::uint32_t>(dec));
      strip_trailing_zeros(f.frac_digits);
      if (f.int_digits.empty() && f.frac_digits.empty()) break;
      std::string text(sign);
      text += f.int_digits.empty() ? std::string_view("0") : std::string_view(f.int_digits);
      if (!f.frac_digits.empty()) {
        text += '.';
        text += f.frac_digits;
      }
      if (static_cast<std::int64_t>(text.size()) <= w) return text;
    }
  }

  for (std::int64_t m = std::min<std::int64_t>(w, 14); m >= 0; --m) {
    std::int64_t shown_exp = e;
    Fixed f = fixed_from_digits(d.digits, 0, static_cast<std::uint32_t>(m));
    if (f.int_digits.size() > 1) {
      f = fixed_from_digits(d.digits, -1, static_cast<std::uint32_t>(m));
      shown_exp = e + 1;
    }
    strip_trailing_zeros(f.frac_digits);
    std::string text(sign);
    text += f.int_digits;
    if (!f.frac_digits.empty()) {
      text += '.';
      text += f.frac_digits;
    }
    text += 'E';
    text += shown_exp < 0 ? '-' : '+';
    const std::int64_t mag = shown_exp < 0 ? -shown_exp : shown_exp;
    if (mag < 10) text += '0';
    text += std::to_string(mag);
    if (static_cast<std::int64_t>(text.size()) <= w) return text;
  }
  return std::nullopt;
}

}  // namespace quorvane
