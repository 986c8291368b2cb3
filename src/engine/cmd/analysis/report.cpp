// Output placement of the analysis reports.
#include "engine/cmd/analysis/report.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/data/range_args.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

// Decides where a report grid goes, checks that it may go there, and writes it in a single edit.
// write_report runs the size check, choose_target, the fit on the sheet and the scan for occupied
// cells before calling edit(), so these refusals leave the workbook unchanged. Target carries the
// decision: a sheet index with a top-left cell, plus a name when the sheet has yet to be added.
// report_needs answers beforehand whether a sheet will be added, so its test must stay in step
// with the one in choose_target.
struct Target {
  std::size_t sheet = 0;
  CellRef at;
  std::optional<std::string> new_sheet;  // the name of the sheet to add
};

// Where the report goes: the output cell, or a new sheet when none is given or one is asked for.
Result<Target, EngineError> choose_target(const Params& p, const Workbook& wb) {
  std::optional<std::string> text;
  bool fresh = false;
  const auto mode = p.choice<OutputTo>("outputTo");
  if (mode == OutputTo::NewSheet) {
    fresh = true;
  } else if (mode == OutputTo::Range) {
    text = output_text(p);
    if (!text) return Err{p.bad("missing `output` (the output range)")};
  } else {
    // A blank output does not fall back to outputRange: the caller left the place open.
    text = output_text(p);
    fresh = !text;
  }
  Target t;
  if (!fresh) {
    // Only the start of the range counts: "E1:F3" places the report at E1, and the grid alone
    // decides its extent.
    auto range = quorvane::whatif::parse_range(wb, *text, p.subject());
    if (!range) return Err{std::move(range).error()};
    t.sheet = range->first;
    t.at = range->second.start;
    return t;
  }
  const auto named = p.text("newSheet");
  // A missing or blank name falls back to the workbook's next free-standing default, and a given
  // one loses its surrounding spaces before it is checked.
  std::string name = named && !trim(*named).empty() ? std::string(trim(*named)) : wb.next_sheet_name();
  if (auto refusal = wb.check_sheet_name(name)) return Err{EngineError::message(*refusal)};
  // The index the sheet will have once appended: with three sheets present it is 3. The edit must
  // therefore add the sheet at the end, with no other added before it.
  t.sheet = wb.sheets.size();
  t.new_sheet = std::move(name);
  return t;
}

}  // namespace

// A report on a new sheet needs the workbook's structure unprotected; the list of tools writes
// nothing.
std::vector<NeedsOn> report_needs(const Session& s, const Params& p) {
  if (!p.given("tool") || !s.has_document()) return {};
  const auto mode = p.choice<OutputTo>("outputTo");
  // Mirrors choose_target: a new sheet is used when asked for, or when no output is given and the
  // mode is not Range. Range without an output is left to choose_target to refuse.
  const bool fresh = mode == OutputTo::NewSheet || (mode != OutputTo::Range && !output_text(p));
  if (!fresh) return {};
  // The sheet to be added has no index yet, so the structure need is tied to the active sheet.
  return {NeedsOn{s.documents[s.active].wb->active_sheet, Need::Structure, {}, {}}};
}

