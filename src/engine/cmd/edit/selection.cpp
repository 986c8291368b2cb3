// The selection and go-to commands: setting, moving and cycling the selection, Ctrl+A and
// whole rows/columns, Go To and Go To Special. None of them changes a cell or pushes an undo step.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/sheet_name.h"
#include "engine/cmd/edit/handlers.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// Steps over hidden rows and columns end here, so a move from a hidden column cannot run forever.
constexpr int max_hidden_steps = 100'000;
// Go To Special looks at its area cell by cell, so an area above this size is refused before the
// scan starts.
constexpr std::uint64_t max_special_cells = 4'000'000;
// Bounds the list of ranges that Go To Special selects. The "count" it answers is not cut and
// still covers every cell found.
constexpr std::size_t max_special_ranges = 2'000;
// The pointer leads into the document's current workbook, so it may be used only while that
// workbook stays in place. An active index past the last sheet gives an error instead of a bad
// access.
Result<const Sheet*, EngineError> active_sheet(const DocState& d) {
  if (d.wb->active_sheet >= d.wb->sheets.size()) return Err{EngineError::no_workbook()};
  return &d.wb->sheet(d.wb->active_sheet);
}

int sign(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Takes signed 64-bit sums so that a step above row 0 or left of column 0 shows as negative and
// stops at the edge. In unsigned 32-bit arithmetic it would wrap to a huge index and land on the
// far side.
CellRef clamped(std::int64_t row, std::int64_t col) {
  return CellRef{static_cast<std::uint32_t>(std::clamp<std::int64_t>(row, 0, CellRef::max_row)),
                 static_cast<std::uint32_t>(std::clamp<std::int64_t>(col, 0, CellRef::max_col))};
}

// The result points into the sheet's own merge list, and is null when the cell is not merged.
const RangeRef* merge_containing(const Sheet& sheet, CellRef c) {
  for (const RangeRef& m : sheet.merges)
    if (m.contains(c)) return &m;
  return nullptr;
}

Json with_active(const Selection& sel) {
  JsonObject out;
  out.set("active", Json(sel.active.a1()));
  out.set("selection", Json(sel.a1()));
  return Json(std::move(out));
}

// For the commands that change the ranges but leave the active cell where it was.
Json selection_only(const Selection& sel) {
  JsonObject out;
  out.set("selection", Json(sel.a1()));
  return Json(std::move(out));
}

// Selects the ranges on the sheet, made active; the active cell is `active` or the last range's
// first cell.
Reply select_on(Session& s, std::size_t sheet, std::vector<RangeRef> ranges, std::optional<CellRef> active) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  // The switch comes before the sheet is fetched, because the merges that widen the ranges below
  // must be those of the target sheet, not of the sheet being left.
  doc.wb_switch_sheet(sheet);
  auto sh = active_sheet(doc);
  if (!sh) return Err{std::move(sh).error()};
  Selection sel;
  sel.ranges = std::move(ranges);
  if (active) {
    sel.active = *active;
    // The anchor follows the last range even when the active cell is given separately, since a
    // later extending move measures from the anchor and the last range.
    sel.anchor = sel.ranges.empty() ? *active : sel.ranges.back().start;
  } else {
    sel.active = sel.anchor = sel.ranges.empty() ? CellRef{} : sel.ranges.back().start;
  }
  sel.expand_merges(**sh);
  doc.selection = std::move(sel);
  return with_active(doc.selection);
}

