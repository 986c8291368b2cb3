// Pattern detection and the values each pattern gives its new cells.
#include "engine/fill/pattern.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/num.h"
#include "core/text.h"
#include "model/workbook.h"

namespace quorvane {
namespace {

using Lists = std::vector<std::vector<std::string>>;

// The order matters, because a list pattern counts along positions: Sunday is 0 and Saturday 6.
// lists() also cuts the first three letters of each name for the short forms, so both lists keep
// the same positions.
constexpr std::array<std::string_view, 7> day_names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> month_names = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};

// Powers of ten from 1e-323 to 1e308, each the double nearest the exact power; outside that
// range a power is 0 or infinite and the rounding leaves the number as it is.
constexpr int min_pow10 = -323;
constexpr int max_pow10 = 308;

// Built once, on the first call, and then shared. Each power is parsed from text such as "1e-5",
// because repeated multiplication would gather rounding errors. The entry for p sits at p -
// min_pow10, so 1e0 is at index 323.
const std::array<double, max_pow10 - min_pow10 + 1>& pow10_table() {
  static const auto table = [] {
    std::array<double, max_pow10 - min_pow10 + 1> t{};
    for (int p = min_pow10; p <= max_pow10; ++p) {
      const std::string text = "1e" + std::to_string(p);
      t[static_cast<std::size_t>(p - min_pow10)] = parse_float(text).value_or(0);
    }
    return t;
  }();
  return table;
}

double pow10(std::int64_t p) {
  if (p < min_pow10) return 0;
  if (p > max_pow10) return std::numeric_limits<double>::infinity();
  return pow10_table()[static_cast<std::size_t>(p - min_pow10)];
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Ignores case for ASCII letters only, and gives the first position when a list holds the same
// word twice.
std::optional<std::size_t> position_in(const std::vector<std::string>& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (iequals_ascii(list[i], text)) return i;
  return std::nullopt;
}

// A format code reads as a date when it has a lower-case "d" or "y", or "m" without "h".
bool date_code(std::string_view code) {
  // A "d" or "y" settles it at once, but an "m" has to wait for the end of the code, since an "h"
  // on either side of it makes it minutes: "mmm" is a date, "h:mm" is not.
  bool m = false, h = false;
  for (char c : code) {
    if (c == 'd' || c == 'y') return true;
    if (c == 'm') m = true;
    if (c == 'h') h = true;
  }
  return m && !h;
}

// Least squares over the positions 0 to n - 1, measured from their middle m. The ends it stores
// are points on the fitted line, not the cells' own numbers: 1, 2, 4 give a mean of 7/3 and a
// slope of 3/2, so the line ends at 3.83 and the next value is 5.33. Needs at least one number.
Pattern fit_line(std::span<const double> y) {
  const std::size_t n = y.size();
  const double m = static_cast<double>(n - 1) * 0.5;
  double sum = 0;
  for (double v : y) sum += v;
  const double mean = sum / static_cast<double>(n);
  double num = 0, den = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(i) - m;
    num += d * (y[i] - mean);
    den += d * d;
  }
  // den is 0 only for a single number, where the division would be 0/0.
  const double slope = den == 0 ? 0 : num / den;
  return Pattern{Pattern::Linear{mean + (static_cast<double>(n - 1) - m) * slope, mean - m * slope, slope}};
}

// The number format of the first cell alone decides whether the whole line counts as dates. A lone
// date goes on by one day, while a lone plain number is copied.
Pattern detect_numbers(std::span<const SourceCell> cells, std::span<const double> y, const Workbook& wb) {
  const StyleId style = cells[0].cell ? cells[0].cell->style : 0;
  const bool dates = date_code(wb.styles.get(style).num_fmt.text());
  if (y.size() == 1) {
    if (dates) return Pattern{Pattern::Linear{y[0], y[0], 1}};
    return Pattern{Pattern::Copy{}};
  }
  if (dates) {
    const auto a = datetime_from_serial(wb.date_system, y[0]);
    const auto b = datetime_from_serial(wb.date_system, y[1]);
    // Only the first two dates are compared. The same day in different months makes a month
    // series; 31 January and 28 February differ in their day and go to the line fit, as do two
    // cells on one date.
    if (a && b && a->day == b->day && (a->year != b->year || a->month != b->month)) {
      // 15 November 2023 and 15 February 2024 give 12 + (2 - 11) = 3 months.
      const std::int64_t step =
          (std::int64_t{b->year} - a->year) * 12 + (std::int64_t{b->month} - a->month);
      return Pattern{Pattern::Months{y.back(), y[0], step}};
    }
  }
  return fit_line(y);
}

bool has_lower(char32_t cp) { return (cp >= 'a' && cp <= 'z') || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_LOWERCASE); }
bool has_upper(char32_t cp) { return (cp >= 'A' && cp <= 'Z') || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE); }

