// Merged ranges and validation rules carried by a paste.
#include "engine/clipboard/paste_features.h"

#include <algorithm>
#include <optional>
#include <string>

#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::clipboard {
namespace {

// Carries merged ranges and validation rules from a source block onto a target sheet. The two jobs
// share no state and can run in either order. Merges are shifted by one fixed offset, and each one
// that lands evicts the target merges it touches. Validations take two passes: the pasted area is
// first cut out of the target's rules, then each source rule is clipped to the block, laid into
// every tile and given shifted formulas.
std::optional<RangeRef> moved(const RangeRef& r, std::int64_t dr, std::int64_t dc) {
  auto a = r.start.offset(dr, dc);
  auto b = r.end.offset(dr, dc);
  if (!a || !b) return std::nullopt;
  return RangeRef(*a, *b);
}

// A validation formula whose relative references are read from its rule's top-left cell, moved
// so that it is read the same from a top-left cell (dr, dc) away. Text that does not parse stays.
std::string shift_rule_formula(const std::string& text, std::int64_t dr, std::int64_t dc) {
  // A zero shift returns the text untouched, so it keeps its own spelling instead of coming back
  // through the printer.
  if ((dr == 0 && dc == 0) || text.empty()) return text;
  const bool eq = text.front() == '=';
  auto parsed = parse_syntax(eq ? std::string_view(text).substr(1) : std::string_view(text), false);
  if (!parsed) return text;
  std::string out = eq ? "=" : "";
  out += print(shift_relative(std::move(*parsed), dr, dc));
  return out;
}

}  // namespace

void copy_merges(const Sheet& source, const RangeRef& block, Sheet& target, CellRef anchor) {
  // Signed 64-bit differences, because the anchor may lie above or left of the block: anchor row 2
  // and block row 5 give -3, which would wrap in unsigned arithmetic.
  const std::int64_t dr = std::int64_t{anchor.row} - block.start.row;
  const std::int64_t dc = std::int64_t{anchor.col} - block.start.col;
  for (const RangeRef& m : source.merges) {
    // A merge that straddles the block's edge is not carried, not even the part inside.
    if (!block.contains(m)) continue;
    auto to = moved(m, dr, dc);
    if (!to) continue;
    // Merged ranges must stay disjoint, so whatever the new one touches goes before it is added.
    std::erase_if(target.merges, [&](const RangeRef& x) { return x.intersection(*to).has_value(); });
    target.merges.push_back(*to);
  }
}

std::vector<RangeRef> subtract(const RangeRef& range, const RangeRef& hole) {
  // The bands above and below take the full width and the side pieces only the cut's rows, so the
  // pieces never overlap. Rows 1-10, columns 1-5 minus rows 3-4, columns 2-3 leaves rows 1-2 and
  // 5-10 whole, then rows 3-4 in column 1 and in columns 4-5. A hole covering the range leaves
  // nothing.
  auto cut = range.intersection(hole);
  if (!cut) return {range};
  std::vector<RangeRef> out;
  if (range.start.row < cut->start.row)
    out.emplace_back(range.start.row, range.start.col, cut->start.row - 1, range.end.col);
  if (cut->end.row < range.end.row) out.emplace_back(cut->end.row + 1, range.start.col, range.end.row, range.end.col);
  if (range.start.col < cut->start.col)
    out.emplace_back(cut->start.row, range.start.col, cut->end.row, cut->start.col - 1);
  if (cut->end.col < range.end.col) out.emplace_back(cut->start.row, cut->end.col + 1, cut->end.row, range.end.col);
  return out;
}

