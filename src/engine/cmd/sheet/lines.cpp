// Inserting and deleting whole rows and columns: every refusal is decided on the current
// snapshot, then one edit moves the cells and features and rewrites every formula.
#include "engine/cmd/sheet/lines.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/cmd/sheet/handlers.h"
#include "engine/bus/session.h"
#include "engine/structure/lines.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

// Turns a command's parameters or the selection into a span of lines, a zero-based first index and
// a count, and passes it to the structure functions inside one edit. The row and column handlers
// differ only in the axis and the kind of change, and all meet in change_lines. The needs
// functions resolve the same parameters through `lines`, so the lines they want unlocked are the
// ones the handler then deletes.
constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();

bool is_cols(Axis axis) { return axis == Axis::Column; }
std::uint32_t first_of(const RangeRef& r, Axis axis) { return is_cols(axis) ? r.start.col : r.start.row; }
std::uint32_t last_of(const RangeRef& r, Axis axis) { return is_cols(axis) ? r.end.col : r.end.row; }
std::uint32_t last_line(Axis axis) { return is_cols(axis) ? CellRef::max_col : CellRef::max_row; }

// The last line of the span, clamped to the sheet.
std::uint32_t span_last(const LineSpan& span, Axis axis) {
  // Summed in 64 bits, because first plus count can pass the 32-bit range: first 10 with count
  // 4294967295 gives 4294967304, cut to u32_max and then to the last line of the axis.
  const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t(span.first) + span.count - 1, u32_max);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(last, last_line(axis)));
}

Reply insert_lines(Session& s, const Params& p, Axis axis) {
  auto span = lines(s, p, axis);
  if (!span) return Err{std::move(span).error()};
  return change_lines(s, p.sheet(), axis, *span, structure::LineChange::Insert);
}

Reply delete_lines(Session& s, const Params& p, Axis axis) {
  auto span = lines(s, p, axis);
  if (!span) return Err{std::move(span).error()};
  return change_lines(s, p.sheet(), axis, *span, structure::LineChange::Delete);
}

}  // namespace

Result<LineSpan, EngineError> lines(const Session& s, const Params& p, Axis axis) {
  const std::string_view key = is_cols(axis) ? "cols" : "rows";
  auto text = p.text(key);
  if (!text) text = p.text("range");
  RangeRef range;
  if (text) {
    auto parsed = RangeRef::parse(*text);
    if (!parsed) return Err{EngineError::invalid_params(key, "not a range: " + std::string(*text))};
    range = *parsed;
  } else {
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    const Selection& sel = (*d)->selection;
    // With several ranges selected only the last one counts; with none, the active cell stands for
    // its row or column.
    range = sel.ranges.empty() ? RangeRef::cell(sel.active) : sel.ranges.back();
  }
  // Both ends are inclusive, hence the added 1: rows "3:5" are indexes 2 to 4, so first is 2 and
  // count 3. A `count` of 10 would keep first at 2 and cover rows 3 to 12.
  LineSpan span{first_of(range, axis), last_of(range, axis) - first_of(range, axis) + 1};
  if (auto count = p.whole("count")) span.count = *count;
  if (span.count == 0) span.count = 1;
  return span;
}

NeedsOn unlocked_lines(std::size_t sheet, Axis axis, const LineSpan& span) {
  return NeedsOn{sheet, Need::UnlockedCells, std::nullopt, NeedsOn::Lines{is_cols(axis), span.first, span_last(span, axis)}};
}

Reply change_lines(Session& s, std::size_t index, Axis axis, const LineSpan& span, structure::LineChange change) {
  auto done = edit(s, [&](Ctx& c) {
    const bool inserting = change == structure::LineChange::Insert;
    auto r = inserting ? structure::insert_lines_at(c, index, axis, span.first, span.count)
                       : structure::delete_lines_at(c, index, axis, span.first, span.count);
    // Set only after the change succeeded, with the count as asked, not clamped as in span_last.
    if (r) c.lines_only = ChangedLines{index, is_cols(axis), inserting, span.first, span.count};
    return r;
  });
  // A refused edit returns here, before the clipboard is touched, so the copy mode survives a
  // failure.
  if (!done) return Err{std::move(done).error()};
  cancel_copy_mode(s);
  return Json();
}

std::vector<NeedsOn> delete_rows_needs(const Session& s, const Params& p) {
  auto span = lines(s, p, Axis::Row);
  // Parameters that can't be read add no needs here; the handler resolves them again and returns
  // the error.
  if (!span) return {};
  return {unlocked_lines(p.sheet(), Axis::Row, *span)};
}

std::vector<NeedsOn> delete_columns_needs(const Session& s, const Params& p) {
  auto span = lines(s, p, Axis::Column);
  if (!span) return {};
  return {unlocked_lines(p.sheet(), Axis::Column, *span)};
}

Reply insert_rows(Session& s, const Params& p) { return insert_lines(s, p, Axis::Row); }
Reply insert_columns(Session& s, const Params& p) { return insert_lines(s, p, Axis::Column); }
Reply delete_rows(Session& s, const Params& p) { return delete_lines(s, p, Axis::Row); }
Reply delete_columns(Session& s, const Params& p) { return delete_lines(s, p, Axis::Column); }

void cancel_copy_mode(Session& s) {
  if (!s.has_document() || !s.clipboard) return;
  auto d = s.doc();
  if (d && s.clipboard->doc_id == (*d)->uid) s.clipboard.reset();
}

}  // namespace quorvane::cmd::sheet