// Lists are tried before numbered texts, so "Q4" is followed by "Q1", while "Item 4", which is in
// no built-in list, is followed by "Item 5". The first list holding every text wins.
Pattern detect_texts(std::span<const std::string_view> texts, const Workbook& wb) {
  const Lists all = fill::lists(wb.custom_lists);
  for (const auto& list : all) {
    std::vector<std::size_t> at;
    at.reserve(texts.size());
    for (std::string_view t : texts) {
      auto pos = position_in(list, t);
      if (!pos) break;
      at.push_back(*pos);
    }
    // A text missing from the list ended the loop early and left fewer positions than texts.
    if (at.size() != texts.size()) continue;
    Pattern::List out;
    out.words = list;
    out.first = at.front();
    out.last = at.back();
    // Taken from the first two texts only, and negative when they run backwards: "Wed", "Tue"
    // gives 2 - 3 = -1.
    out.step = texts.size() >= 2 ? static_cast<std::int64_t>(at[1]) - static_cast<std::int64_t>(at[0]) : 1;
    bool letter = false, lower = false, upper = false;
    for (char32_t cp : CodePoints(texts[0])) {
      letter = letter || is_alphabetic(cp);
      lower = lower || has_lower(cp);
      upper = upper || has_upper(cp);
    }
    // The letter case of the first text is carried to the new words: "MON" leads to "TUE", "mon"
    // to "tue", and "Mon" to the list's own spelling. A one-byte text such as "A" does not count
    // as all capitals.
    out.all_capitals = letter && !lower && texts[0].size() != 1;
    out.no_capitals = !upper;
    return Pattern{std::move(out)};
  }
  std::vector<fill::NumSplit> splits;
  splits.reserve(texts.size());
  for (std::string_view t : texts) {
    auto s = fill::split_num(t);
    if (!s) return Pattern{Pattern::Copy{}};
    // Texts count as one series only if they differ in nothing but the number: "A1", "B2" is
    // copied.
    if (!splits.empty() && (s->prefix != splits[0].prefix || s->suffix != splits[0].suffix))
      return Pattern{Pattern::Copy{}};
    splits.push_back(std::move(*s));
  }
  Pattern::TextNumber out;
  out.prefix = splits[0].prefix;
  out.suffix = splits[0].suffix;
  out.first = splits[0].number;
  out.last = splits.back().number;
  out.step = splits.size() >= 2
                 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(splits[1].number) -
                                             static_cast<std::uint64_t>(splits[0].number))
                 : 1;
  out.width = splits[0].width;
  return Pattern{std::move(out)};
}

// Signed 64-bit base + f × step, wrapping around on overflow.
std::int64_t wrap_line(std::int64_t base, std::int64_t f, std::int64_t step) {
  // Worked out in unsigned arithmetic, because signed overflow is undefined in C++.
  const std::uint64_t v = static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(f) * static_cast<std::uint64_t>(step);
  return static_cast<std::int64_t>(v);
}

}  // namespace

// Needs at least one cell, as the detectors read the first. One formula makes the whole line a
// copy, and so does a blank cell or a mix of numbers and texts.
Pattern Pattern::detect(std::span<const SourceCell> cells, const Workbook& wb) {
  bool numbers = true, texts = true;
  for (const SourceCell& c : cells) {
    if (c.cell && c.cell->formula) return Pattern{Copy{}};
    const bool stored = c.cell != nullptr;
    numbers = numbers && stored && c.cell->value.is_number();
    texts = texts && stored && c.cell->value.is_text();
  }
  if (numbers) {
    std::vector<double> y;
    y.reserve(cells.size());
    for (const SourceCell& c : cells) y.push_back(c.cell->value.as_number());
    return detect_numbers(cells, y, wb);
  }
  if (texts) {
    std::vector<std::string_view> t;
    t.reserve(cells.size());
    // These views borrow from the cells; the pattern made from them holds strings of its own.
    for (const SourceCell& c : cells) t.push_back(c.cell->value.as_text());
    return detect_texts(t, wb);
  }
  return Pattern{Copy{}};
}

// No value means that fill() writes the source cell's value instead.
std::optional<Value> Pattern::value(bool forwards, std::uint64_t k, DateSystem sys) const {
  // k counts cells of one sheet line, so k + 1 always fits.
  const std::int64_t f = forwards ? static_cast<std::int64_t>(k + 1) : -static_cast<std::int64_t>(k + 1);
  return std::visit(
      [&](const auto& p) -> std::optional<Value> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Copy>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<P, Linear>) {
          const double base = forwards ? p.last : p.first;
          return fill::rounded_value(base + static_cast<double>(f) * p.step);
        } else if constexpr (std::is_same_v<P, TextNumber>) {
          const std::int64_t v = wrap_line(forwards ? p.last : p.first, f, p.step);
          // The sign is dropped, so filling backwards from "Item 1" gives "Item 0", then "Item 1"
          // again. Negating as unsigned also holds for the lowest 64-bit value.
          const std::uint64_t magnitude = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
          std::string digits = std::to_string(magnitude);
          std::string out = p.prefix;
          if (digits.size() < p.width) out.append(p.width - digits.size(), '0');
          out += digits;
          out += p.suffix;
          return Value::text(std::move(out));
        } else if constexpr (std::is_same_v<P, List>) {
          const auto count = static_cast<std::int64_t>(p.words.size());
          const std::int64_t at = wrap_line(static_cast<std::int64_t>(forwards ? p.last : p.first), f, p.step);
          // The remainder takes the sign of the dividend: one step back from Sunday is -1, which
          // becomes 6, Saturday. count is not 0, since a list matched at least one text.
          std::int64_t r = at % count;
          if (r < 0) r += count;
          const std::string& word = p.words[static_cast<std::size_t>(r)];
          if (p.all_capitals) return Value::text(to_upper_full(word));
          if (p.no_capitals) return Value::text(to_lower_full(word));
          return Value::text(word);
        } else {
          // Counting from a fixed date keeps a shortened day from sticking: from 31 March in steps
          // of 2 months, the third new cell is 30 September but the fifth is 31 January.
          std::int64_t months = 0;
          if (__builtin_mul_overflow(f, p.step, &months)) return std::nullopt;
          auto serial = fill::add_months_clamped(sys, forwards ? p.last : p.first, months);
          if (!serial) return std::nullopt;
          return fill::rounded_value(*serial);
        }
      },
      kind);
}

