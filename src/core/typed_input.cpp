// Typed input: numbers with thousands, currency and percent, fractions, times and dates.
#include "core/typed_input.h"

#include <array>
#include <cmath>
#include <string>

#include "core/num.h"
#include "core/text.h"

namespace quorvane {
namespace {

enum Code : std::size_t {
  YearFirst, MonthDayYear, DayMonYear, MonYear, DayMon, Thousands, ThousandsDec, Exponent, Percent, PercentDec,
  Currency, CurrencyDec, Fraction, HourMin, HourMinAmPm, HourMinSec, HourMinSecAmPm, Elapsed, DateTime,
};

std::string_view code(Code c) { return implied_format_codes[c]; }

bool contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Form C: sign and currency prefix, percent suffix, thousands groups, then a plain float.
std::optional<NumericText> parse_plain(std::string_view rest) {
  bool neg = false, sign_seen = false, currency = false, percent = false, thousands = false;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    neg = rest[0] == '-';
    sign_seen = true;
    rest = trim_start(rest.substr(1));
  }
  if (!rest.empty() && rest[0] == '$') {
    currency = true;
    rest = trim_start(rest.substr(1));
    if (!sign_seen && !rest.empty() && rest[0] == '-') {
      neg = true;
      rest.remove_prefix(1);
    }
  }
  if (rest.empty()) return std::nullopt;
  if (rest.back() == '%') {
    percent = true;
    rest = trim_end(rest.substr(0, rest.size() - 1));
    if (rest.empty()) return std::nullopt;
  }
  // Without separators the digits are read in place; only grouped text is copied.
  std::string buf;
  std::string_view joined = rest;
  if (contains(rest, ',')) {
    auto dot = rest.find('.');
    std::string_view int_part = rest.substr(0, dot);
    bool first = true;
    for (;;) {
      auto comma = int_part.find(',');
      std::string_view group = int_part.substr(0, comma);
      if (first ? (group.empty() || group.size() > 3) : group.size() != 3) return std::nullopt;
      buf += group;
      first = false;
      if (comma == std::string_view::npos) break;
      int_part.remove_prefix(comma + 1);
    }
    if (dot != std::string_view::npos) buf += rest.substr(dot);
    thousands = true;
    joined = buf;
  }
  if (joined.empty() || !((joined[0] >= '0' && joined[0] <= '9') || joined[0] == '.')) return std::nullopt;
  for (char c : joined)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
  auto v = parse_float(joined);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  double x = *v;
  if (percent) x /= 100;
  if (neg) x = -x;
  bool has_dot = contains(joined, '.');
  std::optional<std::string_view> fmt;
  if (currency)
    fmt = code(has_dot ? CurrencyDec : Currency);
  else if (percent)
    fmt = code(has_dot ? PercentDec : Percent);
  else if (contains(joined, 'e') || contains(joined, 'E'))
    fmt = code(Exponent);
  else if (thousands)
    fmt = code(has_dot ? ThousandsDec : Thousands);
  return NumericText{x, fmt};
}

// Form D: a whole number, one space, and a fraction.
std::optional<NumericText> parse_fraction(std::string_view text) {
  auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view whole = text.substr(0, space);
  bool neg = !whole.empty() && whole[0] == '-';
  while (!whole.empty() && whole[0] == '-') whole.remove_prefix(1);
  auto w = parse_float(whole);
  if (!w || !std::isfinite(*w)) return std::nullopt;
  std::string_view frac = trim(text.substr(space + 1));
  auto slash = frac.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto num = parse_float(frac.substr(0, slash));
  auto den = parse_float(frac.substr(slash + 1));
  if (!num || !den || *den == 0) return std::nullopt;
  double x = *w + *num / *den;
  return NumericText{neg ? -x : x, code(Fraction)};
}

std::optional<long long> integer(std::string_view s) { return parse_int64(s); }

// Two-digit years: below 30 is this century, the rest the last.
long long year_from(std::string_view text, long long value) {
  if (text.size() <= 2) return value < 30 ? value + 2000 : value + 1900;
  return value;
}

std::optional<DateText> make_date(DateSystem sys, long long y, long long m, long long d, Code c) {
  if (m < 1 || m > 12 || d < 1 || y < 1900) return std::nullopt;
  if (d > days_in_month(sys, y, static_cast<int>(m))) return std::nullopt;
  auto serial = serial_from_ymd(sys, y, m, d);
  if (!serial) return std::nullopt;
  return DateText{*serial, code(c)};
}

// The pieces of `s` between separators, up to four: no form reads more than three, so a text with
// more stops being split there (size 4 then means "more than three"). Nothing is allocated, since
// every cell of a CSV file goes through here, most of them plain text.
struct Pieces {
  std::array<std::string_view, 4> at;
  std::size_t size = 0;
  std::string_view& operator[](std::size_t i) { return at[i]; }
};

Pieces split_any(std::string_view s, std::string_view seps, bool skip_empty = false) {
  Pieces out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || contains(seps, s[i])) {
      if (!skip_empty || i > start) {
        out.at[out.size++] = s.substr(start, i - start);
        if (out.size == out.at.size()) break;
      }
      start = i + 1;
    }
  }
  return out;
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

