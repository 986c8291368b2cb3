// Insert Copied Cells and Insert Cut Cells, in one edit: room is made (whole lines or a block of
// cells), the clipboard is pasted into it, and a cut of whole lines is deleted at its old place.
// A failing step leaves the document, the clipboard and the history untouched.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/clipboard/paste_block.h"
#include "engine/cmd/sheet/handlers.h"
#include "engine/cmd/sheet/lines.h"
#include "engine/bus/session.h"
#include "engine/structure/lines.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

bool whole_rows(const RangeRef& r) { return r.spans_all_cols(); }
bool whole_cols(const RangeRef& r) { return !r.spans_all_cols() && r.spans_all_rows(); }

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

// What the command does, worked out before the edit.
struct Plan {
  const Clipboard& clip;
  std::size_t sheet;     // the target sheet
  CellRef at;
  Axis shift;            // for a block: the way the cells at `at` move
  bool rows = false;     // whole copied rows
  bool cols = false;     // whole copied columns
  bool cut_move = false; // whole lines cut from this document move
  bool same_doc = true;
};

// The workbook as it stands in the edit, with the target and source sheets copied apart: it stays
// as it is while the paste writes the context's own sheets, so the paste can be checked against
// it and a move can read its cells from it.
std::shared_ptr<const Workbook> standing(const Ctx& c, const Plan& plan) {
  auto out = std::make_shared<Workbook>(c.wb);
  for (std::size_t i : {plan.sheet, plan.clip.sheet})
    if (i < out->sheets.size()) out->sheets[i] = std::make_shared<Sheet>(c.wb.sheet(i));
  return out;
}

Reply steps(Ctx& c, const Plan& plan) {
  const Clipboard& clip = plan.clip;
  RangeRef sel = clip.origin;
  RangeRef block = clip.range;
  RangeRef inserted;
  CellRef paste;
  std::uint32_t lines = 0;
  if (plan.rows) {
    lines = sel.row_count();
    const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(plan.at.row) + lines - 1, CellRef::max_row));
    inserted = RangeRef::rows(plan.at.row, last);
    const std::uint32_t offset = block.start.row > sel.start.row ? block.start.row - sel.start.row : 0;
    paste = CellRef{std::min(plan.at.row + offset, CellRef::max_row), block.start.col};
    if (auto r = structure::insert_lines_at(c, plan.sheet, Axis::Row, plan.at.row, lines); !r) return Err{r.error()};
  } else if (plan.cols) {
    lines = sel.col_count();
    const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(plan.at.col) + lines - 1, CellRef::max_col));
    inserted = RangeRef::cols(plan.at.col, last);
    const std::uint32_t offset = block.start.col > sel.start.col ? block.start.col - sel.start.col : 0;
    paste = CellRef{block.start.row, std::min(plan.at.col + offset, CellRef::max_col)};
    if (auto r = structure::insert_lines_at(c, plan.sheet, Axis::Column, plan.at.col, lines); !r) return Err{r.error()};
  } else {
    const std::uint64_t last_row = std::uint64_t(plan.at.row) + block.row_count() - 1;
    const std::uint64_t last_col = std::uint64_t(plan.at.col) + block.col_count() - 1;
    if (last_row > CellRef::max_row || last_col > CellRef::max_col)
      return Err{EngineError::message("The copied cells don't fit on the sheet at this position.")};
    inserted = RangeRef(plan.at.row, plan.at.col, static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col));
    paste = plan.at;
    if (auto r = structure::insert_cells_at(c, plan.sheet, inserted, plan.shift); !r) return Err{r.error()};
  }

  const std::shared_ptr<const Workbook> before_paste = standing(c, plan);
  Clipboard prepared = clip;
  if (plan.cut_move) {
    if (plan.sheet == clip.sheet && (plan.rows ? sel.start.row >= plan.at.row : sel.start.col >= plan.at.col)) {
      sel = pushed(sel, lines, plan.rows);
      block = pushed(block, lines, plan.rows);
    }
    prepared.origin = sel;
    prepared.range = block;
    prepared.snapshot = before_paste;
  }
  clipboard::PastePlan paste_plan;
  paste_plan.target_sheet = plan.sheet;
  paste_plan.anchor = paste;
  paste_plan.same_doc = plan.same_doc;
  paste_plan.move = plan.cut_move;
  if (paste_plan.move)
    if (auto refusal = clipboard::move_refusal(prepared, paste_plan)) return Err{EngineError::message(*refusal)};
  if (auto r = clipboard::paste_block(c, prepared, paste_plan); !r) return Err{r.error()};
  // Inserting lines skips the wrapper's checks, so the paste is checked against the sheet as the
  // insertion left it.
  if (auto checked = c.check_since(*before_paste, !paste_plan.move); !checked) return Err{checked.error()};
  JsonObject out;
  out.set("pasted", Json(c.sel.a1()));

  if (plan.cut_move) {
    const Axis axis = plan.rows ? Axis::Row : Axis::Column;
    const LineSpan span = plan.rows ? LineSpan{sel.start.row, sel.row_count()} : LineSpan{sel.start.col, sel.col_count()};
    if (auto r = structure::delete_lines_at(c, clip.sheet, axis, span.first, span.count); !r) return Err{r.error()};
    if (clip.sheet == plan.sheet && span.first < (plan.rows ? inserted.start.row : inserted.start.col)) {
      const auto up = [&](std::uint32_t v) { return v >= span.count ? v - span.count : 0; };
      inserted = plan.rows ? RangeRef::rows(up(inserted.start.row), up(inserted.end.row))
                           : RangeRef::cols(up(inserted.start.col), up(inserted.end.col));
    }
  }
  c.sel = Selection::range(inserted);
  return Json(std::move(out));
}

}  // namespace

