// A table in a style the workbook defines itself: each part's fill, font and lines by the cell's
// place, what the cell's own formatting keeps, and the frame and inner lines on paper.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tables/table_look.h"
#include "formats/framed_table_book.h"
#include "formats/read_workbook.h"
#include "print_cells_fixture.h"
#include "sheet_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace print_testing;

Workbook framed() {
  auto opened = read_workbook(test::framed_table_book(), "framed.xlsx", std::nullopt);
  EXPECT_TRUE(opened);
  return opened ? opened->wb : Workbook();
}

// A line as "style rrggbb", "-" for none.
std::string line_of(const BorderLine& l) {
  if (l.style == BorderStyle::None) return "-";
  const auto rgb = l.color.resolve(Theme());
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", rgb ? rgb->r : 0, rgb ? rgb->g : 0, rgb ? rgb->b : 0);
  return std::string(border_style_names[static_cast<std::size_t>(l.style)]) + " " + hex;
}

std::string fill_of(const Style& s) {
  if (s.fill.pattern() == PatternType::None) return "-";
  const auto rgb = s.fill.fg().resolve(Theme());
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", rgb ? rgb->r : 0, rgb ? rgb->g : 0, rgb ? rgb->b : 0);
  return hex;
}

TEST(CustomTableStyle, EachPartFormatsTheCellsItCovers) {
  const Workbook wb = framed();
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  const Table& t = wb.sheet(0).tables[0];
  ASSERT_EQ(t.style, "Framed");
  ASSERT_TRUE(t.totals_row && t.first_col && t.last_col && t.banded_rows);
  struct Case {
    std::string_view cell, fill;
    bool bold, italic;
    std::string_view left, right, top, bottom;
    std::optional<std::uint32_t> font = std::nullopt;
  };
  const Case cases[] = {
      // The header over the first column: its fill and white bold text; the frame on two sides,
      // its double line under it and the whole table's line between columns.
      {"A1", "333333", true, false, "Medium FF0000", "Thin 0000FF", "Medium FF0000", "Double 000000", 0xFFFFFF},
      // The header over the last column: the last column's italics stay.
      {"C1", "333333", true, true, "Thin 0000FF", "Medium FF0000", "Medium FF0000", "Double 000000", 0xFFFFFF},
      // Under the header: the header's line is the edge both share. B2's own fill stays.
      {"B2", "00FFFF", false, false, "Thin 0000FF", "Thin 0000FF", "Double 000000", "Thin 00FF00"},
      // The last row of a two-row stripe: the stripe's dashed line under it.
      {"B3", "FFFFCC", false, false, "Thin 0000FF", "Thin 0000FF", "Thin 00FF00", "Dashed FF8000"},
      // The first column over a stripe: the column's fill and bold text.
      {"A3", "CCE5FF", true, false, "Medium FF0000", "Thin 0000FF", "Thin 00FF00", "Dashed FF8000"},
      // The last column over a stripe; C3's own bottom line stays.
      {"C3", "FFE5CC", false, true, "Thin 0000FF", "Medium FF0000", "Thin 00FF00", "Thin 999999"},
      // The second stripe has no format: no fill; the stripe's line above and the totals' below.
      {"B4", "-", false, false, "Thin 0000FF", "Thin 0000FF", "Dashed FF8000", "Thick 800080"},
      // Under C3's own line the table draws none.
      {"C4", "FFE5CC", false, true, "Thin 0000FF", "Medium FF0000", "-", "Thick 800080"},
      // The totals row over the first column, with its first cell's magenta text.
      {"A5", "E0E0E0", true, false, "Medium FF0000", "Thin 0000FF", "Thick 800080", "Medium FF0000", 0xFF00FF},
      {"C5", "E0E0E0", true, true, "Thin 0000FF", "Medium FF0000", "Thick 800080", "Medium FF0000"},
  };
  const tables::TableStyler styler(wb, t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const CellRef at = cell(c.cell);
    const Style s = styler.cell_style(wb, 0, at.row, at.col);
    EXPECT_EQ(s, tables::table_cell_style(wb, 0, t, at.row, at.col));
    EXPECT_EQ(fill_of(s), c.fill);
    EXPECT_EQ(s.font.bold, c.bold);
    EXPECT_EQ(s.font.italic, c.italic);
    EXPECT_EQ(line_of(s.borders.left), c.left);
    EXPECT_EQ(line_of(s.borders.right), c.right);
    EXPECT_EQ(line_of(s.borders.top), c.top);
    EXPECT_EQ(line_of(s.borders.bottom), c.bottom);
    EXPECT_EQ(s.font.color, c.font ? Color::rgb(*c.font) : Color::auto_());
  }
}

