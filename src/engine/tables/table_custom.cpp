// A table style the workbook defines itself, as concrete formatting: each part's format read from
// the differential formats the file gave, and a cell's look from the parts that lie over it.
#include <algorithm>
#include <vector>

#include "engine/tables/table_look.h"
#include "formats/package/xml.h"
#include "formats/xlsx/styles/styles_read.h"
#include "model/kept_content/content.h"

namespace quorvane::tables {
namespace {

struct PartName {
  std::string_view type;
  TablePart part;
};
constexpr PartName part_names[] = {
    {"wholeTable", TablePart::WholeTable},           {"firstColumnStripe", TablePart::FirstColumnStripe},
    {"secondColumnStripe", TablePart::SecondColumnStripe}, {"firstRowStripe", TablePart::FirstRowStripe},
    {"secondRowStripe", TablePart::SecondRowStripe}, {"lastColumn", TablePart::LastColumn},
    {"firstColumn", TablePart::FirstColumn},         {"headerRow", TablePart::HeaderRow},
    {"totalRow", TablePart::TotalRow},               {"firstHeaderCell", TablePart::FirstHeaderCell},
    {"lastHeaderCell", TablePart::LastHeaderCell},   {"firstTotalCell", TablePart::FirstTotalCell},
    {"lastTotalCell", TablePart::LastTotalCell},
};

// A stripe is at most this many rows or columns, as files allow.
constexpr std::uint32_t max_stripe = 9;

// A flag element of a differential font: present is on unless its value says off.
std::optional<bool> flag_of(const El& font, std::string_view name) {
  const El* el = font.child(name);
  if (!el) return std::nullopt;
  return el->flag("val", true);
}

// A differential format as written; colours are written out, so no palette is needed.
void read_format(std::string_view dxf, PartFormat& out) {
  auto el = xml::parse(dxf);
  if (!el) return;
  const auto& palette = default_palette();
  if (const El* fill = el->child("fill")) {
    const Fill f = read_fill(*fill, palette, true);
    const bool says = f.pattern() != PatternType::None && !(f.pattern() == PatternType::Solid && f.fg().is_auto());
    if (says) out.fill = f;
  }
  if (const El* font = el->child("font")) {
    // The colour as written: a part may ask for the dark text colour over a lower part's white.
    if (const El* c = font->child("color")) {
      const Color color = read_color(*c, palette);
      if (!color.is_auto()) out.font_color = color;
    }
    out.bold = flag_of(*font, "b");
    out.italic = flag_of(*font, "i");
    out.strike = flag_of(*font, "strike");
    if (font->child("u")) out.underline = read_font(*font, palette).underline;
  }
  if (const El* border = el->child("border")) {
    out.left = read_line(border->child("left"), palette);
    out.right = read_line(border->child("right"), palette);
    out.top = read_line(border->child("top"), palette);
    out.bottom = read_line(border->child("bottom"), palette);
    out.inner_h = read_line(border->child("horizontal"), palette);
    out.inner_v = read_line(border->child("vertical"), palette);
  }
}

// Rows (or columns) first..last of an area.
struct Span {
  std::uint32_t first = 0, last = 0;
};

// The stripe of a cell `at` positions into a run starting at `start` and ending at `end`, with
// stripes of `a` and `b` lines alternating: whether it is a first stripe, and its lines.
std::pair<bool, Span> stripe_of(std::uint32_t start, std::uint32_t end, std::uint32_t at, std::uint32_t a,
                                std::uint32_t b) {
  const std::uint32_t p = (at - start) % (a + b);
  const bool first = p < a;
  const std::uint32_t from = at - (first ? p : p - a);
  const std::uint32_t len = first ? a : b;
  return {first, Span{from, std::min(end, from + (len - 1))}};
}

// What the parts lying over one cell say together, before the cell's own formatting has its say.
// Each line remembers the part that drew it (its place in TablePart, plus one; 0 for none), so a
// line two cells share goes to the higher part of either side.
struct Layer {
  std::optional<Fill> fill;
  std::optional<Color> font_color;
  std::optional<bool> bold, italic, strike;
  std::optional<Underline> underline;
  BorderLine left, right, top, bottom;
  std::uint8_t left_by = 0, right_by = 0, top_by = 0, bottom_by = 0;

