// ISO 8601 date and time texts of XML parts to serial day numbers.
#pragma once

#include <optional>
#include <string_view>

#include "core/date.h"

namespace quorvane {

// A date, a time, or both joined by "T"; trailing "Z"s and a "+hh:mm" offset are dropped (the
// time is not shifted). None for text it does not accept, and for a date the date system cannot
// hold (before 1900, before 1904 in the 1904 system, after 9999), which is never moved into its
// range; the empty text is serial 0.
std::optional<double> parse_iso_datetime(std::string_view text, DateSystem sys);
// Whether the text is such a date: well formed, but outside the date system's days.
bool iso_date_outside_system(std::string_view text, DateSystem sys);

}  // namespace quorvane
