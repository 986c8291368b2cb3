// Number, count, date and duration texts of OpenDocument cells, read without locale or spaces.
#include "formats/ods/ods_values.h"

#include <charconv>
#include <cstddef>

#include "core/date.h"

namespace quorvane::ods {
namespace {

constexpr double max_serial = 2'958'465.0;  // 9999-12-31 in the 1900 system

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digit_run(std::string_view s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && is_digit(s[j])) ++j;
  return j - i;
}

// The shape of a decimal text: [sign] int [. frac] [e [sign] exp], positions of its parts.
struct Shape {
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  std::int64_t exponent = 0;  // saturated far beyond any double's range
};

std::optional<Shape> shape_of(std::string_view s, bool signs_and_exponent) {
  Shape out;
  std::size_t i = 0;
  if (signs_and_exponent && i < s.size() && (s[i] == '+' || s[i] == '-')) {
    out.negative = s[i] == '-';
    ++i;
  }
  std::size_t n = digit_run(s, i);
  out.int_digits = s.substr(i, n);
  i += n;
  if (i < s.size() && s[i] == '.') {
    ++i;
    n = digit_run(s, i);
    out.frac_digits = s.substr(i, n);
    i += n;
    if (!signs_and_exponent && (out.int_digits.empty() || out.frac_digits.empty())) return std::nullopt;
  }
  if (out.int_digits.empty() && out.frac_digits.empty()) return std::nullopt;
  if (signs_and_exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    n = digit_run(s, i);
    if (n == 0) return std::nullopt;
    std::int64_t e = 0;
    for (std::size_t k = i; k < i + n; ++k) e = e < 1'000'000'000 ? e * 10 + (s[k] - '0') : e;
    out.exponent = neg ? -e : e;
    i += n;
  }
  if (i != s.size()) return std::nullopt;
  return out;
}

// The power of ten of the first significant digit; none when every digit is zero.
std::optional<std::int64_t> magnitude(const Shape& sh) {
  std::size_t lead = 0;
  while (lead < sh.int_digits.size() && sh.int_digits[lead] == '0') ++lead;
  if (lead < sh.int_digits.size()) return sh.exponent + static_cast<std::int64_t>(sh.int_digits.size() - lead) - 1;
  std::size_t zeros = 0;
  while (zeros < sh.frac_digits.size() && sh.frac_digits[zeros] == '0') ++zeros;
  if (zeros == sh.frac_digits.size()) return std::nullopt;
  return sh.exponent - static_cast<std::int64_t>(zeros) - 1;
}

std::optional<double> read_shaped(std::string_view s, bool signs_and_exponent) {
  const auto sh = shape_of(s, signs_and_exponent);
  if (!sh) return std::nullopt;
  // from_chars takes no "+" and reads no hexadecimal or special values in the general format,
  // and the shape above has already ruled those texts out.
  std::string_view body = s;
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Out of range both ways: only the underflow has a value, zero with the text's sign.
    const auto mag = magnitude(*sh);
    if (mag && *mag >= 0) return std::nullopt;
    return sh->negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  if (!(v - v == 0)) return std::nullopt;  // keeps finite values only
  return v;
}

// Exactly `n` digits at s[at]; their value.
std::optional<int> fixed_digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (!is_digit(s[k])) return std::nullopt;
    v = v * 10 + (s[k] - '0');
  }
  return v;
}

int month_length(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Seconds since midnight of "HH:MM:SS" or "HH:MM:SS.fff".
std::optional<double> time_of_day(std::string_view t) {
  if (t.size() < 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  const auto h = fixed_digits(t, 0, 2);
  const auto m = fixed_digits(t, 3, 2);
  const std::string_view sec = t.substr(6);
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  if (sec.size() > 2 && sec[2] != '.') return std::nullopt;  // two digits before any fraction
  if (!fixed_digits(sec, 0, 2)) return std::nullopt;
  const auto s = decimal(sec);
  if (!s || !(*s < 60)) return std::nullopt;
  return *h * 3600.0 + *m * 60.0 + *s;
}

// Whole digits before `unit` at s[i]; advances i past the unit. Absent when the unit is not next.
std::optional<double> duration_field(std::string_view s, std::size_t& i, char unit, bool fraction) {
  std::size_t j = i;
  while (j < s.size() && (is_digit(s[j]) || (fraction && s[j] == '.'))) ++j;
  if (j == i || j >= s.size() || s[j] != unit) return std::nullopt;
  const std::string_view digits = s.substr(i, j - i);
  const auto v = fraction ? decimal(digits) : read_shaped(digits, false);
  if (!v) return std::nullopt;
  i = j + 1;
  return v;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) { return read_shaped(text, true); }

std::optional<double> decimal(std::string_view text) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  return read_shaped(text, false);
}

Result<std::uint32_t, IoError> positive(std::optional<std::string_view> text, std::uint32_t bound) {
  if (!text) return std::uint32_t{1};
  std::string_view s = *text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto invalid = [] { return Err{IoError::invalid("invalid ODS repeat or span count")}; };
  if (s.empty()) return invalid();
  std::uint64_t v = 0;
  for (const char c : s) {
    if (!is_digit(c)) return invalid();
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFF'FFFFull) return invalid();
  }
  if (v == 0 || v > bound) return Err{IoError::too_large("ODS repeat or span exceeds worksheet bounds")};
  return static_cast<std::uint32_t>(v);
}

std::optional<DateValue> parse_date(std::string_view text) {
  const std::size_t t = text.find('T');
  const std::string_view date = text.substr(0, t);
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto y = fixed_digits(date, 0, 4);
  const auto m = fixed_digits(date, 5, 2);
  const auto d = fixed_digits(date, 8, 2);
  if (!y || !m || !d || *y < 1900 || *m < 1 || *m > 12 || *d < 1 || *d > month_length(*y, *m)) return std::nullopt;
  const auto serial = serial_from_ymd(DateSystem::D1900, *y, *m, *d);
  if (!serial) return std::nullopt;
  if (t == std::string_view::npos) return DateValue{*serial, false};
  const auto secs = time_of_day(text.substr(t + 1));
  if (!secs) return std::nullopt;
  return DateValue{*serial + *secs / 86'400.0, true};
}

std::optional<double> parse_duration(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  if (i >= text.size() || text[i] != 'P') return std::nullopt;
  ++i;
  double days = 0;
  bool any = false;
  if (auto d = duration_field(text, i, 'D', false)) {
    days = *d;
    any = true;
  }
  double seconds = 0;
  if (i < text.size()) {
    if (text[i] != 'T') return std::nullopt;
    ++i;
    bool timed = false;
    if (auto h = duration_field(text, i, 'H', false)) seconds += *h * 3600.0, timed = true;
    if (auto m = duration_field(text, i, 'M', false)) seconds += *m * 60.0, timed = true;
    if (auto s = duration_field(text, i, 'S', true)) seconds += *s, timed = true;
    if (!timed || i != text.size()) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  const double total = days + seconds / 86'400.0;
  if (!(total <= max_serial)) return std::nullopt;  // also refuses infinity and NaN
  return negative ? -total : total;
}

}  // namespace quorvane::ods
