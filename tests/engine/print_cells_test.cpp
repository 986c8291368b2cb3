// Printed cells: looks (fills, row and column styles, tables, conditional formats), wrapping,
// border lines, and the passes of a block (gridlines, merges, fills, data bars, borders,
// pictures in cells).
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/print/block.h"
#include "engine/print/look.h"
#include "engine/display/text_measure.h"
#include "pdf/fonts.h"
#include "picture_fixture.h"
#include "print_cells_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace print_testing;
using print::cell_look;
using render::Font;

TEST(PrintLook, FillsFromPatternsAndColours) {
  struct Case {
    // The three mixed patterns here all give a quarter of fg over three quarters of bg, with an
    // unset fg taken as black and an unset bg as white. Fractions are cut off: white over black is
    // 0.25 × 255 = 63.75, so 63, and black over white is 191.25, so 191. Solid reads fg alone, so
    // an unset fg means no fill even where bg is red.
    PatternType pattern;
    Color fg, bg;
    std::optional<RgbTriple> want;
  } cases[] = {
      {PatternType::None, Color::rgb(0xFF0000), Color(), std::nullopt},
      {PatternType::Solid, Color::rgb(0x336699), Color(), RgbTriple{0x33, 0x66, 0x99}},
      {PatternType::Solid, Color(), Color::rgb(0xFF0000), std::nullopt},
      {PatternType::Gray125, Color::rgb(0xFF0000), Color(), RgbTriple{255, 191, 191}},
      {PatternType::DarkGrid, Color(), Color(), RgbTriple{191, 191, 191}},
      {PatternType::Gray50, Color::rgb(0xFFFFFF), Color::rgb(0x000000), RgbTriple{63, 63, 63}},
      // Theme colours go through the theme and the tint; indexes past the twelve print black.
      {PatternType::Solid, Color::theme(4), Color(), RgbTriple{0x15, 0x60, 0x82}},
      {PatternType::Solid, Color::theme(30), Color(), RgbTriple{0, 0, 0}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    const StyleId id = style_with(wb, [&](Style& s) { s.fill = Fill{c.pattern, c.fg, c.bg}; });
    put(wb, "B2", Value::text("x"), id);
    // cell_look takes zero-based positions, so B2 is row 1, column 1. The null cache leaves
    // conditional formats out of the look.
    EXPECT_EQ(cell_look(wb, 0, wb.sheet(0), 1, 1, nullptr).fill, c.want) << static_cast<int>(c.pattern);
  }
}

TEST(PrintLook, CellThenRowThenColumnStyle) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  const StyleId bold = style_with(wb, [](Style& st) { st.font.bold = true; });
  const StyleId italic = style_with(wb, [](Style& st) { st.font.italic = true; });
  // Row index 4 and column index 2 cross at C5, which holds no cell until the put below, so the
  // first three checks see only row and column styles.
  s.rows[4].style = bold;
  s.cols[2].style = italic;
  EXPECT_TRUE(cell_look(wb, 0, s, 4, 2, nullptr).style.font.bold);  // the row wins over the column
  EXPECT_FALSE(cell_look(wb, 0, s, 4, 2, nullptr).style.font.italic);
  EXPECT_TRUE(cell_look(wb, 0, s, 5, 2, nullptr).style.font.italic);
  // Storing C5 with the default style is enough to cut it off from the row's bold, so this has to
  // come after the checks on the empty cell.
  put(wb, "C5", Value::number(1), 0);
  EXPECT_FALSE(cell_look(wb, 0, s, 4, 2, nullptr).style.font.bold);  // a stored cell has its own
}

