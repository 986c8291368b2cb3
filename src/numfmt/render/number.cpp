// Number sections: digit placeholders, grouping, scaling, percent, scientific form and fractions.
#include "numfmt/render/number.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/num.h"
#include "numfmt/decimal.h"

namespace quorvane {
namespace {

// Per-call working state: one output text per token, literal replacements and insertions.
// Everything lives in a stack arena first, since a call would otherwise spend most of its time
// in the allocator; long codes spill over to the heap.
struct Work {
  std::array<std::byte, 3072> buffer;
  std::pmr::monotonic_buffer_resource arena{buffer.data(), buffer.size()};
  std::span<const FmtTok> toks;
  std::pmr::vector<std::string> out;
  // Sized only when used: literal replacements (fractions) and insertions (integer digits
  // without placeholders).
  std::pmr::vector<std::optional<std::string>> repl;
  std::pmr::vector<std::string> ins;
  explicit Work(std::span<const FmtTok> t) : toks(t), out(t.size(), &arena), repl(&arena), ins(&arena) {}
  void use_replacements() { repl.resize(toks.size()); }
  std::string& insertion(std::size_t i) {
    ins.resize(toks.size());
    return ins[i];
  }
  std::pmr::vector<std::size_t> digits(std::size_t begin, std::size_t end) {
    return digit_indices(toks, begin, end, &arena);
  }
};

char placeholder(std::span<const FmtTok> toks, std::size_t i) { return toks[i].get<FmtTok::Digit>()->ch; }

// What a placeholder shows when it gets no digit.
std::string_view empty_placeholder(char ch) { return ch == '0' ? "0" : ch == '?' ? " " : ""; }

std::size_t utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool has_digit_char(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<std::size_t> first_of(std::span<const FmtTok> toks) {
  for (std::size_t i = 0; i < toks.size(); ++i)
    if (toks[i].is<T>()) return i;
  return std::nullopt;
}

std::string group_thousands(std::string_view digits) {
  std::string r;
  r.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) r.push_back(',');
    r.push_back(digits[i]);
  }
  return r;
}

// Decimal digits of a whole non-negative number; empty for 0.
std::string whole_digits(double x) {
  if (!(x >= 1)) return {};
  if (x < 9007199254740992.0) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, saturating_cast<std::uint64_t>(x));
    return std::string(buf, r.ptr);
  }
  return fixed(x, 0).int_digits;
}

double round_half_away(double x) { return std::round(x); }

