// Automatic row heights and the approximate text width.
#include "engine/row_height.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/text.h"
#include "engine/display.h"

namespace quorvane {
namespace {

// Nothing taller: a row of many wrapped lines stops here.
constexpr float max_auto_height = 546.0f;

// Widths are in ems. The listed characters are matched before the ranges, so 'M' gives 0.85 and
// not the 0.65 of other capitals.
float em_width(char32_t c) {
  if (c >= 128) return 1.0f;
  switch (c) {
    case 'M': case 'W': case 'm': case 'w':
      return 0.85f;
    case ' ': case '(': case ')': case '-': case 'I': case 'f': case 'r': case 't':
      return 0.38f;
    case '!': case '\'': case ',': case '.': case ':': case ';': case 'i': case 'j': case 'l': case '|':
      return 0.28f;
    default:
      break;
  }
  if (c >= 'A' && c <= 'Z') return 0.65f;
  if (c >= '0' && c <= '9') return 0.56f;
  return 0.52f;
}

// The lines of a text: "\n" separates (a "\r" before it belongs to the separator), and a final
// line feed starts no further line.
std::vector<std::string_view> text_lines(std::string_view text) {
  // "a\r\nb\n" gives "a" and "b"; an empty text still gives one empty line, so the result is never
  // empty.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      if (start < text.size() || out.empty()) out.push_back(text.substr(start));
      break;
    }
    std::size_t end = lf;
    // The `end > start` test keeps an empty line from looking at the byte before its own start.
    if (end > start && text[end - 1] == '\r') --end;
    out.push_back(text.substr(start, end - start));
    start = lf + 1;
    if (start == text.size()) break;
  }
  return out;
}

// One cell that fails this makes auto_row_height measure the row; an empty cell fails it too when
// its font is above 11 points or it wraps.
bool is_plain(const Style& st, const Cell& c) {
  if (st.font.size > 11.0f || st.align.wrap) return false;
  return !(c.value.is_text() && c.value.as_text().find('\n') != std::string::npos);
}

// Such an entry holds nothing worth keeping, so the row can be erased from the map.
bool entry_is_bare(const LineInfo& e) {
  return !e.size && !e.hidden && !e.collapsed && e.outline == 0 && !e.custom && !e.style;
}

}  // namespace

// Each lead byte gives the length of its UTF-8 sequence, and every non-ASCII sequence counts one
// em. "Wi" at 11 points is 0.85 + 0.28 = 1.13 ems, 12.43 points, about 16.6 pixels; bold adds 7%.
float approx_text_width(std::string_view text, float points, bool bold) {
  float ems = 0.0f;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ems += b < 0x80 ? em_width(b) : 1.0f;
    i += len;
  }
  float w = ems * points;
  w *= bold ? 1.07f : 1.0f;
  w *= 96.0f;
  return w / 72.0f;
}

// A custom height is left alone. Otherwise the tallest cell decides, and a result near the default
// clears the stored size instead of storing one.
void auto_row_height(Workbook& wb, std::size_t sheet_index, std::uint32_t row) {
  if (sheet_index >= wb.sheets.size()) return;
  const Sheet& sheet = wb.sheet(sheet_index);
  const auto entry = sheet.rows.find(row);
  if (entry != sheet.rows.end() && entry->second.custom) return;
  const auto cells = sheet.cells.row(row, 0, CellRef::max_col);

  bool all_plain = true;
  for (const CellEntry& e : cells)
    if (!is_plain(wb.styles.get(e.cell.style), e.cell)) all_plain = false;

  std::optional<float> size;
  if (!all_plain) {
    const float d = sheet.default_row_height;
    float best = d;
    for (const CellEntry& e : cells) {
      const Style& st = wb.styles.get(e.cell.style);
      const float p = st.font.size;
      const float f_round = static_cast<float>(std::round(static_cast<double>(p) * 1.8));
      const float f_scaled = d * p / 11.0f;
      // With a default of 20, a 20 point font gives max(36, 36.4) = 36.4; a NaN from the scaling
      // falls back to the rounded value.
      const float f = std::isnan(f_scaled) ? f_round : std::max(f_round, f_scaled);
      float candidate = f;
      if (!(e.cell.value.is_empty() && !e.cell.formula)) {
        const std::string text = sheet.show_formulas && e.cell.formula && !display::formula_hidden(wb, sheet, row, e.col)
                                     ? "=" + e.cell.formula->text()
                                     : display::value_text(wb, sheet, row, e.col);
        const auto lines = text_lines(text);
        double n = 0;
        if (st.align.wrap) {
          const float w = std::max(1.0f, sheet.is_col_hidden(e.col) ? 0.0f : sheet.col_width(e.col));
          // The floor of 1 keeps the division below valid in narrow columns. A width of 64 leaves
          // 58, so a text 130 wide takes 3 lines.
          const float avail = std::max(1.0f, w - 6.0f);
          for (std::string_view line : lines)
            n += std::max(1.0, std::ceil(static_cast<double>(approx_text_width(line, p, st.font.bold) / avail)));
          n = std::max(1.0, n);
        } else {
          n = static_cast<double>(std::max<std::size_t>(1, lines.size()));
        }
        // Two lines at 11 points: 14.67 * 1.22 * 2 + 5 = 40.8, rounded up to 41. A single line
        // keeps the height from the font.
        if (n > 1) candidate = static_cast<float>(std::ceil(p * 96.0 / 72.0 * 1.22 * n + 5.0));
      } else if (p <= 11.0f) {
        // Without this skip, an empty 11 point cell would raise a row with a default of 15 to 20.
        continue;
      }
      // The cap binds the candidate only, so a larger default height still stands.
      best = std::max(best, std::min(candidate, max_auto_height));
    }
    if (std::fabs(best - d) >= 0.5f) size = best;
  }

  // Change the sheet only when the entry really changes.
  LineInfo next = entry != sheet.rows.end() ? entry->second : LineInfo{};
  if (all_plain && !next.size) return;
  next.size = size;
  const bool remove = entry_is_bare(next);
  // Nothing is written when an existing entry stays the same, or when there is none and the new
  // one would be bare.
  if (entry != sheet.rows.end() ? (!remove && next == entry->second) : remove) return;
  // Copies the sheet only on the first write of an edit; fitting many rows stays linear.
  Sheet* target = wb.sheet_mut(sheet_index);
  if (remove) {
    // Erased by row number, since `entry` was found in the sheet as it was before sheet_mut.
    target->rows.erase(row);
  } else {
    target->rows[row] = next;
  }
}

bool is_checkbox_cell(const StyleTable& styles, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return styles.get(sheet.style_id(row, col)).num_fmt.text() == "checkbox";
}

}  // namespace quorvane
