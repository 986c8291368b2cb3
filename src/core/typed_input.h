// Typed input: turning text as a user types it into a value and an implied number format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/date.h"
#include "core/value.h"

namespace quorvane {

// The fixed number-format codes that typed input can imply.
inline constexpr std::array<std::string_view, 19> implied_format_codes = {
    "yyyy-mm-dd", "m/d/yyyy",   "d-mmm-yy",   "mmm-yy",        "d-mmm",     "#,##0",           "#,##0.00",
    "0.00E+00",   "0%",         "0.00%",      "\"$\"#,##0",    "\"$\"#,##0.00", "# ?/?",       "h:mm",
    "h:mm AM/PM", "h:mm:ss",    "h:mm:ss AM/PM", "[h]:mm:ss",  "m/d/yyyy h:mm"};

// The value typed input produced and the format code it implies (one of implied_format_codes).
struct Parsed {
  Value value;
  std::optional<std::string_view> format;
};

struct NumericText {
  double value = 0;
  std::optional<std::string_view> format;
};

struct TimeText {
  double value = 0;  // fraction of a day; 1 or more for a day or longer
  bool has_seconds = false;
  bool has_ampm = false;
};

struct DateText {
  double serial = 0;
  std::string_view format;
};

// Typed input of a cell: empty, 'text, booleans, error literals, numbers, dates and times,
// otherwise the text exactly as given.
Parsed parse_input(std::string_view text, DateSystem sys);
// The same, except that text staying exactly as given answers none, so that a reader can store
// it without a copy made here.
std::optional<Parsed> parse_input_typed(std::string_view text, DateSystem sys);

// What typed input makes of the commonest fields of a file, told from their bytes in one pass:
// a plain decimal number (a sign, digits and one point: no thousands, exponent, currency,
// percent or spaces), TRUE or FALSE, or a text that no rule can read as anything but itself.
// Undecided leaves the field to parse_input; a decided field has exactly the value parse_input
// gives, with no implied format.
struct QuickInput {
  enum class Kind : std::uint8_t { Undecided, Number, Boolean, Text };
  Kind kind = Kind::Undecided;
  double number = 0;  // a Number's value; a Boolean's is number != 0
};
QuickInput quick_input(std::string_view text);
// parse_input by the rules alone, without the quick forms above (what they must agree with).
std::optional<Parsed> parse_input_rules(std::string_view text, DateSystem sys);
// Numeric text in all its forms (thousands, currency, percent, exponent, fractions, times,
// dates). The caller trims where it wants trimming.
std::optional<NumericText> parse_numeric(std::string_view text, DateSystem sys);
// Trims, reads numeric text in the 1900 system, and keeps the number only.
std::optional<double> parse_number_text(std::string_view text);
// Text read as a number where a formula needs one (arithmetic, number arguments, VALUE):
// parse_number_text, except that a year-first date with spaces around it does not read.
std::optional<double> formula_number_text(std::string_view text);
std::optional<TimeText> parse_time(std::string_view text);
// Reads the clock when the date has no year.
std::optional<DateText> parse_date(std::string_view text, DateSystem sys);
// An English month name or a prefix of at least three letters, any ASCII case.
std::optional<int> month_from_name(std::string_view text);

}  // namespace quorvane