TEST(PrintLook, ConditionalOverridesAndEachBorderSideOnItsOwn) {
  Workbook wb;
  const StyleId own = style_with(wb, [](Style& st) {
    st.font.bold = true;
    st.borders.top = BorderLine{BorderStyle::Thin, Color::rgb(0x00FF00)};
  });
  put(wb, "A1", Value::number(5), own);
  // The rule sets fill, font colour, italic and one border side; the cell sets bold and the top
  // side. What the rule leaves unset must not clear what the cell has.
  Style rule;
  rule.fill = Fill{PatternType::Solid, Color::rgb(0xFFC7CE), Color()};
  rule.font.color = Color::rgb(0x9C0006);
  rule.font.italic = true;
  rule.borders.bottom = BorderLine{BorderStyle::Thick, Color::rgb(0x0000FF)};  // only the bottom side
  wb.sheet_mut(0)->cond_formats.push_back(
      CondFormat{{range("A1:A3")}, CfRule(CfRule::Expression{"TRUE", rule}), 1, false});
  cf::CfCache cache;
  // The cache switches conditional formats on: the same call with a null cache, at the end of
  // these checks, reports no cf.
  const auto look = cell_look(wb, 0, wb.sheet(0), 0, 0, &cache);
  ASSERT_TRUE(look.cf);
  EXPECT_EQ(look.fill, (RgbTriple{0xFF, 0xC7, 0xCE}));
  EXPECT_EQ(look.style.font.color, Color::rgb(0x9C0006));
  EXPECT_TRUE(look.style.font.bold);
  EXPECT_TRUE(look.style.font.italic);
  EXPECT_EQ(look.style.borders.bottom, (BorderLine{BorderStyle::Thick, Color::rgb(0x0000FF)}));
  EXPECT_EQ(look.style.borders.top, (BorderLine{BorderStyle::Thin, Color::rgb(0x00FF00)}));
  EXPECT_FALSE(cell_look(wb, 0, wb.sheet(0), 0, 0, nullptr).cf);

  // The bottom border reaches the page, on a cell that holds nothing at all.
  const std::string out = draw(wb, "A1:A3");
  // One bottom line each for A1, A2 and A3. Thick is three units wide, 3 × 0.75 = 2.25 points at
  // scale 1.
  EXPECT_EQ(count(out, "0 0 1 RG\n2.25 w [] 0 d"), 3u) << out;
}

TEST(PrintLook, TableCellsTakeTheTableStyle) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  Table t;
  t.name = "T";
  t.range = range("A1:B3");
  t.columns = {TableColumn{.name = "a"}, TableColumn{.name = "b"}};
  t.style = "TableStyleMedium2";
  s.tables.push_back(t);
  // A1 is stored with the default style, and the table's fill and bold must still show through. A
  // row or column style would not.
  put(wb, "A1", Value::text("a"));
  const auto header = cell_look(wb, 0, s, 0, 0, nullptr);
  EXPECT_TRUE(header.fill.has_value());
  EXPECT_TRUE(header.style.font.bold);
  EXPECT_FALSE(cell_look(wb, 0, s, 5, 5, nullptr).fill);
  // Empty table cells still print their band fill.
  EXPECT_NE(draw(wb, "A1:B3").find(" re f"), std::string::npos);
}

