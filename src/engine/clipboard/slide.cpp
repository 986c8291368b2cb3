// Assembling several copied ranges into one block of a workbook copy.
#include "engine/clipboard/slide.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvane::clipboard {
namespace {

// Packs several ranges that share their rows or their columns into one gapless block inside a copy
// of the workbook. The ranges are checked for a common axis, sorted by position, tested for
// overlap and measured before anything is copied. The block is then emptied in the copy, and each
// range is replayed into it from the untouched original, with a running counter marking the next
// free column or row.
bool overlap(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

// Sticks at the maximum, so an enormous total still fails the grid check instead of wrapping round
// to a small, plausible one.
std::uint32_t add_sat(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
}

template <class Map>
void erase_in(Map& map, const RangeRef& block) {
  // The keys between the block's corners in map order can include cells outside the rectangle,
  // hence the contains test on each.
  for (auto it = map.lower_bound(block.start); it != map.end() && it->first <= block.end;)
    it = block.contains(it->first) ? map.erase(it) : std::next(it);
}

}  // namespace

std::optional<std::pair<Workbook, RangeRef>> slide_together(const Workbook& wb, std::size_t sheet_index,
                                                            std::span<const RangeRef> ranges) {
  if (ranges.size() < 2 || sheet_index >= wb.sheets.size()) return std::nullopt;
  const RangeRef& first = ranges.front();
  const bool across = std::all_of(ranges.begin(), ranges.end(), [&](const RangeRef& r) {
    return r.start.row == first.start.row && r.end.row == first.end.row;
  });
  const bool down = !across && std::all_of(ranges.begin(), ranges.end(), [&](const RangeRef& r) {
    return r.start.col == first.start.col && r.end.col == first.end.col;
  });
  if (!across && !down) return std::nullopt;

  std::vector<RangeRef> sorted(ranges.begin(), ranges.end());
  // The order of the block follows position on the sheet, not the order in which the ranges were
  // given.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const RangeRef& a, const RangeRef& b) {
    return across ? a.start.col < b.start.col : a.start.row < b.start.row;
  });
  // Comparing neighbours is enough: the ranges share one axis and are sorted by start on the
  // other, so if any two overlap, some adjacent pair does too.
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (overlap(sorted[i - 1], sorted[i])) return std::nullopt;

  std::uint32_t total = 0;
  for (const RangeRef& r : sorted) total = add_sat(total, across ? r.col_count() : r.row_count());
  const CellRef top_left = sorted.front().start;
  const std::uint64_t last_row = std::uint64_t{top_left.row} + (across ? sorted.front().row_count() : total) - 1;
  // B1:B3 with D1:E3 totals three columns, so the block starts at B and ends at D.
  const std::uint64_t last_col = std::uint64_t{top_left.col} + (across ? total : sorted.front().col_count()) - 1;
  if (last_row > CellRef::max_row || last_col > CellRef::max_col) return std::nullopt;
  const RangeRef block(top_left, CellRef{static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col)});

  // Reads go to wb and writes to the copy, so a range sliding over another's old place cannot
  // destroy cells still to be read.
  Workbook out = wb;
  const Sheet& source = wb.sheet(sheet_index);
  Sheet& sheet = *out.sheet_mut(sheet_index);
  sheet.take_cells(block);
  erase_in(sheet.spilled_values, block);
  erase_in(sheet.spill_ranges, block);
  erase_in(sheet.comments, block);
  // Even a merge only partly in the block goes, since it could collide with the ones added below.
  std::erase_if(sheet.merges, [&](const RangeRef& m) { return overlap(m, block); });
  // Ranges move along one axis only, so just that axis has its line entries rewritten; the other
  // keeps those of the copy.
  LineMap& lines = across ? sheet.cols : sheet.rows;
  const std::uint32_t line_first = across ? block.start.col : block.start.row;
  const std::uint32_t line_last = across ? block.end.col : block.end.row;
  lines.erase(lines.lower_bound(line_first), lines.upper_bound(line_last));

  std::uint32_t counter = across ? block.start.col : block.start.row;
  for (const RangeRef& r : sorted) {
    // With B and D:E the counter reaches C for the second range, so it moves by -1 column.
    const std::int64_t dr = across ? 0 : std::int64_t{counter} - r.start.row;
    const std::int64_t dc = across ? std::int64_t{counter} - r.start.col : 0;
    auto place = [&](CellRef at, Value value, StyleId style) {
      auto to = at.offset(dr, dc);
      if (!to) return;
      sheet.set_cell(to->row, to->col, Cell(std::move(value), style));
      if (auto p = source.cell_pictures.find(at); p != source.cell_pictures.end())
        sheet.cell_pictures.insert_or_assign(*to, p->second);
    };
    // Places the shown value, so a formula cell arrives as a constant and does not recalculate
    // from its new position.
    source.cells.for_each_in(r, [&](CellRef at, const Cell& c) { place(at, source.value(at.row, at.col), c.style); });
    for (auto it = source.spilled_values.lower_bound(r.start); it != source.spilled_values.end() && it->first <= r.end;
         ++it) {
      // A stored cell at this position was already placed above with its style; only spilled
      // values without one are added here, in style 0.
      if (!r.contains(it->first) || source.cells.get(it->first.row, it->first.col)) continue;
      place(it->first, it->second, 0);
    }
    for (auto it = source.comments.lower_bound(r.start); it != source.comments.end() && it->first <= r.end; ++it) {
      if (!r.contains(it->first)) continue;
      if (auto to = it->first.offset(dr, dc)) sheet.comments.insert_or_assign(*to, it->second);
    }
    for (const RangeRef& m : source.merges) {
      if (!r.contains(m)) continue;
      auto a = m.start.offset(dr, dc);
      auto b = m.end.offset(dr, dc);
      if (a && b) sheet.merges.push_back(RangeRef(*a, *b));
    }
    const LineMap& from = across ? source.cols : source.rows;
    const std::uint32_t lo = across ? r.start.col : r.start.row;
    const std::uint32_t hi = across ? r.end.col : r.end.row;
    // Keeps each entry's distance from the range's first line, counted from the counter instead.
    for (auto it = from.lower_bound(lo); it != from.end() && it->first <= hi; ++it)
      lines.insert_or_assign(it->first - lo + counter, it->second);
    counter = add_sat(counter, across ? r.col_count() : r.row_count());
  }
  return std::pair{std::move(out), block};
}

}  // namespace quorvane::clipboard
