// Merging and unmerging cells; Merge & Center also centres the targets in the same step.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::format {
namespace {

// The covered cells of a larger new merge keep their contents.
constexpr std::uint64_t max_cleared_cells = 1'000'000;

enum class Mode : std::uint8_t { Center, Across, Cells, Unmerge };

bool intersects(const RangeRef& a, const RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col && b.start.col <= a.end.col;
}

std::uint64_t cell_count(const RangeRef& r) {
  return (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
}

// Empties the cells a new merge covers, keeping their styles, and records them as changed.
void clear_covered(Ctx& c, std::size_t sheet, Sheet& sh, const RangeRef& t) {
  std::vector<std::pair<CellRef, StyleId>> covered;
  sh.cells.for_each_in(t, [&](CellRef at, const Cell& cell) {
    if (at != t.start) covered.emplace_back(at, cell.style);
  });
  for (const auto& [at, style] : covered) {
    sh.set_cell(at.row, at.col, Cell(Value(), style));
    c.touch(sheet, at.row, at.col);
  }
}

// Formulas whose spilled results meet a merged or unmerged range are recalculated: the anchor of
// every spill area that meets one, and every formula showing #SPILL! above and left of one's end.
void touch_spills(Ctx& c, std::size_t sheet, const Sheet& sh, const std::vector<RangeRef>& touched) {
  for (const auto& [anchor, area] : sh.spill_ranges) {
    for (const RangeRef& r : touched)
      if (intersects(area, r)) {
        c.touch(sheet, anchor.row, anchor.col);
        break;
      }
  }
  // A cell lies in the block of some range when a range ending at or below its row also ends at
  // or right of its column: ranges by last row, descending, with the widest last column so far.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
  ends.reserve(touched.size());
  for (const RangeRef& r : touched) ends.emplace_back(r.end.row, r.end.col);
  std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 1; i < ends.size(); ++i) ends[i].second = std::max(ends[i].second, ends[i - 1].second);
  std::vector<CellRef> blocked;
  sh.cells.for_each([&](CellRef at, const Cell& cell) {
    if (!cell.formula || !cell.value.is_error() || cell.value.as_error() != CellError::Spill) return;
    // The last range whose last row is at or below the cell's row has the widest reach.
    auto it = std::partition_point(ends.begin(), ends.end(), [&](const auto& e) { return e.first >= at.row; });
    if (it != ends.begin() && std::prev(it)->second >= at.col) blocked.push_back(at);
  });
  for (const CellRef& at : blocked) c.touch(sheet, at.row, at.col);
}

Result<void, EngineError> merge_ranges(Ctx& c, std::size_t sheet, const std::vector<RangeRef>& targets, Mode mode) {
  auto sh = c.sheet_mut(sheet);
  if (!sh) return Err{std::move(sh).error()};
  Sheet& s = **sh;
  std::vector<RangeRef> touched = targets;
  for (const RangeRef& t : targets) {
    for (const RangeRef& m : s.merges)
      if (intersects(m, t)) touched.push_back(m);
    std::erase_if(s.merges, [&](const RangeRef& m) { return intersects(m, t); });
    if (mode == Mode::Unmerge) continue;
    if (mode == Mode::Across) {
      if (t.start.col == t.end.col) continue;
      for (std::uint64_t r = t.start.row; r <= t.end.row; ++r) {
        const auto row = static_cast<std::uint32_t>(r);
        s.merges.push_back(RangeRef(row, t.start.col, row, t.end.col));
      }
      continue;
    }
    if (t.start == t.end) continue;
    s.merges.push_back(t);
    if (cell_count(t) <= max_cleared_cells) clear_covered(c, sheet, s, t);
  }
  touch_spills(c, sheet, s, touched);
  return {};
}

Reply merge(Session& s, const Params& p, Mode mode) {
  const std::size_t sheet = p.sheet();
  const std::vector<RangeRef>& ranges = p.ranges();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  if (mode == Mode::Center && sheet < (*d)->wb->sheets.size()) {
    // Given exactly the merges it made, Merge & Center takes them apart again.
    const auto& merges = (*d)->wb->sheet(sheet).merges;
    const bool all_merged = std::all_of(ranges.begin(), ranges.end(), [&](const RangeRef& r) {
      return std::find(merges.begin(), merges.end(), r) != merges.end();
    });
    if (all_merged) mode = Mode::Unmerge;
  }
  // Merging and centring are one step: if the centring cannot be done, nothing is merged.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (auto merged = merge_ranges(c, sheet, ranges, mode); !merged) return merged;
    if (mode != Mode::Center) return {};
    return style::restyle(c, sheet, ranges, [](Style& st) { st.align.h = HAlign::Center; });
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace

Reply merge_center(Session& s, const Params& p) { return merge(s, p, Mode::Center); }
Reply merge_across(Session& s, const Params& p) { return merge(s, p, Mode::Across); }
Reply merge_cells(Session& s, const Params& p) { return merge(s, p, Mode::Cells); }
Reply unmerge_cells(Session& s, const Params& p) { return merge(s, p, Mode::Unmerge); }

}  // namespace quorvane::cmd::format