TEST(PrintWrap, LinesOfTable) {
  // Helvetica 10: "a" is 5.56 wide, "aaa" 16.68, a space 2.78.
  struct Case {
    const char* text;
    // At width 14 two letters fit (11.12) and three do not (16.68), so "aaaaaa" splits into pairs.
    // After the last "aa", " b" would make 19.46, so "b" gets its own line; after a last single
    // "a" it makes 5.56 + 2.78 + 5.56 = 13.9 and stays.
    double width;
    std::vector<std::string> want;
  } cases[] = {
      {"aaa bbb", 20, {"aaa", "bbb"}},
      {"aaa bbb", 100, {"aaa bbb"}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"a\n", 100, {"a", ""}},
      {"", 100, {""}},
      {"a  b", 100, {"a  b"}},                        // inner runs of spaces stay
      {"aaaaaa b", 14, {"aa", "aa", "aa", "b"}},       // a long word cut into pieces that fit
      {"aaaaa b", 14, {"aa", "aa", "a b"}},            // its last piece takes the next word
      {"W", 1, {"W"}},                                 // one character wider than the width
      {"a\r\tb", 100, {"a\r\tb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = wrap_lines(c.text, Font::Helvetica, 10, c.width);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.want);
    // The separate count must agree with the lines, empty ones included: "a\n" counts 2 and an
    // empty text counts 1.
    EXPECT_EQ(wrapped_line_count(c.text, Font::Helvetica, 10, c.width), c.want.size());
  }
}

TEST(PrintWrap, StopsAfterTwoThousandLines) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "word ";
  // "word" is 21.67 wide at size 10 and two of them with a space are 46.12, so width 30 holds one
  // and the text would need 3000 lines. Wrapping stops one line past the limit, so a result above
  // max_wrapped_lines tells that the text exceeded it.
  const auto lines = wrap_lines(text, Font::Helvetica, 10, 30);  // one word a line
  EXPECT_EQ(lines.size(), max_wrapped_lines + 1);
  EXPECT_EQ(lines.front(), "word");
  EXPECT_EQ(wrapped_line_count(text, Font::Helvetica, 10, 30), max_wrapped_lines + 1);
}

TEST(PrintBorder, WidthsDashesAndDoubleLines) {
  Workbook wb;
  struct Case {
    BorderStyle style;
    // One line unit in points. Widths are multiples of it held between limits: Thick is 3h, but 9
    // comes down to 6 and 0.15 goes up to 0.25. Dash lengths follow h and not the line width:
    // MediumDashed at h = 1 is 2 wide with dashes of 4 and gaps of 2, the same 4h and 2h that
    // Dashed shows at h = 3.
    double h;
    const char* want;
  } cases[] = {
      {BorderStyle::Thin, 0.75, "0.75 w [] 0 d"},
      {BorderStyle::Medium, 0.75, "1.5 w [] 0 d"},
      {BorderStyle::Thick, 3, "6 w [] 0 d"},
      {BorderStyle::Thick, 0.05, "0.25 w [] 0 d"},
      {BorderStyle::Dashed, 3, "3 w [12 6] 0 d"},
      {BorderStyle::Dotted, 0.1, "0.25 w [0.2 0.2] 0 d"},
      {BorderStyle::Hair, 1, "1 w [0.75 0.75] 0 d"},
      {BorderStyle::MediumDashed, 1, "2 w [4 2] 0 d"},
      {BorderStyle::DashDot, 1, "1 w [4 1.5 1 1.5] 0 d"},
      {BorderStyle::MediumDashDotDot, 1, "2 w [4 1.5 1 1.5 1 1.5] 0 d"},
      {BorderStyle::SlantDashDot, 1, "2 w [4 1.5 1 1.5] 0 d"},
  };
  for (const Case& c : cases) {
    pdf::Page page(612, 792);
    print::draw_border(page, Color(), c.style, wb, 10, 100, 60, 100, c.h);
    // Callers give y downward from the top of the page and PDF counts upward, so y 100 is written
    // as 792 − 100 = 692.
    EXPECT_EQ(page.content, std::string("0 0 0 RG\n") + c.want + "\n10 692 m 60 692 l S\n") << c.want;
  }
  pdf::Page none(612, 792);
  print::draw_border(none, Color::rgb(0xFF0000), BorderStyle::None, wb, 0, 0, 10, 0, 1);
  EXPECT_TRUE(none.content.empty());

  // Double: two lines of max(0.75h, 0.2), 2h apart across the line.
  pdf::Page across(612, 792);
  print::draw_border(across, Color::rgb(0xFF0000), BorderStyle::Double, wb, 10, 100, 60, 100, 2);
  EXPECT_EQ(across.content, "1 0 0 RG\n1.5 w [] 0 d\n10 694 m 60 694 l S\n1 0 0 RG\n1.5 w [] 0 d\n10 690 m 60 690 l S\n");
  pdf::Page down(612, 792);
  print::draw_border(down, Color(), BorderStyle::Double, wb, 10, 100, 10, 150, 2);
  // A vertical double line is spread sideways: x 10 ± h gives 8 and 12, while both lines keep the
  // full length.
  EXPECT_NE(down.content.find("8 692 m 8 642 l S"), std::string::npos);
  EXPECT_NE(down.content.find("12 692 m 12 642 l S"), std::string::npos);
}

TEST(PrintBlock, GridlinesAtEveryEdgeAndClippedToTheBlock) {
  Workbook wb;
  const std::string out = draw(wb, "A1:B2", true);
  // Default cells are 48 × 15 points, so the block is 96 × 30 with its lower edge at 792 − 50 − 30
  // = 712. The clip comes first so that it bounds all that follows.
  EXPECT_TRUE(out.starts_with("q\n50 712 96 30 re W n\n")) << out;
  // Three column edges and three row edges, #B0B0B0 at 0.35.
  EXPECT_EQ(count(out, "0.69 0.69 0.69 RG\n0.35 w [] 0 d\n"), 6u);
  EXPECT_NE(out.find("50 742 m 50 712 l S"), std::string::npos);
  EXPECT_TRUE(out.ends_with("Q\n"));
  // The width is 0.35 × scale within limits: 1.4 at scale 4 is cut to 0.5, and 0.035 at scale 0.1
  // is raised to 0.1.
  EXPECT_EQ(count(draw(wb, "A1:B2", true, 4), "0.5 w"), 6u);  // at most 0.5
  EXPECT_EQ(count(draw(wb, "A1:B2", true, 0.1), "0.1 w"), 6u);  // at least 0.1
  EXPECT_EQ(draw(wb, "A1:B2", false), "q\n50 712 96 30 re W n\nQ\n");
}

TEST(PrintBlock, MergedRangesFillWhiteUnderGridlinesAndTakeFarBorders) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  s.merges.push_back(range("A1:C2"));
  std::string out = draw(wb, "A1:D4", true);
  // Three columns by two rows make 144 × 30. The white fill and the grey outline both belong to
  // the gridlines: with them off, a merge without a fill of its own writes neither.
  EXPECT_NE(out.find("1 1 1 rg\n50 712 144 30 re f"), std::string::npos) << out;
  EXPECT_NE(out.find("0.69 0.69 0.69 RG\n0.35 w [] 0 d\n50 712 144 30 re S"), std::string::npos);
  out = draw(wb, "A1:D4", false);
  EXPECT_EQ(out.find(" re f"), std::string::npos);
  EXPECT_EQ(out.find(" re S"), std::string::npos);

  // B2:D4: the right side comes from D2, the bottom from B4; B2 itself has neither.
  Workbook far;
  far.sheet_mut(0)->merges.push_back(range("B2:D4"));
  put(far, "D2", Value(), style_with(far, [](Style& st) { st.borders.right = {BorderStyle::Thick, Color::rgb(0xFF0000)}; }));
  put(far, "B4", Value(), style_with(far, [](Style& st) { st.borders.bottom = {BorderStyle::Thin, Color::rgb(0x0000FF)}; }));
  out = draw(far, "A1:E5");
  // The range spans x 98 to 242 and y 727 down to 682. Each border runs the full side of the merge
  // although only one cell on that side carries it.
  EXPECT_NE(out.find("1 0 0 RG\n2.25 w [] 0 d\n242 727 m 242 682 l S"), std::string::npos) << out;
  EXPECT_NE(out.find("0 0 1 RG\n0.75 w [] 0 d\n98 682 m 242 682 l S"), std::string::npos) << out;
}

