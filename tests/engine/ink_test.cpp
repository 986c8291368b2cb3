// Ink: the session's tools, strokes kept as ink shapes with their path text, and recognition of
// strokes as rectangles, triangles, ellipses and lines.
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/draw/draw.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Sends pen, eraser, stroke and conversion commands as JSON and checks both the answer and the
// state left behind: the session's tool, width and colour, and the shapes of the first sheet. A
// stroke takes a width or colour it isn't given from the session, so earlier pen calls in a test
// matter. It is stored as a shape whose text is the path, and conversion turns that same shape
// into a plain one. The last test reads path texts back on their own.
class Ink : public SheetBook {
 protected:
  // Needs at least one shape on the sheet, since back() of an empty list is undefined. Call it
  // anew after a command to see the shape as that command left it.
  const Shape& last() { return wb().sheet(0).shapes.back(); }
  // The extra text goes inside the object straight after the points, so it has to begin with a
  // comma.
  std::string stroke(const std::string& points, const std::string& extra = "") {
    return outcome("draw.stroke", R"({"points":)" + points + extra + "}");
  }
  std::string convert(const std::string& params = "{}") { return outcome("draw.inkToShape", params); }
};

TEST_F(Ink, PenAndEraserToggle) {
  EXPECT_EQ(outcome("draw.pen"), R"({"color":"","tool":"pen","width":0.0})");
  EXPECT_EQ(outcome("draw.pen"), R"({"color":"","tool":"","width":0.0})");
  EXPECT_EQ(outcome("draw.pen", R"({"on":true})"), R"({"color":"","tool":"pen","width":0.0})");
  // Widths are held within 0.5 to 40: 100 gives 40 here, 0.1 gives 0.5 in the next call. That next
  // call has no `on`, so it also switches the pen off.
  EXPECT_EQ(outcome("draw.pen", R"({"on":true,"width":100,"color":"nope"})"), R"({"color":"nope","tool":"pen","width":40.0})");
  EXPECT_EQ(outcome("draw.pen", R"({"width":0.1})"), R"({"color":"nope","tool":"","width":0.5})");
  // Members of the wrong type are passed over: the width stays 0.5, and the pen toggles as if `on`
  // were absent.
  EXPECT_EQ(outcome("draw.pen", R"({"width":"3","on":"yes"})"), R"({"color":"nope","tool":"pen","width":0.5})");
  EXPECT_EQ(s.pen_width, 0.5f);
  // The width is held as a float, which can't store 2.3 exactly, so the answer shows that float
  // widened to a double.
  EXPECT_EQ(outcome("draw.pen", R"({"width":2.3})"), R"({"color":"nope","tool":"","width":)" +
                                                          Json(static_cast<double>(2.3f)).dump() + "}");
  EXPECT_EQ(outcome("draw.eraser"), R"({"tool":"eraser"})");
  // Switching the pen off puts the eraser away too, while colour and width are kept.
  EXPECT_EQ(outcome("draw.pen", R"({"on":false})"), R"({"color":"nope","tool":"","width":2.299999952316284})");
  EXPECT_EQ(outcome("draw.eraser"), R"({"tool":"eraser"})");
  EXPECT_EQ(outcome("draw.lasso"), "null");
  EXPECT_EQ(s.ink_tool, "");
  EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Ink, StrokeBecomesAnInkShape) {
  ASSERT_EQ(outcome("draw.pen"), R"({"color":"","tool":"pen","width":0.0})");
  EXPECT_EQ(stroke("[[100,40],[130.5,52],[160,40]]"), R"({"shape":1})");
  const Shape& ink = last();
  EXPECT_EQ(ink.kind, ShapeKind::Ink);
  // Points are stored relative to the top left corner of the box, here 100,40: 130.5,52 becomes
  // 30.5,12.0.
  EXPECT_EQ(ink.text, "0.0,0.0;30.5,12.0;60.0,0.0");
  // Column B starts at 64 and row 3 at 40 with the default sizes.
  EXPECT_EQ(ink.anchor, (Anchor{CellRef{2, 1}, 36, 0, 60, 12, AnchorMode::Absolute}));
  // The red byte of an ink shape's fill carries the stroke width, which is 2 while the session's
  // width is still 0.
  EXPECT_EQ(ink.fill, Color::rgb(0x020000));
  EXPECT_EQ(ink.line, Color::rgb(0x1F5FC9));
  EXPECT_EQ(ink.format, ShapeFormat{});
  EXPECT_EQ(doc().undo.back().label, "Ink Stroke");
}

TEST_F(Ink, StrokePointsAndBox) {
  const std::string few = "error: invalid parameters for `draw.stroke`: a stroke needs at least two points";
  EXPECT_EQ(stroke("[[10,10]]"), few);
  // A point without two numbers that fit a float is dropped, which leaves one good point here, too
  // few for a stroke.
  EXPECT_EQ(stroke("[[10,10],[20]]"), few);
  EXPECT_EQ(stroke("[[10,10],[true,5]]"), few);
  EXPECT_EQ(stroke("[[10,10],[1e300,5]]"), few);  // no 32-bit float holds it
  EXPECT_EQ(outcome("draw.stroke"), few);
  EXPECT_EQ(stroke("\"0,0 9,9\""), "error: invalid parameters for `draw.stroke`: `points` must be an array");
  // The box can't start left of 0, so x stays -5 in the path while y is counted from 10. A third
  // number in a point is ignored, and the last two entries are dropped.
  EXPECT_EQ(stroke("[[-5,10],[20,30,99],\"x\",[1e300,1]]"), R"({"shape":1})");
  EXPECT_EQ(last().text, "-5.0,0.0;20.0,20.0");
  EXPECT_EQ(last().anchor, (Anchor{CellRef{0, 0}, 0, 10, 20, 20, AnchorMode::Absolute}));
  ASSERT_TRUE(run("draw.stroke", R"({"points":[[0,0],[100,0]]})"));
  EXPECT_EQ(last().anchor.width, 100);
  EXPECT_EQ(last().anchor.height, 1);
}

