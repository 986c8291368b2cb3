// Table style names, their colours and the look of a cell inside a table.
#include "engine/tables/table_look.h"

#include <algorithm>
#include <charconv>

namespace quorvane::tables {

// Works out how a cell inside a table looks. A style name is split into a family and a number, and
// the pair becomes a set of optional colours. TableStyler does this in its constructor, beside a
// search for a workbook style of the same name, which takes over from the built-in colours when
// found. Each cell then starts from its own style and has the table's formatting laid over it by
// place. place_key packs the inputs of that step into one integer, so anything new that a look
// depends on needs room in the key as well.
StyleName parse_style_name(std::string_view name) {
  constexpr std::string_view prefix = "TableStyle";
  // The prefix is optional and matched by case, so "Medium9" and "TableStyleMedium9" both give
  // Medium 9.
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  struct Kind { std::string_view text; StyleKind kind; };
  static constexpr Kind kinds[] = {{"Light", StyleKind::Light}, {"Medium", StyleKind::Medium}, {"Dark", StyleKind::Dark}};
  for (const Kind& k : kinds) {
    if (name.substr(0, k.text.size()) != k.text) continue;
    std::string_view digits = name.substr(k.text.size());
    // from_chars accepts no plus sign, so one is dropped first: "Light+5" reads as Light 5.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A known family is kept even when its number is missing, overflows or has text after it:
    // "Dark" gives Dark 2 and "Light5x" gives Light 2.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return StyleName{k.kind, 2};
    // Zero is raised to 1 because look subtracts 1 from this unsigned number.
    return StyleName{k.kind, std::max<std::uint32_t>(n, 1)};
  }
  return StyleName{};
}

TableLook look(std::string_view style_name) {
  const StyleName s = parse_style_name(style_name);
  // Medium 9 gives k = 1 and so theme slot 4, Medium 7 gives k = 6 and slot 9, and Medium 8 wraps
  // round to k = 0.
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
      // Light and Medium leave this unset, so their odd bands keep the cell unfilled.
      out.alt_band_fill = accent(0);
      out.total_line = Color::theme(0, 0);
      break;
  }
  return out;
}

// The font colour of style 0 is kept as the default text colour, so a cell that merely repeats it
// still takes the table's colour.
TableStyler::TableStyler(const Workbook& wb, const Table& table)
    : table_(table),
      builtin_(look(table.style)),
      custom_(custom_style(wb, table.style)),
      default_text_(wb.styles.get(0).font.color) {}

Style TableStyler::cell_style(const Workbook& wb, std::size_t sheet_index, std::uint32_t row,
                              std::uint32_t col) const {
  // With an index past the last sheet the look is laid over the default style, and custom_cell
  // skips the neighbours' own lines.
  const Sheet* sheet = sheet_index < wb.sheets.size() ? &wb.sheet(sheet_index) : nullptr;
  Style st = sheet ? wb.styles.get(sheet->style_id(row, col)) : Style::default_ref();
  return custom_ ? custom_cell(wb, sheet, std::move(st), row, col) : builtin_cell(std::move(st), row, col);
}

// Custom stripe sizes start at 1 and are clamped to 1..9 when read, so the sum lies in 2..18 and
// can serve as a divisor.
std::uint32_t TableStyler::row_cycle() const {
  if (!custom_) return 2;
  return (*custom_)[TablePart::FirstRowStripe].size + (*custom_)[TablePart::SecondRowStripe].size;
}

std::uint32_t TableStyler::col_cycle() const {
  if (!custom_) return 2;
  return (*custom_)[TablePart::FirstColumnStripe].size + (*custom_)[TablePart::SecondColumnStripe].size;
}

