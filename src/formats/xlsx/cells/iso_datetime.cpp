// ISO 8601 date-time text: the date through serial_from_ymd, the time as a day fraction.
#include "formats/xlsx/cells/iso_datetime.h"

#include <cstdint>

#include "formats/package/xml.h"

namespace quorvane {
namespace {

std::optional<std::int64_t> date_piece(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<double> time_piece(std::string_view s) {
  for (const char c : s)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  return xml::parse_f64(s);
}

struct IsoText {
  std::optional<double> serial;
  bool outside = false;  // well formed, but a day the date system cannot hold
};

// The serial of a day of the 1900 system counted on the calendar from 1899-12-30; a day past the
// month's end is carried into the next month, as serial_from_ymd carries it.
std::optional<double> calendar_serial(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (y < 1899 || y > 9999 || (y == 1899 && (m < 12 || d < 30))) return std::nullopt;
  const std::int64_t serial = days_from_civil(y, static_cast<unsigned>(m), 1) + (d - 1) - days_from_civil(1899, 12, 30);
  if (serial < 0 || serial > static_cast<std::int64_t>(max_serial)) return std::nullopt;
  return static_cast<double>(serial);
}

IsoText parse_iso_text(std::string_view text, DateSystem sys, IsoDays days) {
  while (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  if (text.empty()) return {0.0};
  std::string_view date, time;
  bool has_date = false, has_time = false;
  if (const std::size_t t = text.find('T'); t != std::string_view::npos) {
    has_time = true;
    time = text.substr(t + 1);
    if (t > 0) {
      has_date = true;
      date = text.substr(0, t);
    }
  } else if (text.find(':') != std::string_view::npos) {
    has_time = true;
    time = text;
  } else {
    has_date = true;
    date = text;
  }

  double serial = 0;
  if (has_date) {
    std::string_view pieces[3];
    std::size_t count = 0, start = 0;
    while (count < 3) {
      const std::size_t dash = date.find('-', start);
      pieces[count++] = date.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
      if (dash == std::string_view::npos) break;
      start = dash + 1;
    }
    if (count < 3) return {};
    const auto y = date_piece(pieces[0]), m = date_piece(pieces[1]), d = date_piece(pieces[2]);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return {};
    // Counted as serial numbers, day 0 of the 1900 system is the day before 1900-01-01: a time
    // without a day is written on 1899-12-31, so that day is serial 0 and 1900-01-01 stays serial
    // 1. Any other year before 1900 is a year of its own, never a two-digit year: 1582 is not
    // 3482, and a day before day 0 is outside the system.
    std::optional<double> s;
    if (sys == DateSystem::D1900 && days == IsoDays::Calendar) s = calendar_serial(*y, *m, *d);
    else if (sys == DateSystem::D1900 && *y == 1899 && *m == 12 && *d == 31) s = 0.0;
    else if (*y >= 1900) s = serial_from_ymd(sys, *y, *m, *d);
    if (!s) return {std::nullopt, true};
    serial = *s;
  }
  if (has_time) {
    // An offset after "+" is dropped without shifting the time.
    if (const std::size_t plus = time.find('+'); plus != std::string_view::npos) time = time.substr(0, plus);
    std::string_view pieces[3] = {{}, "0", "0"};
    std::size_t start = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t colon = time.find(':', start);
      pieces[k] = time.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
    const auto h = time_piece(pieces[0]), mi = time_piece(pieces[1]), se = time_piece(pieces[2]);
    if (!h || !mi || !se) return {};
    if (!(*h >= 0 && *h < 24) || !(*mi >= 0 && *mi < 60) || !(*se >= 0 && *se < 61)) return {};
    serial += (*h * 3600 + *mi * 60 + *se) / 86400;
  }
  return {serial};
}

}  // namespace

std::optional<double> parse_iso_datetime(std::string_view text, DateSystem sys, IsoDays days) {
  return parse_iso_text(text, sys, days).serial;
}

bool iso_date_outside_system(std::string_view text, DateSystem sys, IsoDays days) {
  // A day out of range ends the date part early: the time must read too.
  const IsoText p = parse_iso_text(text, sys, days);
  if (!p.outside) return false;
  const std::size_t t = text.find('T');
  if (t == std::string_view::npos) return true;
  return parse_iso_text(text.substr(t), sys, days).serial.has_value();
}

}  // namespace quorvane