TEST(PrintBlock, MergeFromATitleBlockIntoTheBody) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  s.merges.push_back(range("A1:A10"));
  put(wb, "A1", Value::text("Title"), style_with(wb, [](Style& st) { st.fill = {PatternType::Solid, Color::rgb(0x00FF00), Color()}; }));
  // The body block starts at row 6: the range is drawn from its top-left cell above the block,
  // reaching up out of the block, and the clip cuts it.
  const std::string out = draw(wb, "A6:B8");
  // Five rows of 15 lie above the block, so the range starts at 50 − 75 = −25 and its 150 points
  // end at 125, which is 792 − 125 = 667 in PDF space.
  EXPECT_NE(out.find("0 1 0 rg\n50 667 48 150 re f"), std::string::npos) << out;
  EXPECT_TRUE(out.starts_with("q\n50 697 96 45 re W n"));
  EXPECT_NE(out.find("(Title) Tj"), std::string::npos);
}

TEST(PrintBlock, WhichEmptyCellsDraw) {
  Workbook wb;
  put(wb, "A1", Value(), style_with(wb, [](Style& st) { st.borders.bottom = {BorderStyle::Thin, Color()}; }));
  put(wb, "B1", Value(), style_with(wb, [](Style& st) { st.num_fmt = NumFmt("0.00"); }));
  const std::string out = draw(wb, "A1:B1");
  // Gridlines are off, so the one line is A1's border. B1 has a style too, but a number format
  // alone leaves nothing to draw.
  EXPECT_EQ(count(out, " l S"), 1u) << out;
  EXPECT_NE(out.find("50 727 m 98 727 l S"), std::string::npos);
}