// A reference text as the selection's targets read it: "Sheet2!A1:B2,D4" on the named sheet,
// else on the active one.
Reply select_text(Session& s, const Params& p, std::string_view text) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  // The sheet is split off once, before the commas are looked at, so one sheet holds for every
  // piece of the list.
  const SheetSplit split = split_sheet(text);
  std::size_t sheet = wb.active_sheet;
  if (split.sheet) {
    auto named = wb.sheet_index(*split.sheet);
    if (!named) return Err{p.bad("no sheet named `" + *split.sheet + "`")};
    sheet = *named;
  }
  std::vector<RangeRef> ranges;
  std::string_view rest = split.rest;
  for (;;) {
    const auto comma = rest.find(',');
    // Without a further comma the position is npos and the piece is all that remains. "A1:B2,D4"
    // gives "A1:B2" and then "D4". A piece that does not parse refuses the whole text before the
    // selection or the active sheet has changed.
    const std::string_view piece = rest.substr(0, comma);
    auto r = RangeRef::parse(piece);
    if (!r) return Err{p.bad("not a range: `" + std::string(piece) + "`")};
    ranges.push_back(*r);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return select_on(s, sheet, std::move(ranges), std::nullopt);
}

bool selected(const Sheet& sheet, Special kind, std::uint32_t row, std::uint32_t col) {
  const CellRef at{row, col};
  switch (kind) {
    // The test reads the value alone, so a cell that stores only formatting counts as blank.
    case Special::Blanks: return sheet.value(row, col).is_empty();
    case Special::Constants: {
      const Cell* c = sheet.cell(row, col);
      return c && !c->formula && !c->value.is_empty();
    }
    case Special::Formulas: {
      const Cell* c = sheet.cell(row, col);
      return c && c->formula;
    }
    // Numbers, Text and Errors go by the value, so formula results count too, whereas Constants
    // leaves out every formula cell.
    case Special::Numbers: return sheet.value(row, col).is_number();
    case Special::Text: return sheet.value(row, col).is_text();
    case Special::Errors: return sheet.value(row, col).is_error();
    case Special::Comments: return sheet.comments.contains(at);
    case Special::Visible: return !sheet.is_row_hidden(row) && !sheet.is_col_hidden(col);
    case Special::ConditionalFormats:
      for (const auto& cf : sheet.cond_formats)
        for (const RangeRef& r : cf.ranges)
          if (r.contains(at)) return true;
      return false;
    case Special::DataValidation:
      for (const auto& v : sheet.validations)
        for (const RangeRef& r : v.ranges)
          if (r.contains(at)) return true;
      return false;
    case Special::LastCell:
    case Special::CurrentRegion: break;  // a place, not a test of each cell
  }
  return false;
}

}  // namespace

Reply select(Session& s, const Params& p) { return select_on(s, p.sheet(), p.ranges(), p.cell("active")); }

