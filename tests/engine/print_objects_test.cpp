// Painting display lists and printing floating objects: colours over white, strokes, wedges and
// text placement; which pages pictures reach, their stored size; shapes, sparklines and charts.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/render.h"
#include "chart/resolve.h"
#include "engine/print/objects.h"
#include "engine/print/prims.h"
#include "engine/tables/table_look.h"
#include "formats/group_book.h"
#include "formats/picture_book.h"
#include "formats/read_workbook.h"
#include "model/sheet_stacking.h"
#include "pdf/fonts.h"
#include "picture_fixture.h"
#include "print_cells_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace print_testing;
using print::draw_prims;
using print::Xf;
using render::Prim;
using render::Rgba;

std::string paint(const render::PrimList& prims, Xf xf = {}) {
  pdf::Page page(612, 792);
  draw_prims(page, prims, xf);
  return page.content;
}

TEST(PrintPrims, ColoursOverWhite) {
  struct Case {
    Rgba in, want;
  } cases[] = {
      {{255, 0, 0, 128}, {255, 127, 127, 255}},
      {{255, 0, 0, 0}, {255, 255, 255, 255}},
      {{10, 20, 30, 255}, {10, 20, 30, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(print::over_white(c.in), c.want);
  EXPECT_NE(paint({Prim::Rect{0, 0, 10, 10, 0, Rgba{255, 0, 0, 128}, std::nullopt}}).find("1 0.498 0.498 rg"),
            std::string::npos);
}

TEST(PrintPrims, StrokesKeepAMinimumAndDashWithTheScale) {
  Prim::Polyline thin{{{0, 0}, {10, 10}}, Rgba::hex(0), 0.01f, false};
  EXPECT_NE(paint({thin}).find("0.1 w [] 0 d"), std::string::npos);
  Prim::Polyline dashed{{{0, 0}, {10, 10}}, Rgba::hex(0), 1, true};
  EXPECT_NE(paint({dashed}, Xf{0, 0, 2}).find("2 w [6 4] 0 d"), std::string::npos);
  Prim::Polyline nan{{{0, 0}, {10, 10}}, Rgba::hex(0), std::nanf(""), false};
  EXPECT_NE(paint({nan}).find("0.1 w"), std::string::npos);
}

TEST(PrintPrims, WedgeOutlines) {
  const double pi = std::numbers::pi;
  struct Case {
    float start, end, inner;
    std::size_t points;
  } cases[] = {
      {0, static_cast<float>(pi / 2), 0, 19 + 1},       // 18 segments and the centre
      {1, 1, 0, 3 + 1},                                  // no sweep: still 2 segments
      {0, static_cast<float>(2 * pi), 30, 73 + 73},      // a whole ring
      {0, static_cast<float>(100 * pi), 0, 73 + 1},      // the sweep counts at most one turn
  };
  for (const Case& c : cases) {
    Prim::Wedge w{100, 100, 50, c.inner, c.start, c.end, Rgba::hex(0xFF0000), std::nullopt};
    EXPECT_EQ(print::wedge_points(w).size(), c.points) << c.start << ".." << c.end;
  }
  // Angles as the renderer draws them: 0 at three o'clock, π/2 straight up.
  Prim::Wedge quarter{100, 100, 50, 0, 0, static_cast<float>(pi / 2), Rgba::hex(0), std::nullopt};
  const auto pts = print::wedge_points(quarter);
  EXPECT_NEAR(pts.front().x, 150, 1e-3);
  EXPECT_NEAR(pts.front().y, 100, 1e-3);
  EXPECT_NEAR(pts[18].x, 100, 1e-3);
  EXPECT_NEAR(pts[18].y, 50, 1e-3);
  EXPECT_EQ(pts.back(), (render::Point{100, 100}));
}

TEST(PrintPrims, TextByAnchorAndBaseline) {
  const float w = pdf::text_width(render::Font::Helvetica, 10, "Label");
  Prim::Text centred;
  centred.text = "Label";
  centred.x = 100;
  centred.y = 200;
  centred.size = 10;
  centred.anchor = render::Anchor::Middle;
  centred.baseline = render::Baseline::Top;
  const auto out = shown(paint({centred}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].x, 100 - w / 2, 1e-3);
  EXPECT_NEAR(out[0].y, 207.8, 1e-3);
  // Placed with the transform: sizes and offsets scale too.
  centred.anchor = render::Anchor::End;
  centred.baseline = render::Baseline::Bottom;
  const auto scaled = shown(paint({centred}, Xf{10, 20, 2}));
  ASSERT_EQ(scaled.size(), 1u);
  EXPECT_NEAR(scaled[0].x, 10 + 200 - 2 * w, 1e-2);
  EXPECT_NEAR(scaled[0].y, 20 + 400 - 0.21 * 20, 1e-3);
  EXPECT_NEAR(scaled[0].size, 20, 1e-3);
}

// A sheet with one picture of `px` pixels anchored over rows 10 to 20 of column B.
Workbook with_picture(std::uint32_t px, float width = 120) {
  Workbook wb;
  Image img;
  const std::string png = test::make_png(px, px);
  img.data = make_image_bytes(std::vector<std::uint8_t>(png.begin(), png.end()));
  img.anchor.cell = cell("B10");
  img.anchor.width = width;
  img.anchor.height = 11 * 20;
  wb.sheet_mut(0)->images.push_back(img);
  return wb;
}

std::string objects_on(const Workbook& wb, std::string_view body) {
  pdf::Page page(612, 792);
  print::ObjectCache cache;
  print::draw_objects(page, block_of(wb, 0, range(body)), cache);
  return page.content;
}

TEST(PrintObjects, PicturesReachThePagesTheyOverlap) {
  const Workbook wb = with_picture(50);
  EXPECT_EQ(count(objects_on(wb, "A1:D9"), " Do Q"), 0u);   // the band ends above the picture
  EXPECT_EQ(count(objects_on(wb, "A12:D30"), " Do Q"), 1u);
  // Straddling two pages: drawn on both, each time clipped to that page's body.
  const std::string upper = objects_on(wb, "A1:D14"), lower = objects_on(wb, "A15:D40");
  EXPECT_EQ(count(upper, " Do Q"), 1u);
  EXPECT_EQ(count(lower, " Do Q"), 1u);
  EXPECT_TRUE(upper.starts_with("q\n50 532 192 210 re W n\n")) << upper;
  // On the lower page the picture starts five rows above the body's top edge.
  EXPECT_NE(lower.find("q 90 0 0 165 98 652 cm"), std::string::npos) << lower;
}

TEST(PrintObjects, PicturesNeverCoverTitleRows) {
  Workbook wb = with_picture(50);
  Sheet& s = *wb.sheet_mut(0);
  s.print.title_rows = std::make_pair(0u, 1u);
  s.print.row_breaks = {14};
  for (std::uint32_t r = 0; r < 40; ++r) s.set_value(r, 0, Value::number(r));
  const auto layouts = print::layouts(wb, print::PrintOptions{});
  ASSERT_EQ(layouts.size(), 1u);
  ASSERT_EQ(layouts[0].pages.size(), 2u);
  const auto pdf = print::render_pdf(wb, layouts, "t", "");
  ASSERT_TRUE(pdf);
  const auto joined = pdf->file.joined();
  const std::string bytes(joined.begin(), joined.end());
  EXPECT_EQ(count(bytes, "/Im1 Do"), 2u);
  // Page 2: title rows 1–2 (30 points from the top margin at 54), then the body from 84 down.
  const std::string second = bytes.substr(bytes.find("/Im1 Do") + 10);
  const std::size_t im = second.find("/Im1 Do");
  const std::size_t clip = second.rfind(" re W n", im);
  const std::size_t line = second.rfind('\n', clip);
  const std::string rect = second.substr(line + 1, clip - line - 1);
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(rect.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h), 4);
  EXPECT_NEAR(y + h, 792 - 54 - 30, 1e-3) << rect;  // the clip's top edge is the body's
}

TEST(PrintObjects, PicturesAreStoredAt150PixelsPerInch) {
  struct Case {
    std::uint32_t source;
    float anchor_width;
    std::uint32_t stored;
  } cases[] = {
      {100, 20, 32},  // 15 points: 31.25 pixels, rounded up
      {10, 20, 10},   // a smaller source keeps its pixels
  };
  for (const Case& c : cases) {
    Workbook wb = with_picture(c.source, c.anchor_width);
    wb.sheet_mut(0)->images[0].anchor.height = c.anchor_width;
    pdf::Page page(612, 792);
    print::ObjectCache cache;
    print::draw_objects(page, block_of(wb, 0, range("A1:D20")), cache);
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].width, c.stored);
    EXPECT_NE(page.content.find("q 15 0 0 15 "), std::string::npos) << page.content;
  }
  // Not PNG or JPEG: skipped.
  Workbook gif;
  Image img;
  img.data = make_image_bytes(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0});
  img.anchor.width = img.anchor.height = 40;
  gif.sheet_mut(0)->images.push_back(img);
  EXPECT_EQ(count(objects_on(gif, "A1:D20"), "Do"), 0u);
}

