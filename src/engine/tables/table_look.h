// Table styles as concrete formatting: the colours of a style name and a cell's look in a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/color.h"
#include "model/style.h"
#include "model/workbook.h"

namespace quorvane::tables {

enum class StyleKind : std::uint8_t { Light, Medium, Dark };

struct StyleName {
  StyleKind kind = StyleKind::Medium;
  std::uint32_t number = 2;  // at least 1
  bool operator==(const StyleName&) const = default;
};

// An absent colour leaves the cell's own formatting as it is.
struct TableLook {
  std::optional<Color> header_font;
  std::optional<Color> header_fill;
  std::optional<Color> band_fill;
  std::optional<Color> alt_band_fill;
  std::optional<Color> line;        // under the header row (and under the last row of Light styles)
  std::optional<Color> total_line;  // double line above the totals row
  bool header_bold = true;
  bool operator==(const TableLook&) const = default;
};

// "TableStyleMedium9" and the like; anything not understood is Medium 2.
StyleName parse_style_name(std::string_view name);
TableLook look(std::string_view style_name);
// A style the workbook defines itself (a file's custom table style): its header, row stripe and
// whole-table formats; none when the workbook defines no style of that name.
std::optional<TableLook> custom_look(const Workbook& wb, std::string_view style_name);
// The workbook's own style of that name, else the built-in one.
TableLook look(const Workbook& wb, std::string_view style_name);
// The cell's own effective style with the table style merged in by the cell's place.
Style table_cell_style(const Workbook& wb, std::size_t sheet, const Table& table, std::uint32_t row, std::uint32_t col);

}  // namespace quorvane::tables
