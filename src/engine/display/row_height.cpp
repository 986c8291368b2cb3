// Automatic row heights: large fonts, line breaks and wrapped text measured as the page prints them.
#include "engine/display/row_height.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/display/display.h"
#include "engine/display/text_measure.h"

namespace quorvane {
namespace {

// Nothing taller: a row of many wrapped lines stops here.
constexpr float max_auto_height = 546.0f;
constexpr double points_per_pixel = 0.75;

// The lines of a text: "\n" separates, and a final line feed starts no further line.
std::size_t line_count(std::string_view text) {
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return std::max<std::size_t>(1, feeds + (text.ends_with('\n') ? 0 : 1));
}

// The size of the workbook's default font (style 0's): text no larger fits the sheet's default
// row height, which the file made for that font, and larger text grows the row in proportion.
float default_points(const Workbook& wb) {
  const float p = wb.styles.get(0).font.size;
  return std::isfinite(p) && p > 0.0f ? p : 11.0f;
}

bool is_plain(const Style& st, const Cell& c, float default_size) {
  if (st.font.size > default_size || st.align.wrap) return false;
  return !(c.value.is_text() && c.value.as_text().find('\n') != std::string::npos);
}

bool entry_is_bare(const LineInfo& e) {
  return !e.size && !e.hidden && !e.collapsed && e.outline == 0 && !e.custom && !e.style;
}

}  // namespace

void auto_row_height(Workbook& wb, std::size_t sheet_index, std::uint32_t row) {
  if (sheet_index >= wb.sheets.size()) return;
  const Sheet& sheet = wb.sheet(sheet_index);
  const auto entry = sheet.rows.find(row);
  if (entry != sheet.rows.end() && entry->second.custom) return;
  // Rows that take no room by default (hidden unless listed) have no height to fit back to: each
  // keeps the size it has, and a row without one stays out of sight.
  if (!(sheet.default_row_height > 0)) return;
  const auto cells = sheet.cells.row(row, 0, CellRef::max_col);

  const float base = default_points(wb);
  bool all_plain = true;
  for (const CellEntry& e : cells)
    if (!is_plain(wb.styles.get(e.cell.style), e.cell, base)) all_plain = false;

  std::optional<float> size;
  if (!all_plain) {
    const float d = sheet.default_row_height;
    float best = d;
    for (const CellEntry& e : cells) {
      const Style& st = wb.styles.get(e.cell.style);
      const float p = st.font.size;
      const float f_round = static_cast<float>(std::round(static_cast<double>(p) * 1.8));
      const float f_scaled = d * p / base;
      const float f = std::isnan(f_scaled) ? f_round : std::max(f_round, f_scaled);
      float candidate = f;
      if (!(e.cell.value.is_empty() && !e.cell.formula)) {
        const bool as_formula =
            sheet.view.show_formulas && e.cell.formula && !display::formula_hidden(wb, sheet, row, e.col);
        const std::string text =
            as_formula ? "=" + e.cell.formula->text() : display::value_text(wb, sheet, row, e.col);
        double n = 0;
        if (st.align.wrap) {
          // The lines the page breaks the text into, at 100 %: the printed face and size, and
          // the room the column leaves once its insets and the indent are taken.
          const double w = sheet.is_col_hidden(e.col) ? 0.0 : sheet.col_width(e.col);
          const double size = printed_size(p);
          const double room = text_room(w * points_per_pixel, points_per_pixel, st.align.indent);
          n = static_cast<double>(wrapped_line_count(text, printed_face(st.font), size, std::max(room, size)));
        } else {
          n = static_cast<double>(line_count(text));
        }
        if (n > 1) candidate = static_cast<float>(std::ceil(p * 96.0 / 72.0 * 1.22 * n + 5.0));
      } else if (p <= base) {
        continue;
      }
      best = std::max(best, std::min(candidate, max_auto_height));
    }
    if (std::fabs(best - d) >= 0.5f) size = best;
  }

  // Change the sheet only when the entry really changes.
  LineInfo next = entry != sheet.rows.end() ? entry->second : LineInfo{};
  if (all_plain && !next.size) return;
  next.size = size;
  const bool remove = entry_is_bare(next);
  if (entry != sheet.rows.end() ? (!remove && next == entry->second) : remove) return;
  // Copies the sheet only on the first write of an edit; fitting many rows stays linear.
  Sheet* target = wb.sheet_mut(sheet_index);
  if (remove) {
    target->rows.erase(row);
  } else {
    target->rows[row] = next;
  }
}

bool is_checkbox_cell(const StyleTable& styles, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return styles.get(sheet.style_id(row, col)).num_fmt.text() == "checkbox";
}

}  // namespace quorvane