Shape shape_of(ShapeKind kind, Color fill = Color(), Color line = Color()) {
  Shape s;
  s.kind = kind;
  s.anchor.cell = cell("B2");
  s.anchor.width = 100;
  s.anchor.height = 40;
  s.fill = fill;
  s.line = line;
  return s;
}

std::string shape_on_page(const Shape& s) {
  Workbook wb;
  wb.sheet_mut(0)->shapes.push_back(s);
  return objects_on(wb, "A1:H20");
}

TEST(PrintObjects, ShapeOutlinesAndLines) {
  // A line without colours prints black; with no_line and a fill, in the fill colour.
  EXPECT_NE(shape_on_page(shape_of(ShapeKind::Line)).find("0 0 0 RG\n0.75 w [] 0 d\n98 727 m 173 697 l S"),
            std::string::npos);
  Shape filled = shape_of(ShapeKind::Line, Color::rgb(0x00FF00), Color::rgb(0xFF0000));
  filled.format.no_line = true;
  EXPECT_NE(shape_on_page(filled).find("0 1 0 RG"), std::string::npos);
  // An arrow adds a filled head at its end.
  const std::string arrow = shape_on_page(shape_of(ShapeKind::Arrow, Color(), Color::rgb(0x0000FF)));
  EXPECT_NE(arrow.find("0 0 1 rg\n173 697 m"), std::string::npos) << arrow;
  // Outlines: 72 points for an ellipse, 3 for a triangle, 4 for the rest; nothing without colours.
  const std::string ellipse = shape_on_page(shape_of(ShapeKind::Ellipse, Color::rgb(0xFF0000)));
  EXPECT_EQ(count(ellipse, " l "), 71u);
  EXPECT_NE(ellipse.find(" h f"), std::string::npos);
  const std::string tri = shape_on_page(shape_of(ShapeKind::Triangle, Color::rgb(0xFF0000), Color::rgb(0x0000FF)));
  EXPECT_NE(tri.find("0.563 w [] 0 d 1 j\n135.5 727 m 173 697 l 98 697 l h B"), std::string::npos) << tri;
  EXPECT_EQ(shape_on_page(shape_of(ShapeKind::Rectangle)).find(" h "), std::string::npos);
}

