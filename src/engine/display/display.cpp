// Displayed text of cells, range text and selection statistics.
#include "engine/display/display.h"

#include <set>

#include "core/delimited_field.h"
#include "core/text.h"
#include "numfmt/decimal.h"
#include "numfmt/format.h"
#include "numfmt/format_cache.h"

namespace quorvane::display {

// Turns cell values into text by looking up the effective style, taking its parsed number format
// from the shared cache and formatting with the workbook's date system. cell_text sits above that
// and chooses between formula and value, and range_text joins its results into tab-separated rows.
// Walkers of many cells can parse a format once and use the overloads that take a value and a
// format. The statistics at the end work on raw values and do not depend on formatting.
NumberFormat parsed(std::string_view code) { return cached_number_format(code); }

std::size_t format_cache_size() { return quorvane::format_cache_size(); }

Formatted format(const Value& value, std::string_view code, const Workbook& wb) {
  return format_value(value, parsed(code), wb.date_system);
}

const Style& effective_style(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return wb.styles.get(sheet.style_id(row, col));
}

std::string value_text(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  // A null pointer means there is no value here, which is formatted as an empty one.
  const Value* v = sheet.value_ref(row, col);
  return value_text(wb, v ? *v : Value(), parsed(effective_style(wb, sheet, row, col).num_fmt.text()));
}

std::string value_text(const Workbook& wb, const Value& v, const NumberFormat& fmt) {
  // The grid has room for more than the 11 characters format_value gives General numbers.
  constexpr std::uint32_t general_width = 21;
  if (v.is_number() && fmt.is_general()) {
    // When no text fits the width, the number falls through to the ordinary formatting below.
    if (auto fit = format_general_fit(v.as_number(), general_width)) return *fit;
  }
  Formatted out = format_value(v, fmt, wb.date_system);
  // The fill position is a byte offset, and a single space stands in for the fill: "$5" with
  // position 1 becomes "$ 5". A position past the end, or on a UTF-8 continuation byte (10xxxxxx),
  // is skipped, as inserting there would split a character.
  if (out.fill && out.fill->pos <= out.text.size() &&
      (out.fill->pos == out.text.size() || (static_cast<unsigned char>(out.text[out.fill->pos]) & 0xC0) != 0x80))
    out.text.insert(out.fill->pos, 1, ' ');
  return std::move(out.text);
}

void append_value_text(std::string& out, const Workbook& wb, const Value& v, const NumberFormat& fmt) {
  constexpr std::uint32_t general_width = 21;  // as value_text
  if (v.is_number() && fmt.is_general() && append_general_fit(out, v.as_number(), general_width)) return;
  // A format without a text section shows a text as it is.
  if (v.is_text() && !fmt.text_section()) {
    out += v.as_text();
    return;
  }
  // Everything the two shortcuts above do not cover goes through value_text, so both functions
  // must keep the same General width to agree.
  out += value_text(wb, v, fmt);
}

bool formula_hidden(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  // The hidden attribute takes effect only while the sheet is protected.
  if (!sheet.protection) return false;
  CellRef at{row, col};
  const Cell* c = sheet.cell(row, col);
  // A cell without its own formula may show part of a spill. The position then moves to the
  // anchor, whose style decides, not the style of the cell that was asked about.
  if (!c || !c->formula) {
    bool found = false;
    for (const auto& [anchor, range] : sheet.spill_ranges) {
      if (range.contains(at)) {
        at = anchor;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return effective_style(wb, sheet, at.row, at.col).protection.hidden;
}

std::string cell_text(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet.view.show_formulas) {
    const Cell* c = sheet.cell(row, col);
    // A hidden formula falls through to the value, so the cell still shows its result.
    if (c && c->formula && !formula_hidden(wb, sheet, row, col)) return "=" + c->formula->text();
  }
  return value_text(wb, sheet, row, col);
}

RangeRef clipboard_range(const RangeRef& range) {
  if (range.cell_count() <= range_text_cell_limit) return range;
  RangeRef out = range;
  // The end is inclusive, so adding 1,999 keeps 2,000 rows. A range of 300,000 rows by 10 columns
  // holds 3,000,000 cells and is cut to 2,000 by 10.
  out.end.row = std::min(range.end.row, range.start.row + 1'999);
  out.end.col = std::min(range.end.col, range.start.col + 999);
  return out;
}

std::string range_text(const Workbook& wb, std::size_t sheet_index, const RangeRef& range) {
  if (sheet_index >= wb.sheets.size()) return {};
  const Sheet& sheet = wb.sheet(sheet_index);
  const RangeRef r = clipboard_range(range);
  std::string out;
  for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
    // A hidden row is skipped together with its line feed, so the output has fewer lines than the
    // range has rows.
    if (sheet.is_row_hidden(row)) continue;
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
      if (col != r.start.col) out += '\t';
      append_delimited_field(out, cell_text(wb, sheet, row, col), "\t", LoneCr::Bare);
    }
    out += '\n';
  }
  return out;
}

Json Stats::to_json() const {
  JsonObject o;
  o.set("count", count);
  o.set("numeric", numeric);
  o.set("sum", sum);
  o.set("min", min);
  o.set("max", max);
  // Without any number the average is written as null, whereas the other fields keep their zeros.
  o.set("average", average ? Json(*average) : Json());
  return Json(std::move(o));
}

Stats stats(const Sheet& sheet, std::span<const RangeRef> ranges) {
  Stats st;
  const auto used = sheet.used_range();
  if (!used) return st;
  std::set<CellRef> seen;
  bool any_number = false;
  auto consider = [&](const CellRef& at, const Value& v) {
    // Positions are remembered across all the ranges: with A1:B2 and B2:C3, B2 is counted once.
    if (!seen.insert(at).second) return;
    if (sheet.is_row_hidden(at.row) || v.is_empty()) return;
    ++st.count;
    if (!v.is_number()) return;
    const double x = v.as_number();
    ++st.numeric;
    st.sum += x;
    // The first number seeds both extremes. Comparing with the initial zero instead would report a
    // minimum of 0 for the values 5 and 9.
    if (!any_number || x < st.min) st.min = x;
    if (!any_number || x > st.max) st.max = x;
    any_number = true;
  };
  for (const RangeRef& r : ranges) {
    const auto part = r.intersection(*used);
    if (!part) continue;
    sheet.cells.for_each_in(*part, [&](CellRef at, const Cell& c) { consider(at, c.value); });
    for (auto it = sheet.spilled_values.lower_bound(part->start); it != sheet.spilled_values.end(); ++it) {
      // The walk goes row by row, so it can stop at the first position below the range. Positions
      // in the rows between may still lie in other columns, hence the contains test.
      if (it->first.row > part->end.row) break;
      // Positions with a stored cell were already visited by the pass above, so the cell takes
      // precedence over a spilled value.
      if (!part->contains(it->first) || sheet.cells.get(it->first.row, it->first.col)) continue;
      consider(it->first, it->second);
    }
  }
  if (st.numeric > 0) st.average = st.sum / static_cast<double>(st.numeric);
  return st;
}

}  // namespace quorvane::display
