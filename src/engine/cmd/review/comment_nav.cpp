// Stepping from threaded comment to threaded comment across the visible sheets, the two pane
// flags of the session, and turning every note into a threaded comment.
#include <algorithm>
#include <optional>

#include "engine/cmd/review/handlers.h"
#include "engine/cmd/review/review.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::review {
namespace {

// The threaded comment after (or before) the position, in the order of the comment list; the
// list's first (or last) entry when there is none. Walks the sheets' ordered maps in place
// rather than building the list, so a step near the active cell touches few records.
std::optional<CommentAt> neighbour(const Workbook& wb, std::size_t sheet, CellRef here, bool forward) {
  const std::size_t count = wb.sheets.size();
  const auto visible = [&](std::size_t i) { return wb.sheet(i).visibility == Visibility::Visible; };
  if (forward) {
    // The first pass runs from the given sheet to the last, and the second starts over at sheet 0
    // and so wraps round. The second also covers the starting cell, so a lone comment is found
    // again from its own cell.
    for (std::size_t pass = 0; pass < 2; ++pass) {
      for (std::size_t i = pass == 0 ? sheet : 0; i < count; ++i) {
        if (!visible(i)) continue;
        const auto& map = wb.sheet(i).comments;
        // upper_bound skips a comment at the position itself; without that, Next would stay on the
        // same comment.
        auto it = pass == 0 && i == sheet ? map.upper_bound(here) : map.begin();
        for (; it != map.end(); ++it)
          if (it->second.threaded) return CommentAt{i, it->first};
      }
    }
    return std::nullopt;
  }
  for (std::size_t pass = 0; pass < 2; ++pass) {
    // `k` starts one past the first sheet to visit because the test lowers it before the body
    // runs: from sheet 2 the body sees 2, 1, 0. The unsigned index thus stops at 0 without
    // wrapping. The minimum keeps it inside the workbook.
    for (std::size_t k = pass == 0 ? std::min(sheet + 1, count) : count; k-- > 0;) {
      if (!visible(k)) continue;
      const auto& map = wb.sheet(k).comments;
      // lower_bound gives the first entry not before the position, so the decrement below lands
      // strictly before it.
      auto it = pass == 0 && k == sheet ? map.lower_bound(here) : map.end();
      while (it != map.begin()) {
        // Moves before it reads, since end() cannot be dereferenced. An empty map never enters the
        // loop.
        --it;
        if (it->second.threaded) return CommentAt{k, it->first};
      }
    }
  }
  return std::nullopt;
}

// Searches before it changes anything, so a workbook without comments keeps its sheet and
// selection.
Reply step(Session& s, bool forward) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const auto found = neighbour(*doc.wb, doc.wb->active_sheet, doc.selection.active, forward);
  if (!found) return Err{EngineError::message("There are no comments in this workbook.")};
  const CommentAt at = *found;
  // The switch comes first because the merge expansion and the sheet name below both look up the
  // active sheet.
  doc.wb_switch_sheet(at.sheet);
  doc.selection = Selection::at(at.cell);
  doc.selection.expand_merges(doc.wb->sheet(doc.wb->active_sheet));
  JsonObject out;
  out.set("sheet", Json(doc.wb->sheet(doc.wb->active_sheet).name));
  // The comment's own cell, even when a merge made the selection larger.
  out.set("cell", Json(at.cell.a1()));
  return Json(std::move(out));
}

// `flag` refers to a field of the session, so the change outlasts the call. Without `on` it flips,
// and the reply gives the new state.
Reply pane(bool& flag, const Params& p) {
  flag = p.flag("on").value_or(!flag);
  JsonObject out;
  out.set("on", Json(flag));
  return Json(std::move(out));
}

// A record that is not threaded counts as a note.
bool has_note(const Sheet& sheet) {
  for (const auto& [at, record] : sheet.comments)
    if (!record.threaded) return true;
  return false;
}

}  // namespace

// Goes by sheet index, then by the map's key order. neighbour walks the same order with the same
// filters, so a change to one belongs in the other.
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

// None means there is something to step to; a text is the reason there is not. Threaded comments
// on hidden sheets do not count, just as stepping passes them by.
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

Reply next_comment(Session& s, const Params&) { return step(s, true); }
Reply previous_comment(Session& s, const Params&) { return step(s, false); }
Reply show_comments(Session& s, const Params& p) { return pane(s.comments_pane, p); }
Reply show_all_notes(Session& s, const Params& p) { return pane(s.notes_shown, p); }

Reply convert_notes(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  std::vector<std::size_t> sheets;
  const Workbook& wb = *(*d)->wb;
  // Hidden sheets are included here, unlike in stepping. Gathering indexes first means that only
  // sheets with a note are opened for change.
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (has_note(wb.sheet(i))) sheets.push_back(i);
  std::uint64_t converted = 0;
  // With no notes there is no edit at all, and the answer is 0.
  if (!sheets.empty()) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      // Reset inside the function so that the count covers one run of it, even if it were run
      // again.
      converted = 0;
      for (std::size_t i : sheets) {
        auto sh = c.sheet_mut(i);
        if (!sh) return Err{std::move(sh).error()};
        for (auto& [at, record] : (*sh)->comments) {
          // Records already threaded keep their `visible` flag and are not counted.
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