TEST(PrintObjects, ShapeTextPlacement) {
  Shape box = shape_of(ShapeKind::TextBox);
  box.text = "Hi";
  Shape rect = shape_of(ShapeKind::Rectangle, Color::rgb(0xEEEEEE));
  rect.text = "Hi";
  rect.format.text_color = Color::rgb(0xFF0000);
  const double w = pdf::text_width(render::Font::Helvetica, 11, "Hi");
  const auto top_left = shown(shape_on_page(box));
  ASSERT_EQ(top_left.size(), 1u);
  EXPECT_NEAR(top_left[0].x, 98 + 1.5, 1e-3);
  EXPECT_NEAR(top_left[0].y, 65 + 1.5 + 0.8 * 11, 1e-3);
  const auto centred = shown(shape_on_page(rect));
  ASSERT_EQ(centred.size(), 1u);
  EXPECT_NEAR(centred[0].x, 98 + (75 - w) / 2, 1e-3);
  EXPECT_NEAR(centred[0].y, 65 + (30 - 13.2) / 2 + 8.8, 1e-3);
  EXPECT_EQ(centred[0].color, "1 0 0 rg");
}

TEST(PrintObjects, SparklinesInTheirCells) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (int c = 0; c < 3; ++c) s.set_value(0, c, Value::number(c + 1));
  Sparkline sp;
  sp.cell = cell("D1");
  sp.source = "A1:C1";
  s.sparklines.push_back(sp);
  // Automatic colour: #156082.
  EXPECT_NE(objects_on(wb, "A1:E5").find("0.082 0.376 0.51 RG"), std::string::npos);
  EXPECT_EQ(objects_on(wb, "A2:E5").find(" RG"), std::string::npos);  // its cell is not on the page
  // A hidden row leaves a box of no height: nothing drawn.
  s.rows[0].hidden = true;
  EXPECT_EQ(objects_on(wb, "A1:E5").find(" RG"), std::string::npos);
}