std::optional<DateText> parse_date_words(std::string_view t, DateSystem sys) {
  Pieces words = split_any(t, " ,", true);
  if (words.size != 3) return std::nullopt;
  auto m0 = month_from_name(words[0]);
  auto i1 = integer(words[1]);
  auto i2 = integer(words[2]);
  if (m0 && i1 && i2) return make_date(sys, *i2, *m0, *i1, DayMonYear);
  auto i0 = integer(words[0]);
  auto m1 = month_from_name(words[1]);
  if (i0 && m1 && i2) return make_date(sys, *i2, *m1, *i0, DayMonYear);
  return std::nullopt;
}

// The classes of bytes quick_input tells apart.
enum ByteClass : std::uint8_t { Digit = 1, Point = 2, Space = 4, Separator = 8, High = 16, Other = 32 };

constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t k = Other;
    if (c >= '0' && c <= '9') k = Digit;
    else if (c == '.') k = Point;
    else if (c == ' ') k = Space;
    else if (c < ' ' || c == ',' || c == ':' || c == '/' || c == '-') k = Separator;
    else if (c >= 0x80) k = High;
    t[static_cast<std::size_t>(c)] = k;
  }
  return t;
}();

}  // namespace

std::optional<int> month_from_name(std::string_view text) {
  static constexpr std::string_view names[] = {"january", "february", "march",     "april",   "may",      "june",
                                               "july",    "august",   "september", "october", "november", "december"};
  // No name is longer than nine letters, and a longer text cannot be the start of one.
  if (text.size() < 3 || text.size() > 9) return std::nullopt;
  char buf[9];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    buf[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  const std::string_view lower(buf, text.size());
  for (int i = 0; i < 12; ++i)
    if (names[i].starts_with(lower)) return i + 1;
  return std::nullopt;
}

std::optional<TimeText> parse_time(std::string_view text) {
  std::string t = ascii_lower(trim(text));
  std::string_view body = t;
  bool ampm = false, pm = false;
  if (ends_with(body, "am") || ends_with(body, "pm")) {
    ampm = true;
    pm = body[body.size() - 2] == 'p';
    body.remove_suffix(2);
  } else if (ends_with(body, "a") || ends_with(body, "p")) {
    ampm = true;
    pm = body.back() == 'p';
    body.remove_suffix(1);
  }
  if (ampm) body = trim(body);
  Pieces parts = split_any(body, ":");
  if (parts.size > 3 || (!ampm && parts.size < 2)) return std::nullopt;
  double hms[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size; ++i) {
    if (parts[i].empty()) return std::nullopt;
    // Only the last field may carry a fraction ("10:30:15.5"); the fields before it are whole
    // numbers written in digits, so "23.:59" and "23:59.:0" are no times.
    if (i + 1 < parts.size && !all_digits(parts[i])) return std::nullopt;
    // No field of a time has five digits or more before its point: "23:10000" is a text,
    // while "23:9999" carries into the hours.
    if (parts[i].substr(0, parts[i].find('.')).size() >= 5) return std::nullopt;
    auto v = parse_float(parts[i]);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    hms[i] = *v;
  }
  // Two fields, the last with a point, are minutes and seconds ("23:59.5" is 23 minutes and 59.5
  // seconds), as the desktop application reads them; with AM or PM the first is still the hour.
  const bool minutes_first = !ampm && parts.size == 2 && parts[1].find('.') != std::string_view::npos;
  if (minutes_first) {
    hms[2] = hms[1];
    hms[1] = hms[0];
    hms[0] = 0;
  }
  double h = hms[0], m = hms[1], s = hms[2];
  if (!(m >= 0) || !(s >= 0) || !(h >= 0)) return std::nullopt;
  // A time of day carries a last field of 60 or more into the larger units ("0:90" is 1:30,
  // "0:59:99" is 1:00:39); a duration of a day or more ("25:30") takes its fields as written, and
  // a middle field never runs over.
  const bool carries = h < 24;
  if (!(m < 60) && !(parts.size == 2 && carries)) return std::nullopt;
  if (!(s < 60) && !carries) return std::nullopt;
  if (ampm) {
    if (!(h <= 12)) return std::nullopt;
    if (h == 12) h = 0;
    if (pm) h += 12;
  } else if (!(h < 10000)) {
    return std::nullopt;
  }
  const double value = (s + (m * 60 + h * 3600)) / 86400;
  if (!std::isfinite(value)) return std::nullopt;
  return TimeText{value, parts.size == 3 || minutes_first, ampm};
}

std::optional<DateText> parse_date(std::string_view text, DateSystem sys) {
  std::string_view t = trim(text);
  while (!t.empty() && t.back() == ',') t.remove_suffix(1);
  Pieces parts = split_any(t, "/-.");
  for (std::size_t i = 0; i < parts.size; ++i) parts[i] = trim(parts[i]);
  if (parts.size == 2) {
    auto a = integer(parts[0]);
    auto b = integer(parts[1]);
    if (a && b && *a >= 1 && *a <= 12) {
      if (*b >= 1 && *b <= 31) return make_date(sys, current_utc_year(), *a, *b, DayMon);
      if (parts[1].size() == 4) return make_date(sys, *b, *a, 1, MonYear);
    }
    auto mb = month_from_name(parts[1]);
    if (a && mb) return make_date(sys, current_utc_year(), *mb, *a, DayMon);
    auto ma = month_from_name(parts[0]);
    // A month name and a number that can be a day of that month is that day of the current year
    // ("Feb-01" is 1 February, as saved workbooks read it); any other number, or four digits, is
    // the year ("Feb-45", "Feb-2001").
    if (ma && b && parts[1].size() != 4 && *b >= 1) {
      const long long year = current_utc_year();
      if (*b <= days_in_month(sys, year, *ma)) return make_date(sys, year, *ma, *b, DayMon);
    }
    if (ma && b) return make_date(sys, year_from(parts[1], *b), *ma, 1, MonYear);
  } else if (parts.size == 3) {
    auto a = integer(parts[0]);
    auto b = integer(parts[1]);
    auto c = integer(parts[2]);
    if (a && b && c) {
      if (parts[0].size() == 4) return make_date(sys, *a, *b, *c, YearFirst);
      return make_date(sys, year_from(parts[2], *c), *a, *b, MonthDayYear);
    }
    auto mb = month_from_name(parts[1]);
    // A four-digit first part is the year: "2020-FEB-01" is read as saved workbooks read it.
    if (a && mb && c && parts[0].size() == 4) return make_date(sys, *a, *mb, *c, DayMonYear);
    if (a && mb && c) return make_date(sys, year_from(parts[2], *c), *mb, *a, DayMonYear);
  }
  return parse_date_words(t, sys);
}

std::optional<NumericText> parse_numeric(std::string_view text, DateSystem sys) {
  // Parentheses negate; peeled in a loop so deep nesting costs no stack.
  bool negate = false;
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = trim(text.substr(1, text.size() - 2));
    negate = !negate;
  }
  if (text.empty()) return std::nullopt;
  std::optional<NumericText> r = parse_plain(text);
  if (!r) r = parse_fraction(text);
  if (!r) {
    if (auto t = parse_time(text)) {
      Code c = t->value >= 1          ? Elapsed
               : t->has_seconds && t->has_ampm ? HourMinSecAmPm
               : t->has_seconds       ? HourMinSec
               : t->has_ampm          ? HourMinAmPm
                                      : HourMin;
      r = NumericText{t->value, code(c)};
    }
  }
  if (!r) {
    if (auto d = parse_date(text, sys)) r = NumericText{d->serial, d->format};
  }
  if (!r) {
    // A date before the space has at most three words, and either at most three pieces between
    // "/", "-" and "." or a first piece that is one number or month name. Once the text before the
    // space has more words and fails the other test, so does every longer start: the search stops
    // there instead of costing the square of the length of a long text.
    std::size_t marks = 0, words = 0, lead_words = 0, scanned = 0;
    bool in_word = false;
    for (std::size_t i = text.find(' '); i != std::string_view::npos; i = text.find(' ', i + 1)) {
      for (; scanned < i; ++scanned) {
        const char c = text[scanned];
        if (c == '/' || c == '-' || c == '.') ++marks;
        if (c == ' ' || c == ',') {
          in_word = false;
        } else if (!in_word && c > ' ' && c < 0x7f) {
          // Counted only with a printable character, which trimming never removes.
          in_word = true;
          ++words;
          if (marks == 0) ++lead_words;
        }
      }
      if (words > 3 && (marks > 2 || lead_words > 1)) break;
      auto d = parse_date(text.substr(0, i), sys);
      if (!d) continue;
      auto t = parse_time(text.substr(i + 1));
      if (!t) continue;
      r = NumericText{d->serial + t->value, code(DateTime)};
      break;
    }
  }
  if (r && negate) r->value = -r->value;
  return r;
}

