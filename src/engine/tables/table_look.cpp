// Table style names, their colours and the look of a cell inside a table.
#include "engine/tables/table_look.h"

#include <algorithm>
#include <charconv>

namespace quorvane::tables {

StyleName parse_style_name(std::string_view name) {
  constexpr std::string_view prefix = "TableStyle";
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  struct Kind { std::string_view text; StyleKind kind; };
  static constexpr Kind kinds[] = {{"Light", StyleKind::Light}, {"Medium", StyleKind::Medium}, {"Dark", StyleKind::Dark}};
  for (const Kind& k : kinds) {
    if (name.substr(0, k.text.size()) != k.text) continue;
    std::string_view digits = name.substr(k.text.size());
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return StyleName{k.kind, 2};
    return StyleName{k.kind, std::max<std::uint32_t>(n, 1)};
  }
  return StyleName{};
}

TableLook look(std::string_view style_name) {
  const StyleName s = parse_style_name(style_name);
  const std::uint32_t k = (s.number - 1) % 7;
  // Style 1 of each group of seven uses the dark text colour where the others use an accent.
  auto accent = [&](std::int16_t tint) {
    return k == 0 ? Color::theme(1, tint) : Color::theme(static_cast<std::uint8_t>(k + 3), tint);
  };
  const Color first_band = k == 0 ? Color::theme(0, -33) : accent(800);
  TableLook out;
  switch (s.kind) {
    case StyleKind::Light:
      // Assigned apart: the compiler sees the empty automatic colour of a conditional expression
      // as read uninitialised.
      if (s.number <= 7) out.header_font = accent(-250);
      else out.header_font.emplace();
      out.band_fill = first_band;
      out.line = accent(0);
      out.total_line = accent(0);
      break;
    case StyleKind::Medium:
      out.header_font = Color::theme(0, 0);
      out.header_fill = accent(0);
      out.band_fill = first_band;
      if (s.number >= 8) out.line = accent(400);
      out.total_line = accent(0);
      break;
    case StyleKind::Dark:
      out.header_font = Color::theme(0, 0);
      out.header_fill = Color::theme(1, 0);
      out.band_fill = accent(-250);
      out.alt_band_fill = accent(0);
      out.total_line = Color::theme(0, 0);
      break;
  }
  return out;
}

Style table_cell_style(const Workbook& wb, std::size_t sheet_index, const Table& table, std::uint32_t row,
                       std::uint32_t col) {
  Style st = sheet_index < wb.sheets.size() ? wb.styles.get(wb.sheet(sheet_index).style_id(row, col))
                                            : Style::default_ref();
  const bool own_fill = st.fill.pattern != PatternType::None;
  // Text in the workbook's own default colour (a file's fonts name the theme's dark 1) has no
  // colour of its own: the style's header colour shows, as for automatic text.
  const bool auto_font = st.font.color.is_auto() || st.font.color == wb.styles.get(0).font.color;
  const TableLook lk = look(wb, table.style);
  auto solid = [&](const Color& c) {
    st.fill.pattern = PatternType::Solid;
    st.fill.fg = c;
    st.fill.bg = Color::auto_();
  };
  const RangeRef& r = table.range;
  const bool header = table.header_row && row == r.start.row;
  if (header) {
    if (!own_fill && lk.header_fill) solid(*lk.header_fill);
    if (auto_font && lk.header_font) st.font.color = *lk.header_font;
    st.font.bold = st.font.bold || lk.header_bold;
    if (lk.line) st.borders.bottom = BorderLine{BorderStyle::Thin, *lk.line};
  } else if (table.totals_row && row == r.end.row) {
    st.font.bold = true;
    if (lk.total_line) st.borders.top = BorderLine{BorderStyle::Double, *lk.total_line};
  } else {
    std::uint32_t i = row - r.start.row;
    if (table.header_row && i > 0) --i;
    const std::uint32_t j = col - r.start.col;
    if (!own_fill) {
      std::optional<Color> fill;
      if (table.banded_rows && i % 2 == 0) {
        fill = lk.band_fill;
      } else if (table.banded_cols) {
        fill = j % 2 == 0 ? lk.band_fill : lk.alt_band_fill;
      } else {
        fill = lk.alt_band_fill;
      }
      if (fill) solid(*fill);
    }
    if (lk.line && table.style.find("Light") != std::string::npos && row == r.end.row)
      st.borders.bottom = BorderLine{BorderStyle::Thin, *lk.line};
  }
  if ((table.first_col && col == r.start.col) || (table.last_col && col == r.end.col)) st.font.bold = true;
  if (table.style.size() >= 14 && table.style.substr(0, 14) == "TableStyleDark" && !header && st.font.color.is_auto())
    st.font.color = Color::theme(0, 0);
  return st;
}

}  // namespace quorvane::tables