TEST(PrintObjects, PieSlicesLandOnTheSideOfTheirLabels) {
  Workbook wb;
  Chart chart;
  chart.kind = ChartKind::Pie;
  chart.data_labels = true;
  chart.legend = LegendPos::None;
  Series series;
  series.values = "(1,1,2)";
  chart.series.push_back(series);
  const render::TestMeasure measure;
  const auto prims = render::render(chart, resolve(wb, 0, chart), 480, 288, measure);
  const Prim::Wedge* largest = nullptr;
  for (const Prim& p : prims)
    if (const auto* w = std::get_if<Prim::Wedge>(&p.variant()); w && (!largest || std::abs(w->end - w->start) > std::abs(largest->end - largest->start)))
      largest = w;
  ASSERT_TRUE(largest);
  const Prim::Text* label = nullptr;
  for (const Prim& p : prims)
    if (const auto* t = std::get_if<Prim::Text>(&p.variant()); t && t->text == "2") label = t;
  ASSERT_TRUE(label);
  // The first wedge is painted from twelve o'clock to three: a quarter of the values, clockwise.
  const Prim::Wedge* first = nullptr;
  for (const Prim& p : prims)
    if (const auto* w = std::get_if<Prim::Wedge>(&p.variant()); w && !first) first = w;
  ASSERT_TRUE(first);
  const auto arc = print::wedge_points(*first);
  EXPECT_NEAR(arc.front().x, first->cx, 1e-3);
  EXPECT_NEAR(arc.front().y, first->cy - first->r, 1e-3);
  EXPECT_NEAR(arc[arc.size() - 2].x, first->cx + first->r, 1e-3);
  EXPECT_NEAR(arc[arc.size() - 2].y, first->cy, 1e-3);
  EXPECT_GT(arc[arc.size() / 2].x, first->cx);  // the arc passes on the right, not the left
  // The middle of the painted outer arc and the label lie on the same side of the centre.
  const auto pts = print::wedge_points(*largest);
  const render::Point mid = pts[(pts.size() - 1) / 2];
  const double dot = (mid.x - largest->cx) * (label->x - largest->cx) + (mid.y - largest->cy) * (label->y - largest->cy);
  EXPECT_GT(dot, 0);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

namespace quorvane {
namespace QV_UNITY_ID {

// A file's pictures print as the file shows them: the hidden one left out, a cropped one cut to
// its box, and every object in the file's stacking order, also after it changes.
TEST(PrintObjects, PicturesPrintHiddenCroppedAndStackedAsTheFileHasThem) {
  auto opened = read_workbook(test::picture_book(test::make_png(8, 8), test::make_png(8, 8)), "p.xlsx", std::nullopt);
  ASSERT_TRUE(opened);
  Workbook wb = std::move(opened->wb);
  const std::string green = "0 1 0 rg";  // the shape's fill
  const std::string as_read = objects_on(wb, "A1:H20");
  EXPECT_EQ(count(as_read, " Do Q"), 1u) << as_read;  // Blue Logo is hidden
  EXPECT_LT(as_read.find(" Do Q"), as_read.find(green)) << as_read;

  Sheet& sh = *wb.sheet_mut(0);
  sh.images[1].hidden = false;
  const std::string shown = objects_on(wb, "A1:H20");
  ASSERT_EQ(count(shown, " Do Q"), 2u) << shown;
  const std::size_t first = shown.find(" Do Q"), second = shown.find(" Do Q", first + 1);
  EXPECT_LT(first, shown.find(green));
  EXPECT_LT(shown.find(green), second);
  // Blue Logo keeps 70% of its width: drawn at 1/0.7 of its box, 10% of that to the left, clipped.
  const std::size_t clip = shown.rfind(" re W n", second);
  const std::size_t clip_line = shown.rfind('\n', clip);
  double cx = 0, cy = 0, cw = 0, ch = 0;
  ASSERT_EQ(std::sscanf(shown.c_str() + clip_line + 1, "%lf %lf %lf %lf", &cx, &cy, &cw, &ch), 4) << shown;
  const std::size_t cm = shown.rfind("q ", second);
  double iw = 0, b0 = 0, c0 = 0, ih = 0, ix = 0, iy = 0;
  ASSERT_EQ(std::sscanf(shown.c_str() + cm, "q %lf %lf %lf %lf %lf %lf cm", &iw, &b0, &c0, &ih, &ix, &iy), 6) << shown;
  EXPECT_NEAR(iw, cw / 0.7, 0.01);
  EXPECT_NEAR(ix, cx - 0.1 * iw, 0.01);
  EXPECT_NEAR(ih, ch, 0.01);

  // Red Logo brought above the shape: the shape prints first.
  restack(sh, std::vector<Stacked>{{static_cast<std::size_t>(StackList::Shapes), 0},
                                   {static_cast<std::size_t>(StackList::Images), 0},
                                   {static_cast<std::size_t>(StackList::Images), 1}});
  const std::string raised = objects_on(wb, "A1:H20");
  EXPECT_LT(raised.find(green), raised.find(" Do Q")) << raised;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

namespace quorvane {
namespace QV_UNITY_ID {

// A table in a style the file defines prints in that style's formats: a bold white header on dark
// red and pale yellow first stripes, not a built-in blue look.
TEST(PrintObjects, ACustomTableStylePrintsInItsOwnFormats) {
  auto opened = read_workbook(test::picture_book(test::make_png(8, 8), test::make_png(8, 8)), "p.xlsx", std::nullopt);
  ASSERT_TRUE(opened);
  const Workbook& wb = opened->wb;
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  ASSERT_EQ(wb.sheet(0).tables[0].style, "House Style");
  const auto own = tables::custom_style(wb, "House Style");
  ASSERT_TRUE(own);
  const tables::PartFormat& head = (*own)[tables::TablePart::HeaderRow];
  ASSERT_TRUE(head.fill);
  EXPECT_EQ(head.fill->fg(), Color::rgb(0x800000));
  EXPECT_EQ(head.font_color, Color::rgb(0xFFFFFF));
  EXPECT_EQ(head.bold, true);
  ASSERT_TRUE((*own)[tables::TablePart::FirstRowStripe].fill);
  EXPECT_EQ((*own)[tables::TablePart::FirstRowStripe].fill->fg(), Color::rgb(0xFFFFCC));
  EXPECT_FALSE((*own)[tables::TablePart::SecondRowStripe].fill);
  EXPECT_FALSE(tables::custom_style(wb, "TableStyleMedium2"));

  const std::string cells = draw(wb, "A1:B3");
  EXPECT_NE(cells.find("0.502 0 0 rg"), std::string::npos) << cells;  // the header's fill
  EXPECT_NE(cells.find("1 1 0.8 rg"), std::string::npos) << cells;    // the first stripe
  const Style header = tables::table_cell_style(wb, 0, wb.sheet(0).tables[0], 0, 0);
  EXPECT_TRUE(header.font.bold);
  EXPECT_EQ(header.font.color, Color::rgb(0xFFFFFF));
  const Style second = tables::table_cell_style(wb, 0, wb.sheet(0).tables[0], 2, 0);
  EXPECT_EQ(second.fill.pattern(), PatternType::None);  // the second stripe has no format of its own
}

// A group kept as read prints its children at their places in the group's box, at the group's
// place in the stacking order: above the picture under it, below the shape over it. Its hidden
// children, a hidden group inside it and, when hidden, the group itself print nothing.
TEST(PrintObjects, KeptGroupsPrintTheirPicturesAndShapes) {
  const std::string under = test::make_png(8, 8), inside = test::make_png(6, 6);
  auto opened = read_workbook(test::group_book(under, inside), "g.xlsx", std::nullopt);
  ASSERT_TRUE(opened);
  const std::string content = objects_on(opened->wb, "A1:H20");
  // Under: B2, 128 × 40 pixels; the group over B2:E11 at (98, 65) on the page, 192 × 150 points.
  const std::size_t under_at = content.find("q 96 0 0 30 98 697 cm");
  const std::size_t inside_at = content.find("q 96 0 0 75 98 652 cm");  // the group's top-left quarter
  const std::size_t red_box = content.find("1 0 0 rg");
  const std::size_t blue = content.find("0 0 1 rg");
  const std::size_t green = content.find("0 1 0 rg");
  ASSERT_NE(under_at, std::string::npos) << content;
  ASSERT_NE(inside_at, std::string::npos) << content;
  ASSERT_NE(red_box, std::string::npos) << content;
  ASSERT_NE(blue, std::string::npos) << content;
  ASSERT_NE(green, std::string::npos) << content;
  EXPECT_LT(under_at, inside_at);
  EXPECT_LT(inside_at, red_box);
  EXPECT_LT(red_box, blue);
  EXPECT_LT(blue, green);
  // The red box over the right half's lower left quarter: from (194, 140) down the page, 48 × 75.
  EXPECT_NE(content.find("1 0 0 rg\n194 652 m 242 652 l 242 577 l 194 577 l h"), std::string::npos) << content;
  EXPECT_EQ(shown(content).size(), 1u);  // "Hi"
  EXPECT_EQ(content.find("1 1 0 rg"), std::string::npos);  // the hidden shapes
  EXPECT_EQ(count(content, " Do Q"), 2u);

  auto hidden = read_workbook(test::group_book(under, inside, true), "g.xlsx", std::nullopt);
  ASSERT_TRUE(hidden);
  const std::string none = objects_on(hidden->wb, "A1:H20");
  EXPECT_EQ(count(none, " Do Q"), 1u);  // Under alone
  EXPECT_EQ(none.find("1 0 0 rg"), std::string::npos);
  EXPECT_NE(none.find("0 1 0 rg"), std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
