// ISO 8601 date and time texts of XML parts to serial day numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/date.h"

namespace quorvane {

// How a workbook's ISO dates count the days of the 1900 system. `Compatible`: as its serial
// numbers do, 1900-01-01 day 1 and 1900-02-29 day 60, with 1899-12-31 day 0 (a time without a
// day is written on it). `Calendar` (a workbook whose workbookPr says dateCompatibility="0", as
// every strict file the desktop application writes does): days from 1899-12-30 on the calendar,
// which has no 29 February 1900, so 1899-12-30 is day 0, 1900-01-01 day 2 and 1900-03-01 day 61
// either way. The 1904 system counts alike in both.
enum class IsoDays : std::uint8_t { Compatible, Calendar };

// A date, a time, or both joined by "T"; trailing "Z"s and a "+hh:mm" offset are dropped (the
// time is not shifted). None for text it does not accept, and for a date the date system cannot
// hold (before its day 0, after 9999), which is never moved into its range; the empty text is
// serial 0.
std::optional<double> parse_iso_datetime(std::string_view text, DateSystem sys, IsoDays days = IsoDays::Compatible);
// Whether the text is such a date: well formed, but outside the date system's days.
bool iso_date_outside_system(std::string_view text, DateSystem sys, IsoDays days = IsoDays::Compatible);

}  // namespace quorvane
