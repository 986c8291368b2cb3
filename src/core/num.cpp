// Exact float text through std::to_chars and strict float reading through std::from_chars.
#include "core/num.h"

#include <charconv>
#include <system_error>

namespace quorvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string to_chars_text(double x, std::chars_format fmt, int precision) {
  // Keeps the unsigned size computed below from wrapping.
  if (precision < 0) precision = 0;
  // Fixed notation of 1e308 needs 309 integer digits; the sign, point and decimals come on top.
  std::string buf(static_cast<std::size_t>(precision) + 330, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, fmt, precision);
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  return buf;
}

}  // namespace

std::string shortest_text(double x) {
  // Ample room: the shortest form of a double needs at most 24 characters, as in
  // "-1.7976931348623157e+308".
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string fixed_text(double x, int decimals) { return to_chars_text(x, std::chars_format::fixed, decimals); }

std::string scientific_text(double x, int decimals) {
  return to_chars_text(x, std::chars_format::scientific, decimals);
}

std::optional<double> parse_float(std::string_view s) {
  std::size_t i = 0;
  bool neg = false;
  // The sign is taken off here because from_chars refuses a '+'; a second sign then fails the
  // checks on body.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string_view body = s.substr(i);
  if (body.empty()) return std::nullopt;
  if (!is_digit(body[0]) && body[0] != '.') {
    // Setting bit 0x20 lowers an ASCII letter, so w must be given in lower case.
    auto eq = [&](std::string_view w) {
      if (body.size() != w.size()) return false;
      for (std::size_t k = 0; k < w.size(); ++k)
        if ((body[k] | 0x20) != w[k]) return false;
      return true;
    };
    if (eq("inf") || eq("infinity"))
      return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // A sign before "nan" is accepted and dropped.
    if (eq("nan")) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
  }
  // Check the whole syntax ourselves: from_chars would stop early or accept more.
  std::size_t k = 0, digits = 0;
  long long lead = 0;  // decimal position of the first significant digit, for overflow
  bool seen_point = false, seen_nonzero = false;
  for (; k < body.size(); ++k) {
    char c = body[k];
    if (is_digit(c)) {
      ++digits;
      if (!seen_nonzero && c != '0') {
        seen_nonzero = true;
      }
      // The value is 0.DIGITS times 10^lead, with DIGITS starting at the first nonzero digit:
      // "123.4" gives 3 and "0.001" gives -2.
      if (seen_nonzero && !seen_point) ++lead;
      if (!seen_nonzero && seen_point) --lead;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  // Refuses "." and ".e5", which have a point but no digit.
  if (digits == 0) return std::nullopt;
  long long exp = 0;
  if (k < body.size()) {
    // A second point also ends the loop above, so "1.2.3" is refused here.
    if (body[k] != 'e' && body[k] != 'E') return std::nullopt;
    ++k;
    bool eneg = false;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) eneg = body[k++] == '-';
    std::size_t estart = k;
    // Every digit is consumed, but exp stops growing once it reaches 100000, so a very long
    // exponent cannot overflow it.
    for (; k < body.size() && is_digit(body[k]); ++k)
      if (exp < 100000) exp = exp * 10 + (body[k] - '0');
    // Refuses an exponent without digits ("1e+") and anything after it ("1e5x").
    if (k == estart || k != body.size()) return std::nullopt;
    if (eneg) exp = -exp;
  }
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // The same error code reports overflow and underflow, so the magnitude decides: "1e400" has 1
    // + 400 > 0 and gives infinity, "0.001e-400" has -2 - 400 and gives 0.
    v = seen_nonzero && lead + exp > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // Negating last keeps the sign of zero: "-0" gives -0.
  return neg ? -v : v;
}

std::optional<long long> parse_int64(std::string_view s) {
  std::size_t start = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // Catches the empty text as well as a lone sign, so s[0] below exists.
  if (start == s.size()) return std::nullopt;
  // Also stops "+-5", which would otherwise read as -5 once the '+' is removed.
  for (std::size_t k = start; k < s.size(); ++k)
    if (!is_digit(s[k])) return std::nullopt;
  // from_chars takes a '-' but not a '+', and reports overflow.
  std::string_view body = s[0] == '+' ? s.substr(1) : s;
  long long v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, 10);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return v;
}

}  // namespace quorvane
