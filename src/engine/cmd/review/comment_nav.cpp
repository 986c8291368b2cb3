// Stepping from threaded comment to threaded comment across the visible sheets, the two pane
// flags of the session, and turning every note into a threaded comment.
#include <tuple>

#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/cmd/review/handlers.h"
#include "engine/cmd/review/review.h"
#include "engine/session.h"

namespace quorvane::cmd::review {
namespace {

auto key(const CommentAt& c) { return std::tuple(c.sheet, c.cell.row, c.cell.col); }

Outcome step(Session& s, bool forward) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const std::vector<CommentAt> list = comment_cells(*doc.wb);
  if (list.empty()) return Err{EngineError::message("There are no comments in this workbook.")};
  const auto here = std::tuple(doc.wb->active_sheet, doc.selection.active.row, doc.selection.active.col);
  const CommentAt* pick = nullptr;
  if (forward) {
    for (const CommentAt& c : list)
      if (key(c) > here) { pick = &c; break; }
    if (!pick) pick = &list.front();
  } else {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (key(*it) < here) { pick = &*it; break; }
    if (!pick) pick = &list.back();
  }
  const CommentAt at = *pick;
  doc.wb_switch_sheet(at.sheet);
  doc.selection = Selection::at(at.cell);
  doc.selection.expand_merges(doc.wb->sheet(doc.wb->active_sheet));
  JsonObject out;
  out.set("sheet", Json(doc.wb->sheet(doc.wb->active_sheet).name));
  out.set("cell", Json(at.cell.a1()));
  return Json(std::move(out));
}

Outcome pane(bool& flag, const Json& p) {
  flag = bool_param(p, "on").value_or(!flag);
  JsonObject out;
  out.set("on", Json(flag));
  return Json(std::move(out));
}

bool has_note(const Sheet& sheet) {
  for (const auto& [at, record] : sheet.comments)
    if (!record.threaded) return true;
  return false;
}

}  // namespace

std::vector<CommentAt> comment_cells(const Workbook& wb) {
  std::vector<CommentAt> out;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const Sheet& sheet = wb.sheet(i);
    if (sheet.visibility != Visibility::Visible) continue;
    for (const auto& [at, record] : sheet.comments)
      if (record.threaded) out.push_back({i, at});
  }
  return out;
}

std::optional<std::string> has_comments(const Session& s) {
  auto d = s.doc();
  if (!d) return std::string("no workbook open");
  const Workbook& wb = *(*d)->wb;
  for (const auto& sheet : wb.sheets) {
    if (sheet->visibility != Visibility::Visible) continue;
    for (const auto& [at, record] : sheet->comments)
      if (record.threaded) return std::nullopt;
  }
  return std::string("there are no comments in this workbook");
}

Outcome next_comment(Session& s, const Json&) { return step(s, true); }
Outcome previous_comment(Session& s, const Json&) { return step(s, false); }
Outcome show_comments(Session& s, const Json& p) { return pane(s.comments_pane, p); }
Outcome show_all_notes(Session& s, const Json& p) { return pane(s.notes_shown, p); }

Outcome convert_notes(Session& s, const Json&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  std::vector<std::size_t> sheets;
  const Workbook& wb = *(*d)->wb;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (has_note(wb.sheet(i))) sheets.push_back(i);
  std::uint64_t converted = 0;
  if (!sheets.empty()) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      converted = 0;
      for (std::size_t i : sheets) {
        auto sh = c.sheet_mut(i);
        if (!sh) return Err{std::move(sh).error()};
        for (auto& [at, record] : (*sh)->comments) {
          if (record.threaded) continue;
          record.threaded = true;
          record.visible = false;
          ++converted;
        }
      }
      return {};
    });
    if (!done) return Err{std::move(done).error()};
  }
  JsonObject out;
  out.set("converted", Json(converted));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::review
