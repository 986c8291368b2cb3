// Display texts of JSON answers and indented JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quorvane::cli {

// The ASCII white space that script lines and step lines are trimmed of.
inline constexpr std::string_view ascii_white = " \t\r\n\f\v";

// The display text of a JSON value: null empty, TRUE/FALSE, numbers as plain decimals, arrays of
// rows as TAB-separated lines, {"error": E} as E, other objects as compact JSON.
std::string value_text(const Json& value);

// Two-space indented JSON, no line feed at the end.
std::string pretty(const Json& value);

// A count and its noun, the noun plural but for one: "1 command", "2 commands", "0 commands".
std::string count_text(std::size_t n, std::string_view noun);

}  // namespace quorvane::cli