TEST_F(Ink, StrokeWidthAndColour) {
  // The width is rounded and kept within 1 to 40: 12.5 gives 13 (0x0D), 1e300 gives 40 (0x28), -7
  // gives 1. A quoted number counts as no width.
  const std::pair<const char*, std::uint32_t> widths[] = {
      {R"(,"width":0.2)", 0x010000}, {R"(,"width":12.5)", 0x0D0000}, {R"(,"width":1e300)", 0x280000},
      {R"(,"width":-7)", 0x010000},  {R"(,"width":"9")", 0x020000},
  };
  for (const auto& [extra, fill] : widths) {
    ASSERT_TRUE(run("draw.stroke", std::string(R"({"points":[[0,0],[9,9]])") + extra + "}"));
    EXPECT_EQ(last().fill, Color::rgb(fill)) << extra;
  }
  ASSERT_TRUE(run("draw.pen", R"({"color":"#FF0000","width":6.5})"));
  EXPECT_EQ(stroke("[[0,0],[9,9]]"), R"({"shape":6})");
  EXPECT_EQ(last().line, Color::rgb(0xFF0000));
  EXPECT_EQ(last().fill, Color::rgb(0x070000));
  // A colour that can't be read gives the default ink colour, not the pen's red.
  ASSERT_TRUE(run("draw.stroke", R"({"points":[[0,0],[9,9]],"color":"blue"})"));
  EXPECT_EQ(last().line, Color::rgb(0x1F5FC9));
}

TEST_F(Ink, Recognition) {
  // The ellipse ends at 50,2, not at its start 50,0, so a stroke needn't close exactly. The last
  // line bends by 12 over a length of 60 and still counts as straight.
  const std::pair<const char*, const char*> cases[] = {
      {"[[0,0],[100,0],[100,100],[0,100],[0,0]]", "Rectangle"},
      {"[[50,0],[100,100],[0,100],[50,0]]", "Triangle"},
      {"[[50,0],[85,15],[100,50],[85,85],[50,100],[15,85],[0,50],[15,15],[50,2]]", "Ellipse"},
      {"[[0,0],[50,50],[100,100]]", "Line"},
      {"[[100,40],[130.5,52],[160,40]]", "Line"},
  };
  for (const auto& [points, kind] : cases) {
    ASSERT_EQ(stroke(points).substr(0, 9), R"({"shape":)");
    const std::uint32_t id = last().id;
    EXPECT_EQ(convert(), std::string(R"({"kind":")") + kind + "\"}") << points;
    EXPECT_EQ(last().id, id);
    EXPECT_EQ(last().text, "");
  }
  EXPECT_EQ(last().fill, last().line);  // a line takes its outline colour as fill
  EXPECT_EQ(wb().sheet(0).shapes[0].fill, Color::auto_());
  EXPECT_EQ(doc().undo.back().label, "Ink to Shape");
}

TEST_F(Ink, ConvertsTheNewestFirstAndOnlyInk) {
  ASSERT_TRUE(run("insert.shape"));
  ASSERT_TRUE(run("draw.stroke", R"({"points":[[0,0],[100,0],[100,100],[0,100],[0,0]]})"));
  ASSERT_TRUE(run("draw.stroke", R"({"points":[[0,0],[100,100]]})"));
  const std::string none = "error: invalid parameters for `draw.inkToShape`: no ink stroke to convert";
  // The inserted shape took id 1 and isn't ink, so naming it converts nothing, although two
  // strokes are waiting.
  EXPECT_EQ(convert(R"({"id":1})"), none);
  EXPECT_EQ(convert(), R"({"kind":"Line"})");
  EXPECT_EQ(wb().sheet(0).shapes[2].kind, ShapeKind::Line);
  EXPECT_EQ(convert(), R"({"kind":"Rectangle"})");
  EXPECT_EQ(convert(), none);
  ASSERT_TRUE(run("draw.stroke", R"({"points":[[0,0],[100,100]]})"));
  EXPECT_EQ(convert(R"({"id":4})"), R"({"kind":"Line"})");
}

TEST(InkPath, ParsePoints) {
  using cmd::draw::parse_points;
  using P = std::vector<std::pair<float, float>>;
  EXPECT_EQ(parse_points("0.0,0.0;30.5,12.0;-5.0,1e1"), (P{{0, 0}, {30.5f, 12}, {-5, 10}}));
  // Dropped here are empty parts, a part without a comma, a leading space, infinity, NaN and a
  // number too large for a float. A leading plus sign and a missing leading zero are accepted.
  EXPECT_EQ(parse_points(";1,2;;3;x,4; 5,6;+7,8;inf,1;1,nan;9,.5;1e99,1"), (P{{1, 2}, {7, 8}, {9, 0.5f}}));
  EXPECT_EQ(parse_points(""), P{});
}

}  // namespace
}  // namespace quorvane::test
