// The clear commands. Cells are cleared where they are stored; notes, hyperlinks and merges are
// found through the sheet's own lists, so they go wherever they lie in the given range.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/cmd/edit/handlers.h"
#include "engine/bus/services.h"
#include "engine/display/row_height.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// The kind steers one shared routine, clear, which works range by range: stored cells within the
// used range first, then the sheet's comments, hyperlinks and merges as the kind asks. Comments
// and Hyperlinks leave the cells themselves unchanged.
enum class Kind { All, Formats, Contents, Comments, Hyperlinks };

// Positions that held nothing are reported as changed up to this many per range; every stored
// cell the clear changes is always reported, so none escapes the protection check or leaves
// its dependents stale.
constexpr std::uint64_t max_empty_recorded = 1'000'000;

constexpr std::string_view checkbox_code = "checkbox";

// Looks at the cell's own style only, whereas uncheck_mode asks is_checkbox_cell, which also takes
// the sheet and position.
bool own_checkbox(const Workbook& wb, StyleId style) { return wb.styles.get(style).num_fmt.text() == checkbox_code; }

// Uncheck when some checkbox of the ranges is ticked; otherwise clearing removes the checkboxes.
bool uncheck_mode(const Workbook& wb, const Sheet& sh, const std::vector<RangeRef>& ranges) {
  const auto used = sh.used_range();
  if (!used) return false;
  bool ticked = false;
  for (const RangeRef& r : ranges) {
    const auto area = r.intersection(*used);
    if (!area) continue;
    // A cell counts only if it holds TRUE and is a checkbox; returning false after the first hit
    // lets the walk end early.
    sh.cells.for_each_in(*area, [&](CellRef at, const Cell& c) {
      if (c.value.is_bool() && c.value.as_bool() && is_checkbox_cell(wb.styles, sh, at.row, at.col)) ticked = true;
      return !ticked;
    });
    if (ticked) return true;
  }
  return false;
}

// Walks the area alongside the stored list and touches just the gaps: for A1:C1 with B1 stored, A1
// and C1. The stored cells were already touched by clear_cells, so stopping at the cap loses none
// of them.
void record_empty(Ctx& c, std::size_t sheet, const RangeRef& area, const std::vector<CellRef>& stored) {
  std::uint64_t recorded = 0;
  std::size_t next = 0;  // stored is in row-major order, as the area is walked
  for (std::uint32_t row = area.start.row; row <= area.end.row && recorded < max_empty_recorded; ++row) {
    for (std::uint32_t col = area.start.col; col <= area.end.col && recorded < max_empty_recorded; ++col) {
      const CellRef at{row, col};
      // Relies on both sequences having the same order; next moves on only at a match, so an
      // unsorted list would leave it stuck and report stored cells again.
      if (next < stored.size() && stored[next] == at) {
        ++next;
        continue;
      }
      c.touch(sheet, row, col);
      ++recorded;
    }
  }
}

void clear_cells(Ctx& c, Sheet& sh, std::size_t sheet, const RangeRef& area, Kind kind, bool uncheck) {
  // Positions are gathered before anything changes, because the loop below removes and replaces
  // cells in the very store being walked.
  std::vector<CellRef> stored;
  sh.cells.for_each_in(area, [&](CellRef at, const Cell&) { stored.push_back(at); });
  for (const CellRef& at : stored) {
    const Cell* old = sh.cell(at.row, at.col);
    switch (kind) {
      case Kind::Contents: {
        // Starting from a blank cell drops both value and formula; only the style is carried over.
        Cell cell;
        cell.style = old->style;
        // With uncheck set, every own checkbox in the ranges ends as FALSE, ticked or not.
        // Otherwise the number format goes back to General and the rest of the style stays.
        if (own_checkbox(c.wb, old->style)) {
          if (uncheck)
            cell.value = Value::boolean(false);
          else
            cell.style = c.wb.styles.derive(old->style, [](Style& st) { st.num_fmt = NumFmt("General"); });
        }
        sh.set_cell(at.row, at.col, std::move(cell));
        break;
      }
      case Kind::All:
        sh.remove_cell(at.row, at.col);
        break;
      case Kind::Formats: {
        // Copies the whole cell so that its value and formula survive; only the style is reset to
        // 0.
        Cell cell = *old;
        cell.style = 0;
        sh.cells.set(at.row, at.col, std::move(cell));
        break;
      }
      case Kind::Comments:
      case Kind::Hyperlinks:
        break;
    }
    c.touch(sheet, at.row, at.col);
  }
  record_empty(c, sheet, area, stored);
}

Reply clear(Session& s, const Params& p, Kind kind) {
  const std::size_t sheet = p.sheet();
  const std::vector<RangeRef>& ranges = p.ranges();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& before = *(*d)->wb;
  if (sheet >= before.sheets.size()) return Err{EngineError::message("no such sheet")};
  // Decided once, over all ranges and before the edit. If A1 is ticked and C1 is not, clearing
  // both leaves two unticked checkboxes; deciding per range would strip C1 of its checkbox.
  const bool uncheck = kind == Kind::Contents && uncheck_mode(before, before.sheet(sheet), ranges);

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    for (const RangeRef& range : ranges) {
      // Asked again for each range, since clearing an earlier one may have changed it. A sheet
      // with no used range skips the cells but still goes through the lists below.
      if (const auto used = sh.used_range()) {
        if (const auto area = range.intersection(*used)) clear_cells(c, sh, sheet, *area, kind, uncheck);
      }
      // These lists are tested against the full range, not the part cut to the used range, so a
      // note beyond the last stored cell is removed too.
      if (kind == Kind::All || kind == Kind::Comments)
        std::erase_if(sh.comments, [&](const auto& entry) { return range.contains(entry.first); });
      if (kind == Kind::All || kind == Kind::Hyperlinks)
        std::erase_if(sh.hyperlinks, [&](const auto& entry) { return range.contains(entry.first); });
      // A merge goes only when it lies wholly inside the range: clearing A1:A5 keeps a merge over
      // A1:B2.
      if (kind == Kind::All || kind == Kind::Formats)
        std::erase_if(sh.merges, [&](const RangeRef& m) { return range.contains(m); });
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace

Reply clear_all(Session& s, const Params& p) { return clear(s, p, Kind::All); }
Reply clear_formats(Session& s, const Params& p) { return clear(s, p, Kind::Formats); }
// The one command that can untick checkboxes; clear computes uncheck as false for the other kinds.
Reply clear_contents(Session& s, const Params& p) { return clear(s, p, Kind::Contents); }
Reply clear_comments(Session& s, const Params& p) { return clear(s, p, Kind::Comments); }
Reply clear_hyperlinks(Session& s, const Params& p) { return clear(s, p, Kind::Hyperlinks); }

}  // namespace quorvane::cmd::edit_cmds
