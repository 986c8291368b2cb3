// Display texts of JSON answers: numbers, CSV fields, indented JSON.
#include "cli/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace quorvane::cli {

std::string number_text(double x) {
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
    // Exact: the magnitude is below 2^53, so the conversion cannot overflow.
    auto whole = static_cast<std::int64_t>(x);
    return std::to_string(whole);
  }
  if (!std::isfinite(x)) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
  }
  // The shortest digits come from the scientific form; the fixed form of to_chars would give
  // the exact binary value of large numbers (1e308 with 309 significant digits).
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string out;
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // The value is 0.DIGITS times 10^(exponent + 1).
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string csv_field(std::string_view text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string value_text(const Json& value) {
  switch (value.kind()) {
    case Json::Kind::Null:
      return {};
    case Json::Kind::Bool:
      return *value.as_bool() ? "TRUE" : "FALSE";
    case Json::Kind::Int:
    case Json::Kind::UInt:
    case Json::Kind::Float:
      return number_text(*value.as_f64());
    case Json::Kind::String:
      return *value.as_string();
    case Json::Kind::Array: {
      // Arrays nest at most two levels here (rows of cells), so no recursion follows the input.
      std::string out;
      bool first_row = true;
      for (const Json& row : *value.as_array()) {
        if (!first_row) out += '\n';
        first_row = false;
        if (const JsonArray* cells = row.as_array()) {
          bool first_cell = true;
          for (const Json& cell : *cells) {
            if (!first_cell) out += '\t';
            first_cell = false;
            out += cell.is_array() ? cell.dump() : value_text(cell);
          }
        } else {
          out += value_text(row);
        }
      }
      return out;
    }
    case Json::Kind::Object: {
      const Json* error = value.get("error");
      if (error && error->is_string()) return *error->as_string();
      return value.dump();
    }
  }
  return {};
}

std::string pretty(const Json& value) { return value.dump_pretty(); }

}  // namespace quorvane::cli