TEST(PrintBlock, DataBarWidths) {
  const print::Block::Rect r{10, 20, 100, 30};
  struct Case {
    double fraction;
    double want;
  } cases[] = {{1.4, 100 - 3}, {1, 100 - 3}, {0.5, 48.5}, {0, 0}, {-0.3, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) {
    const print::Block::Rect bar = print::data_bar_rect(r, c.fraction, 1);
    // The inset is 1.5 times the last argument on each side, leaving 97 of 100 for a full bar, so
    // a half gives 48.5. Fractions are held to 0 through 1, and NaN counts as 0.
    EXPECT_DOUBLE_EQ(bar.w, c.want) << c.fraction;
    EXPECT_DOUBLE_EQ(bar.x, 11.5);
    EXPECT_DOUBLE_EQ(bar.h, 27);
  }
}

TEST(PrintBlock, DataBarsFromARuleGrowFromTheLeft) {
  Workbook wb;
  // The values are 0, 10 and 20, so the full-length bar checked below is the one in A3.
  for (int i = 0; i < 3; ++i) put(wb, "A" + std::to_string(i + 1), Value::number(i * 10));
  CfRule::DataBar bar;
  bar.color = Color::rgb(0x638EC6);
  wb.sheet_mut(0)->cond_formats.push_back(CondFormat{{range("A1:A3")}, CfRule(bar), 1, false});
  const std::string out = draw(wb, "A1:A3");
  // The largest value fills the cell less the insets: 48 − 2 × 1.125.
  EXPECT_NE(out.find("0.388 0.557 0.776 rg\n51.125 698.125 45.75 12.75 re f"), std::string::npos) << out;
}

TEST(PrintBlock, LargeBlocksDrawOnlyStoredCells) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  s.rows[4].style = style_with(wb, [](Style& st) { st.fill = {PatternType::Solid, Color::rgb(0xFF0000), Color()}; });
  // C5 needs the fill in its own style, since a stored cell does not take the row's. The other
  // cells of row 5 have it from the row only, which is what tells the two drawings below apart.
  put(wb, "C5", Value::text("stored"), s.rows[4].style.value());
  // 300 × 300 cells: only the stored one prints its fill.
  EXPECT_EQ(count(draw(wb, "A1:KN300", false, 0.1), " re f"), 1u);
  // A small block prints the row style across the row.
  EXPECT_EQ(count(draw(wb, "A5:J5"), " re f"), 10u);
}

TEST(PrintBlock, PicturesInCells) {
  using test::make_jpeg;
  using test::make_png;
  const auto with_picture = [](std::string bytes) {
    Workbook wb;
    auto pic = std::make_shared<CellPicture>();
    pic->data.assign(bytes.begin(), bytes.end());
    wb.sheet_mut(0)->set_picture(1, 1, pic);
    return wb;
  };
  struct Case {
    const char* name;
    // The GIF entry passes its length because its bytes include zeros, at which a plain C string
    // would end.
    std::string bytes;
    bool printed;
  } cases[] = {
      {"png", make_png(40, 20), true},
      {"jpeg", make_jpeg(30, 30), true},
      {"gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13), false},
      {"too wide", make_png(9000, 10), false},
      {"header only", test::png_header(10, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = draw(with_picture(c.bytes), "A1:C3");
    EXPECT_EQ(count(out, " Do Q"), c.printed ? 1u : 0u);
    EXPECT_EQ(out.find("Tj"), std::string::npos);  // never the cell's #VALUE!
  }
  // A 40 × 20 picture in B2 (48 × 15 points, inset 1.5): fitted to the height and centred.
  pdf::Page page(612, 792);
  const Workbook wb = with_picture(make_png(40, 20));
  // Called directly because draw() returns only the content stream, and the image list is needed
  // here.
  print::draw_block(page, block_of(wb, 0, range("A1:C3")), PrintSettings{}, nullptr);
  ASSERT_EQ(page.images.size(), 1u);
  // The room is 45 × 12 points, and the height limits the scale to 12 / 20 = 0.6, giving 24 × 12.
  // Centring adds (45 − 24) / 2 = 10.5 to 99.5, so x is 110; the lower edge is 792 − 78.5 = 713.5.
  EXPECT_NE(page.content.find("q 24 0 0 12 110 713.5 cm /Im1 Do Q"), std::string::npos) << page.content;
  EXPECT_EQ(page.images[0].width, 40u);  // 12 points need 25 pixels: the source is kept
}

TEST(PrintBlock, LargestPictureInACellIsShrunkTo150Ppi) {
  Workbook wb;
  const std::string big = test::make_png(4000, 4000);
  auto pic = std::make_shared<CellPicture>();
  pic->data.assign(big.begin(), big.end());
  wb.sheet_mut(0)->set_picture(0, 0, pic);
  // Sizes are multiplied by 0.75 in block_of, so 200 makes a cell of 150 points a side.
  wb.sheet_mut(0)->cols[0].size = 200;
  wb.sheet_mut(0)->rows[0].size = 200;
  pdf::Page page(612, 792);
  print::draw_block(page, block_of(wb, 0, range("A1")), PrintSettings{}, nullptr);
  ASSERT_EQ(page.images.size(), 1u);
  // 150 − 3 points of room: 307 pixels a side at 150 per inch.
  EXPECT_EQ(page.images[0].width, 307u);
  // 147 / 72 × 150 = 306.25, and the pixel count is rounded up.
  EXPECT_EQ(page.images[0].height, 307u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
