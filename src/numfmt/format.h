// Display text of values under a number format, and the TEXT function's formatting.
#pragma once

#include <string>
#include <string_view>

#include "core/date.h"
#include "core/result.h"
#include "core/value.h"
#include "numfmt/number_format.h"

namespace quorvane {

// The text a cell shows for a value under a format, with the colour and fill of the section
// used. Never fails: dates that cannot be shown give "########", non-finite numbers "#NUM!".
Formatted format_value(const Value& value, const NumberFormat& format, DateSystem sys);

// TEXT(value, code): number-like text is formatted as a number, booleans go through the text
// section, Empty formats as 0 and errors pass through. "#NUM!" for non-finite numbers, "#VALUE!"
// for dates that cannot be shown and for an array inside an array.
Result<std::string, CellError> text_function(const Value& value, std::string_view code, DateSystem sys);

}  // namespace quorvane