// `dr` and `dc` are whole numbers written without fraction or exponent (the row bounds them, so
// the sums stay exact); anything else counts as 0. `page` is read and has no effect.
Reply move(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  auto sh = active_sheet(doc);
  if (!sh) return Err{std::move(sh).error()};
  const Sheet& sheet = **sh;
  const std::int64_t dr = p.integer("dr").value_or(0);
  const std::int64_t dc = p.integer("dc").value_or(0);
  const bool extend = p.flag("extend").value_or(false);
  const bool jump = p.flag("jump").value_or(false);
  // A working copy; the document's selection is replaced only at the end, once the target is
  // settled.
  Selection sel = doc.selection;

  CellRef from = sel.active;
  // An extending move starts from the corner of the last range opposite the anchor, not from the
  // active cell. With B2:D5 and the anchor at B2 it starts at D5; with the anchor at D5 it starts
  // at B2, so the range can shrink as well as grow.
  if (extend && !sel.ranges.empty()) {
    const RangeRef& last = sel.ranges.back();
    from.row = last.start.row == sel.anchor.row ? last.end.row : last.start.row;
    from.col = last.start.col == sel.anchor.col ? last.end.col : last.start.col;
  }

  CellRef to;
  if (jump) {
    // A jump uses only the direction of dr and dc, not their size.
    to = selection::jump(sheet, from.row, from.col, sign(dr), sign(dc));
  } else {
    to = clamped(std::int64_t{from.row} + dr, std::int64_t{from.col} + dc);
    // Goes on one cell at a time in the same direction while the target is hidden: from row 3 with
    // dr 1 and rows 4 and 5 hidden, it reaches row 6. At the sheet's edge, or when dr and dc are
    // both 0, clamping returns the same cell and the loop ends.
    for (int n = 0; n < max_hidden_steps && (sheet.is_row_hidden(to.row) || sheet.is_col_hidden(to.col)); ++n) {
      const CellRef stepped = clamped(std::int64_t{to.row} + sign(dr), std::int64_t{to.col} + sign(dc));
      if (stepped == to) break;
      to = stepped;
    }
    // Down and right count from the far edge of the merge being left. From B2 in a merge B2:C4, dr
    // 1 gives B5; a plain step would give B3, which is inside the merge and would snap back to B2.
    if (!extend) {
      if (const RangeRef* m = merge_containing(sheet, from)) {
        if (dr > 0)
          to = clamped(std::int64_t{m->end.row} + dr, from.col);
        else if (dc > 0)
          to = clamped(from.row, std::int64_t{m->end.col} + dc);
      }
    }
  }

  if (extend) {
    sel.extend_to(to);
    sel.expand_merges(sheet);
  } else {
    // Landing anywhere in a merge makes its first cell active and selects the whole merge.
    const RangeRef* m = merge_containing(sheet, to);
    const CellRef c = m ? m->start : to;
    sel = Selection::at(c);
    if (const RangeRef* around = merge_containing(sheet, c)) sel.ranges.front() = *around;
  }
  doc.selection = std::move(sel);
  return with_active(doc.selection);
}

Reply next(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  doc.selection.cycle(p.flag("forward").value_or(true), p.flag("byRow").value_or(false));
  JsonObject out;
  out.set("active", Json(doc.selection.active.a1()));
  return Json(std::move(out));
}

Reply select_all(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  auto sh = active_sheet(doc);
  if (!sh) return Err{std::move(sh).error()};
  const CellRef at = doc.selection.active;
  RangeRef r = selection::current_region(**sh, at.row, at.col);
  // The active cell is not moved, so a repeated call finds the same region again, sees it already
  // selected and widens to the whole sheet. A region of one cell goes straight to the whole sheet.
  if (r.is_single() || (!doc.selection.ranges.empty() && doc.selection.ranges.back() == r)) r = RangeRef::all();
  doc.selection.ranges = {r};
  doc.selection.anchor = r.start;
  return selection_only(doc.selection);
}

namespace {

// Shared by the current-region command and the Go To Special kind. The active cell stays inside
// the region while the anchor goes to the region's first cell.
Reply region(Session& s) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  auto sh = active_sheet(doc);
  if (!sh) return Err{std::move(sh).error()};
  const CellRef at = doc.selection.active;
  const RangeRef r = selection::current_region(**sh, at.row, at.col);
  doc.selection.ranges = {r};
  doc.selection.anchor = r.start;
  return selection_only(doc.selection);
}

Reply whole_lines(Session& s, bool rows) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  Selection& sel = (*d)->selection;
  // Only the last range counts, and the others are dropped: B2:C4 becomes rows 2 to 4, or columns
  // B to C. With no ranges the active cell stands in.
  const RangeRef last = sel.ranges.empty() ? RangeRef::cell(sel.active) : sel.ranges.back();
  const RangeRef r = rows ? RangeRef::rows(last.start.row, last.end.row) : RangeRef::cols(last.start.col, last.end.col);
  sel.ranges = {r};
  sel.anchor = r.start;
  return selection_only(sel);
}

}  // namespace

Reply current_region(Session& s, const Params&) { return region(s); }
Reply whole_rows(Session& s, const Params&) { return whole_lines(s, true); }
Reply whole_columns(Session& s, const Params&) { return whole_lines(s, false); }

