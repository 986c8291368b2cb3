// Border presets, line styles and colours, clearing the lines around a range, and the limits.
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::FormatCommands;

using FormatBorders = FormatCommands;

// Draws border presets on ranges and reads back which sides of chosen cells carry a line. A preset
// decides by a cell's place in the range, so the same command gives corner, edge and middle cells
// different sides. Clearing also reaches the neighbours, since a line between two cells may be
// held by either of them. The tests further cover the choice of line style and colour, when a cell
// gets stored, the cell limit and sheet protection. This constant is the empty line that a cleared
// side must equal.
constexpr BorderLine no_line{};
const BorderLine thin{BorderStyle::Thin, Color()};

// The sides a cell's borders draw, as letters: l r t b, then d (down) and u (up) diagonals.
std::string sides(const Borders& b) {
  // The letters are added in a fixed order, so results can be compared as plain strings. Weight
  // and colour are left out, which is why "outside" and "thickOutside" read the same here.
  std::string out;
  if (b.left.style != BorderStyle::None) out += 'l';
  if (b.right.style != BorderStyle::None) out += 'r';
  if (b.top.style != BorderStyle::None) out += 't';
  if (b.bottom.style != BorderStyle::None) out += 'b';
  if (b.diag_down.style != BorderStyle::None) out += 'd';
  if (b.diag_up.style != BorderStyle::None) out += 'u';
  return out;
}

