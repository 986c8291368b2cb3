// Writing one sheet as delimited text, and the default display text of a cell for it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/delimited_field.h"
#include "core/text.h"
#include "formats/csv/csv.h"
#include "numfmt/format.h"
#include "numfmt/format_cache.h"

namespace quorvane {

namespace {

IoError output_too_large() {
  return IoError::too_large("delimited text longer than 1,073,741,824 bytes (1 GiB) cannot be written");
}

}  // namespace

Result<std::string, IoError> write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvTextFn& text) {
  return write_csv(sheet, delimiter,
                   [&](std::string& field, std::uint32_t row, std::uint32_t col) { field = text(row, col); });
}

namespace {

// The rows into `out`; with `sink`, `out` is handed over whenever it passes a mebibyte and at the
// end, so that it stays small. Gives the whole text's size.
Result<std::uint64_t, IoError> write_rows(const Sheet& sheet, std::uint8_t delimiter, const CsvFieldFn& text,
                                          std::string& out, const CsvSinkFn* sink) {
  constexpr std::size_t piece = std::size_t{1} << 20;
  auto range = sheet.used_range();
  if (!range) return std::uint64_t{0};
  // The text starts at A1: rows above and columns left of the cells in use are written as empty
  // fields, so that every cell keeps its row and column when the text is read back.
  range->start = CellRef{0, 0};
  // A delimiter byte from 0x80 up stands for the character of that number.
  const std::string delim = utf8_encode(delimiter == 0 ? U',' : char32_t{delimiter});
  // The delimiters and line ends alone, before any text function is called.
  const std::uint64_t rows = std::uint64_t{range->end.row} - range->start.row + 1;
  const std::uint64_t cols = std::uint64_t{range->end.col} - range->start.col + 1;
  const std::uint64_t frame = rows * ((cols - 1) * delim.size() + 2);
  if (frame > csv_max_output) return Err{output_too_large()};
  // Room for the frame and a typical field per stored cell: growing a large text by doubling
  // copies it each time, while room that stays unused is never touched and costs no memory.
  if (sink) out.reserve(piece + 65536);
  else out.reserve(std::min<std::uint64_t>(frame + sheet.cells.len() * 24, csv_max_output));
  std::uint64_t sent = 0;
  const bool one_byte = delim.size() == 1;
  const char d = delim[0];
  std::string field;
  for (std::uint32_t row = range->start.row; row <= range->end.row; ++row) {
    for (std::uint32_t col = range->start.col; col <= range->end.col; ++col) {
      if (col != range->start.col) {
        if (one_byte) out.push_back(d);
        else out += delim;
      }
      field.clear();
      text(field, row, col);
      if (field.empty()) continue;
      if (sent + out.size() + 2 * field.size() + 4 > csv_max_output) return Err{output_too_large()};
      append_delimited_field(out, field, delim);
    }
    out += "\r\n";
    if (sink && out.size() >= piece) {
      if (auto r = (*sink)(out); !r) return Err{std::move(r).error()};
      sent += out.size();
      out.clear();
    }
  }
  if (sink && !out.empty()) {
    if (auto r = (*sink)(out); !r) return Err{std::move(r).error()};
    sent += out.size();
    out.clear();
  }
  return sent + out.size();
}

}  // namespace

Result<std::string, IoError> write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvFieldFn& text) {
  std::string out;
  if (auto r = write_rows(sheet, delimiter, text, out, nullptr); !r) return Err{std::move(r).error()};
  return out;
}

Result<std::uint64_t, IoError> write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvFieldFn& text,
                                         const CsvSinkFn& sink) {
  std::string out;
  return write_rows(sheet, delimiter, text, out, &sink);
}

std::string csv_cell_text(const Workbook& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Value* value = sheet.value_ref(row, col);
  if (value == nullptr || value->is_empty()) return {};
  const Style& style = book.styles.get(sheet.style_id(row, col));
  return format_value(*value, cached_number_format(style.num_fmt.text()), book.date_system).text;
}

Result<std::string, IoError> write_csv(const Workbook& book, const Sheet& sheet, std::uint8_t delimiter) {
  return write_csv(sheet, delimiter,
                   [&](std::uint32_t row, std::uint32_t col) { return csv_cell_text(book, sheet, row, col); });
}

}  // namespace quorvane