// Returns whether every digit shown is zero.
bool render_plain(Work& w, const Section& sec, double v) {
  const auto toks = w.toks;
  const std::size_t n = toks.size();
  // One pass finds the point, the marker and every placeholder; the three groups of
  // placeholders are then consecutive stretches of that list.
  std::optional<std::size_t> point, exp;
  auto all = w.digits(0, 0);
  all.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (toks[i].is<FmtTok::Digit>())
      all.push_back(i);
    else if (!point && toks[i].is<FmtTok::Point>())
      point = i;
    else if (!exp && toks[i].is<FmtTok::Exp>())
      exp = i;
  }
  const std::size_t int_end = point ? *point : exp ? *exp : n;
  const std::size_t dec_end = exp ? *exp : n;
  auto split = std::span<const std::size_t>(all);
  const auto below = [&](std::size_t limit) {
    return static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), limit) - all.begin());
  };
  const std::size_t n_int = below(int_end);
  const std::size_t n_dec_end = point ? below(dec_end) : n_int;
  const std::size_t n_exp_start = exp ? below(*exp) : all.size();
  const auto ints = split.first(n_int);
  const auto decs = split.subspan(n_int, n_dec_end - n_int);
  const auto exps = exp ? split.subspan(n_exp_start) : split.subspan(all.size());
  const auto d = static_cast<std::uint32_t>(decs.size());

  Fixed f;
  if (!exp) {
    f = fixed(v, d);
  } else {
    const std::int64_t k = std::max<std::int64_t>(1, static_cast<std::int64_t>(ints.size()));
    std::int64_t shown = 0;
    if (v == 0) {
      // Zero fills every whole-part placeholder of the mantissa with 0, "#" and "?" alike:
      // "|####.####|e-|#|" shows it as "|0000.|e|0|".
      f.int_digits.assign(ints.size(), '0');
      f.frac_digits.assign(d, '0');
    } else {
      const Decimal15 dec = decimal_digits(v);
      const std::int64_t e = dec.exp;
      shown = e - (((e % k) + k) % k);
      f = fixed_from_digits(dec.digits, static_cast<std::int32_t>(e - shown), d);
      if (static_cast<std::int64_t>(f.int_digits.size()) > k) {
        shown += k;
        f = fixed_from_digits(dec.digits, static_cast<std::int32_t>(e - shown), d);
      }
    }
    const auto& marker = *toks[*exp].get<FmtTok::Exp>();
    std::string& mark = w.out[*exp];
    mark = marker.upper ? "E" : "e";
    const std::string_view sign = shown < 0 ? "-" : marker.plus ? "+" : "";
    std::size_t zeros = 0;
    for (std::size_t i : exps) zeros += placeholder(toks, i) == '0';
    zeros = std::min<std::size_t>(zeros, 20);
    std::string digits = std::to_string(shown < 0 ? -shown : shown);
    if (digits.size() < zeros) digits.insert(0, zeros - digits.size(), '0');
    // The exponent's placeholders take its digits as the whole part's take the integer digits:
    // from the right, one each, the first taking the rest, so a literal written among them
    // stays where it was written (0E+0"x"0 shows 1234 as 1E+0x3).
    // The sign stands right before the digits, after any literal written between the marker and
    // them: "0e+|0" shows 123456.789 as "1e|+5".
    if (exps.empty()) {
      mark += sign;
      mark += digits;
    } else {
      // "?" pads with a space here as in the whole part, and the sign goes before the first
      // placeholder that shows anything, a padding space included: "#.#e+????" shows
      // 1.2345678E+142 as "1.2e+ 142".
      fill_int(toks, exps, digits, Grouping::None, ShowZero::No, w.out);
      for (std::size_t i : exps)
        if (!w.out[i].empty()) {
          w.out[i].insert(0, sign);
          break;
        }
    }
  }

  fill_int(toks, ints, f.int_digits, sec.thousands ? Grouping::Thousands : Grouping::None, ShowZero::No, w.out);
  if (ints.empty() && !f.int_digits.empty() && (point || exp))
    w.insertion(point ? *point : *exp) = sec.thousands ? group_thousands(f.int_digits) : f.int_digits;

  std::size_t last_nonzero = 0;
  bool any_nonzero = false;
  for (std::size_t i = 0; i < f.frac_digits.size(); ++i)
    if (f.frac_digits[i] != '0') {
      last_nonzero = i;
      any_nonzero = true;
    }
  for (std::size_t i = 0; i < decs.size(); ++i) {
    const bool shows_digit = any_nonzero && i <= last_nonzero && i < f.frac_digits.size();
    if (shows_digit)
      w.out[decs[i]].assign(1, f.frac_digits[i]);
    else
      w.out[decs[i]].assign(empty_placeholder(placeholder(toks, decs[i])));
  }
  if (point) w.out[*point] = ".";
  return !any_nonzero && (v == 0 || !exp) && f.int_digits.find_first_not_of('0') == std::string::npos;
}

// The fraction shown for 0 < f < 1e15 with q at most max_q. Continued fractions give the
// convergents; a cell shows the last one whose denominator fits, with no in-between fraction
// tried even when one lies closer (0.7 with one digit shows 2/3, not 5/7), which is what saved
// workbooks show. TEXT then tries the largest in-between (semiconvergent) fraction that fits and
// takes it when it lies strictly closer (3.14159 with two digits: 14/99 rather than 1/7).
void best_fraction(double f, std::uint64_t max_q, FractionChoice choice, double& p_out, double& q_out) {
  std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double b = f;
  for (int step = 0; step < 64; ++step) {
    const double a = std::floor(b);
    if (a > 1e15) break;
    const auto ai = saturating_cast<std::uint64_t>(a);
    std::uint64_t p, q;
    if (__builtin_mul_overflow(ai, p1, &p) || __builtin_add_overflow(p, p0, &p) ||
        __builtin_mul_overflow(ai, q1, &q) || __builtin_add_overflow(q, q0, &q) || q > max_q)
      break;
    p0 = p1;
    q0 = q1;
    p1 = p;
    q1 = q;
    if (b - a < 1e-12) break;
    b = 1 / (b - a);
  }
  if (q1 == 0) {  // nothing taken (cannot happen for f < 1e15, kept for safety)
    p_out = std::round(f);
    q_out = 1;
    return;
  }
  p_out = static_cast<double>(p1);
  q_out = static_cast<double>(q1);
  if (choice != FractionChoice::Closest) return;
  const std::uint64_t t = (max_q - q0) / q1;
  std::uint64_t sp, sq;
  if (__builtin_mul_overflow(t, p1, &sp) || __builtin_add_overflow(sp, p0, &sp) ||
      __builtin_mul_overflow(t, q1, &sq) || __builtin_add_overflow(sq, q0, &sq) || sq == 0)
    return;
  const double semi = static_cast<double>(sp) / static_cast<double>(sq);
  if (std::fabs(f - semi) < std::fabs(f - p_out / q_out)) {
    p_out = static_cast<double>(sp);
    q_out = static_cast<double>(sq);
  }
}

