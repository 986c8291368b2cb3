// Insert Copied Cells and Insert Cut Cells: room is made by the line or cell commands, the
// clipboard is pasted into it, and a cut of whole lines is deleted at its old place. The nested
// commands run through the bus; around them the handler keeps one undo step and, on failure,
// puts the document, the clipboard and the journal back as they were.
#include "engine/cmd/sheet/insert_copied.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/cmd/params.h"
#include "engine/cmd/sheet/lines.h"
#include "engine/session.h"

namespace quorvane::cmd::sheet {
namespace {

constexpr std::string_view command = "home.insertCopiedCells";

bool whole_rows(const RangeRef& r) { return r.spans_all_cols(); }
bool whole_cols(const RangeRef& r) { return !r.spans_all_cols() && r.spans_all_rows(); }

std::string row_span(std::uint32_t first, std::uint32_t last) {
  return std::to_string(first + 1) + ":" + std::to_string(last + 1);
}

// Moves a range down (or right) by n lines, each bound kept on the sheet.
RangeRef pushed(const RangeRef& r, std::uint32_t n, bool rows) {
  const auto move = [&](std::uint32_t v, std::uint32_t max) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(v) + n, max));
  };
  RangeRef out = r;
  if (rows) {
    out.start.row = move(r.start.row, CellRef::max_row);
    out.end.row = move(r.end.row, CellRef::max_row);
  } else {
    out.start.col = move(r.start.col, CellRef::max_col);
    out.end.col = move(r.end.col, CellRef::max_col);
  }
  return out;
}

// Runs one nested command, counting it when it succeeded (and so was journaled).
struct Nested {
  Session& s;
  std::size_t journaled = 0;
  Result<Json, EngineError> run(std::string_view id, JsonObject params) {
    auto r = s.execute(id, Json(std::move(params)));
    if (r) ++journaled;
    return r;
  }
};

Result<std::pair<RangeRef, Json>, EngineError> steps(Nested& n, const Clipboard& clip, std::size_t t, CellRef at,
                                                     std::string_view shift, bool cut_move) {
  Session& s = n.s;
  RangeRef sel = clip.origin;
  RangeRef block = clip.range;
  RangeRef inserted;
  CellRef paste;
  std::uint32_t lines = 0;
  const bool rows = whole_rows(sel);
  if (rows || whole_cols(sel)) {
    JsonObject p;
    p.set("sheet", Json(t));
    if (rows) {
      lines = sel.row_count();
      const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(at.row) + lines - 1, CellRef::max_row));
      p.set("rows", Json(row_span(at.row, last)));
      inserted = RangeRef::rows(at.row, last);
      const std::uint32_t offset = block.start.row > sel.start.row ? block.start.row - sel.start.row : 0;
      paste = CellRef{std::min(at.row + offset, CellRef::max_row), block.start.col};
      if (auto r = n.run("home.insertRows", std::move(p)); !r) return Err{std::move(r).error()};
    } else {
      lines = sel.col_count();
      const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(at.col) + lines - 1, CellRef::max_col));
      inserted = RangeRef::cols(at.col, last);
      p.set("cols", Json(inserted.a1()));
      const std::uint32_t offset = block.start.col > sel.start.col ? block.start.col - sel.start.col : 0;
      paste = CellRef{block.start.row, std::min(at.col + offset, CellRef::max_col)};
      if (auto r = n.run("home.insertColumns", std::move(p)); !r) return Err{std::move(r).error()};
    }
  } else {
    const std::uint64_t last_row = std::uint64_t(at.row) + block.row_count() - 1;
    const std::uint64_t last_col = std::uint64_t(at.col) + block.col_count() - 1;
    if (last_row > CellRef::max_row || last_col > CellRef::max_col)
      return Err{EngineError::message("The copied cells don't fit on the sheet at this position.")};
    inserted = RangeRef(at.row, at.col, static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col));
    paste = at;
    JsonObject p;
    p.set("range", Json(inserted.a1()));
    p.set("shift", Json(shift));
    p.set("sheet", Json(t));
    if (auto r = n.run("home.insertCells", std::move(p)); !r) return Err{std::move(r).error()};
  }

  Clipboard prepared = clip;
  if (cut_move) {
    const bool before_cut = rows ? sel.start.row >= at.row : sel.start.col >= at.col;
    if (t == clip.sheet && before_cut) {
      sel = pushed(sel, lines, rows);
      block = pushed(block, lines, rows);
    }
    prepared.origin = sel;
    prepared.range = block;
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    prepared.snapshot = (*d)->wb;
  }
  s.clipboard = std::move(prepared);

  JsonObject p;
  p.set("what", Json("all"));
  p.set("at", Json(paste.a1()));
  p.set("sheet", Json(t));
  auto pasted = n.run("edit.pasteSpecial", std::move(p));
  if (!pasted) return Err{std::move(pasted).error()};
  if (!cut_move) return std::pair{inserted, std::move(*pasted)};

  JsonObject del;
  del.set("sheet", Json(clip.sheet));
  std::uint32_t first = 0;
  if (rows) {
    del.set("rows", Json(row_span(sel.start.row, sel.end.row)));
    first = sel.start.row;
  } else {
    del.set("cols", Json(RangeRef::cols(sel.start.col, sel.end.col).a1()));
    first = sel.start.col;
  }
  if (auto r = n.run(rows ? "home.deleteRows" : "home.deleteColumns", std::move(del)); !r) return Err{std::move(r).error()};
  const std::uint32_t deleted = rows ? sel.row_count() : sel.col_count();
  if (clip.sheet == t && first < (rows ? inserted.start.row : inserted.start.col)) {
    const auto up = [&](std::uint32_t v) { return v >= deleted ? v - deleted : 0; };
    if (rows) {
      inserted = RangeRef::rows(up(inserted.start.row), up(inserted.end.row));
    } else {
      inserted = RangeRef::cols(up(inserted.start.col), up(inserted.end.col));
    }
  }
  return std::pair{inserted, std::move(*pasted)};
}

}  // namespace