// The cell must lie inside the table's range, since the offsets from its start are unsigned.
std::uint64_t TableStyler::place_key(const Workbook& wb, std::size_t sheet_index, std::uint32_t row,
                                     std::uint32_t col) const {
  // A cell's look depends on its own style, on the edges of the table, the header and totals rows
  // and the first and last data rows it lies on or beside (a line it shares with a neighbour may
  // be the neighbour's), and on its place in the stripes' cycle (whose edges are its stripe's).
  const RangeRef& r = table_.range;
  const bool header = table_.header_row && row == r.start.row;
  const bool totals = !header && table_.totals_row && row == r.end.row;
  const std::uint32_t first_data = r.start.row + (table_.header_row ? 1 : 0);
  // With a header in row 1 the data starts at row 2, so row 5 gives i = 3, which is place 0 in a
  // cycle of 3. The header row itself takes 0 instead of wrapping below zero.
  const std::uint32_t i = row >= first_data ? row - first_data : 0;
  const auto bit = [](bool on, unsigned at) { return on ? std::uint64_t{1} << at : std::uint64_t{0}; };
  std::uint64_t row_key = bit(row == r.start.row, 0) | bit(row == r.end.row, 1) | bit(header, 2) | bit(totals, 3) |
                          bit(row == first_data, 4) | bit(row + 1 == r.end.row, 5) | bit(row == r.start.row + 1, 6);
  if (!header && !totals) row_key |= std::uint64_t{i % row_cycle()} << 7;
  const std::uint64_t col_key = bit(col == r.start.col, 0) | bit(col == r.end.col, 1) | bit(col == r.start.col + 1, 2) |
                                bit(col + 1 == r.end.col, 3) | (std::uint64_t{(col - r.start.col) % col_cycle()} << 4);
  // Which neighbours draw their own line on the edge they share with the cell.
  std::uint64_t neighbours = 0;
  StyleId own = 0;
  if (sheet_index < wb.sheets.size()) {
    const Sheet& sh = wb.sheet(sheet_index);
    own = sh.style_id(row, col);
    const auto owns = [&](std::uint32_t r2, std::uint32_t c2, BorderLine Borders::*side) {
      return (wb.styles.get(sh.style_id(r2, c2)).borders.*side).style != BorderStyle::None;
    };
    // builtin_cell looks at no neighbours, so these bits stay 0 there and more cells share a key.
    if (custom_)
      neighbours = bit(row > 0 && owns(row - 1, col, &Borders::bottom), 0) |
                   bit(row < CellRef::max_row && owns(row + 1, col, &Borders::top), 1) |
                   bit(col > 0 && owns(row, col - 1, &Borders::right), 2) |
                   bit(col < CellRef::max_col && owns(row, col + 1, &Borders::left), 3);
  }
  // The column key fills bits 0 to 8, the row key 12 to 23, the neighbours 28 to 31, and the style
  // id starts at 32. A cycle place has five bits, enough for 17, the highest; a cycle longer than
  // 32 would spill over.
  return (std::uint64_t{own} << 32) | (neighbours << 28) | (row_key << 12) | col_key;
}

Style TableStyler::builtin_cell(Style st, std::uint32_t row, std::uint32_t col) const {
  const Table& table = table_;
  const bool own_fill = st.fill.pattern() != PatternType::None;
  const bool auto_font = !own_text_colour(st);
  const TableLook& lk = builtin_;
  auto solid = [&](const Color& c) { st.fill.set(PatternType::Solid, c, Color::auto_()); };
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
    // The first data row is at offset 1 under a header and is moved back to 0, so banding starts
    // with band_fill with or without a header.
    std::uint32_t i = row - r.start.row;
    if (table.header_row && i > 0) --i;
    const std::uint32_t j = col - r.start.col;
    if (!own_fill) {
      std::optional<Color> fill;
      // Row bands come first. When both kinds are on, odd rows fall through to the column bands.
      if (table.banded_rows && i % 2 == 0) {
        fill = lk.band_fill;
      } else if (table.banded_cols) {
        fill = j % 2 == 0 ? lk.band_fill : lk.alt_band_fill;
      } else {
        fill = lk.alt_band_fill;
      }
      if (fill) solid(*fill);
    }
    // A last row that is the totals row was handled by the branch above and gets no closing line
    // here.
    if (lk.line && table.style.find("Light") != std::string::npos && row == r.end.row)
      st.borders.bottom = BorderLine{BorderStyle::Thin, *lk.line};
  }
  if ((table.first_col && col == r.start.col) || (table.last_col && col == r.end.col)) st.font.bold = true;
  if (table.style.size() >= 14 && table.style.substr(0, 14) == "TableStyleDark" && !header && !own_text_colour(st))
    st.font.color = Color::theme(0, 0);
  return st;
}

// Each call builds a TableStyler, which may parse the workbook's table styles again, so a loop
// over many cells should hold one styler instead.
Style table_cell_style(const Workbook& wb, std::size_t sheet_index, const Table& table, std::uint32_t row,
                       std::uint32_t col) {
  return TableStyler(wb, table).cell_style(wb, sheet_index, row, col);
}

}  // namespace quorvane::tables