// A file's default font names the theme's dark 1: text in that colour has none of its own, so the
// style's header and totals colours still show over it.
TEST(CustomTableStyle, TextInTheDefaultColourTakesThePartsColour) {
  Workbook wb = framed();
  // The same formats with the dark 1 wherever they say automatic, ids unchanged.
  Style normal = wb.styles.get(0);
  ASSERT_TRUE(normal.font.color.is_auto());
  normal.font.color = Color::theme(1);
  StyleTable themed = StyleTable::with_default(normal);
  for (StyleId id = 1; id < wb.styles.size(); ++id) {
    Style s = wb.styles.get(id);
    if (s.font.color.is_auto()) s.font.color = Color::theme(1);
    ASSERT_EQ(themed.intern(s), id);
  }
  wb.styles = themed;
  const Table& t = wb.sheet(0).tables[0];
  const tables::TableStyler styler(wb, t);
  EXPECT_EQ(styler.cell_style(wb, 0, 0, 0).font.color, Color::rgb(0xFFFFFF));  // header
  EXPECT_EQ(styler.cell_style(wb, 0, 4, 0).font.color, Color::rgb(0xFF00FF));  // totals' first cell
  EXPECT_EQ(styler.cell_style(wb, 0, 2, 1).font.color, Color::theme(1));        // no part colours it
}

// The options turn parts off: without the first and last columns their fills and the corner
// cell's text go; without stripes the stripes' fill and lines go; a second stripe takes over.
TEST(CustomTableStyle, StyleOptionsTurnTheirPartsOff) {
  Workbook wb = framed();
  Table t = wb.sheet(0).tables[0];
  t.first_col = t.last_col = false;
  t.banded_rows = false;
  const tables::TableStyler plain(wb, t);
  const Style a3 = plain.cell_style(wb, 0, 2, 0);
  EXPECT_EQ(fill_of(a3), "-");
  EXPECT_FALSE(a3.font.bold);
  EXPECT_EQ(line_of(a3.borders.bottom), "Thin 00FF00");
  EXPECT_EQ(plain.cell_style(wb, 0, 4, 0).font.color, Color::auto_());
  // The header row off: the first row is a data row, framed in red above and striped.
  t.header_row = false;
  t.banded_rows = true;
  const tables::TableStyler headless(wb, t);
  const Style a1 = headless.cell_style(wb, 0, 0, 0);
  EXPECT_EQ(fill_of(a1), "FFFFCC");
  EXPECT_EQ(line_of(a1.borders.top), "Medium FF0000");
  EXPECT_EQ(line_of(a1.borders.bottom), "Thin 00FF00");
  EXPECT_EQ(line_of(headless.cell_style(wb, 0, 1, 1).borders.bottom), "Dashed FF8000");
}

// Cells equal in look share a key, and cells that differ never do.
TEST(CustomTableStyle, PlaceKeysSeparateEveryLook) {
  const Workbook wb = framed();
  const Table& t = wb.sheet(0).tables[0];
  const tables::TableStyler styler(wb, t);
  std::map<std::uint64_t, Style> seen;
  for (std::uint32_t row = 0; row <= 4; ++row)
    for (std::uint32_t col = 0; col <= 2; ++col) {
      const Style s = styler.cell_style(wb, 0, row, col);
      const auto [it, fresh] = seen.try_emplace(styler.place_key(wb, 0, row, col), s);
      if (!fresh) EXPECT_EQ(it->second, s) << row << "," << col;
    }
}

// Converting the table to a range gives every cell the look it printed with, the style's lines
// and its corner cell's text among them.
class CustomTableConvert : public test::SheetBook {};