void paste_validations(const Sheet& source, const RangeRef& block, Sheet& target, CellRef anchor, std::uint32_t h,
                       std::uint32_t w, std::uint32_t row_tiles, std::uint32_t col_tiles, bool transpose) {
  // The tiles, cut at the grid.
  std::vector<RangeRef> tiles;
  for (std::uint32_t tr = 0; tr < row_tiles; ++tr) {
    for (std::uint32_t tc = 0; tc < col_tiles; ++tc) {
      // Worked in 64 bits, since anchor plus size times tile number can exceed 32. h and w must be
      // at least 1 and describe a tile as it lands, after any transposing.
      const std::uint64_t r0 = std::uint64_t{anchor.row} + std::uint64_t{h} * tr;
      const std::uint64_t c0 = std::uint64_t{anchor.col} + std::uint64_t{w} * tc;
      if (r0 > CellRef::max_row || c0 > CellRef::max_col) continue;
      const std::uint64_t r1 = std::min<std::uint64_t>(r0 + h - 1, CellRef::max_row);
      const std::uint64_t c1 = std::min<std::uint64_t>(c0 + w - 1, CellRef::max_col);
      tiles.emplace_back(static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0), static_cast<std::uint32_t>(r1),
                         static_cast<std::uint32_t>(c1));
    }
  }
  // The tiles together fill one rectangle.
  if (tiles.empty()) return;
  // Tiles are added row by row and only trailing ones are skipped, so the first start and the last
  // end span them all.
  const RangeRef area(tiles.front().start, tiles.back().end);
  // Clearing comes before adding; the other way round, the new rules would be cut out of their own
  // area.
  for (Validation& v : target.validations) {
    std::vector<RangeRef> kept;
    for (const RangeRef& r : v.ranges)
      for (const RangeRef& q : subtract(r, area)) kept.push_back(q);
    v.ranges = std::move(kept);
  }
  std::erase_if(target.validations, [](const Validation& v) { return v.ranges.empty(); });

  for (const Validation& v : source.validations) {
    if (v.ranges.empty()) continue;
    const CellRef base = v.ranges.front().start;
    std::vector<RangeRef> parts;
    for (const RangeRef& r : v.ranges)
      if (auto part = r.intersection(block)) parts.push_back(*part);
    if (parts.empty()) continue;
    Validation out = v;
    out.ranges.clear();
    std::optional<CellRef> source_base;  // the source cell that becomes the new rule's top-left
    // A rule over the whole block covers the whole area, whatever the tiling.
    const bool whole = parts.size() == 1 && parts.front() == block;
    for (const RangeRef& t : whole ? std::vector<RangeRef>{area} : tiles) {
      for (const RangeRef& p : parts) {
        if (whole) {
          source_base = p.start;
          out.ranges.push_back(t);
          continue;
        }
        // Offsets inside the block, transposed when the paste transposes.
        std::uint32_t r0 = p.start.row - block.start.row, r1 = p.end.row - block.start.row;
        std::uint32_t c0 = p.start.col - block.start.col, c1 = p.end.col - block.start.col;
        if (transpose) {
          std::swap(r0, c0);
          std::swap(r1, c1);
        }
        const std::uint64_t a_row = std::uint64_t{t.start.row} + r0, a_col = std::uint64_t{t.start.col} + c0;
        // A tile cut at the grid may have no room for this part. One that starts inside is
        // shortened to the tile's end instead.
        if (a_row > t.end.row || a_col > t.end.col) continue;
        const auto e_row = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{t.start.row} + r1, t.end.row));
        const auto e_col = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{t.start.col} + c1, t.end.col));
        if (!source_base) source_base = p.start;
        out.ranges.emplace_back(static_cast<std::uint32_t>(a_row), static_cast<std::uint32_t>(a_col), e_row, e_col);
      }
    }
    // source_base is set whenever a range is added, so this check also guards the dereferences
    // below.
    if (out.ranges.empty()) continue;
    // Measured within the source, from the rule's first top-left to the cell placed first: a rule
    // starting at row 1 whose first placed part starts at row 3 gives dr = 2.
    const std::int64_t dr = std::int64_t{source_base->row} - base.row;
    const std::int64_t dc = std::int64_t{source_base->col} - base.col;
    out.f1 = shift_rule_formula(v.f1, dr, dc);
    if (v.f2) out.f2 = shift_rule_formula(*v.f2, dr, dc);
    target.validations.push_back(std::move(out));
  }
}

}  // namespace quorvane::clipboard
