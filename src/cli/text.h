// Display texts of JSON answers: numbers, CSV fields, indented JSON.
#pragma once

#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quorvane::cli {

// The ASCII white space that script lines and step lines are trimmed of.
inline constexpr std::string_view ascii_white = " \t\r\n\f\v";

// Whole numbers below 1e15 in magnitude as integer digits (negative zero as "0"); anything
// else as the shortest positional decimal that reads back to the same value.
std::string number_text(double x);

// Quoted, with inner quotes doubled, when the text holds the separator, a quote, LF or CR.
std::string csv_field(std::string_view text, char separator);

// The display text of a JSON value: null empty, TRUE/FALSE, numbers by number_text, arrays of
// rows as TAB-separated lines, {"error": E} as E, other objects as compact JSON.
std::string value_text(const Json& value);

// Two-space indented JSON, no line feed at the end.
std::string pretty(const Json& value);

}  // namespace quorvane::cli