TEST_F(CustomTableConvert, CellsKeepTheLookTheyHadInTheTable) {
  reload(framed());
  const Table table = wb().sheet(0).tables.at(0);
  std::vector<Style> looks;
  for (std::uint32_t row = 0; row <= 4; ++row)
    for (std::uint32_t col = 0; col <= 2; ++col) looks.push_back(tables::table_cell_style(wb(), 0, table, row, col));
  ASSERT_EQ(outcome("table.convertToRange", R"({"table":"Scores"})"), "null");
  ASSERT_TRUE(wb().sheet(0).tables.empty());
  std::size_t k = 0;
  for (std::uint32_t row = 0; row <= 4; ++row)
    for (std::uint32_t col = 0; col <= 2; ++col, ++k)
      EXPECT_EQ(wb().styles.get(wb().sheet(0).style_id(row, col)), looks[k]) << row << "," << col;
  EXPECT_EQ(line_of(wb().styles.get(wb().sheet(0).style_id(3, 1)).borders.top), "Dashed FF8000");
  EXPECT_EQ(wb().styles.get(wb().sheet(0).style_id(4, 0)).font.color, Color::rgb(0xFF00FF));
}

struct Stroke {
  std::string color;  // "r g b"
  double width = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // y downward
};

std::vector<Stroke> strokes(const std::string& content) {
  std::vector<Stroke> out;
  for (std::size_t at = content.find(" RG\n"); at != std::string::npos; at = content.find(" RG\n", at + 1)) {
    const std::size_t start = content.rfind('\n', at) + 1;
    Stroke s;
    s.color = content.substr(start, at - start);
    double y1 = 0, y2 = 0;
    const std::size_t w = at + 4;
    const std::size_t next = content.find('\n', w);
    if (next == std::string::npos) break;
    if (std::sscanf(content.c_str() + w, "%lf w", &s.width) != 1) continue;
    if (std::sscanf(content.c_str() + next + 1, "%lf %lf m %lf %lf l S", &s.x1, &y1, &s.x2, &y2) != 4) continue;
    s.y1 = page_height - y1;
    s.y2 = page_height - y2;
    out.push_back(s);
  }
  return out;
}

// On paper: a red frame around the table and nothing red inside; the whole table's green lines
// only between rows that no higher part lines; blue lines between columns.
TEST(CustomTableStyle, PrintsItsFrameAndInnerLines) {
  const Workbook wb = framed();
  const std::string content = draw(wb, "A1:C5");
  const std::vector<Stroke> all = strokes(content);
  // Columns 48 points wide, rows 15 tall, from (50, 50).
  const double left = 50, right = 50 + 3 * 48, top = 50, bottom = 50 + 5 * 15;
  std::size_t red = 0, green = 0, blue = 0, purple = 0;
  for (const Stroke& s : all) {
    SCOPED_TRACE(s.color + " " + std::to_string(s.x1) + "," + std::to_string(s.y1));
    if (s.color == "1 0 0") {
      ++red;
      const bool on_frame = (s.x1 == s.x2 && (s.x1 == left || s.x1 == right)) ||
                            (s.y1 == s.y2 && (s.y1 == top || s.y1 == bottom));
      EXPECT_TRUE(on_frame);
      EXPECT_DOUBLE_EQ(s.width, 1.5);  // medium: twice the thin line
    } else if (s.color == "0 1 0") {
      ++green;
      EXPECT_DOUBLE_EQ(s.y1, s.y2);
      EXPECT_DOUBLE_EQ(s.y1, top + 2 * 15);  // between rows 2 and 3 only
    } else if (s.color == "0 0 1") {
      ++blue;
      EXPECT_DOUBLE_EQ(s.x1, s.x2);
      EXPECT_TRUE(s.x1 == left + 48 || s.x1 == left + 96);
    } else if (s.color == "0.502 0 0.502") {
      ++purple;
      EXPECT_DOUBLE_EQ(s.y1, top + 4 * 15);
    }
  }
  EXPECT_EQ(red, 16u);     // 3 cells along the top and bottom, 5 down each side
  EXPECT_EQ(green, 6u);    // three cells above the line and three below
  EXPECT_EQ(blue, 20u);    // both sides of two column lines over five rows
  EXPECT_EQ(purple, 6u);
  // Fills: the header's dark grey, the stripe's pale yellow, the totals' light grey.
  for (std::string_view fill : {"0.2 0.2 0.2 rg", "1 1 0.8 rg", "0.878 0.878 0.878 rg", "0.8 0.898 1 rg"})
    EXPECT_NE(content.find(fill), std::string::npos) << fill;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
