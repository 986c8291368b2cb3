// Display texts of JSON answers and indented JSON.
#include "cli/text.h"

#include "core/decimal_text.h"

namespace quorvane::cli {

// Turns JSON answers into text for the terminal, choosing the form by the value's kind. An array
// is joined row by row, and each cell comes back through value_text, so nulls, numbers and error
// objects read the same inside a table as alone.
std::string value_text(const Json& value) {
  switch (value.kind()) {
    case Json::Kind::Null:
      return {};
    case Json::Kind::Bool:
      return *value.as_bool() ? "TRUE" : "FALSE";
    case Json::Kind::Int:
    case Json::Kind::UInt:
    case Json::Kind::Float:
      return plain_decimal_text(*value.as_f64());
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
            // An array inside a cell is dumped as JSON, which bounds the recursion:
            // [[1,[2,3]],[4]] gives 1, a tab and [2,3], then 4 on the next line.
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
      // Only a string error is unwrapped; with any other type the whole object is printed.
      if (error && error->is_string()) return *error->as_string();
      return value.dump();
    }
  }
  return {};
}

std::string pretty(const Json& value) { return value.dump_pretty(); }

std::string count_text(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

}  // namespace quorvane::cli
