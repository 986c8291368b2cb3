// Writing one sheet as delimited text, and the default display text of a cell for it.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"
#include "numfmt/format.h"
#include "numfmt/format_cache.h"
#include "xlsx/csv.h"

namespace quorvane {

// Writes a sheet's used range as delimited text, ending each row, the last included, with CR LF.
// Rows and columns before the range are left out, and a sheet without one gives an empty string.
// The overload taking a callback does the quoting and joining; the one taking a workbook passes
// csv_cell_text as that callback, so cells come out as displayed.
std::string write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvTextFn& text) {
  std::string out;
  const auto range = sheet.used_range();
  if (!range) return out;
  // A delimiter byte from 0x80 up stands for the character of that number.
  const std::string delim = utf8_encode(delimiter == 0 ? U',' : char32_t{delimiter});
  for (std::uint32_t row = range->start.row; row <= range->end.row; ++row) {
    for (std::uint32_t col = range->start.col; col <= range->end.col; ++col) {
      if (col != range->start.col) out += delim;
      const std::string field = text(row, col);
      // Fields holding a quote, line break or delimiter are wrapped and their quotes doubled: a"b
      // becomes "a""b".
      const bool quoted = field.find_first_of("\"\r\n") != std::string::npos ||
                          field.find(delim) != std::string::npos;
      if (!quoted) {
        out += field;
        continue;
      }
      out += '"';
      for (char c : field) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

// Uses the cell's number format, so 0.5 under 0% is written as 50%, not as the stored number.
std::string csv_cell_text(const Workbook& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Value* value = sheet.value_ref(row, col);
  if (value == nullptr || value->is_empty()) return {};
  const Style& style = book.styles.get(sheet.style_id(row, col));
  return format_value(*value, cached_number_format(style.num_fmt.text()), book.date_system).text;
}

std::string write_csv(const Workbook& book, const Sheet& sheet, std::uint8_t delimiter) {
  return write_csv(sheet, delimiter,
                   [&](std::uint32_t row, std::uint32_t col) { return csv_cell_text(book, sheet, row, col); });
}

}  // namespace quorvane
