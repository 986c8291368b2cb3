// Date and time sections: calendar parts, clock parts, elapsed time and AM/PM markers.
#include "numfmt/render/date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/num.h"
#include "numfmt/decimal.h"

namespace quorvane {
namespace {

constexpr std::array<std::string_view, 12> month_names = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> weekday_names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};

constexpr std::int64_t ms_per_day = 86'400'000;

// Appends n in decimal, zero-padded on the left to `width` digits (at most 20).
void put_number(std::string& out, std::int64_t n, std::size_t width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  const auto len = static_cast<std::size_t>(r.ptr - buf);
  width = std::min<std::size_t>(width, 20);
  if (len < width) out.append(width - len, '0');
  out.append(buf, len);
}

// Plain for a count of 1, padded to the count otherwise.
void put_counted(std::string& out, std::int64_t n, std::uint8_t count) { put_number(out, n, count <= 1 ? 0 : count); }

// Hours and seconds pad to two digits at most: "hhh" and "sss" show what "hh" and "ss" show.
std::uint8_t clock_count(std::uint8_t n) { return std::min<std::uint8_t>(n, 2); }

// Days of elapsed time whose milliseconds still fit a 64-bit count.
constexpr double max_duration_days = 1e11;

// The largest elapsed unit of the section: 3 hours, 2 minutes, 1 seconds, 0 none.
int elapsed_unit(const Section& section) {
  int unit = 0;
  for (const FmtTok& t : section.tokens) {
    const auto* dt = t.get<FmtTok::Dt>();
    if (!dt) continue;
    if (dt->part == DtPart::ElapsedHours) unit = std::max(unit, 3);
    if (dt->part == DtPart::ElapsedMinutes) unit = std::max(unit, 2);
    if (dt->part == DtPart::ElapsedSeconds) unit = std::max(unit, 1);
  }
  return unit;
}

}  // namespace

bool shows_elapsed(const Section& section) { return elapsed_unit(section) != 0; }

bool lone_elapsed(const Section& section) {
  int parts = 0;
  for (const FmtTok& t : section.tokens)
    if (t.is<FmtTok::Dt>()) ++parts;
  return parts == 1 && elapsed_unit(section) != 0;
}

std::optional<Out> render_date(const Section& section, double x, DateSystem sys) {
  if (!std::isfinite(x) || x < 0) return std::nullopt;

  int sub = -1;  // largest SubSecond count, -1 without one
  bool needs_calendar = false;
  bool twelve_hour = false;
  for (const FmtTok& t : section.tokens) {
    const auto* dt = t.get<FmtTok::Dt>();
    if (!dt) continue;
    switch (dt->part) {
      case DtPart::SubSecond: sub = std::max<int>(sub, dt->count); break;
      case DtPart::Year:
      case DtPart::Month:
      case DtPart::Day: needs_calendar = true; break;
      case DtPart::AmPm:
      case DtPart::AP: twelve_hour = true; break;
      default: break;
    }
  }
  // Beside an elapsed part, a plain part of the same unit repeats the elapsed count
  // ("[h] ... h" shows the total hours twice); smaller units stay within their larger one.
  const int elapsed = elapsed_unit(section);
  // A duration is no date: elapsed time without a calendar part goes on past the last day a date
  // can show ("[h]" shows 2958466 as 71003184), as far as its milliseconds count exactly.
  const bool duration = elapsed != 0 && !needs_calendar;
  if (x >= (duration ? max_duration_days : 2'958'466.0)) return std::nullopt;
  const double unit = sub < 0 ? 1000 : sub == 1 ? 100 : sub == 2 ? 10 : 1;
  const double day_floor = std::floor(x);
  // round() rounds halves away from zero.
  std::int64_t t = saturating_cast<std::int64_t>(unit * std::round((x - day_floor) * 86'400'000.0 / unit));
  std::int64_t d = saturating_cast<std::int64_t>(day_floor);
  if (t >= ms_per_day) {
    d += 1;
    t -= ms_per_day;
  }

  DateParts cal;
  if (needs_calendar) {
    auto parts = datetime_from_serial(sys, static_cast<double>(d));
    if (!parts) return std::nullopt;
    cal = *parts;
  }
  const std::int64_t hour = t / 3'600'000;
  const std::int64_t minute = (t / 60'000) % 60;
  const std::int64_t second = (t / 1000) % 60;
  const std::int64_t millis = t % 1000;
  const std::int64_t total = d * ms_per_day + t;
  const bool before_noon = t < 43'200'000;

  Out o;
  std::string& s = o.text;
  for (const FmtTok& tok : section.tokens) {
    if (const auto* lit = tok.get<FmtTok::Lit>()) {
      s += lit->text;
      continue;
    }
    if (const auto* fill = tok.get<FmtTok::Fill>()) {
      o.mark_fill(fill->ch);
      continue;
    }
    if (tok.is<FmtTok::General>()) {
      s += format_general_fit(x, 11).value_or("###########");
      continue;
    }
    const auto* dt = tok.get<FmtTok::Dt>();
    if (!dt) continue;
    const std::uint8_t n = dt->count;
    switch (dt->part) {
      case DtPart::Year:
        if (n <= 2)
          put_number(s, cal.year % 100, 2);
        else
          put_number(s, cal.year, 4);
        break;
      case DtPart::Month: {
        const std::string_view name = month_names[static_cast<std::size_t>(std::clamp(cal.month, 1, 12) - 1)];
        if (n <= 2)
          put_counted(s, cal.month, n);
        else if (n == 3)
          s += name.substr(0, 3);
        else if (n == 5)
          s += name.substr(0, 1);
        else
          s += name;
        break;
      }
      case DtPart::Day:
        if (n <= 2)
          put_counted(s, cal.day, n);
        else if (n == 3)
          s += weekday_names[static_cast<std::size_t>(std::clamp(cal.weekday, 0, 6))].substr(0, 3);
        else
          s += weekday_names[static_cast<std::size_t>(std::clamp(cal.weekday, 0, 6))];
        break;
      case DtPart::Hour: {
        std::int64_t h = hour;
        if (twelve_hour) {
          h %= 12;
          if (h == 0) h = 12;
        }
        put_counted(s, elapsed == 3 ? total / 3'600'000 : h, clock_count(n));
        break;
      }
      case DtPart::Minute: put_counted(s, elapsed == 2 ? total / 60'000 : minute, n); break;
      case DtPart::Second: put_counted(s, elapsed == 1 ? total / 1000 : second, clock_count(n)); break;
      case DtPart::SubSecond: {
        char ms[3] = {static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                      static_cast<char>('0' + millis % 10)};
        s += '.';
        s.append(ms, std::min<std::size_t>(n, 3));
        if (n > 3) s.append(n - 3u, '0');
        break;
      }
      case DtPart::ElapsedHours: put_counted(s, total / 3'600'000, n); break;
      case DtPart::ElapsedMinutes: put_counted(s, total / 60'000, n); break;
      case DtPart::ElapsedSeconds: put_counted(s, total / 1000, n); break;
      case DtPart::AmPm: s += before_noon ? "AM" : "PM"; break;
      case DtPart::AP: s += before_noon ? dt->first : dt->second; break;
    }
  }
  return o;
}

}  // namespace quorvane
