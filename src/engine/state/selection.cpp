// The selection's text, bounds, extension, cycling and merge widening; current region and jump.
#include "engine/state/selection.h"

#include <algorithm>

#include "model/sheet.h"

namespace quorvane {
namespace {

// Works out which cells a selection covers and where keyboard moves land. The Selection methods
// work on its own fields, and only expand_merges needs a sheet; the two free functions read a
// sheet and return a new value, leaving any selection to the caller. They judge cells differently:
// current_region counts a formula or spilled cell even when it shows Empty, while jump goes by the
// shown value. Positions that may step off the grid are held as signed 64-bit and narrowed after a
// bounds check or clamp.
constexpr std::int64_t last_row = CellRef::max_row;
constexpr std::int64_t last_col = CellRef::max_col;

std::uint32_t clamp_to(std::int64_t v, std::int64_t hi) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, hi)); }

int sign(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

bool overlaps(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

// Stored with a non-Empty value or a formula, or covered by a spilled value (even an Empty one).
bool occupied(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  if (const Cell* c = sheet.cell(row, col); c && (c->formula || !c->value.is_empty())) return true;
  return sheet.spilled_values.contains(CellRef{row, col});
}

// What the cell shows is not Empty; a formula cell showing Empty is never looked up among spills.
bool filled(const Sheet& sheet, std::int64_t row, std::int64_t col) {
  const auto r = static_cast<std::uint32_t>(row);
  const auto c = static_cast<std::uint32_t>(col);
  if (const Cell* cell = sheet.cell(r, c); cell && (cell->formula || !cell->value.is_empty()))
    return !cell->value.is_empty();
  auto it = sheet.spilled_values.find(CellRef{r, c});
  return it != sheet.spilled_values.end() && !it->second.is_empty();
}

// Signed arguments let a step before row or column 0 arrive as -1 and fail here, where an unsigned
// index would wrap round.
bool inside(std::int64_t row, std::int64_t col) { return row >= 0 && row <= last_row && col >= 0 && col <= last_col; }

bool row_occupied(const Sheet& sheet, std::uint32_t row, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t c = from; c <= to; ++c)
    if (occupied(sheet, row, c)) return true;
  return false;
}

bool col_occupied(const Sheet& sheet, std::uint32_t col, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t r = from; r <= to; ++r)
    if (occupied(sheet, r, col)) return true;
  return false;
}

}  // namespace

std::string Selection::a1() const {
  std::string out;
  for (const RangeRef& r : ranges) {
    if (!out.empty()) out += ',';
    out += r.a1();
  }
  return out;
}

RangeRef Selection::bounds() const {
  if (ranges.empty()) return RangeRef::cell(active);
  RangeRef out = ranges.front();
  for (const RangeRef& r : ranges) out = out.union_(r);
  return out;
}

void Selection::extend_to(CellRef cell) {
  // The anchor stays put, so repeated calls can shrink the range as well as grow it: from anchor
  // B2, extending to C4 and then to B3 leaves B2:B3.
  const RangeRef spanned(anchor, cell);
  if (ranges.empty())
    ranges.push_back(spanned);
  else
    ranges.back() = spanned;
}

void Selection::cycle(bool forward, bool by_row) {
  if (ranges.size() == 1 && ranges.front().is_single()) return;
  const RangeRef r = ranges.empty() ? RangeRef::cell(active) : ranges.back();
  const std::int64_t s = forward ? 1 : -1;
  std::int64_t row = active.row;
  std::int64_t col = active.col;
  // The same walk with the axes exchanged: `along` steps, `across` moves on wrapping.
  auto step = [s](std::int64_t& along, std::int64_t& across, std::int64_t a_lo, std::int64_t a_hi, std::int64_t c_lo,
                  std::int64_t c_hi) {
    // In B2:C3, Enter forward from B3 runs past the last row, returns to row 2 and moves on to C2;
    // Enter backward from B2 wraps on both axes to C3.
    along += s;
    if (along > a_hi) {
      along = a_lo;
      ++across;
    } else if (along < a_lo) {
      along = a_hi;
      --across;
    }
    // Tested even when `along` did not wrap, so an active cell that started outside the range
    // still ends inside it.
    if (across > c_hi)
      across = c_lo;
    else if (across < c_lo)
      across = c_hi;
  };
  if (by_row)
    step(col, row, r.start.col, r.end.col, r.start.row, r.end.row);
  else
    step(row, col, r.start.row, r.end.row, r.start.col, r.end.col);
  active = CellRef{clamp_to(row, last_row), clamp_to(col, last_col)};
}