namespace fill {

// Splits around the last run of digits: "A1B22C" becomes "A1B", 22 and "C". Gives none without
// digits or when the number does not fit a signed 64-bit integer.
std::optional<NumSplit> split_num(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && !is_ascii_digit(text[end - 1])) --end;
  if (end == 0) return std::nullopt;
  std::size_t start = end;
  while (start > 0 && is_ascii_digit(text[start - 1])) --start;
  std::uint64_t value = 0;
  constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (std::size_t i = start; i < end; ++i) {
    const auto d = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, so value * 10 + d cannot pass the limit.
    if (value > (limit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  NumSplit out;
  out.prefix = std::string(text.substr(0, start));
  out.number = static_cast<std::int64_t>(value);
  out.suffix = std::string(text.substr(end));
  // Only a leading zero fixes the width: "007" has width 3 and leads to "008", while "7" has width
  // 1 and gets no padding.
  out.width = text[start] == '0' ? static_cast<std::uint32_t>(end - start) : 1;
  return out;
}

// Custom lists come first, so they win over the built-in ones in detect_texts(). "May" stands in
// both month lists, and as the short one comes earlier, it leads to "Jun".
Lists lists(const Lists& custom) {
  Lists out = custom;
  std::vector<std::string> short_days, days, short_months, months;
  for (std::string_view d : day_names) {
    short_days.emplace_back(d.substr(0, 3));
    days.emplace_back(d);
  }
  for (std::string_view m : month_names) {
    short_months.emplace_back(m.substr(0, 3));
    months.emplace_back(m);
  }
  out.push_back(std::move(short_days));
  out.push_back(std::move(days));
  out.push_back(std::move(short_months));
  out.push_back(std::move(months));
  out.push_back({"Q1", "Q2", "Q3", "Q4"});
  return out;
}

std::optional<double> add_months_clamped(DateSystem sys, double serial, std::int64_t months) {
  const auto parts = datetime_from_serial(sys, serial);
  if (!parts) return std::nullopt;
  std::int64_t total = 0;
  // Months are counted from year 0: 31 January 2024 plus 1 is 24289, which splits into year 2024
  // and month index 1, and the day is then cut to 29.
  if (__builtin_add_overflow(std::int64_t{parts->year} * 12 + (parts->month - 1), months, &total)) return std::nullopt;
  std::int64_t year = total / 12;
  std::int64_t month0 = total % 12;
  // Division rounds towards zero, so a negative total needs its month moved into 0 to 11 and its
  // year lowered by one.
  if (month0 < 0) {
    month0 += 12;
    --year;
  }
  if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  // The serial reader takes years below 1900 as offsets from 1900; such dates have no serial here.
  if (year < 1900) return std::nullopt;
  const int month = static_cast<int>(month0) + 1;
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int length = lengths[month - 1];
  if (month == 2 && is_leap_year(year)) length = 29;
  const std::int64_t day = std::min<std::int64_t>(parts->day, length);
  return serial_from_ymd(sys, year, month, day);
}

// Rounds to 15 significant digits, which hides binary noise: 0.30000000000000004 has exponent -1,
// is scaled by 1e15, rounded and divided back to 0.3. An overflowed number becomes a #NUM! error.
Value rounded_value(double x) {
  if (!std::isfinite(x)) return Value::error(CellError::Num);
  // Zero has no finite logarithm, so it leaves early; a negative zero becomes a plain one.
  if (x == 0) return Value::number(0.0);
  const double e = std::floor(std::log10(std::fabs(x)));
  const std::int64_t exponent = saturating_cast<std::int32_t>(e);
  const double s = pow10(14 - exponent);
  // Below about 1e-294 the scale is infinite, and the number stays as it is.
  if (s != 0 && std::isfinite(s)) x = std::round(x * s) / s;
  if (x == 0) return Value::number(0.0);
  return Value::number(x);
}

}  // namespace fill
}  // namespace quorvane