std::vector<NeedsOn> insert_copied_needs(const Session& s, const Params& p) {
  if (!s.clipboard || !s.has_document()) return {};
  const Clipboard& clip = *s.clipboard;
  const RangeRef& sel = clip.origin;
  const bool rows = whole_rows(sel);
  if (!rows && !whole_cols(sel)) return {};
  std::vector<NeedsOn> out{NeedsOn{p.sheet(), rows ? Need::InsertRows : Need::InsertColumns, {}, {}}};
  if (clip.cut && clip.doc_id == s.documents[s.active].uid) {
    const LineSpan span = rows ? LineSpan{sel.start.row, sel.row_count()} : LineSpan{sel.start.col, sel.col_count()};
    NeedsOn source = unlocked_lines(clip.sheet, rows ? Axis::Row : Axis::Column, span);
    source.needs = source.needs | (rows ? Need::DeleteRows : Need::DeleteColumns);
    out.push_back(source);
  }
  return out;
}

Reply insert_copied_cells(Session& s, const Params& p) {
  if (!s.clipboard) return Err{EngineError::message("Nothing to paste.")};
  const Clipboard clip = *s.clipboard;
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  Plan plan{clip, p.sheet(), {}, p.choice<Axis>("shift").value_or(Axis::Row)};
  plan.at = p.cell("at").value_or(doc.selection.ranges.empty() ? doc.selection.active : doc.selection.ranges.back().start);
  const RangeRef& sel = clip.origin;
  if (sel.spans_all_rows() && sel.spans_all_cols())
    return Err{EngineError::message("The copy area is the whole sheet; there is no room to insert it.")};
  plan.rows = whole_rows(sel);
  plan.cols = whole_cols(sel);
  plan.same_doc = clip.doc_id == doc.uid;
  if (clip.cut && plan.same_doc) {
    if (!plan.rows && !plan.cols)
      return Err{EngineError::message(
          "Insert Cut Cells works on whole rows or columns; cut whole rows or columns, or use Paste.")};
    const bool inside = plan.rows ? sel.start.row < plan.at.row && plan.at.row <= sel.end.row
                                  : sel.start.col < plan.at.col && plan.at.col <= sel.end.col;
    if (plan.sheet == clip.sheet && inside)
      return Err{EngineError::message("The cut rows or columns can't be inserted inside themselves.")};
    plan.cut_move = true;
  }

  auto done = edit(s, [&](Ctx& c) { return steps(c, plan); });
  if (!done) return Err{std::move(done).error()};
  cancel_copy_mode(s);
  return std::move(*done);
}

}  // namespace quorvane::cmd::sheet