Reply write_report(Session& s, const Params& p, std::string_view tool, const Grid& grid) {
  // 64-bit counts keep the product and the sums with the start cell from wrapping at 32 bits
  // before they are compared with the limits.
  const std::uint64_t rows = grid.rows(), cols = grid.cols();
  if (rows * cols > report_cell_limit) return Err{p.bad("the report is too large")};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  DocState& doc = **d;
  const Workbook& wb = *doc.wb;

  auto target = choose_target(p, wb);
  if (!target) return Err{std::move(target).error()};
  const CellRef at = target->at;
  // Compares the last row and column, not the counts: 10 rows from row index 4 end at index 13.
  if (at.row + rows - 1 > CellRef::max_row || at.col + cols - 1 > CellRef::max_col)
    return Err{EngineError::message("The report doesn't fit on the sheet below and right of the output cell.")};
  const RangeRef area(at.row, at.col, static_cast<std::uint32_t>(at.row + rows - 1),
                      static_cast<std::uint32_t>(at.col + cols - 1));

  // Cells holding data inside the area: cleared when the caller allows it, else the refusal.
  std::vector<CellRef> occupied;
  // A sheet still to be added has no cells to scan, and its index is not yet valid in the
  // workbook.
  if (!target->new_sheet) {
    const Sheet& sheet = wb.sheet(target->sheet);
    sheet.cells.for_each_in(area, [&](CellRef c, const Cell& cell) {
      if (!cell.value.is_empty() || cell.formula) occupied.push_back(c);
    });
    // Spilled values are kept apart from the cells, so the first scan misses them. One hit is
    // enough to count the area as occupied, so the loop stops there.
    if (occupied.empty()) {
      for (const auto& [cell, value] : sheet.spilled_values)
        if (area.contains(cell)) {
          occupied.push_back(area.start);
          break;
        }
    }
    if (!occupied.empty() && !flag(p, "overwrite"))
      return Err{EngineError::message("The output range " + area.a1() + " already holds data; pass overwrite: true to replace it.")};
  }

  const std::size_t index = target->sheet;
  const std::string sheet_name = target->new_sheet ? *target->new_sheet : wb.sheet(index).name;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Must come before sheet_mut(index), as the index refers to this sheet only after the append.
    if (target->new_sheet) {
      c.wb.sheets.push_back(Workbook::share(Sheet(*target->new_sheet)));
      c.full_recalc = true;
    }
    auto sh = c.sheet_mut(index);
    if (!sh) return Err{std::move(sh).error()};
    Sheet& sheet = **sh;
    // Percent cells keep the rest of the target's look: its style with only the format changed.
    std::vector<std::pair<CellRef, StyleId>> percent_styles;
    percent_styles.reserve(grid.percent.size());
    // Remembers the last base style and its percent variant, so a run of cells with one base
    // derives the variant once.
    std::optional<std::pair<StyleId, StyleId>> last;  // a column of percent cells mostly shares one base
    for (const auto& [r, col] : grid.percent) {
      const CellRef cell{at.row + r, at.col + col};
      const StyleId base = sheet.style_id(cell.row, cell.col);
      if (!last || last->first != base)
        last.emplace(base, c.wb.styles.derive(base, [](Style& st) { st.num_fmt = NumFmt("0.00%"); }));
      percent_styles.emplace_back(cell, last->second);
    }
    // The lower_bound search below needs the pairs ordered by cell.
    std::sort(percent_styles.begin(), percent_styles.end());
    c.changed.reserve(occupied.size() + grid.cells().size());
    // Clearing comes before writing, or it would blank the new values. It also empties old cells
    // that the report leaves unfilled, while keeping their styles.
    for (CellRef cell : occupied) {
      sheet.set_cell(cell.row, cell.col, Cell(Value(), sheet.style_id(cell.row, cell.col)));
      c.touch(index, cell.row, cell.col);
    }
    for (const Grid::Entry& e : grid.cells()) {
      const CellRef cell{at.row + e.row, at.col + e.col};
      StyleId style = sheet.style_id(cell.row, cell.col);
      if (!percent_styles.empty()) {
        // A cell absent from the percent list keeps the style it already has on the sheet.
        auto it = std::lower_bound(percent_styles.begin(), percent_styles.end(), cell,
                                   [](const auto& x, CellRef key) { return x.first < key; });
        if (it != percent_styles.end() && it->first == cell) style = it->second;
      }
      sheet.set_cell(cell.row, cell.col, Cell(e.value, style));
      c.touch(index, cell.row, cell.col);
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  // Switches only after the edit has succeeded, when the sheet at this index exists.
  if (target->new_sheet) doc.wb_switch_sheet(index);

  JsonObject out;
  out.set("cols", Json(cols));
  out.set("range", Json(area.a1()));
  out.set("rows", Json(rows));
  out.set("sheet", Json(sheet_name));
  out.set("tool", Json(tool));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::analysis
