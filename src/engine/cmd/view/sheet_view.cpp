// Frozen panes, the sheet's show and print flags, zoom and the formula bar.
#include "engine/cmd/view/handlers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/assert.h"
#include "core/num.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::view {
namespace {

using Freeze = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// Maps a flag's name to the place it is stored. A function is used rather than a member pointer
// because the flags lie in two different parts of the sheet, `view` and `print`.
struct Flag {
  std::string_view name;
  bool& (*field)(Sheet&);
};
constexpr Flag flags[] = {
    {"gridlines", [](Sheet& s) -> bool& { return s.view.show_gridlines; }},
    {"headings", [](Sheet& s) -> bool& { return s.view.show_headings; }},
    {"zeros", [](Sheet& s) -> bool& { return s.view.show_zeros; }},
    {"rtl", [](Sheet& s) -> bool& { return s.view.right_to_left; }},
    {"printGridlines", [](Sheet& s) -> bool& { return s.print.gridlines; }},
    {"printHeadings", [](Sheet& s) -> bool& { return s.print.headings; }},
};

Json on_json(bool on) {
  JsonObject out;
  out.set("on", Json(on));
  return Json(std::move(out));
}

Json zoom_json(std::uint16_t percent) {
  JsonObject out;
  out.set("zoom", Json(unsigned{percent}));
  return Json(std::move(out));
}

}  // namespace

// The other freeze commands end here. The pair counts frozen rows first, then columns. The answer
// is built from the argument rather than read back from the sheet, with null for no freeze.
Reply set_freeze(Session& s, Freeze freeze) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(c.wb.active_sheet);
    if (!sheet) return Err{sheet.error()};
    (*sheet)->set_panes(freeze);
    return {};
  });
  if (!done) return Err{done.error()};
  JsonObject out;
  out.set("freeze", freeze ? Json(JsonArray{Json(freeze->first), Json(freeze->second)}) : Json());
  return Json(std::move(out));
}

// The cell's zero-based position doubles as the count of lines before it: B2 is row 1, column 1
// and freezes one row and one column, while A3 gives {2, 0} and freezes rows alone.
Reply freeze_panes(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  // Without a `cell` key the command is the menu's toggle: a frozen sheet unfreezes. A null
  // `cell` freezes at the active cell.
  if (wb.sheet(wb.active_sheet).view.freeze && !p.written("cell")) return set_freeze(s, std::nullopt);
  const CellRef at = p.cell("cell").value_or(doc.selection.active);
  // A1 has nothing above or left of it, so this stores no freeze instead of a pair of zeros.
  if (at.row == 0 && at.col == 0) return set_freeze(s, std::nullopt);
  return set_freeze(s, std::pair{at.row, at.col});
}

Reply freeze_top_row(Session& s, const Params&) { return set_freeze(s, std::pair{1u, 0u}); }
Reply freeze_first_column(Session& s, const Params&) { return set_freeze(s, std::pair{0u, 1u}); }
Reply unfreeze_panes(Session& s, const Params&) { return set_freeze(s, std::nullopt); }

Reply sheet_flag(Session& s, const Params& p, std::string_view flag) {
  const auto f = std::find_if(std::begin(flags), std::end(flags), [&](const Flag& x) { return x.name == flag; });
  // The name comes from the wrappers below, not from the user, so an unknown one is a programming
  // mistake. The lambda dereferences `f`, which must therefore point into the table.
  QV_ASSERT(f != std::end(flags), "unknown sheet flag name");
  // Set inside the edit, since a toggle depends on the value the sheet holds there, and read
  // afterwards for the answer.
  bool on = false;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(c.wb.active_sheet);
    if (!sheet) return Err{sheet.error()};
    bool& field = f->field(**sheet);
    // Only a real boolean sets; any other value toggles, as the menu item does.
    on = p.flag("on").value_or(!field);
    field = on;
    return {};
  });
  if (!done) return Err{done.error()};
  return on_json(on);
}

Reply gridlines(Session& s, const Params& p) { return sheet_flag(s, p, "gridlines"); }
Reply headings(Session& s, const Params& p) { return sheet_flag(s, p, "headings"); }
Reply show_zeros(Session& s, const Params& p) { return sheet_flag(s, p, "zeros"); }
Reply right_to_left(Session& s, const Params& p) { return sheet_flag(s, p, "rtl"); }
Reply print_gridlines(Session& s, const Params& p) { return sheet_flag(s, p, "printGridlines"); }
Reply print_headings(Session& s, const Params& p) { return sheet_flag(s, p, "printHeadings"); }

// Clamping comes before truncation, so 500 is stored as 400 and 99.9 as 99. The answer carries the
// stored percent, not the given one.
Reply zoom_to(Session& s, double given) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  DocState& doc = **d;
  if (doc.wb->active_sheet >= doc.wb->sheets.size()) return Err{EngineError::message("no such sheet")};
  const double percent = std::clamp(given, 10.0, 400.0);
  const auto stored = saturating_cast<std::uint16_t>(std::trunc(percent));
  // Zoom is a view change, not an edit: it bypasses the edit wrapper, and a document that was
  // clean stays clean. The bus still records an undo step because the snapshot is new.
  const bool clean = !doc.dirty();
  // The zoom is written to a copy, which then replaces the document's workbook, so holders of the
  // old pointer keep the old zoom. Whether the document was clean has to be read before that swap.
  auto copy = std::make_shared<Workbook>(*doc.wb);
  copy->sheet_mut(copy->active_sheet)->view.zoom = stored;
  doc.wb = std::move(copy);
  // Moves the saved mark to the new snapshot. Doing so for a document with unsaved edits would
  // make those edits count as saved.
  if (clean) doc.saved = doc.wb;
  return zoom_json(stored);
}

// The number is dereferenced without a check, which relies on the command's row declaring
// `percent` as needed.
Reply zoom(Session& s, const Params& p) { return zoom_to(s, *p.number("percent")); }
Reply zoom100(Session& s, const Params&) { return zoom_to(s, 100); }

// Picks the zoom at which the last selected range fits the view both ways. A range 600 wide and
// 1400 high in the default 1200 by 700 view gives ratios 2 and 0.5, so the answer is 50.
Reply zoom_selection(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  const RangeRef r = doc.selection.ranges.empty() ? RangeRef::cell(doc.selection.active) : doc.selection.ranges.back();
  // Hidden lines take no room, so an all-hidden selection still needs a size to divide by.
  const double width = std::max(1.0, sheet.col_left(r.end.col + 1) - sheet.col_left(r.start.col));
  const double height = std::max(1.0, sheet.row_top(r.end.row + 1) - sheet.row_top(r.start.row));
  const double view_width = p.number("viewWidth").value_or(1200.0);
  const double view_height = p.number("viewHeight").value_or(700.0);
  // The smaller ratio wins, so the tighter direction decides. fmin passes over a single NaN, and
  // the next line catches the case where both ratios are NaN, which clamp would let through.
  double percent = std::fmin(view_width / width, view_height / height) * 100.0;
  if (std::isnan(percent)) percent = 10.0;
  // Rounding down keeps the range inside the view, except where the lower bound of 10 has raised
  // the percent.
  return zoom_to(s, std::floor(std::clamp(percent, 10.0, 400.0)));
}

// Changes a preference of the session, not the workbook, so it needs no open document and no edit.
// Without a boolean `on` it toggles.
Reply formula_bar(Session& s, const Params& p) {
  s.prefs.formula_bar = p.flag("on").value_or(!s.prefs.formula_bar);
  return on_json(s.prefs.formula_bar);
}

}  // namespace quorvane::cmd::view