// A fraction keeps a negative number's sign even when it shows zero (-0.1 in "# ?/?" is "-0"),
// unlike the plain digits, as saved workbooks show.
void render_fraction(Work& w, const Section& sec, double v, FractionChoice choice) {
  const auto toks = w.toks;
  const std::size_t n = toks.size();
  const auto bar_at = first_of<FmtTok::Slash>(toks);
  w.use_replacements();
  if (!bar_at) return;
  const std::size_t bar = *bar_at;
  std::optional<std::size_t> last_before;
  for (std::size_t i = 0; i < bar; ++i)
    if (toks[i].is<FmtTok::Digit>()) last_before = i;
  if (!last_before) return;
  std::size_t num_start = *last_before;
  while (num_start > 0 && toks[num_start - 1].is<FmtTok::Digit>()) --num_start;
  const auto nums = w.digits(num_start, *last_before + 1);
  const auto ints = w.digits(0, num_start);
  const std::size_t int_end = ints.empty() ? num_start : ints.back() + 1;

  const bool fixed_den = bar + 1 < n && toks[bar + 1].is<FmtTok::Denom>();
  std::pmr::vector<std::size_t> dens(&w.arena);
  std::size_t den_end = bar + 1;
  double den_value = 0;
  if (fixed_den) {
    const std::string& digits = toks[bar + 1].get<FmtTok::Denom>()->digits;
    double dv = 0;
    for (char c : digits) dv = std::min(dv * 10 + (c - '0'), 1e9);
    den_value = dv;
    den_end = bar + 2;
  } else {
    std::size_t k = bar + 1;
    while (k < n && toks[k].is<FmtTok::Lit>()) ++k;
    std::size_t e = k;
    while (e < n && toks[e].is<FmtTok::Digit>()) dens.push_back(e++);
    den_end = e;
  }

  double whole = 0, f = v;
  if (!ints.empty()) {
    whole = std::floor(v);
    f = v - whole;
  }
  double p = 0, q = 1;
  if (fixed_den) {
    q = den_value;
    p = round_half_away(f * den_value);
    if (!std::isfinite(p)) p = std::numeric_limits<double>::max();
  } else {
    const std::size_t m = std::clamp<std::size_t>(dens.size(), 1, 7);
    std::uint64_t max_q = 1;
    for (std::size_t i = 0; i < m; ++i) max_q *= 10;
    max_q -= 1;
    if (f == 0) {
      p = 0;
      q = 1;
    } else if (f >= 1e15) {
      q = 1;
      p = round_half_away(f);
    } else {
      best_fraction(f, max_q, choice, p, q);
    }
  }
  if (!ints.empty() && p >= q) {
    // Here f < 1, so p and q are small whole numbers held exactly.
    const auto pi = saturating_cast<std::uint64_t>(p), qi = saturating_cast<std::uint64_t>(q);
    whole += static_cast<double>(pi / qi);
    p = static_cast<double>(pi % qi);
  }
  const std::string int_text = whole >= 1 ? fixed(whole, 0).int_digits : std::string();
  const Grouping grouping = sec.thousands ? Grouping::Thousands : Grouping::None;

  auto any_q = [&](std::span<const std::size_t> pos) {
    return std::any_of(pos.begin(), pos.end(), [&](std::size_t i) { return placeholder(toks, i) == '?'; });
  };
  if (!ints.empty()) {
    const bool num_has_zero =
        std::any_of(nums.begin(), nums.end(), [&](std::size_t i) { return placeholder(toks, i) == '0'; });
    if (p == 0 && !num_has_zero) {
      fill_int(toks, ints, int_text, grouping, ShowZero::Yes, w.out);
      const bool spaces = any_q(ints) || any_q(nums) || any_q(dens);
      blank_range(toks, int_end, den_end, spaces ? Blank::Spaces : Blank::Remove, w.out, w.repl);
      return;
    }
    const bool show_zero = int_text.empty() && p == 0 && placeholder(toks, ints.back()) != '#';
    fill_int(toks, ints, int_text, grouping, show_zero ? ShowZero::Yes : ShowZero::No, w.out);
    const bool int_shows =
        std::any_of(ints.begin(), ints.end(), [&](std::size_t i) { return has_digit_char(w.out[i]); });
    if (!int_shows) {
      const bool spaces = any_q(ints) || any_q(nums);
      blank_range(toks, int_end, num_start, spaces ? Blank::Spaces : Blank::Remove, w.out, w.repl);
    }
  }
  fill_int(toks, nums, whole_digits(p), Grouping::None, ShowZero::Yes, w.out);
  w.out[bar] = "/";
  const std::string q_text = whole_digits(q);
  if (fixed_den) {
    w.out[bar + 1] = q_text;
    return;
  }
  std::size_t zeros = 0;
  for (std::size_t i : dens) zeros += placeholder(toks, i) == '0';
  std::string text = q_text;
  if (text.size() < zeros) text.insert(0, zeros - text.size(), '0');
  std::size_t at = 0;
  for (std::size_t i = 0; i < dens.size(); ++i) {
    if (at < text.size()) {
      const std::size_t take = i + 1 == dens.size() ? text.size() - at : 1;
      w.out[dens[i]] = text.substr(at, take);
      at += take;
    } else {
      w.out[dens[i]] = std::string(empty_placeholder(placeholder(toks, dens[i])));
    }
  }
}

}  // namespace

