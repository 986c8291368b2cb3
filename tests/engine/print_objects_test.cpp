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