std::optional<double> parse_number_text(std::string_view text) {
  auto r = parse_numeric(trim(text), DateSystem::D1900);
  if (!r) return std::nullopt;
  return r->value;
}

std::optional<double> formula_number_text(std::string_view text) {
  const std::string_view t = trim(text);
  auto r = parse_numeric(t, DateSystem::D1900);
  if (!r) return std::nullopt;
  // A year-first date reads only as the whole text: saved workbooks show " 2024-01-10 " as
  // #VALUE! in arithmetic, where " 10 " and "2024-01-10" read as numbers.
  if (t.size() != text.size() && r->format == code(YearFirst)) return std::nullopt;
  return r->value;
}

std::optional<Parsed> parse_input_rules(std::string_view text, DateSystem sys) {
  if (text.empty()) return Parsed{Value(), std::nullopt};
  if (text[0] == '\'') return Parsed{Value::text(text.substr(1)), std::nullopt};
  std::string_view t = trim(text);
  if (iequals_ascii(t, "true")) return Parsed{Value::boolean(true), std::nullopt};
  if (iequals_ascii(t, "false")) return Parsed{Value::boolean(false), std::nullopt};
  if (auto e = cell_error_parse(t)) return Parsed{Value::error(*e), std::nullopt};
  if (auto n = parse_numeric(t, sys)) {
    double x = n->value;
    if (!std::isfinite(x)) return Parsed{Value::error(CellError::Num), n->format};
    return Parsed{Value::number(unsigned_zero(x)), n->format};
  }
  return std::nullopt;
}

