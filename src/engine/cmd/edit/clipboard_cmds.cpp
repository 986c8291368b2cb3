// Copy, cut, cancel copy and paste special: the session clipboard and the paste plan.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/clipboard/paste_block.h"
#include "engine/clipboard/paste_text.h"
#include "engine/clipboard/slide.h"
#include "engine/cmd/edit/handlers.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/file/html.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {
namespace {

constexpr std::string_view multiple_selections = "This action won't work on multiple selections.";
// The tiling rule repeats the block over a selection of at most this many cells.
constexpr std::uint64_t max_tiled_selection = 4'000'000;

// Whole rows or whole columns are cut down to the sheet's used range.
RangeRef clip_to_used(const Sheet& sheet, const RangeRef& r) {
  if (!r.spans_all_rows() && !r.spans_all_cols()) return r;
  const auto used = sheet.used_range();
  if (!used) return RangeRef::cell(r.start);
  const std::uint32_t last_row = std::min(r.end.row, std::max(r.start.row, used->end.row));
  const std::uint32_t last_col = std::min(r.end.col, std::max(r.start.col, used->end.col));
  return RangeRef(r.start, CellRef{last_row, last_col});
}

// Puts the given range (or several on the same rows or columns; a cut takes one) of the active
// document on the session's clipboard.
Reply copy_ranges(Session& s, const Params& p, bool cut) {
  const std::size_t sheet = p.sheet();
  std::vector<RangeRef> ranges = p.ranges();
  if (cut && ranges.size() >= 2) return Err{EngineError::message(std::string(multiple_selections))};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const DocState& doc = **d;
  if (sheet >= doc.wb->sheets.size()) return Err{EngineError::message("no such sheet")};
  if (ranges.empty()) ranges.push_back(RangeRef::cell(CellRef{}));

  Clipboard clip;
  clip.origin = ranges.front();
  clip.sheet = sheet;
  clip.doc_id = doc.uid;
  clip.cut = cut;
  const Sheet& source = doc.wb->sheet(sheet);
  std::vector<RangeRef> clipped;
  clipped.reserve(ranges.size());
  for (const RangeRef& r : ranges) clipped.push_back(clip_to_used(source, r));
  if (clipped.size() == 1) {
    clip.snapshot = doc.wb;
    clip.range = clipped.front();
  } else {
    auto assembled = clipboard::slide_together(*doc.wb, sheet, clipped);
    if (!assembled) return Err{EngineError::message(std::string(multiple_selections))};
    clip.snapshot = std::make_shared<const Workbook>(std::move(assembled->first));
    clip.range = assembled->second;
    clip.ranges = std::move(clipped);
  }
  clip.text = display::range_text(*clip.snapshot, clip.sheet, clip.range);
  std::optional<std::string> html;
  if (p.flag("html") == true) html = io::range_html(*clip.snapshot, clip.sheet, clip.range, clip.text.size());

  JsonObject out;
  out.set("range", Json(clip.range.a1()));
  out.set("text", Json(clip.text));
  if (html) out.set("html", Json(std::move(*html)));
  s.clipboard = std::move(clip);
  return Json(std::move(out));
}

// Pastes the clipboard's copy by the plan at `at` (else the selection's last range, which the
// block tiles when it fits a whole number of times); moves cut cells within their document.
Reply paste_copy(Session& s, clipboard::PastePlan plan, std::size_t sheet, std::optional<CellRef> at) {
  if (!s.clipboard) return Err{EngineError::message("Nothing to paste.")};
  const Clipboard& clip = *s.clipboard;
  if (plan.link && !clip.ranges.empty()) return Err{EngineError::message(std::string(multiple_selections))};
  plan.target_sheet = sheet;
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const DocState& doc = **d;
  const std::optional<RangeRef> last =
      doc.selection.ranges.empty() ? std::nullopt : std::optional<RangeRef>(doc.selection.ranges.back());
  plan.anchor = at.value_or(last ? last->start : doc.selection.active);

  const auto [h, w] = clipboard::block_size(clip, plan.transpose);
  if (last && !at && !last->is_single() && !last->spans_all_rows() && !last->spans_all_cols() &&
      last->cell_count() <= max_tiled_selection && last->row_count() % h == 0 && last->col_count() % w == 0) {
    plan.row_tiles = last->row_count() / h;
    plan.col_tiles = last->col_count() / w;
  }
  plan.same_doc = doc.uid == clip.doc_id;
  plan.move = plan.same_doc && clip.cut && plan.what == clipboard::What::All;
  if (!clip.snapshot || clip.sheet >= clip.snapshot->sheets.size())
    return Err{EngineError::message("The copied sheet no longer exists.")};
  if (plan.move) {
    // The cut is taken from the sheet now at the cut sheet's position: it must still be that sheet.
    const Workbook& live = *doc.wb;
    if (clip.sheet >= live.sheets.size() ||
        !iequals_ascii(live.sheet(clip.sheet).name, clip.snapshot->sheet(clip.sheet).name))
      return Err{EngineError::message("The copied sheet no longer exists.")};
    if (auto refusal = clipboard::move_refusal(clip, plan)) return Err{EngineError::message(*refusal)};
  }

  auto done = edit(s, [&](Ctx& c) { return clipboard::paste_block(c, clip, plan); });
  if (!done) return Err{std::move(done).error()};
  if (plan.move) s.clipboard.reset();

  auto after = s.doc();
  if (!after) return Err{std::move(after).error()};
  JsonObject out;
  out.set("pasted", Json((*after)->selection.a1()));
  return Json(std::move(out));
}

std::string_view without_line_ends(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

}  // namespace

Reply copy(Session& s, const Params& p) { return copy_ranges(s, p, false); }
Reply cut(Session& s, const Params& p) { return copy_ranges(s, p, true); }

Reply clear_clipboard(Session& s, const Params&) {
  s.clipboard.reset();
  s.painter.reset();
  return Json();
}

Reply paste_special(Session& s, const Params& p) {
  clipboard::PastePlan plan;
  if (auto what = p.choice<clipboard::What>("what")) plan.what = *what;
  plan.op = *p.choice<clipboard::Operation>("operation");
  plan.skip_blanks = p.flag("skipBlanks").value_or(false);
  plan.transpose = p.flag("transpose").value_or(false);
  plan.link = p.flag("link").value_or(false);
  return paste_copy(s, plan, p.sheet(), p.cell("at"));
}

// The clipboard's copy (as paste special "all"), unless outside text other than the copy's is
// given: that is entered as typed, with its HTML flavour's numbers kept as numbers.
Reply paste(Session& s, const Params& p) {
  const std::optional<std::string_view> text = p.text("text");
  const bool internal =
      !text || (s.clipboard && without_line_ends(*text) == without_line_ends(s.clipboard->text));
  // The caller's sheet holds for the copy too, not only for outside text.
  if (internal) return paste_copy(s, clipboard::PastePlan{}, p.sheet(), p.cell("at"));

  const std::size_t sheet = p.sheet();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Selection& sel = (*d)->selection;
  const CellRef anchor = p.cell("at").value_or(sel.ranges.empty() ? sel.active : sel.ranges.back().start);

  const auto rows = clipboard::split_text(*text);
  std::vector<clipboard::HtmlRow> html;
  if (auto h = p.text("html")) html = clipboard::table_cells(*h);
  std::size_t cols = 0;
  for (const auto& r : rows) cols = std::max(cols, r.size());

  auto done = edit(s, [&](Ctx& c) { return clipboard::paste_fields(c, sheet, anchor, rows, html, cols); });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("rows", Json(rows.size()));
  out.set("cols", Json(cols));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::edit_cmds