  void lay(const CustomStyle& cs, TablePart part, Span rows, Span cols, std::uint32_t row, std::uint32_t col) {
    const PartFormat& f = cs[part];
    if (f.fill) fill = f.fill;
    if (f.font_color) font_color = f.font_color;
    if (f.bold) bold = f.bold;
    if (f.italic) italic = f.italic;
    if (f.strike) strike = f.strike;
    if (f.underline) underline = f.underline;
    const auto by = static_cast<std::uint8_t>(static_cast<std::uint8_t>(part) + 1);
    const auto side = [&](BorderLine& into, std::uint8_t& into_by, const BorderLine& edge, const BorderLine& inner,
                          bool on_edge) {
      const BorderLine& line = on_edge ? edge : inner;
      if (line.style == BorderStyle::None) return;
      into = line;
      into_by = by;
    };
    side(left, left_by, f.left, f.inner_v, col == cols.first);
    side(right, right_by, f.right, f.inner_v, col == cols.last);
    side(top, top_by, f.top, f.inner_h, row == rows.first);
    side(bottom, bottom_by, f.bottom, f.inner_h, row == rows.last);
  }
};

// The parts over one cell of the table, lowest first.
Layer layer_at(const CustomStyle& cs, const Table& t, std::uint32_t row, std::uint32_t col) {
  const RangeRef& r = t.range;
  const Span all_rows{r.start.row, r.end.row}, all_cols{r.start.col, r.end.col};
  const bool header = t.header_row && row == r.start.row;
  const bool totals = !header && t.totals_row && row == r.end.row;
  // Any row that is neither the header nor the totals row is a data row.
  const Span data{r.start.row + (t.header_row ? 1u : 0u), t.totals_row ? std::max(r.end.row, 1u) - 1 : r.end.row};
  const bool in_data = !header && !totals;

  Layer layer;
  layer.lay(cs, TablePart::WholeTable, all_rows, all_cols, row, col);
  // Stripes lie over the data rows only; each stripe is an area of its own.
  if (in_data && t.banded_cols) {
    const auto [first, cols] = stripe_of(r.start.col, r.end.col, col, cs[TablePart::FirstColumnStripe].size,
                                         cs[TablePart::SecondColumnStripe].size);
    layer.lay(cs, first ? TablePart::FirstColumnStripe : TablePart::SecondColumnStripe, data, cols, row, col);
  }
  if (in_data && t.banded_rows) {
    const auto [first, rows] = stripe_of(data.first, data.last, row, cs[TablePart::FirstRowStripe].size,
                                         cs[TablePart::SecondRowStripe].size);
    layer.lay(cs, first ? TablePart::FirstRowStripe : TablePart::SecondRowStripe, rows, all_cols, row, col);
  }
  const Span this_col{col, col}, this_row{row, row};
  const bool first_col = t.first_col && col == r.start.col, last_col = t.last_col && col == r.end.col;
  if (last_col) layer.lay(cs, TablePart::LastColumn, all_rows, this_col, row, col);
  if (first_col) layer.lay(cs, TablePart::FirstColumn, all_rows, this_col, row, col);
  if (header) layer.lay(cs, TablePart::HeaderRow, this_row, all_cols, row, col);
  if (totals) layer.lay(cs, TablePart::TotalRow, this_row, all_cols, row, col);
  // The corner cells belong to the first and last columns' options.
  if (header && first_col) layer.lay(cs, TablePart::FirstHeaderCell, this_row, this_col, row, col);
  if (header && last_col) layer.lay(cs, TablePart::LastHeaderCell, this_row, this_col, row, col);
  if (totals && first_col) layer.lay(cs, TablePart::FirstTotalCell, this_row, this_col, row, col);
  if (totals && last_col) layer.lay(cs, TablePart::LastTotalCell, this_row, this_col, row, col);
  return layer;
}

}  // namespace

std::optional<CustomStyle> custom_style(const Workbook& wb, std::string_view style_name) {
  if (!wb.kept || !wb.kept->table_styles || style_name.empty()) return std::nullopt;
  const std::vector<std::string>& dxfs = wb.kept->table_styles->dxfs;
  auto root = xml::parse(wb.kept->table_styles->element);
  if (!root) return std::nullopt;
  const El* style = nullptr;
  for (const El& s : root->kids("tableStyle"))
    if (s.attr("name") == style_name) style = &s;
  if (!style) return std::nullopt;
  CustomStyle out;
  for (const El& element : style->kids("tableStyleElement")) {
    const std::string_view type = element.attr("type").value_or("");
    const auto named = std::find_if(std::begin(part_names), std::end(part_names),
                                    [&](const PartName& n) { return n.type == type; });
    if (named == std::end(part_names)) continue;
    PartFormat& part = out[named->part];
    if (const auto size = xml::parse_u32(element.attr("size").value_or("")))
      part.size = std::clamp<std::uint32_t>(*size, 1, max_stripe);
    const auto id = xml::parse_u32(element.attr("dxfId").value_or(""));
    if (id && *id < dxfs.size()) read_format(dxfs[*id], part);
  }
  return out;
}

Style TableStyler::custom_cell(const Workbook& wb, const Sheet* sheet, Style st, std::uint32_t row,
                               std::uint32_t col) const {
  const CustomStyle& cs = *custom_;
  const RangeRef& r = table_.range;
  Layer layer = layer_at(cs, table_, row, col);
  // A line between two cells of the table is the one the higher part draws, from either side: a
  // header's line under it wins over the whole table's line between rows.
  const auto share = [](BorderLine& mine, std::uint8_t& mine_by, const BorderLine& theirs, std::uint8_t theirs_by) {
    if (theirs_by > mine_by) {
      mine = theirs;
      mine_by = theirs_by;
    }
  };
  if (row > r.start.row) {
    const Layer above = layer_at(cs, table_, row - 1, col);
    share(layer.top, layer.top_by, above.bottom, above.bottom_by);
  }
  if (row < r.end.row) {
    const Layer below = layer_at(cs, table_, row + 1, col);
    share(layer.bottom, layer.bottom_by, below.top, below.top_by);
  }
  if (col > r.start.col) {
    const Layer before = layer_at(cs, table_, row, col - 1);
    share(layer.left, layer.left_by, before.right, before.right_by);
  }
  if (col < r.end.col) {
    const Layer after = layer_at(cs, table_, row, col + 1);
    share(layer.right, layer.right_by, after.left, after.left_by);
  }
  // A neighbour's own line on the edge two cells share is the edge's: the table draws none there.
  if (sheet) {
    const auto owns = [&](std::uint32_t r2, std::uint32_t c2, BorderLine Borders::*side) {
      return (wb.styles.get(sheet->style_id(r2, c2)).borders.*side).style != BorderStyle::None;
    };
    if (row > 0 && owns(row - 1, col, &Borders::bottom)) layer.top = {};
    if (row < CellRef::max_row && owns(row + 1, col, &Borders::top)) layer.bottom = {};
    if (col > 0 && owns(row, col - 1, &Borders::right)) layer.left = {};
    if (col < CellRef::max_col && owns(row, col + 1, &Borders::left)) layer.right = {};
  }

  // The cell's own fill, font colour and lines win over the table's; flags the table turns on
  // are added to the cell's.
  if (layer.fill && st.fill.pattern() == PatternType::None) st.fill = *layer.fill;
  if (layer.font_color && !own_text_colour(st)) st.font.color = *layer.font_color;
  st.font.bold = st.font.bold || layer.bold.value_or(false);
  st.font.italic = st.font.italic || layer.italic.value_or(false);
  st.font.strike = st.font.strike || layer.strike.value_or(false);
  if (layer.underline && st.font.underline == Underline::None) st.font.underline = *layer.underline;
  for (auto [own, laid] : {std::pair{&st.borders.left, &layer.left}, std::pair{&st.borders.right, &layer.right},
                           std::pair{&st.borders.top, &layer.top}, std::pair{&st.borders.bottom, &layer.bottom}})
    if (own->style == BorderStyle::None && laid->style != BorderStyle::None) *own = *laid;
  return st;
}

}  // namespace quorvane::tables