QuickInput quick_input(std::string_view text) {
  using Kind = QuickInput::Kind;
  if (text.empty()) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char first = p[0];
  const std::size_t sign = first == '-' || first == '+' ? 1 : 0;
  // One pass gathers the classes of the bytes after the first: digits, points, spaces, the
  // separators of dates, times, fractions and groups (with control bytes), bytes past ASCII.
  std::uint8_t rest = 0;
  for (std::size_t i = 1; i < n; ++i) rest |= byte_classes[p[i]];
  const std::uint8_t all = rest | byte_classes[first];
  const std::uint8_t body = sign ? rest : all;
  // A plain number: digits and at most one point after an optional sign, read as the rules
  // read it. One that does not read, or is not finite, goes to the rules, which try the other
  // forms.
  if ((body & ~(Digit | Point)) == 0 && (body & Digit) && n > sign) {
    std::size_t digits = 0, points = 0;
    std::uint64_t whole = 0;
    std::size_t after_point = 0;
    for (std::size_t i = sign; i < n; ++i) {
      if (p[i] == '.') {
        ++points;
        continue;
      }
      ++digits;
      whole = whole * 10 + (p[i] - '0');  // wraps past 19 digits, which are not used then
      after_point += points;
    }
    if (points > 1) return {};
    if (digits <= 15) {
      // Up to 15 digits are a whole number held exactly, and so is every power of ten up to
      // 10^22: one correctly rounded division gives the same double the full conversion does.
      static constexpr double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      double x = static_cast<double>(whole) / tens[after_point];
      if (first == '-') x = -x;
      return {Kind::Number, unsigned_zero(x)};
    }
    if (auto v = parse_float(text.substr(sign)); v && std::isfinite(*v)) {
      const double x = first == '-' ? -*v : *v;
      return {Kind::Number, unsigned_zero(x)};
    }
    return {};
  }
  // Past a first byte that is no space, the rules trim only the end.
  if (first <= ' ' || first >= 0x80 || first == '\'' || first == '#') return {};
  const unsigned char lower = first | 0x20;
  const bool letter = lower >= 'a' && lower <= 'z';
  if (lower == 't' || lower == 'f') {
    const std::string_view t = trim_end(text);
    if (iequals_ascii(t, "true")) return {Kind::Boolean, 1};
    if (iequals_ascii(t, "false")) return {Kind::Boolean, 0};
  }
  // Text with no digit reads as nothing else: every number, date and time needs one (a
  // spelled-out infinity is never finite, nor a valid hour), and error literals start with '#'.
  if (!(all & Digit)) return {Kind::Text, 0};
  // Text starting with a letter and holding no point or separator is no number (which starts
  // with a digit, point, sign, currency or parenthesis), no fraction (it needs "/"), no time
  // (it needs a colon, or a number before AM or PM, and no number starts with a letter) and no
  // date in pieces (between "/", "-" and ".").
  if (letter && !(all & (Point | Separator))) {
    if (!(all & Space)) return {Kind::Text, 0};
    // With spaces, only a date in words ("Jan 5 2020", perhaps with a time after it) can read
    // as a number, and it starts with a month's name. Spaces other than ASCII's are left to the
    // rules, whose trimming and splitting see them.
    if (!(all & High) && !month_from_name(text.substr(0, text.find(' ')))) return {Kind::Text, 0};
  }
  return {};
}

std::optional<Parsed> parse_input_typed(std::string_view text, DateSystem sys) {
  const QuickInput quick = quick_input(text);
  switch (quick.kind) {
    case QuickInput::Kind::Number: return Parsed{Value::number(quick.number), std::nullopt};
    case QuickInput::Kind::Boolean: return Parsed{Value::boolean(quick.number != 0), std::nullopt};
    case QuickInput::Kind::Text: return std::nullopt;
    case QuickInput::Kind::Undecided: break;
  }
  return parse_input_rules(text, sys);
}

Parsed parse_input(std::string_view text, DateSystem sys) {
  if (auto parsed = parse_input_typed(text, sys)) return std::move(*parsed);
  return {Value::text(text), std::nullopt};
}

}  // namespace quorvane
