// The cells of a block as plain text: each non-empty cell's displayed text in Helvetica, numbers
// against the right edge and everything else against the left, clipped to the cell.
#include <cmath>

#include "core/value.h"
#include "engine/display.h"
#include "engine/print/render.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "pdf/document.h"
#include "pdf/fonts.h"

namespace quorvane::print {
namespace {

constexpr double cell_padding = 2.0;  // sheet pixels between the text and the cell's edge
constexpr float default_text_size = 11.0f;

void draw_cell(pdf::Page& page, const Block& b, std::uint32_t row, std::uint32_t col) {
  const std::string text = display::cell_text(*b.workbook, *b.sheet, row, col);
  if (text.empty()) return;
  const double x0 = b.xs[col - b.first_col];
  const double x1 = b.xs[col - b.first_col + 1];
  const double y0 = b.ys[row - b.first_row];
  const double y1 = b.ys[row - b.first_row + 1];
  if (!(x1 > x0) || !(y1 > y0)) return;  // hidden row or column
  const Style& style = display::effective_style(*b.workbook, *b.sheet, row, col);
  float points = style.font.size;
  if (!std::isfinite(points) || points <= 0) points = default_text_size;
  const double size = points * b.scale;
  const auto face = render::Font::Helvetica;
  const double width = pdf::text_width(face, static_cast<float>(size), text);
  const double pad = cell_padding * b.unit;
  const Value* v = b.sheet->value_ref(row, col);
  const bool number = v && v->is_number();
  const double x = number ? x1 - pad - width : x0 + pad;
  const double baseline = y1 - pad - 0.22 * size;
  page.save();
  page.clip_rect(x0, y0, x1 - x0, y1 - y0);
  page.text(x, baseline, size, face, pdf::Rgba{0, 0, 0, 255}, text);
  page.restore();
}

}  // namespace

void draw_block(pdf::Page& page, const Block& b, const PrintSettings&, cf::CfCache*) {
  if (b.xs.size() < std::size_t{b.last_col - b.first_col} + 2 || b.ys.size() < std::size_t{b.last_row - b.first_row} + 2)
    return;
  const RangeRef area{CellRef{b.first_row, b.first_col}, CellRef{b.last_row, b.last_col}};
  b.sheet->cells.for_each_in(area, [&](CellRef at, const Cell&) { draw_cell(page, b, at.row, at.col); });
  // Spilled values show where no cell of their own is stored.
  for (auto it = b.sheet->spilled_values.lower_bound(area.start); it != b.sheet->spilled_values.end(); ++it) {
    const CellRef at = it->first;
    if (at.row > area.end.row) break;
    if (at.col < area.start.col || at.col > area.end.col || b.sheet->cell(at.row, at.col)) continue;
    draw_cell(page, b, at.row, at.col);
  }
}

}  // namespace quorvane::print