TEST_F(FormatBorders, PresetsDrawByWhereEachCellStands) {
  struct Case {
    std::string_view params;
    std::string_view b2, c3, d4, b4, c2;
  };
  // In B2:D4, B2 is the top left corner, C3 the middle, D4 the bottom right corner, B4 the bottom
  // left corner and C2 the middle of the top edge. With "inside", B2 gets right and bottom, where
  // it meets neighbours in the range, and C3 gets all four. Empty parameters act as "bottom".
  constexpr Case cases[] = {
      {"{}", "", "", "b", "b", ""},
      {R"({"preset":"bottom"})", "", "", "b", "b", ""},
      {R"({"preset":"top"})", "t", "", "", "", "t"},
      {R"({"preset":"left"})", "l", "", "", "l", ""},
      {R"({"preset":"right"})", "", "", "r", "", ""},
      {R"({"preset":"outside"})", "lt", "", "rb", "lb", "t"},
      {R"({"preset":"thickOutside"})", "lt", "", "rb", "lb", "t"},
      {R"({"preset":"all"})", "lrtb", "lrtb", "lrtb", "lrtb", "lrtb"},
      {R"({"preset":"inside"})", "rb", "lrtb", "lt", "rt", "lrb"},
      {R"({"preset":"insideHorizontal"})", "b", "tb", "t", "t", "b"},
      {R"({"preset":"insideVertical"})", "r", "lr", "l", "r", "lr"},
      {R"({"preset":"thickBottom"})", "", "", "b", "b", ""},
      {R"({"preset":"doubleBottom"})", "", "", "b", "b", ""},
      {R"({"preset":"topBottom"})", "t", "", "b", "b", "t"},
      {R"({"preset":"diagonalDown"})", "d", "d", "d", "d", "d"},
      {R"({"preset":"diagonalUp"})", "u", "u", "u", "u", "u"},
      {R"({"preset":"none"})", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    s = Session();
    s.new_workbook();
    // The parameters name no range, so the command takes this selection.
    select("B2:D4");
    ASSERT_EQ(run("home.borders", c.params), "null");
    EXPECT_EQ(sides(style_at("B2").borders), c.b2);
    EXPECT_EQ(sides(style_at("C3").borders), c.c3);
    EXPECT_EQ(sides(style_at("D4").borders), c.d4);
    EXPECT_EQ(sides(style_at("B4").borders), c.b4);
    EXPECT_EQ(sides(style_at("C2").borders), c.c2);
    // A1 touches the range at a corner only and must stay without lines.
    EXPECT_EQ(sides(style_at("A1").borders), "");
  }
}

TEST_F(FormatBorders, OneCellIsOnEveryEdgeAndOneRowHasNoInsideHorizontalLine) {
  ASSERT_EQ(run("home.borders", R"({"range":"C3","preset":"outside"})"), "null");
  EXPECT_EQ(sides(style_at("C3").borders), "lrtb");
  // An inner horizontal line needs two rows in the range and an inner vertical line two columns,
  // so neither this call nor the next draws anything.
  ASSERT_EQ(run("home.borders", R"({"range":"A1:E1","preset":"insideHorizontal"})"), "null");
  ASSERT_EQ(run("home.borders", R"({"range":"A5:A9","preset":"insideVertical"})"), "null");
  for (std::string_view cell : {"A1", "C1", "E1", "A5", "A9"}) EXPECT_EQ(sides(style_at(cell).borders), "") << cell;
  // Just C3 is stored, because cells left with the default style are not created.
  EXPECT_EQ(sheet().cells.len(), 1u);
}

TEST_F(FormatBorders, LineStylesAndColours) {
  struct Case {
    std::string_view params;
    BorderLine bottom;
  };
  // A style that is not text gives thin, and a colour with five digits falls back to the default
  // colour, while six digits work without the leading #. Presets that name a weight keep it for
  // the bottom line whatever style is passed: "thickBottom" with "dotted" stays thick but still
  // takes the colour.
  const Case cases[] = {
      {R"({"style":"double","color":"#FF0000"})", {BorderStyle::Double, Color::rgb(0xFF0000)}},
      {R"({"style":7})", thin},
      {R"({"style":"slantDashDot","color":{"theme":5}})", {BorderStyle::SlantDashDot, Color::theme(5, 0)}},
      {R"({"style":"hair","color":"#12345"})", {BorderStyle::Hair, Color()}},
      {R"({"preset":"thickBottom","style":"dotted","color":"00FF00"})", {BorderStyle::Thick, Color::rgb(0x00FF00)}},
      {R"({"preset":"topDoubleBottom","style":"dashed"})", {BorderStyle::Double, Color()}},
      {R"({"preset":"topThickBottom","style":"dashed"})", {BorderStyle::Thick, Color()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    ASSERT_EQ(run("home.borders", c.params), "null");
    EXPECT_EQ(style_at("A1").borders.bottom, c.bottom);
  }
  // Style "none" erases the side that the preset would draw. The top line left by the last case
  // survives, so a preset leaves sides it does not name as they were.
  EXPECT_EQ(run("home.borders", R"({"preset":"bottom","style":"none"})"), "null");
  EXPECT_EQ(style_at("A1").borders.bottom, no_line);
  EXPECT_EQ(sides(style_at("A1").borders), "t");
  // Names are matched exactly and another text is never refused: a style not listed (the one
  // style without a name among them) is thin, a preset not listed draws no line.
  for (std::string_view word : {"Thick", "mediumDashDotDot"}) {
    SCOPED_TRACE(word);
    // A double line first, so that finding thin afterwards shows the fallback replaced it.
    ASSERT_EQ(run("home.borders", R"({"style":"double"})"), "null");
    EXPECT_EQ(run("home.borders", R"({"style":")" + std::string(word) + R"("})"),
              R"(null told ["unknown style `)" + std::string(word) +
                  R"x(`: used thin (thin, medium, thick, dashed, dotted, double, hair, dashDot, dashDotDot, )x"
                  R"x(mediumDashed, mediumDashDot, slantDashDot, none)"])x");
    EXPECT_EQ(style_at("A1").borders.bottom, thin);
  }
  // Clears the cell, so that any line found afterwards would come from the unknown preset.
  ASSERT_EQ(run("home.borders", R"({"preset":"none"})"), "null");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the preset list is not checked.
  EXPECT_EQ(run("home.borders", R"({"preset":"Outside"})").rfind(R"(null told ["unknown preset `Outside`: drew no border (bottom, )", 0),
            0u);
  EXPECT_EQ(sides(style_at("A1").borders), "");
}

TEST_F(FormatBorders, NoneAlsoClearsTheFacingLinesAround) {
  ASSERT_EQ(run("home.borders", R"({"range":"B2:D4","preset":"all"})"), "null");
  ASSERT_EQ(run("home.borders", R"({"range":"C3","preset":"diagonalUp"})"), "null");
  // C3 loses its lines and its diagonal, and each direct neighbour loses the side facing it: C2
  // its bottom, C4 its top, B3 its right and D3 its left. B2 meets C3 at a corner only and keeps
  // all four.
  ASSERT_EQ(run("home.borders", R"({"range":"C3","preset":"none"})"), "null");
  EXPECT_EQ(sides(style_at("C3").borders), "");
  EXPECT_EQ(sides(style_at("C2").borders), "lrt");
  EXPECT_EQ(sides(style_at("C4").borders), "lrb");
  EXPECT_EQ(sides(style_at("B3").borders), "ltb");
  EXPECT_EQ(sides(style_at("D3").borders), "rtb");
  EXPECT_EQ(sides(style_at("B2").borders), "lrtb");

  // At the sheet's corner only the cells to the right and below are reached.
  s = Session();
  s.new_workbook();
  ASSERT_EQ(run("home.borders", R"({"range":"A1:B2","preset":"all"})"), "null");
  ASSERT_EQ(run("home.borders", R"({"range":"A1","preset":"none"})"), "null");
  EXPECT_EQ(sides(style_at("B1").borders), "rtb");
  EXPECT_EQ(sides(style_at("A2").borders), "lrb");
  EXPECT_EQ(sides(style_at("B2").borders), "lrtb");
  // Without lines A1 has the default style again, and being empty it is no longer stored.
  EXPECT_FALSE(stored("A1"));
}

TEST_F(FormatBorders, CellsAreStoredOnlyWhereTheStyleIsNotTheDefault) {
  Style red;
  red.font.color = Color::rgb(0xFF0000);
  const StyleId id = add_style(red);
  // Key 1 is row 2, so A2 takes the red font from its row while A1 has nothing but the default.
  on_sheet([&](Sheet& sh) { sh.rows[1].style = id; });
  ASSERT_EQ(run("home.borders", R"({"range":"A1:A2","preset":"none"})"), "null");
  EXPECT_FALSE(stored("A1"));
  EXPECT_TRUE(stored("A2"));  // the row's style, now on a cell of its own
  EXPECT_EQ(style_at("A2").font.color, Color::rgb(0xFF0000));
  // B2 lies to the right of the cleared A2, but a neighbour with no line to remove gets no cell.
  EXPECT_FALSE(stored("B2"));
}

TEST_F(FormatBorders, TwoMillionCellsAtMostOverAllRanges) {
  // Clearing an empty area stores no cell, so only the limit is tested.
  EXPECT_EQ(run("home.borders", R"({"range":"A1:B1000000","preset":"none"})"), "null");
  put("A1", Value::number(1));
  const auto before = doc().wb;
  // The first two lists come to 2,000,001 cells and the third to 3,000,000. Whole columns get no
  // exemption here, unlike with bold: A:B counts as 2 times 1,048,576, or 2,097,152 cells.
  for (std::string_view range : {"A1:B1000000,C1", "A1:A1000001,B1:B1000000", "A1:B750000,C1:D750000", "A:B"}) {
    SCOPED_TRACE(range);
    EXPECT_EQ(run("home.borders", R"({"preset":"all","range":")" + std::string(range) + R"("})"),
              "error: invalid parameters for `home.borders`: selection too large");
    EXPECT_EQ(doc().wb, before);
  }
}

TEST_F(FormatBorders, ProtectedSheetsAndTargets) {
  on_sheet([](Sheet& sh) { sh.protection = SheetProtection{}; });
  EXPECT_EQ(run("home.borders", R"({"preset":"all"})"), "error: The cell or chart you're trying to change is on a protected sheet.");
  // The sheet is still protected at this point, yet the unknown sheet name is what gets reported.
  EXPECT_EQ(run("home.borders", R"({"range":"Nope!A1"})"), "error: invalid parameters for `range`: no sheet named `Nope`");
  on_sheet([](Sheet& sh) { sh.protection->format_cells = true; });
  EXPECT_EQ(run("home.borders", R"({"preset":"all"})"), "null");
  EXPECT_EQ(sides(style_at("A1").borders), "lrtb");
  // The label on the last undo step is the one for this command.
  EXPECT_EQ(doc().undo.back().label, "Borders");
}

}  // namespace
}  // namespace quorvane
