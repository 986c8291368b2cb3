// The value texts of OpenDocument cells: numbers, counts, dates and durations.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "formats/package/io_error.h"

namespace quorvane::ods {

// A number as value attributes write it: an optional sign, digits with an optional fraction,
// an optional exponent; nothing around it. A result too small for a double reads as zero; none
// for any other text and for results that overflow.
std::optional<double> parse_number(std::string_view text);

// Digits, optionally "." and more digits (both parts non-empty); no sign, no exponent.
std::optional<double> decimal(std::string_view text);

// A repeat or span count: absent means 1; an optional "+" and decimal digits that fit in 32
// bits, else invalid "invalid ODS repeat or span count"; 0 or above `bound` is too large.
Result<std::uint32_t, IoError> positive(std::optional<std::string_view> text, std::uint32_t bound);

struct DateValue {
  double serial = 0;
  bool has_time = false;  // decides the number format: date alone, or date and time
};

// "YYYY-MM-DD" with an optional "THH:MM:SS[.fff]", years 1900 to 9999, as a 1900-system serial;
// none for anything else (a time zone included).
std::optional<DateValue> parse_date(std::string_view text);

// An ISO 8601 duration "[-]P[nD][T[nH][nM][n[.n]S]]" in days; none when malformed, empty or above
// the largest date serial.
std::optional<double> parse_duration(std::string_view text);

}  // namespace quorvane::ods
