// Copy, cut, cancel copy and paste special: the session clipboard and the paste plan.
#include "engine/cmd/edit/clipboard_cmds.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/clipboard/paste_block.h"
#include "engine/clipboard/paste_text.h"
#include "engine/clipboard/slide.h"
#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/display.h"
#include "engine/html.h"
#include "engine/session.h"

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

}  // namespace

Result<Json, EngineError> copy_impl(Session& s, const Json& p, bool cut) {
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto ranges = target_ranges(s, p);
  if (!ranges) return Err{std::move(ranges).error()};
  if (cut && ranges->size() >= 2) return Err{EngineError::message(std::string(multiple_selections))};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const DocState& doc = **d;
  if (*sheet >= doc.wb->sheets.size()) return Err{EngineError::message("no such sheet")};
  if (ranges->empty()) ranges->push_back(RangeRef::cell(CellRef{}));

  Clipboard clip;
  clip.origin = ranges->front();
  clip.sheet = *sheet;
  clip.doc_id = doc.uid;
  clip.cut = cut;
  const Sheet& source = doc.wb->sheet(*sheet);
  std::vector<RangeRef> clipped;
  clipped.reserve(ranges->size());
  for (const RangeRef& r : *ranges) clipped.push_back(clip_to_used(source, r));
  if (clipped.size() == 1) {
    clip.snapshot = doc.wb;
    clip.range = clipped.front();
  } else {
    auto assembled = clipboard::slide_together(*doc.wb, *sheet, clipped);
    if (!assembled) return Err{EngineError::message(std::string(multiple_selections))};
    clip.snapshot = std::make_shared<const Workbook>(std::move(assembled->first));
    clip.range = assembled->second;
    clip.ranges = std::move(clipped);
  }
  clip.text = display::range_text(*clip.snapshot, clip.sheet, clip.range);
  std::optional<std::string> html;
  if (bool_param(p, "html") == true) html = io::range_html(*clip.snapshot, clip.sheet, clip.range, clip.text.size());

  JsonObject out;
  out.set("range", Json(clip.range.a1()));
  out.set("text", Json(clip.text));
  if (html) out.set("html", Json(std::move(*html)));
  s.clipboard = std::move(clip);
  return Json(std::move(out));
}

Result<Json, EngineError> copy(Session& s, const Json& p) { return copy_impl(s, p, false); }
Result<Json, EngineError> cut(Session& s, const Json& p) { return copy_impl(s, p, true); }

Result<Json, EngineError> clear_clipboard(Session& s, const Json&) {
  s.clipboard.reset();
  s.painter.reset();
  return Json();
}

Result<Json, EngineError> paste_special(Session& s, const Json& p) {
  if (!s.clipboard) return Err{EngineError::message("Nothing to paste.")};
  clipboard::PastePlan plan;
  if (auto text = str_param(p, "what")) {
    auto what = clipboard::what_from(*text);
    if (!what) return Err{bad("edit.pasteSpecial", "unknown `what`: " + std::string(*text))};
    plan.what = *what;
  }
  plan.op = clipboard::operation_from(str_param(p, "operation").value_or("none"));
  plan.skip_blanks = bool_param(p, "skipBlanks").value_or(false);
  plan.transpose = bool_param(p, "transpose").value_or(false);
  plan.link = bool_param(p, "link").value_or(false);
  const Clipboard& clip = *s.clipboard;
  if (plan.link && !clip.ranges.empty()) return Err{EngineError::message(std::string(multiple_selections))};

  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  plan.target_sheet = *sheet;
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const DocState& doc = **d;
  auto at = cell_param_on(s, p, "at", *sheet);
  if (!at) return Err{std::move(at).error()};
  const std::optional<RangeRef> last =
      doc.selection.ranges.empty() ? std::nullopt : std::optional<RangeRef>(doc.selection.ranges.back());
  plan.anchor = at->value_or(last ? last->start : doc.selection.active);

  const auto [h, w] = clipboard::block_size(clip, plan.transpose);
  if (last && !*at && !last->is_single() && !last->spans_all_rows() && !last->spans_all_cols() &&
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

namespace {

std::string_view without_line_ends(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

}  // namespace

Result<Json, EngineError> paste(Session& s, const Json& p) {
  const std::optional<std::string_view> text = str_param(p, "text");
  const bool internal =
      !text || (s.clipboard && without_line_ends(*text) == without_line_ends(s.clipboard->text));
  if (internal) {
    if (!s.clipboard) return Err{EngineError::message("Nothing to paste.")};
    JsonObject special;
    special.set("what", Json("all"));
    const Json* at = p.get("at");
    special.set("at", at ? *at : Json());
    // The caller's sheet holds for the copy too, not only for outside text.
    if (const Json* sheet = p.get("sheet")) special.set("sheet", *sheet);
    return paste_special(s, Json(std::move(special)));
  }

  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto at = cell_param_on(s, p, "at", *sheet);
  if (!at) return Err{std::move(at).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Selection& sel = (*d)->selection;
  const CellRef anchor = at->value_or(sel.ranges.empty() ? sel.active : sel.ranges.back().start);

  const auto rows = clipboard::split_text(*text);
  std::vector<clipboard::HtmlRow> html;
  if (auto h = str_param(p, "html")) html = clipboard::table_cells(*h);
  std::size_t cols = 0;
  for (const auto& r : rows) cols = std::max(cols, r.size());

  auto done = edit(s, [&](Ctx& c) { return clipboard::paste_fields(c, *sheet, anchor, rows, html, cols); });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("rows", Json(rows.size()));
  out.set("cols", Json(cols));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::edit_cmds
