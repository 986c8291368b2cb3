// Inserting and deleting whole rows and columns: every refusal is decided on the current
// snapshot, then one edit moves the cells and features and rewrites every formula.
#include "engine/cmd/sheet/lines.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/cmd/sheet/handlers.h"
#include "engine/session.h"
#include "engine/structure/lines.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();

bool is_cols(Axis axis) { return axis == Axis::Column; }
std::uint32_t first_of(const RangeRef& r, Axis axis) { return is_cols(axis) ? r.start.col : r.start.row; }
std::uint32_t last_of(const RangeRef& r, Axis axis) { return is_cols(axis) ? r.end.col : r.end.row; }
std::uint32_t last_line(Axis axis) { return is_cols(axis) ? CellRef::max_col : CellRef::max_row; }

// The last line of the span, clamped to the sheet.
std::uint32_t span_last(const LineSpan& span, Axis axis) {
  const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t(span.first) + span.count - 1, u32_max);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(last, last_line(axis)));
}

RangeRef whole_lines(std::uint32_t first, std::uint32_t last, Axis axis) {
  return is_cols(axis) ? RangeRef::cols(first, last) : RangeRef::rows(first, last);
}

bool locked(const Workbook& wb, std::optional<StyleId> style) {
  return wb.styles.get(style.value_or(StyleId{})).protection.locked;
}

Reply insert_lines(Session& s, const Params& p, Axis axis) {
  auto span = lines(s, p, axis);
  if (!span) return Err{std::move(span).error()};
  return change_lines(s, p.sheet(), axis, *span, LineChange::Insert);
}

Reply delete_lines(Session& s, const Params& p, Axis axis) {
  auto span = lines(s, p, axis);
  if (!span) return Err{std::move(span).error()};
  return change_lines(s, p.sheet(), axis, *span, LineChange::Delete);
}

}  // namespace

EngineError protected_sheet() {
  return EngineError::message("The cell or chart you're trying to change is on a protected sheet.");
}

Result<LineSpan, EngineError> lines(const Session& s, const Params& p, Axis axis) {
  auto text = p.text(is_cols(axis) ? "cols" : "rows");
  if (!text) text = p.text("range");
  RangeRef range;
  if (text) {
    auto parsed = RangeRef::parse(*text);
    if (!parsed) return Err{p.bad("not a range: " + std::string(*text))};
    range = *parsed;
  } else {
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    const Selection& sel = (*d)->selection;
    range = sel.ranges.empty() ? RangeRef::cell(sel.active) : sel.ranges.back();
  }
  LineSpan span{first_of(range, axis), last_of(range, axis) - first_of(range, axis) + 1};
  if (auto count = p.whole("count")) span.count = *count;
  if (span.count == 0) span.count = 1;
  return span;
}

std::optional<EngineError> locked_lines_refusal(const Workbook& wb, std::size_t index, Axis axis, const LineSpan& span) {
  if (index >= wb.sheets.size()) return std::nullopt;
  const Sheet& sheet = wb.sheet(index);
  if (!sheet.protection) return std::nullopt;
  const std::uint32_t last = span_last(span, axis);
  const LineMap& entries = is_cols(axis) ? sheet.cols : sheet.rows;
  // Lines without an entry have style 0, which is locked unless the workbook says otherwise;
  // walk the span only while it can still hold an unlocked line without an entry.
  const bool default_locked = locked(wb, std::nullopt);
  auto it = entries.lower_bound(span.first);
  std::uint64_t expected = span.first;
  for (; it != entries.end() && it->first <= last; ++it) {
    if (it->first != expected && default_locked) return protected_sheet();
    if (locked(wb, it->second.style)) return protected_sheet();
    expected = std::uint64_t(it->first) + 1;
  }
  if (expected <= last && default_locked) return protected_sheet();
  bool refused = false;
  sheet.cells.for_each_in(whole_lines(span.first, last, axis), [&](CellRef, const Cell& cell) {
    refused = locked(wb, cell.style);
    return !refused;
  });
  if (refused) return protected_sheet();
  return std::nullopt;
}

Reply change_lines(Session& s, std::size_t index, Axis axis, const LineSpan& span, LineChange change) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  if (change == LineChange::Delete)
    if (auto refusal = locked_lines_refusal(*(*d)->wb, index, axis, span)) return Err{std::move(*refusal)};
  auto done = edit(s, [&](Ctx& c) {
    const bool inserting = change == LineChange::Insert;
    auto r = inserting ? insert_lines_at(c, index, axis, span.first, span.count)
                       : delete_lines_at(c, index, axis, span.first, span.count);
    if (r) c.lines_only = ChangedLines{index, is_cols(axis), inserting, span.first, span.count};
    return r;
  });
  if (!done) return Err{std::move(done).error()};
  cancel_copy_mode(s);
  return Json();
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