// `reference` (else `range`): a reference, a defined name or a table name.
Reply go_to(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  auto given = p.text("reference");
  if (!given) given = p.text("range");  // the row requires one of the two

  std::string text;
  // References are tried first, so a text that reads as a range is never looked up as a name or a
  // table.
  if (RangeRef::parse(split_sheet(*given).rest)) {
    text = std::string(*given);
  } else if (const DefinedName* name = wb.name(*given, wb.active_sheet)) {
    // The name's formula goes through the same reader as a typed reference, so one that is not a
    // list of ranges is refused there.
    text = name->formula;
  } else if (auto at = wb.table(*given)) {
    const Sheet& sheet = wb.sheet(at->sheet);
    const Table& table = sheet.tables[at->table];
    // The sheet name is written out because the table may be on a sheet other than the active one.
    // The data range is preferred, with the table's full range as the fallback.
    text = quote_sheet(sheet.name) + "!" + table.data_range().value_or(table.range).a1();
  } else {
    return Err{EngineError::message("Reference isn't valid.")};
  }
  // Absolute markers make no difference to a selection: Sheet1!$A$1:$B$5 is read on as
  // Sheet1!A1:B5.
  std::erase(text, '$');
  return select_text(s, p, text);
}

Reply go_to_special(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  auto sh = active_sheet(doc);
  if (!sh) return Err{std::move(sh).error()};
  const Sheet& sheet = **sh;
  const Special kind = *p.choice<Special>("kind");
  // The two kinds that name a place are answered here, because the per-cell test below is false
  // for them everywhere.
  if (kind == Special::CurrentRegion) return region(s);
  if (kind == Special::LastCell) {
    const auto used = sheet.used_range();
    return select_on(s, doc.wb->active_sheet, {RangeRef::cell(used ? used->end : CellRef{})}, std::nullopt);
  }

  const Selection& sel = doc.selection;
  RangeRef area = sel.bounds();
  // A single selected cell means the sheet's used range is searched, or just that cell when
  // nothing is used.
  if (sel.ranges.size() == 1 && sel.ranges.front().is_single())
    area = sheet.used_range().value_or(RangeRef::cell(sel.active));
  if (area.cell_count() > max_special_cells) return Err{p.bad("range too large")};

  std::vector<CellRef> found;
  for (std::uint32_t row = area.start.row; row <= area.end.row; ++row)
    for (std::uint32_t col = area.start.col; col <= area.end.col; ++col)
      if (selected(sheet, kind, row, col)) found.push_back(CellRef{row, col});
  if (found.empty()) return Err{EngineError::message("No cells were found.")};

  // Taken before the sort, while the cells are still in row order. With A3 and B1 found, B1
  // becomes the active cell, although the sort puts A3 in front.
  const CellRef first = found.front();
  const std::size_t count = found.size();
  // Ordering by column and then row puts vertically adjacent cells next to each other, which the
  // joining below depends on.
  std::sort(found.begin(), found.end(), [](CellRef a, CellRef b) { return std::pair(a.col, a.row) < std::pair(b.col, b.row); });
  Selection out;
  out.ranges.clear();
  // Each pass joins one unbroken run down a column into a range: B2, B3, B4 and B6 become B2:B4
  // and B6.
  for (std::size_t i = 0; i < found.size() && out.ranges.size() < max_special_ranges;) {
    std::size_t j = i;
    while (j + 1 < found.size() && found[j + 1].col == found[i].col && found[j + 1].row == found[j].row + 1) ++j;
    out.ranges.push_back(RangeRef(found[i], found[j]));
    i = j + 1;
  }
  out.active = out.anchor = first;
  // The earlier reference to the document's selection sees the new one from here on, so the old
  // ranges must not be needed after this.
  doc.selection = std::move(out);
  JsonObject result;
  result.set("count", Json(static_cast<std::uint64_t>(count)));
  result.set("selection", Json(doc.selection.a1()));
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::edit_cmds
