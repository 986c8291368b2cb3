// Table style names, looks and the style of a cell inside a table.
#include "engine/tables/table_look.h"

#include <gtest/gtest.h>

namespace quorvane::tables {
namespace {

// Checks how a table style name becomes colours and how those reach a cell. A name is parsed into
// a kind and a number, look() turns a name into fills, fonts and lines, and table_cell_style()
// lays that look over the style of one cell of the workbook. The cell tests place their sheet in
// the workbook first, because a cell's own formatting is read from there.
TEST(TableStyleName, ParsesKindAndNumber) {
  struct Case { std::string_view name; StyleName want; };
  // A missing number gives 2, and so does one far too large, while 0 is raised to 1. The prefix
  // may be left out, but the letter case of the kind counts: "light" is no kind, so that name
  // falls back to Medium 2.
  const Case cases[] = {
      {"TableStyleMedium9", {StyleKind::Medium, 9}}, {"TableStyleDark", {StyleKind::Dark, 2}},
      {"Fancy", {StyleKind::Medium, 2}},             {"Light+3", {StyleKind::Light, 3}},
      {"TableStyleLight0", {StyleKind::Light, 1}},   {"TableStyleLight99999999999", {StyleKind::Light, 2}},
      {"TableStylelight1", {StyleKind::Medium, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_style_name(c.name), c.want);
  }
}

TEST(TableStyleLook, AccentsAndLines) {
  const TableLook m9 = look("TableStyleMedium9");
  EXPECT_EQ(m9.line, Color::theme(4, 400));
  EXPECT_EQ(m9.header_fill, Color::theme(4, 0));
  EXPECT_EQ(look("TableStyleLight1").header_font, Color::theme(1, -250));
  EXPECT_EQ(look("TableStyleLight8").header_font, Color::auto_());
  EXPECT_EQ(look("TableStyleMedium1").band_fill, Color::theme(0, -33));
  EXPECT_EQ(look("TableStyleDark3").alt_band_fill, Color::theme(5, 0));
  EXPECT_FALSE(look("TableStyleMedium2").line);
}

TEST(TableCellStyle, BandsHeaderAndOwnFormatting) {
  Workbook wb;
  Table t;
  t.range = RangeRef(0, 0, 4, 2);
  t.style = "TableStyleMedium2";
  // With both bandings on, (1, 1) is coloured by its row, (2, 0) by its column, and (2, 1) lies in
  // neither band.
  t.banded_rows = true;
  t.banded_cols = true;
  const Style header = table_cell_style(wb, 0, t, 0, 0);
  EXPECT_TRUE(header.font.bold);
  EXPECT_EQ(header.fill.fg(), Color::theme(4, 0));
  EXPECT_EQ(header.font.color, Color::theme(0, 0));
  EXPECT_EQ(table_cell_style(wb, 0, t, 1, 1).fill.fg(), Color::theme(4, 800));  // first data row
  EXPECT_EQ(table_cell_style(wb, 0, t, 2, 0).fill.fg(), Color::theme(4, 800));  // even column
  EXPECT_EQ(table_cell_style(wb, 0, t, 2, 1).fill.pattern(), PatternType::None);  // no second band

  Style own;
  own.fill.set_pattern(PatternType::Solid);
  own.fill.set_fg(Color::rgb(0x123456));
  own.font.color = Color::rgb(0xFF0000);
  auto sheet = std::make_shared<Sheet>(wb.sheet(0));
  sheet->set_cell(0, 1, Cell(Value::text("h"), wb.styles.intern(own)));
  sheet->set_cell(1, 1, Cell(Value::number(1), wb.styles.get(0) == own ? 0 : wb.styles.intern(own)));
  wb.sheets[0] = sheet;
  EXPECT_EQ(table_cell_style(wb, 0, t, 0, 1).fill.fg(), Color::rgb(0x123456));
  EXPECT_EQ(table_cell_style(wb, 0, t, 0, 1).font.color, Color::rgb(0xFF0000));
  t.style = "TableStyleDark1";
  EXPECT_EQ(table_cell_style(wb, 0, t, 1, 1).font.color, Color::rgb(0xFF0000));
  // No cell is stored here, so there is no own colour to keep and the dark style's text colour
  // applies.
  EXPECT_EQ(table_cell_style(wb, 0, t, 3, 2).font.color, Color::theme(0, 0));
}

// Files name the theme's dark 1 for the default text: such text takes the header's colour, as
// automatic text does, while a colour of the cell's own stays.
TEST(TableCellStyle, TextInTheDefaultColourTakesTheHeaderColour) {
  Style normal;
  normal.font.color = Color::theme(1);
  Workbook wb;
  wb.styles = StyleTable::with_default(normal);
  Style red = normal;
  red.font.color = Color::rgb(0xFF0000);
  // Differs from the default only in weight. Its colour is still the default one, so cell (0, 1)
  // must take the header's colour although its style is not number 0.
  Style bold = normal;
  bold.font.bold = true;
  auto sheet = std::make_shared<Sheet>(wb.sheet(0));
  sheet->set_cell(0, 0, Cell(Value::text("a"), 0));
  sheet->set_cell(0, 1, Cell(Value::text("b"), wb.styles.intern(bold)));
  sheet->set_cell(0, 2, Cell(Value::text("c"), wb.styles.intern(red)));
  wb.sheets[0] = sheet;
  Table t;
  t.range = RangeRef(0, 0, 4, 2);
  t.style = "TableStyleMedium2";
  EXPECT_EQ(table_cell_style(wb, 0, t, 0, 0).font.color, Color::theme(0, 0));
  EXPECT_EQ(table_cell_style(wb, 0, t, 0, 1).font.color, Color::theme(0, 0));
  EXPECT_EQ(table_cell_style(wb, 0, t, 0, 2).font.color, Color::rgb(0xFF0000));
  // A dark style's body text is light over the same text.
  t.style = "TableStyleDark1";
  // The workbook shares this sheet, so cells added now are seen without putting it back.
  sheet->set_cell(2, 0, Cell(Value::number(1), 0));
  sheet->set_cell(2, 2, Cell(Value::number(1), wb.styles.intern(red)));
  EXPECT_EQ(table_cell_style(wb, 0, t, 2, 0).font.color, Color::theme(0, 0));
  EXPECT_EQ(table_cell_style(wb, 0, t, 2, 2).font.color, Color::rgb(0xFF0000));
}

}  // namespace
}  // namespace quorvane::tables
