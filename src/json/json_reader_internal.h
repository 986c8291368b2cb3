// What the files of the JSON pull reader share: byte classes and how messages name a number.
#pragma once

#include <string>

#include "json/json_reader.h"

namespace quorvane::detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "integer `N`" or "floating point `X`", as "invalid type" and "invalid value" messages say it.
std::string describe_number(const JsonNumber& n);

}  // namespace quorvane::detail