std::pmr::vector<std::size_t> digit_indices(std::span<const FmtTok> tokens, std::size_t begin, std::size_t end,
                                            std::pmr::memory_resource* mem) {
  std::pmr::vector<std::size_t> r(mem);
  end = std::min(end, tokens.size());
  if (begin < end) r.reserve(end - begin);
  end = std::min(end, tokens.size());
  for (std::size_t i = begin; i < end; ++i)
    if (tokens[i].is<FmtTok::Digit>()) r.push_back(i);
  return r;
}

void fill_int(std::span<const FmtTok> tokens, std::span<const std::size_t> positions, std::string_view digits,
              Grouping grouping, ShowZero show_zero, std::span<std::string> outputs) {
  const std::size_t count = positions.size();
  std::size_t remaining = digits.size();
  std::size_t shown = 0;  // characters placed so far, counted from the right (units = 0)
  const bool group = grouping == Grouping::Thousands;
  // Each text is built right to left, then reversed.
  auto put = [&](std::string& rev, char c, bool space_separator) {
    if (group && shown > 0 && shown % 3 == 0) rev.push_back(space_separator ? ' ' : ',');
    rev.push_back(c);
    ++shown;
  };
  for (std::size_t r = count; r-- > 0;) {
    const std::size_t idx = positions[r];
    const char ch = placeholder(tokens, idx);
    std::string& text = outputs[idx];
    text.clear();
    const std::size_t take = r == 0 ? remaining : std::min<std::size_t>(remaining, 1);
    for (std::size_t k = 0; k < take; ++k) put(text, digits[--remaining], false);
    if (take == 0) {
      if (show_zero == ShowZero::Yes && r + 1 == count && digits.empty())
        put(text, '0', false);
      else if (ch == '0')
        put(text, '0', false);
      else if (ch == '?')
        put(text, ' ', true);
    }
    if (text.size() > 1) std::reverse(text.begin(), text.end());
  }
}

void blank_range(std::span<const FmtTok> tokens, std::size_t begin, std::size_t end, Blank how,
                 std::span<std::string> outputs, std::span<std::optional<std::string>> replacements) {
  const bool spaces = how == Blank::Spaces;
  end = std::min(end, tokens.size());
  for (std::size_t i = begin; i < end; ++i) {
    const FmtTok& t = tokens[i];
    if (const auto* lit = t.get<FmtTok::Lit>()) {
      replacements[i] = spaces ? std::string(utf8_chars(lit->text), ' ') : std::string();
    } else if (t.is<FmtTok::Digit>() || t.is<FmtTok::Slash>()) {
      outputs[i] = spaces ? " " : "";
    } else if (const auto* den = t.get<FmtTok::Denom>()) {
      outputs[i] = spaces ? std::string(den->digits.size(), ' ') : std::string();
    }
  }
}

Out render_number(const Section& section, double x, FractionChoice choice) {
  double v = std::fabs(x);
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(section.percent, 20); ++i) v *= 100;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(section.scale, 110); ++i) v /= 1000;
  if (!std::isfinite(v)) v = std::numeric_limits<double>::max();

  Work w(section.tokens);
  Out o;
  if (section.fraction)
    render_fraction(w, section, v, choice);
  else
    o.zero = render_plain(w, section, v);

  for (std::size_t i = 0; i < w.toks.size(); ++i) {
    if (i < w.ins.size()) o.text += w.ins[i];
    const FmtTok& t = w.toks[i];
    if (const auto* lit = t.get<FmtTok::Lit>()) {
      o.text += i < w.repl.size() && w.repl[i] ? *w.repl[i] : lit->text;
    } else if (t.is<FmtTok::Percent>()) {
      o.text += '%';
    } else if (const auto* fill = t.get<FmtTok::Fill>()) {
      o.mark_fill(fill->ch);
    } else if (t.is<FmtTok::Digit>() || t.is<FmtTok::Point>() || t.is<FmtTok::Exp>() || t.is<FmtTok::Slash>() ||
               t.is<FmtTok::Denom>()) {
      o.text += w.out[i];
    }
  }
  return o;
}

}  // namespace quorvane
