// The 15-digit decimal form of floats, fixed-point digit strings and the fitted General text.
#include "numfmt/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/num.h"
#include "core/value.h"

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

namespace {

// The integer part of 0.d1d2…d15 × 10^k rounded half up, as digits into `kept` (a leading zero
// leaves room for a carry; zeros stand for places beyond the fifteen digits); gives the length.
std::size_t rounded_digits(const std::array<std::uint8_t, 15>& digits, std::int64_t k, char (&kept)[720]) {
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
  return len;
}

}  // namespace

Fixed fixed_from_digits(const std::array<std::uint8_t, 15>& digits, std::int32_t e, std::uint32_t places) {
  const std::int64_t m = std::min<std::uint32_t>(places, 400);
  const std::int64_t k = std::int64_t{e} + 1 + m;
  // At most 1 + 308 + 1 + 400 digits are kept (a carry, the largest exponent, 400 places);
  // exponents beyond any double's are cut to the buffer.
  char kept[720];
  const std::size_t len = rounded_digits(digits, k, kept);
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

namespace {

// fixed_from_digits for the few places a General text can show, into fixed buffers: the integer
// digits (none for a value below one) and exactly `places` decimals.
struct SmallFixed {
  char digits[720];
  std::size_t int_len = 0;
  std::size_t frac_len = 0;
  std::string_view int_digits() const { return {digits, int_len}; }
  std::string_view frac_digits() const { return {digits + int_len, frac_len}; }
  void strip_trailing_zeros() {
    while (frac_len > 0 && digits[int_len + frac_len - 1] == '0') --frac_len;
  }
};

constexpr std::uint32_t max_fit_width = 64;

void small_fixed(const std::array<std::uint8_t, 15>& digits, std::int32_t e, std::uint32_t places, SmallFixed& r) {
  const std::int64_t m = places;
  const std::int64_t k = std::int64_t{e} + 1 + m;
  char kept[720];
  const std::size_t len = rounded_digits(digits, k, kept);
  std::size_t lead = 0;
  while (lead < len && kept[lead] == '0') ++lead;
  const std::string_view rest(kept + lead, len - lead);
  const auto mm = static_cast<std::size_t>(m);
  if (rest.size() > mm) {
    r.int_len = rest.size() - mm;
    std::copy(rest.begin(), rest.end(), r.digits);
  } else {
    r.int_len = 0;
    std::fill(r.digits, r.digits + (mm - rest.size()), '0');
    std::copy(rest.begin(), rest.end(), r.digits + (mm - rest.size()));
  }
  r.frac_len = mm;
}

// The fitted text into `buf` (at least `width` bytes); its length, 0 when no form fits.
std::size_t general_fit(double x, std::uint32_t width, char* buf) {
  if (!std::isfinite(x)) return 0;
  if (x == 0) {
    if (width < 1) return 0;
    buf[0] = '0';
    return 1;
  }
  // A whole number of at most fifteen digits has those digits as its fifteen significant ones, and
  // when they fit, the fixed form below shows them with no point: written directly, as most
  // numbers in sheets are such.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(x)).ptr;
    const auto len = static_cast<std::size_t>(end - digits);
    if (len <= width) {
      std::copy(digits, end, buf);
      return len;
    }
  }
  const bool neg = x < 0;
  const Decimal15 d = decimal_digits(std::fabs(x));
  const std::int64_t e = d.exp;
  const std::size_t sign = neg ? 1 : 0;
  const std::int64_t w = width;
  SmallFixed f;

  const std::int64_t j = std::max<std::int64_t>(e, 0) + (neg ? 1 : 0);
  if (e >= -4 && j < w) {
    for (std::int64_t dec = std::max<std::int64_t>(w - j - 2, 0); dec >= 0; --dec) {
      small_fixed(d.digits, d.exp, static_cast<std::uint32_t>(dec), f);
      f.strip_trailing_zeros();
      if (f.int_len == 0 && f.frac_len == 0) break;
      const std::string_view whole = f.int_len == 0 ? std::string_view("0") : f.int_digits();
      const std::size_t size = sign + whole.size() + (f.frac_len ? 1 + f.frac_len : 0);
      if (static_cast<std::int64_t>(size) > w) continue;
      char* p = buf;
      if (neg) *p++ = '-';
      p = std::copy(whole.begin(), whole.end(), p);
      if (f.frac_len) {
        *p++ = '.';
        p = std::copy(f.frac_digits().begin(), f.frac_digits().end(), p);
      }
      return size;
    }
  }

  for (std::int64_t m = std::min<std::int64_t>(w, 14); m >= 0; --m) {
    std::int64_t shown_exp = e;
    small_fixed(d.digits, 0, static_cast<std::uint32_t>(m), f);
    if (f.int_len > 1) {
      small_fixed(d.digits, -1, static_cast<std::uint32_t>(m), f);
      shown_exp = e + 1;
    }
    f.strip_trailing_zeros();
    const std::int64_t mag = shown_exp < 0 ? -shown_exp : shown_exp;
    char mag_digits[24];
    const auto mag_end = std::to_chars(mag_digits, mag_digits + sizeof mag_digits, mag).ptr;
    const auto mag_len = static_cast<std::size_t>(mag_end - mag_digits);
    const std::size_t size =
        sign + f.int_len + (f.frac_len ? 1 + f.frac_len : 0) + 2 + (mag < 10 ? 1 : 0) + mag_len;
    if (static_cast<std::int64_t>(size) > w) continue;
    char* p = buf;
    if (neg) *p++ = '-';
    p = std::copy(f.int_digits().begin(), f.int_digits().end(), p);
    if (f.frac_len) {
      *p++ = '.';
      p = std::copy(f.frac_digits().begin(), f.frac_digits().end(), p);
    }
    *p++ = 'E';
    *p++ = shown_exp < 0 ? '-' : '+';
    if (mag < 10) *p++ = '0';
    std::copy(mag_digits, mag_end, p);
    return size;
  }
  return 0;
}

}  // namespace

std::optional<std::string> format_general_fit(double x, std::uint32_t width) {
  std::string out;
  if (!append_general_fit(out, x, width)) return std::nullopt;
  return out;
}

bool append_general_fit(std::string& out, double x, std::uint32_t width) {
  char buf[max_fit_width];
  const std::size_t n = general_fit(x, std::min(width, max_fit_width), buf);
  if (n == 0) return false;
  out.append(buf, n);
  return true;
}

bool append_text_general(std::string& out, double x, std::uint32_t width) {
  // Only numbers from 1e-9 up to 1e-4 write fixed notation there and scientific here; the rest
  // cost nothing more.
  const double mag = std::fabs(x);
  if (mag >= 1e-9 && mag < 1e-4) {
    const std::string whole = number_to_text(x);
    if (whole.size() <= width) {
      out += whole;
      return true;
    }
  }
  return append_general_fit(out, x, width);
}

}  // namespace quorvane