void Selection::expand_merges(const Sheet& sheet) {
  for (RangeRef& r : ranges) {
    // Each widening strictly grows the range, so the passes end.
    bool widened = true;
    // A merge already passed over may overlap once the range has grown. With merges C2:D2 then
    // B1:C2, A1:B1 becomes A1:C2 in the first pass and A1:D2 in the second; a third finds nothing
    // to widen.
    while (widened) {
      widened = false;
      for (const RangeRef& m : sheet.merges) {
        if (!overlaps(m, r)) continue;
        const RangeRef grown = r.union_(m);
        if (grown != r) {
          r = grown;
          widened = true;
        }
      }
    }
  }
}

namespace selection {

RangeRef current_region(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  std::uint32_t top = row, bottom = row, left = col, right = col;
  for (;;) {
    const std::uint32_t t0 = top, b0 = bottom, l0 = left, r0 = right;
    // Looking one column beyond each side is what catches diagonal neighbours: from A1 with only
    // B2 also filled, row 2 is scanned over A:B and joins the region.
    const std::uint32_t c_from = left > 0 ? left - 1 : 0;
    const std::uint32_t c_to = std::min<std::uint32_t>(right + 1, CellRef::max_col);
    while (top > 0 && row_occupied(sheet, top - 1, c_from, c_to)) --top;
    while (bottom < CellRef::max_row && row_occupied(sheet, bottom + 1, c_from, c_to)) ++bottom;
    const std::uint32_t r_from = top > 0 ? top - 1 : 0;
    const std::uint32_t r_to = std::min<std::uint32_t>(bottom + 1, CellRef::max_row);
    while (left > 0 && col_occupied(sheet, left - 1, r_from, r_to)) --left;
    while (right < CellRef::max_col && col_occupied(sheet, right + 1, r_from, r_to)) ++right;
    // Columns gained in this pass widen the next row scan, so the region is complete only when a
    // whole pass moves no side.
    if (top == t0 && bottom == b0 && left == l0 && right == r0) break;
  }
  return RangeRef(top, left, bottom, right);
}

CellRef jump(const Sheet& sheet, std::uint32_t row, std::uint32_t col, std::int64_t dr, std::int64_t dc) {
  const CellRef start{row, col};
  dr = sign(dr);
  dc = sign(dc);
  std::int64_t r = std::int64_t{row} + dr;
  std::int64_t c = std::int64_t{col} + dc;
  if ((dr == 0 && dc == 0) || !inside(r, c)) return start;
  // An axis without movement keeps its own coordinate, so a move down column C ends in column C.
  const CellRef edge{dr > 0 ? CellRef::max_row : (dr < 0 ? 0 : row), dc > 0 ? CellRef::max_col : (dc < 0 ? 0 : col)};
  // Inside a filled run the move stops at the run's last cell; otherwise the loop below seeks the
  // next filled cell.
  if (filled(sheet, row, col) && filled(sheet, r, c)) {
    while (inside(r + dr, c + dc) && filled(sheet, r + dr, c + dc)) {
      r += dr;
      c += dc;
    }
    return CellRef{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
  }
  const auto used = sheet.used_range();
  if (!used) return filled(sheet, r, c) ? CellRef{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)} : edge;
  for (;;) {
    if (filled(sheet, r, c)) return CellRef{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
    // Beyond the used range the walk gives up and answers the edge, sparing a step through every
    // remaining row or column.
    const bool past = (dr > 0 && r > used->end.row) || (dr < 0 && r < used->start.row) ||
                      (dc > 0 && c > used->end.col) || (dc < 0 && c < used->start.col);
    if (past) return edge;
    if (!inside(r + dr, c + dc)) return CellRef{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
    r += dr;
    c += dc;
  }
}

}  // namespace selection
}  // namespace quorvane
