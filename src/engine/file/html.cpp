// HTML export of a sheet and the clipboard's HTML table.
#include "engine/file/html.h"

#include <charconv>
#include <cmath>

#include "core/work_budget.h"
#include "engine/display/display.h"

namespace quorvane::io {
namespace {


// Text that refuses every write once it would pass its cap, so a clipped table is never emitted.
class CappedText {
 public:
  explicit CappedText(std::size_t cap) : cap_(cap) {}
  bool put(std::string_view s) {
    if (failed_ || out_.size() + s.size() > cap_) {
      failed_ = true;
      return false;
    }
    out_ += s;
    return true;
  }
  bool failed() const { return failed_; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  std::size_t cap_;
  bool failed_ = false;
};

std::string span_text(std::uint64_t rows, std::uint64_t cols) {
  return " rowspan=\"" + std::to_string(rows) + "\" colspan=\"" + std::to_string(cols) + "\"";
}

// The clipboard's escaping: line breaks become <br>, a CR LF pair one <br>.
std::string esc_clipboard(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\r':
        out += "<br>";
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        break;
      case '\n': out += "<br>"; break;
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The table's font: the workbook's default font, which unstyled cells show. A new workbook's
// (Calibri 11) keeps the faces that stand in for Calibri where it is not installed.
std::string base_font_css(const Workbook& wb) {
  const Font& f = wb.styles.get(0).font;
  const float size = std::isfinite(f.size) && f.size > 0.0f ? f.size : 11.0f;
  std::string out = "font-family:";
  if (f.name == "Calibri" || f.name.empty()) {
    out += "Calibri,Carlito,Arial,sans-serif";
  } else {
    // A quoted CSS name, so that spaces and punctuation in the face's name stay part of it. What
    // would need escaping in a style block or an attribute is left out: no face is named with it.
    out += '\'';
    for (const char c : f.name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&' || c == '"') continue;
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    out += "',sans-serif";
  }
  // The size as the file wrote it (10.1, not the digits of its binary value).
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
  out += ";font-size:";
  out.append(digits, end);
  out += "pt";
  return out;
}

}  // namespace

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string html_cell_css(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Style& st = display::effective_style(wb, sheet, row, col);
  std::string out;
  if (st.font.bold) out += "font-weight:bold;";
  if (st.font.italic) out += "font-style:italic;";
  if (auto hex = st.font.color.hex(wb.theme)) out += "color:" + *hex + ";";
  if (st.fill.pattern() != PatternType::None) {
    if (auto hex = st.fill.fg().hex(wb.theme)) out += "background:" + *hex + ";";
  }
  std::string_view align;
  switch (st.align.h) {
    case HAlign::Left: align = "left"; break;
    case HAlign::Center: align = "center"; break;
    case HAlign::Right: align = "right"; break;
    default: align = sheet.value(row, col).is_number() ? "right" : "left";
  }
  out += "text-align:";
  out += align;
  out += ';';
  return out;
}

std::string to_html(const Workbook& wb, std::size_t sheet_index) {
  if (sheet_index >= wb.sheets.size()) return {};
  const Sheet& sheet = wb.sheet(sheet_index);
  std::string out = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + esc(sheet.name) +
                    "</title><style>table{border-collapse:collapse;" + base_font_css(wb) +
                    "}td{border:1px solid #d4d4d4;padding:2px 4px;white-space:nowrap}</style></head><body><table>";
  if (const auto used = sheet.used_range()) {
    // A page shows at most this many rows after the first.
    constexpr std::uint32_t max_extra_rows = 100'000;
    const std::uint32_t last = std::min(used->end.row, used->start.row + max_extra_rows);
    // A page may still be a hundred thousand rows of sixteen thousand cells: the work's budgets
    // are looked at once per block of cells, and a stopped page is left unfinished for the
    // caller to drop.
    work::Steps steps;  // in cells; the first row looks at once
    for (std::uint32_t row = used->start.row; row <= last; ++row) {
      if (sheet.is_row_hidden(row)) continue;
      if (steps.step(used->col_count())) return out;
      out += "<tr>";
      for (std::uint32_t col = used->start.col; col <= used->end.col; ++col) {
        std::string span;
        if (const RangeRef* m = sheet.merge_at(row, col)) {
          if (m->start != CellRef{row, col}) continue;
          span = span_text(m->row_count(), m->col_count());
        }
        out += "<td style=\"" + html_cell_css(wb, sheet, row, col) + "\"" + span + ">" +
               esc(display::cell_text(wb, sheet, row, col)) + "</td>";
      }
      out += "</tr>";
    }
  }
  out += "</table></body></html>";
  return out;
}

std::optional<std::string> range_html(const Workbook& wb, std::size_t sheet_index, const RangeRef& range,
                                      std::size_t plain_text_bytes) {
  const RangeRef block = display::clipboard_range(range);
  if (plain_text_bytes > clipboard_html_cap || block.cell_count() > clipboard_html_cells ||
      sheet_index >= wb.sheets.size())
    return std::nullopt;
  const Sheet& sheet = wb.sheet(sheet_index);
  CappedText out(clipboard_html_cap);
  out.put("<table style=\"border-collapse:collapse;" + base_font_css(wb) + "\">");
  for (std::uint32_t row = block.start.row; row <= block.end.row; ++row) {
    if (sheet.is_row_hidden(row)) continue;
    out.put("<tr>");
    for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) {
      std::string span;
      if (const RangeRef* m = sheet.merge_at(row, col)) {
        const auto cut = m->intersection(block);
        if (cut) {
          std::optional<std::uint32_t> anchor_row;
          std::uint64_t shown = 0;
          for (std::uint32_t r = cut->start.row; r <= cut->end.row; ++r) {
            if (sheet.is_row_hidden(r)) continue;
            if (!anchor_row) anchor_row = r;
            ++shown;
          }
          if (!anchor_row || row != *anchor_row || col != cut->start.col) continue;
          span = span_text(shown, cut->col_count());
        }
      }
      out.put("<td style=\"border:1px solid #d4d4d4;padding:2px 4px;white-space:pre-wrap;");
      out.put(html_cell_css(wb, sheet, row, col));
      out.put("\"");
      out.put(span);
      out.put(">");
      out.put(esc_clipboard(display::cell_text(wb, sheet, row, col)));
      out.put("</td>");
      if (out.failed()) return std::nullopt;
    }
    out.put("</tr>");
  }
  out.put("</table>");
  if (out.failed()) return std::nullopt;
  return out.take();
}

}  // namespace quorvane::io