Result<Json, EngineError> insert_copied_cells(Session& s, const Json& params) {
  if (!s.clipboard) return Err{EngineError::message("Nothing to paste.")};
  const Clipboard clip = *s.clipboard;
  auto t = target_sheet(s, params);
  if (!t) return Err{std::move(t).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  auto at_param = cell_param_on(s, params, "at", *t);
  if (!at_param) return Err{std::move(at_param).error()};
  const CellRef at = at_param->value_or(doc.selection.ranges.empty() ? doc.selection.active
                                                                      : doc.selection.ranges.back().start);
  std::string_view shift = "down";
  if (auto word = str_param(params, "shift")) {
    if (*word != "down" && *word != "right")
      return Err{bad(command, "unknown `shift`: " + std::string(*word) + " (down or right)")};
    shift = *word;
  }
  const RangeRef& sel = clip.origin;
  if (sel.spans_all_rows() && sel.spans_all_cols())
    return Err{EngineError::message("The copy area is the whole sheet; there is no room to insert it.")};
  bool cut_move = false;
  if (clip.cut && clip.doc_id == doc.uid) {
    if (!whole_rows(sel) && !whole_cols(sel))
      return Err{EngineError::message(
          "Insert Cut Cells works on whole rows or columns; cut whole rows or columns, or use Paste.")};
    const bool inside = whole_rows(sel) ? sel.start.row < at.row && at.row <= sel.end.row
                                        : sel.start.col < at.col && at.col <= sel.end.col;
    if (*t == clip.sheet && inside)
      return Err{EngineError::message("The cut rows or columns can't be inserted inside themselves.")};
    cut_move = true;
  }

  const std::uint64_t uid = doc.uid;
  const WorkbookSnapshot wb_before = doc.wb;
  const Selection sel_before = doc.selection;
  const std::uint64_t edits_before = doc.edit_count;
  Nested nested{s};
  auto done = steps(nested, clip, *t, at, shift, cut_move);

  // Found again by its id rather than kept by reference across the nested commands.
  DocState* mine = nullptr;
  for (DocState& each : s.documents)
    if (each.uid == uid) mine = &each;
  if (mine) {
    const std::uint64_t rose = mine->edit_count - edits_before;
    for (std::uint64_t i = 0; i < rose && !mine->undo.empty(); ++i) mine->undo.pop_back();
    mine->edit_count = edits_before;
  }
  if (!done) {
    if (mine) {
      mine->wb = wb_before;
      mine->selection = sel_before;
      mine->calc->rebuild(*mine->wb);
    }
    s.clipboard = clip;
    // A journal that kept the rolled-back steps would replay an insertion the document never kept.
    const std::size_t drop = std::min(nested.journaled, s.journal.size());
    s.journal.erase(s.journal.end() - static_cast<std::ptrdiff_t>(drop), s.journal.end());
    return Err{std::move(done).error()};
  }
  if (mine) mine->selection = Selection::range(done->first);
  cancel_copy_mode(s);
  return std::move(done->second);
}

}  // namespace quorvane::cmd::sheet
