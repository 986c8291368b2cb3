// Flash fill and the format painter: parameters, size checks and the paint itself.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/cmd/edit/handlers.h"
#include "engine/bus/services.h"
#include "engine/fill/flash.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {
namespace {

constexpr std::string_view no_pattern =
    "We looked at all the data next to your selection and didn't see a pattern for filling in values for you.";

// A paint larger than this is refused whole rather than left half done.
constexpr std::uint64_t max_paint_cells = 2'000'000;

Reply pick_up(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const DocState& doc = **d;
  PainterSource held;
  held.wb = doc.wb;
  held.sheet = doc.wb->active_sheet;
  held.range = doc.selection.ranges.empty() ? RangeRef::cell(doc.selection.active) : doc.selection.ranges.back();
  held.sticky = p.flag("sticky").value_or(false);
  s.painter = std::move(held);
  return Json();
}

Reply paint(Session& s, const Params& p, RangeRef target) {
  if (!s.painter) return Err{EngineError::message("Pick up a format first.")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const PainterSource held = *s.painter;
  const Workbook& from_wb = *held.wb;
  const std::size_t sheet = (*d)->wb->active_sheet;
  const bool same_styles = (*d)->wb.get() == held.wb.get() || (*d)->wb->styles == from_wb.styles;
  const std::uint32_t h = held.range.end.row - held.range.start.row + 1;
  const std::uint32_t w = held.range.end.col - held.range.start.col + 1;
  if (target.start == target.end) {
    target.end.row = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{target.start.row} + h - 1, CellRef::max_row));
    target.end.col = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{target.start.col} + w - 1, CellRef::max_col));
  }
  if (target.cell_count() > max_paint_cells) return Err{p.bad("range too large")};
  if (held.sheet >= from_wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  const Sheet& from = from_wb.sheet(held.sheet);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto writable = c.sheet_mut(sheet);
    if (!writable) return Err{std::move(writable).error()};
    Sheet& sh = **writable;
    std::unordered_map<StyleId, StyleId> carried;  // source id to target id, when tables differ
    for (std::uint32_t r = target.start.row; r <= target.end.row; ++r) {
      const std::uint32_t sr = held.range.start.row + (r - target.start.row) % h;
      for (std::uint32_t col = target.start.col; col <= target.end.col; ++col) {
        const std::uint32_t sc = held.range.start.col + (col - target.start.col) % w;
        StyleId style = from.style_id(sr, sc);
        if (!same_styles) {
          auto it = carried.find(style);
          if (it == carried.end()) it = carried.emplace(style, c.wb.styles.intern(from_wb.styles.get(style))).first;
          style = it->second;
        }
        const Cell* old = sh.cell(r, col);
        if (!old && style == 0) {
          // Nothing stored and nothing to paint: the cell already has no style of its own.
        } else if (old && style == 0 && old->value.is_empty() && !old->formula) {
          sh.cells.remove(r, col);
        } else {
          sh.set_style(r, col, style);
        }
        c.touch(sheet, r, col);
      }
    }
    c.sel = Selection{{target}, target.start, target.start};
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  if (!held.sticky) s.painter.reset();
  return Json();
}

}  // namespace

Reply flash_fill(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  const CellRef anchor = p.first_range().start;
  std::uint64_t count = 0;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto n = fill::flash_fill(c, sheet, anchor.row, anchor.col);
    if (!n) return Err{std::move(n).error()};
    count = *n;
    // Nothing written: refuse, so no undo step is pushed for an unchanged workbook.
    if (count == 0) return Err{EngineError::message(no_pattern)};
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("filled", Json(count));
  return Json(std::move(out));
}

// Only painting needs formatting allowed (picking up changes nothing), and the edit wrapper
// looks at contents only. With nothing held, the missing format is the refusal.
std::vector<NeedsOn> painter_needs(const Session& s, const Params& p) {
  const auto apply = p.text("apply");
  if (!apply || !RangeRef::parse(*apply) || !s.has_document() || !s.painter) return {};
  return {NeedsOn{s.documents[s.active].wb->active_sheet, Need::FormatCells, {}, {}}};
}

// An `apply` that is not a range picks up, as a missing one does.
Reply format_painter(Session& s, const Params& p) {
  const auto apply = p.text("apply");
  const auto target = apply ? RangeRef::parse(*apply) : std::nullopt;
  if (!target) return pick_up(s, p);
  return paint(s, p, *target);
}

}  // namespace quorvane::cmd::edit_cmds
