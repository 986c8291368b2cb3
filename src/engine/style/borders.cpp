// Border presets drawn cell by cell by where each cell stands in its range.
#include "engine/style/borders.h"

#include "engine/edit/edit.h"
#include "engine/style/restyle.h"

namespace quorvane::style {
namespace {

// Where a cell stands in its range.
struct Edges {
  // Several flags can hold at once: in B2:B4 the cell B3 is both left and right, and a range of
  // one cell has all four set.
  bool top, bottom, left, right;
};

// Sides the preset does not name keep the lines they had; only None starts from empty borders.
// `line` is taken by value, so ThickOutside can swap it for the thick one and fall through to
// Outside.
void draw(Borders& b, BorderPreset preset, const Edges& e, BorderLine line) {
  using P = BorderPreset;
  // The thick and double presets take only the colour from the caller's line; its style is
  // replaced.
  const BorderLine thick{BorderStyle::Thick, line.color};
  const BorderLine dbl{BorderStyle::Double, line.color};
  switch (preset) {
    case P::Bottom: if (e.bottom) b.bottom = line; break;
    case P::Top: if (e.top) b.top = line; break;
    case P::Left: if (e.left) b.left = line; break;
    case P::Right: if (e.right) b.right = line; break;
    case P::ThickOutside:
      line = thick;
      [[fallthrough]];
    case P::Outside:
      if (e.top) b.top = line;
      if (e.bottom) b.bottom = line;
      if (e.left) b.left = line;
      if (e.right) b.right = line;
      break;
    case P::All: b.left = b.right = b.top = b.bottom = line; break;
    case P::Inside:
    case P::InsideHorizontal:
    case P::InsideVertical:
      // A line between two cells is written on both of them: over A1:A3, InsideHorizontal sets
      // A1's bottom, A2's top and bottom, and A3's top. A single cell gets nothing, being on every
      // edge.
      if (preset != P::InsideVertical) {
        if (!e.top) b.top = line;
        if (!e.bottom) b.bottom = line;
      }
      if (preset != P::InsideHorizontal) {
        if (!e.left) b.left = line;
        if (!e.right) b.right = line;
      }
      break;
    case P::ThickBottom: if (e.bottom) b.bottom = thick; break;
    case P::DoubleBottom: if (e.bottom) b.bottom = dbl; break;
    case P::TopBottom:
    case P::TopThickBottom:
    case P::TopDoubleBottom:
      if (e.top) b.top = line;
      if (e.bottom) b.bottom = preset == P::TopBottom ? line : preset == P::TopThickBottom ? thick : dbl;
      break;
    case P::DiagonalDown: b.diag_down = line; break;
    case P::DiagonalUp: b.diag_up = line; break;
    case P::None: b = Borders{}; break;
    case P::Unlisted: break;
  }
}

// Takes away one facing line of a cell outside the range, writing only a real change.
void clear_facing(Workbook& wb, Sheet& sh, std::uint32_t row, std::uint32_t col, BorderLine Borders::*side) {
  const StyleId old = sh.style_id(row, col);
  const StyleId now = wb.styles.derive(old, [side](Style& st) { st.borders.*side = BorderLine{}; });
  if (now != old) put_style(sh, row, col, now);
}

void draw_range(edit::Ctx& c, Sheet& sh, const RangeRef& r, BorderPreset preset, BorderLine line) {
  // Both loops leave by equality after the body has run, so a range's start must not lie past its
  // end.
  for (std::uint32_t row = r.start.row;; ++row) {
    for (std::uint32_t col = r.start.col;; ++col) {
      const Edges e{row == r.start.row, row == r.end.row, col == r.start.col, col == r.end.col};
      const StyleId now =
          c.wb.styles.derive(sh.style_id(row, col), [&](Style& st) { draw(st.borders, preset, e, line); });
      put_style(sh, row, col, now);
      if (preset == BorderPreset::None) {
        // The bounds tests come before the step outward: row and column are unsigned, and 0 - 1
        // would wrap to a huge index.
        if (e.top && r.start.row > 0) clear_facing(c.wb, sh, row - 1, col, &Borders::bottom);
        if (e.bottom && r.end.row < CellRef::max_row) clear_facing(c.wb, sh, row + 1, col, &Borders::top);
        if (e.left && r.start.col > 0) clear_facing(c.wb, sh, row, col - 1, &Borders::right);
        if (e.right && r.end.col < CellRef::max_col) clear_facing(c.wb, sh, row, col + 1, &Borders::left);
      }
      if (col == r.end.col) break;
    }
    if (row == r.end.row) break;
  }
}

}  // namespace

Result<void, EngineError> draw_borders(edit::Ctx& c, std::size_t sheet, const std::vector<RangeRef>& ranges,
                                       BorderPreset preset, BorderLine line) {
  // Every cell is derived on its own, so the cells of all ranges count together.
  std::uint64_t cells = 0;
  for (const RangeRef& r : ranges) {
    // Both ends count, so A1:C2 gives 2 * 3 = 6. Widening to 64 bits keeps the product from
    // overflowing, and cells shared by overlapping ranges count once for each range.
    cells += (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
    if (cells > max_border_cells) return Err{EngineError::invalid_params({}, "selection too large")};
  }
  // The sheet is taken for writing only after the count has passed, so a refused selection leaves
  // it untouched.
  auto sh = c.sheet_mut(sheet);
  if (!sh) return Err{std::move(sh).error()};
  // Ranges are drawn in the order given, so where they overlap a later one draws over an earlier
  // one.
  for (const RangeRef& r : ranges) draw_range(c, **sh, r, preset, line);
  return {};
}

}  // namespace quorvane::style
