// The text a cell shows, the shared cache of parsed number formats, range text and statistics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "core/value.h"
#include "json/json.h"
#include "model/workbook.h"
#include "numfmt/number_format.h"

namespace quorvane::display {

// The parsed format of a code, through the process-wide cache of numfmt/format_cache.h, which
// every reader and writer of formatted text shares.
NumberFormat parsed(std::string_view code);
std::size_t format_cache_size();
inline NumberFormat number_format(std::string_view code) { return parsed(code); }
// format_value of the value with the code, in the workbook's date system.
Formatted format(const Value& value, std::string_view code, const Workbook& wb);
// The effective style of a cell: its own, else its row's, else its column's, else the default.
const Style& effective_style(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

// The text the cell's value shows (General numbers get up to 21 characters).
std::string value_text(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The same for a value and its cell's parsed format, for callers that walk many cells.
std::string value_text(const Workbook& wb, const Value& v, const NumberFormat& fmt);
// The same text appended to `out`; General numbers and plain texts allocate nothing.
void append_value_text(std::string& out, const Workbook& wb, const Value& v, const NumberFormat& fmt);
// Whether the formula behind the cell (its own, or the spill anchor's) is hidden by protection.
bool formula_hidden(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The formula ("=" and its text) when the sheet shows formulas and it is not hidden, else the value text.
std::string cell_text(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

// Past this many cells a range is cut to its first 2,000 rows and 1,000 columns.
inline constexpr std::uint64_t range_text_cell_limit = 2'000'000;
RangeRef clipboard_range(const RangeRef& range);
// Tab between cells, line feed after every row; hidden rows left out; empty for a bad sheet.
std::string range_text(const Workbook& wb, std::size_t sheet, const RangeRef& range);

struct Stats {
  std::uint64_t count = 0;
  std::uint64_t numeric = 0;
  double sum = 0;
  double min = 0;
  double max = 0;
  std::optional<double> average;
  Json to_json() const;
};
// Each position counted once however the ranges overlap; hidden rows skipped.
Stats stats(const Sheet& sheet, std::span<const RangeRef> ranges);

}  // namespace quorvane::display
