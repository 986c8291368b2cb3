// What a cell looks like on paper: its printed style and background (`cell_look`), and one border
// line drawn in the style the workbook asks for (`draw_border`). Its text is measured and broken
// into lines by text_measure.h, as the row fit measures it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "chart/prim.h"
#include "engine/cf/look.h"
#include "model/color.h"
#include "model/style.h"

namespace quorvane {
struct Sheet;
struct Workbook;
struct Theme;
namespace pdf {
class Page;
}
}  // namespace quorvane

namespace quorvane::print {

struct Look {
  Style style;                  // the cell's effective style, conditional overrides applied
  std::optional<cf::CfLook> cf;  // what the conditional formats said, when any rule spoke
  std::optional<RgbTriple> fill;  // the background to paint
};

// Red, green and blue of a colour with the workbook's theme; none for the automatic colour.
// Theme indexes past the twelve theme colours give black.
std::optional<RgbTriple> rgb_of(const Color& color, const Theme& theme);
// An opaque drawing colour.
inline render::Rgba rgba(RgbTriple c) { return render::Rgba{c.r, c.g, c.b, 255}; }

// The style a cell prints with before conditional formats: its table's look when it lies in a
// table, else the stored cell's, row's or column's style.
Style base_style(const Workbook& wb, std::size_t sheet_index, const Sheet& sheet, std::uint32_t row,
                 std::uint32_t col);

// The look of a style with what the conditional formats said of the cell, if anything.
Look make_look(Style style, std::optional<cf::CfLook> cf, const Theme& theme);

// `cf` is the sheet's cache for this pass, or null to leave conditional formats out.
Look cell_look(const Workbook& wb, std::size_t sheet_index, const Sheet& sheet, std::uint32_t row, std::uint32_t col,
               cf::CfCache* cf);

// One border line from (x1, y1) to (x2, y2) with base width `h` points; the automatic colour is
// black. Double lines are two thin lines 2h apart, across the line's direction.
void draw_border(pdf::Page& page, const Color& color, BorderStyle style, const Workbook& wb, double x1, double y1,
                 double x2, double y2, double h);

}  // namespace quorvane::print
