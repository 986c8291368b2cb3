// Table styles as concrete formatting: the colours of a style name, the parts of a style the
// workbook defines itself, and a cell's look in a table.
#pragma once

#include <array>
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

// The parts of a table a style the workbook defines formats, lowest first: where two lie over one
// cell, what the later one says wins.
enum class TablePart : std::uint8_t {
  WholeTable, FirstColumnStripe, SecondColumnStripe, FirstRowStripe, SecondRowStripe, LastColumn, FirstColumn,
  HeaderRow, TotalRow, FirstHeaderCell, LastHeaderCell, FirstTotalCell, LastTotalCell,
};
inline constexpr std::size_t table_parts = 13;

// What one part lays over its cells. A line of style None, an absent colour or an unset flag says
// nothing. The outer lines go on the edges of the part's area (of each stripe, for stripes), the
// inner ones between its cells.
struct PartFormat {
  std::optional<Fill> fill;
  std::optional<Color> font_color;
  std::optional<bool> bold, italic, strike;
  std::optional<Underline> underline;
  BorderLine left, right, top, bottom;
  BorderLine inner_h, inner_v;
  std::uint32_t size = 1;  // rows (or columns) of one stripe
};

// A table style the workbook defines itself, by part.
struct CustomStyle {
  std::array<PartFormat, table_parts> parts;
  const PartFormat& operator[](TablePart p) const { return parts[static_cast<std::size_t>(p)]; }
  PartFormat& operator[](TablePart p) { return parts[static_cast<std::size_t>(p)]; }
};

// "TableStyleMedium9" and the like; anything not understood is Medium 2.
StyleName parse_style_name(std::string_view name);
TableLook look(std::string_view style_name);
// The workbook's own style of that name, read from the formats the file gave; none when the
// workbook defines no style of that name.
std::optional<CustomStyle> custom_style(const Workbook& wb, std::string_view style_name);

// One table's look worked out once, for the many cells asked about: its workbook's own style of
// the table's style name when there is one, else the built-in look of the name. Holds the table
// by reference.
class TableStyler {
 public:
  TableStyler(const Workbook& wb, const Table& table);
  // The cell's own effective style with the table's formatting laid over it by the cell's place.
  Style cell_style(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col) const;
  // Equal for two cells of the sheet when their looks in the table are equal (their own styles,
  // places in the table and the lines their neighbours draw themselves decide them).
  std::uint64_t place_key(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col) const;
  const Table& table() const { return table_; }

 private:
  Style custom_cell(const Workbook& wb, const Sheet* sheet, Style base, std::uint32_t row, std::uint32_t col) const;
  Style builtin_cell(Style base, std::uint32_t row, std::uint32_t col) const;
  std::uint32_t row_cycle() const;
  std::uint32_t col_cycle() const;
  // Whether the cell's text has a colour of its own, which the table's does not cover: neither
  // automatic nor the workbook's default text colour (a file's fonts name the theme's dark 1).
  bool own_text_colour(const Style& st) const { return !st.font.color.is_auto() && !(st.font.color == default_text_); }

  const Table& table_;
  TableLook builtin_;
  std::optional<CustomStyle> custom_;
  Color default_text_;
};

// The cell's own effective style with the table style merged in by the cell's place (one
// TableStyler for one cell).
Style table_cell_style(const Workbook& wb, std::size_t sheet, const Table& table, std::uint32_t row, std::uint32_t col);

}  // namespace quorvane::tables
