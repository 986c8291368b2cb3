// Automatic column widths from the estimated widths of the texts cells show.
#include "engine/display/col_width.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/approx_width.h"

namespace quorvane {
namespace {

// Measures first and writes afterwards: the runs become a set of wanted columns, each stored cell
// in them raises its column's widest line, and only then are the widths set. Widths are 32-bit
// floats in pixels, and a measured width of zero means that nothing was found to fit.
constexpr float min_fit_width = 8;
constexpr float max_fit_width = 1'785;
constexpr float indent_width = 9;
constexpr float cell_padding = 6;

// Widens `widest` to the widest line of a cell's text.
void measure_lines(std::string_view text, float& widest, float lead, float size, bool bold, float trail) {
  std::size_t start = 0;
  // An empty text never enters the loop, so it leaves the width at zero. Within a longer text a
  // blank line still counts its indent, padding and button space.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    // Only a carriage return directly before a line feed is dropped, so "ab\r\ncd" measures "ab"
    // and "cd". One at the very end of the text is measured with it.
    if (stop > start && end < text.size() && text[stop - 1] == '\r') --stop;
    float w = lead;
    w += approx_text_width(text.substr(start, stop - start), size, bold);
    w += cell_padding;
    w += trail;
    widest = std::max(widest, w);
    start = next;
  }
}

}  // namespace

void auto_col_widths(Workbook& wb, std::size_t sheet_index, std::span<const ColumnSpan> runs) {
  if (sheet_index >= wb.sheets.size() || runs.empty()) return;
  const Sheet& sh = wb.sheet(sheet_index);
  const auto used = sh.used_range();
  if (!used) return;
  std::vector<bool> wanted(Sheet::col_limit, false);
  // Starting with low above high marks that no run was accepted; the test after the loop relies on
  // it.
  std::uint32_t low = CellRef::max_col, high = 0;
  for (const ColumnSpan& run : runs) {
    const std::uint32_t first = std::min(run.first, CellRef::max_col), last = std::min(run.second, CellRef::max_col);
    if (first > last) continue;
    std::fill(wanted.begin() + first, wanted.begin() + last + 1, true);
    low = std::min(low, first);
    high = std::max(high, last);
  }
  if (low > high) return;
  std::vector<RangeRef> merged;
  for (const RangeRef& m : sh.merges)
    if (m.start != m.end) merged.push_back(m);
  // Every column is measured before any width changes.
  std::vector<float> widest(Sheet::col_limit, 0.0f);
  const RangeRef area(used->start.row, low, used->end.row, high);
  sh.cells.for_each_in(area, [&](CellRef at, const Cell& cell) {
    // The area spans from the lowest to the highest wanted column, so it also takes in columns
    // lying between separate runs.
    if (!wanted[at.col]) return;
    for (const RangeRef& m : merged)
      if (m.contains(at)) return;
    const Style& st = wb.styles.get(cell.style);
    const std::string text = sh.view.show_formulas && cell.formula && !display::formula_hidden(wb, sh, at.row, at.col)
                                 ? "=" + cell.formula->text()
                                 : display::value_text(wb, sh, at.row, at.col);
    measure_lines(text, widest[at.col], static_cast<float>(st.align.indent) * indent_width, st.font.size,
                  st.font.bold, sh.filter_button_space(at.row, at.col));
  });
  Sheet* out = nullptr;
  for (std::uint32_t col = low; col <= high; ++col) {
    if (!wanted[col] || widest[col] <= 0) continue;
    // The writable sheet is fetched only when a column really has to change, so a call that
    // measures nothing leaves the workbook untouched. From here on only this pointer is used, not
    // the earlier reference.
    if (!out) out = wb.sheet_mut(sheet_index);
    LineInfo& e = out->cols[col];
    // Clamped, then rounded up: 3.2 gives 8, 41.3 gives 42 and 2,000 gives 1,785. Both limits are
    // whole numbers, so rounding cannot pass them.
    e.size = std::ceil(std::min(max_fit_width, std::max(min_fit_width, widest[col])));
    e.hidden = false;
  }
}

}  // namespace quorvane
