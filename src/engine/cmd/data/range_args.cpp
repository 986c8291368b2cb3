// Range parameters of the data tools.
#include "engine/cmd/data/range_args.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"

namespace quorvane::whatif {

// Turns range text into a sheet index and a rectangle. range_arg needs an open document and a
// given text, then passes the text to parse_range, which splits off the sheet prefix, has
// sheet_named find the sheet, and reads the rest as a reference. An unknown sheet is therefore
// reported before a bad reference.
Result<std::size_t, EngineError> sheet_named(const Workbook& wb, const std::optional<std::string>& name,
                                             std::size_t fallback, std::string_view what) {
  if (!name) return fallback;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (iequals_ascii(wb.sheets[i]->name, *name)) return i;
  return Err{cmd::bad(what, "no sheet named `" + *name + "`")};
}

Result<SheetRange, EngineError> parse_range(const Workbook& wb, std::string_view text, std::string_view what) {
  const cmd::SheetSplit split = cmd::split_sheet(text);
  auto index = sheet_named(wb, split.sheet, wb.active_sheet, what);
  if (!index) return Err{std::move(index).error()};
  const auto parsed = RangeRef::parse(trim(split.rest));
  if (!parsed) return Err{cmd::bad(what, "not a range: `" + std::string(text) + "`")};
  RangeRef range = *parsed;
  if (range.spans_all_rows() || range.spans_all_cols()) {
    // Whole lines reach the sheet's edge; only the part that holds cells is meant.
    const auto used = wb.sheet(*index).used_range();
    if (used && used->end.row >= range.start.row && used->end.col >= range.start.col) {
      // Only the end is cut, never the start: with cells used up to D20, "A:C" becomes A1:C20.
      range.end.row = std::min(range.end.row, used->end.row);
      range.end.col = std::min(range.end.col, used->end.col);
    } else {
      // With nothing used at or beyond the start, the range shrinks to its first cell, so "F:G" on
      // that sheet gives F1 rather than an inverted range.
      range.end = range.start;
    }
  }
  return SheetRange{*index, range};
}

Result<SheetRange, EngineError> range_arg(const Session& s, std::optional<std::string_view> text,
                                          std::string_view key, std::string_view what) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  if (!text) return Err{cmd::bad(what, "missing `" + std::string(key) + "`")};
  return parse_range(*(*d)->wb, *text, what);
}

}  // namespace quorvane::whatif
