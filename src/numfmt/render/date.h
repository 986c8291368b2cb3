// Rendering a serial date-time through a date and time section.
#pragma once

#include <optional>

#include "core/date.h"
#include "numfmt/number_format.h"
#include "numfmt/render/out.h"

namespace quorvane {

// Renders x (a non-negative serial) through a section of kind Date; none when x is out of range
// (past the last date, unless the section is a duration without calendar parts) or a calendar
// part is needed for a day the date system does not have.
std::optional<Out> render_date(const Section& section, double x, DateSystem sys);

// True when the section shows elapsed time ("[h]", "[mm]", "[ss]"): a duration, which in the 1904
// date system shows a negative value with a minus sign rather than as an impossible date.
bool shows_elapsed(const Section& section);

// True when the section's one date or time part is an elapsed count ("[h]", "[mm]" or "[s]"
// beside literals only): a plain count of hours, minutes or seconds, which shows a negative
// value with a minus sign in either date system.
bool lone_elapsed(const Section& section);

}  // namespace quorvane
