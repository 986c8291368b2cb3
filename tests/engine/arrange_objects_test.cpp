// Floating objects arranged: stacking order, alignment and grouping in pixels, quarter turns, a
// shape's fill and outline, and the selection pane.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

// Each test loads sheet 0 with a few objects, sends a command by name with JSON parameters, then
// compares the answer text and the workbook's new state with values worked out by hand. `shapes`
// replaces the whole shape list, so cases in a table start from the same layout and do not build
// on each other. `order` and `positions` reduce that list to short strings, which lets one table
// row state a full expected layout. Undo history is checked beside the result, since an edit must
// add a step and a listing must not.
Shape shape_at(std::uint32_t id, CellRef cell, float dx, float width = 50, float height = 30) {
  Shape s;
  s.id = id;
  // The vertical offset is fixed at 4, so on 20-pixel rows a shape in row 0 stands at y 4 and one
  // in row 1 at y 24.
  s.anchor = Anchor{cell, dx, 4, width, height, AnchorMode::MoveAndSize};
  return s;
}

// The helpers read through `wb()` at each call, so they show the state after the latest command.
class Arrange : public SheetBook {
 protected:
  // Shapes 1, 2 and 3 in this stacking order.
  void SetUp() override {
    SheetBook::SetUp();
    shapes({shape_at(1, {0, 0}, 0), shape_at(2, {1, 1}, 0), shape_at(3, {2, 2}, 0)});
  }
  void shapes(std::vector<Shape> list) {
    change([&](Workbook& book) { book.sheet_mut(0)->shapes = list; });
  }
  const Sheet& sheet() { return wb().sheet(0); }
  const Shape& shape(std::size_t index) { return sheet().shapes.at(index); }
  std::string order() {
    std::string out;
    // List order is stacking order, the last shape being on top. The ids run together without a
    // separator, so the string is only unambiguous for one-digit ids.
    for (const Shape& s : sheet().shapes) out += std::to_string(s.id);
    return out;
  }
  // Where each shape stands: "x,y" in pixels, or its anchor column letter and dx.
  std::string positions() {
    std::string out;
    for (const Shape& s : sheet().shapes) {
      // Cell edge plus offset gives sheet pixels, so shapes anchored in different cells can be
      // compared: column B at 64 with dx 36 is x 100. The cast below drops any fraction.
      const double x = sheet().col_left(s.anchor.cell.col) + s.anchor.dx;
      const double y = sheet().row_top(s.anchor.cell.row) + s.anchor.dy;
      out += std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ";";
    }
    return out;
  }
};

TEST_F(Arrange, StackingOrderMovesOneStepOrToTheEnd) {
  struct Case {
    const char* id;
    const char* params;
    const char* order;
    const char* answer = "null";
  };
  // Each row starts from 123. One step swaps neighbours (213); a set flag goes all the way in the
  // command's own direction, whichever flag it is, so `bringForward` with `toBack` gives 231. A
  // `toFront` that is present but false still hides `toBack`, leaving one step. Unknown ids and
  // shapes already at the end change nothing and still answer null.
  const Case cases[] = {
      {"arrange.bringForward", R"({"id":1})", "213"},
      {"arrange.bringForward", R"({"id":1,"toFront":true})", "231"},
      {"arrange.sendBackward", R"({"id":3,"toBack":true})", "312"},
      {"arrange.sendBackward", R"({"id":1})", "123"},
      {"arrange.bringForward", R"({"id":3})", "123"},
      // Both commands read both flags, `toFront` first.
      {"arrange.bringForward", R"({"id":1,"toBack":true})", "231"},
      {"arrange.bringForward", R"({"id":1,"toFront":false,"toBack":true})", "213"},
      {"arrange.sendBackward", R"({"id":3,"toFront":true})", "312"},
      // Another kind's list holds no such id.
      {"arrange.bringForward", R"({"kind":"chart","id":1})", "123"},
      {"arrange.bringForward", R"({"kind":"image","id":1,"toFront":true})", "123"},
      {"arrange.bringForward", R"({"kind":"Chart","id":1})", "213",
       R"x(null told ["unknown kind `Chart`: used shape (chart, image, shape)"])x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + c.params);
    shapes({shape_at(1, {0, 0}, 0), shape_at(2, {1, 1}, 0), shape_at(3, {2, 2}, 0)});
    // Counted after the reset, so only the command's own step is measured.
    const std::size_t steps = doc().undo.size();
    EXPECT_EQ(outcome(c.id, c.params), c.answer);
    EXPECT_EQ(order(), c.order);
    // A step is pushed even when nothing moved.
    EXPECT_EQ(doc().undo.size(), steps + 1);
  }
  // An id of the wrong type or below zero is reported as missing, unlike a well-formed id that
  // matches nothing.
  EXPECT_EQ(outcome("arrange.bringForward", R"({"id":"3"})"),
            "error: invalid parameters for `arrange`: missing `id`");
  EXPECT_EQ(outcome("arrange.sendBackward", R"({"id":-1})"),
            "error: invalid parameters for `arrange`: missing `id`");
}

TEST_F(Arrange, ChartsAndPicturesKeepTheirOwnLists) {
  change([](Workbook& book) {
    Sheet& sh = *book.sheet_mut(0);
    // Charts become 7, 8 and images 17, 18, so no id is shared between the lists and each move can
    // be traced to its own kind.
    for (std::uint32_t id : {7u, 8u}) {
      sh.charts.emplace_back().id = id;
      sh.images.emplace_back().id = id + 10;
    }
  });
  ASSERT_TRUE(run("arrange.sendBackward", R"({"kind":"chart","id":8})"));
  ASSERT_TRUE(run("arrange.bringForward", R"({"kind":"image","id":17})"));
  EXPECT_EQ(sheet().charts[0].id, 8u);
  EXPECT_EQ(sheet().images[0].id, 18u);
  EXPECT_EQ(order(), "123");
}

TEST_F(Arrange, AlignToTheRectangleThatHoldsThemAll) {
  // x 10 wide 50 and x 100 wide 20 on 64-pixel columns; y 4 and 24.
  const std::vector<Shape> two = {shape_at(1, {0, 0}, 10, 50, 30), shape_at(2, {1, 1}, 36, 20, 10)};
  struct Case {
    const char* id;
    const char* params;
    const char* positions;
    const char* answer = "null";
  };
  // The rectangle spans x 10 to 120 and y 4 to 34. Right gives 120 - 50 = 70 and 120 - 20 = 100;
  // center is 65, giving 40 and 55; middle is 19, giving 4 and 14. Bottom moves nothing, as both
  // already end at 34. Without `align` the left edge is used. With id 9 unmatched, shape 1 is
  // alone and stays put. Results follow list order, not the order of `ids`.
  const Case cases[] = {
      {"arrange.align", R"({"ids":[2,1],"align":"right"})", "70,4;100,24;"},
      {"arrange.align", R"({"ids":[1,2],"align":"center"})", "40,4;55,24;"},
      {"arrange.align", R"({"ids":[1,2]})", "10,4;10,24;"},
      {"arrange.align", R"({"ids":[1,2],"align":"top"})", "10,4;100,4;"},
      {"arrange.align", R"({"ids":[1,2],"align":"bottom"})", "10,4;100,24;"},
      {"arrange.align", R"({"ids":[1,2],"align":"middle"})", "10,4;100,14;"},
      {"arrange.align", R"({"ids":[1,2],"align":"Left"})", "10,4;100,14;",
       R"x(null told ["unknown align `Left`: used middle (left, center, right, top, middle, bottom)"])x"},
      {"arrange.align", R"({"ids":[1,9],"align":"right"})", "10,4;100,24;"},
      {"arrange.align", R"({"kind":"chart","ids":[1,2],"align":"right"})", "10,4;100,24;"},
      // Grouping lines the left edges up, whatever `align` says.
      {"arrange.group", R"({"ids":[2,1],"align":"right"})", "10,4;10,24;"},
      // An id past the largest object id names no object: 4,294,967,297 is not shape 1.
      {"arrange.align", R"({"ids":[4294967297,2],"align":"right"})", "10,4;100,24;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + c.params);
    shapes(two);
    EXPECT_EQ(outcome(c.id, c.params), c.answer);
    EXPECT_EQ(positions(), c.positions);
  }
  // The new corner's cell and what remains of it: x 70 is 6 pixels into column B.
  shapes(two);
  ASSERT_TRUE(run("arrange.align", R"({"ids":[1,2],"align":"right"})"));
  EXPECT_EQ(shape(0).anchor, (Anchor{CellRef{0, 1}, 6, 4, 50, 30, AnchorMode::MoveAndSize}));
  EXPECT_EQ(doc().undo.back().label, "Align");
  // A hidden column is stepped over: with B hidden, x 70 lies in column C.
  shapes({shape_at(1, {0, 0}, 10, 50, 30), shape_at(2, {0, 2}, 36, 20, 10)});
  // With B at zero width, C starts at 64, so shape 2 is at x 100 and the rectangle still ends at
  // 120. B and C now share a left edge, and the visible column must be chosen.
  ASSERT_TRUE(run("home.hideColumns", R"({"cols":"B:B"})"));
  ASSERT_TRUE(run("arrange.align", R"({"ids":[1,2],"align":"right"})"));
  EXPECT_EQ(shape(0).anchor.cell, (CellRef{0, 2}));
  EXPECT_FLOAT_EQ(shape(0).anchor.dx, 6);
}

TEST_F(Arrange, RotateFillAndOutlineChangeOneShape) {
  shapes({shape_at(1, {0, 0}, 3, 120, 40), shape_at(2, {1, 1}, 5, 10, 20)});
  // A turn swaps width and height and holds the anchor's cell and offsets, so a second one
  // restores 120 by 40. Either `flip` value gives the same swap.
  ASSERT_EQ(outcome("arrange.rotate", R"({"id":1,"flip":"horizontal"})"), "null");
  EXPECT_EQ(shape(0).anchor, (Anchor{CellRef{0, 0}, 3, 4, 40, 120, AnchorMode::MoveAndSize}));
  ASSERT_TRUE(run("arrange.rotate", R"({"id":1,"flip":"vertical"})"));
  EXPECT_EQ(shape(0).anchor, (Anchor{CellRef{0, 0}, 3, 4, 120, 40, AnchorMode::MoveAndSize}));
  // Without an id the last shape in the list, the topmost, is taken: 10 by 20 becomes 20 wide.
  ASSERT_TRUE(run("arrange.rotate"));
  EXPECT_EQ(shape(1).anchor.width, 20);
  EXPECT_EQ(doc().undo.back().label, "Rotate");

  struct Case {
    const char* id;
    const char* params;
    std::size_t index;
    bool fill;
    Color colour;
  };
  // The `#` is optional and hex digits may be in either case. Of eight digits the first two are
  // dropped, so 80112233 gives 112233. An unreadable or absent colour becomes automatic.
  // `shapeOutline` works on shapes even when `kind` says chart.
  const Case cases[] = {
      {"chart.shapeFill", R"({"kind":"shape","color":"#FF0000"})", 1, true, Color::rgb(0xFF0000)},
      {"chart.shapeFill", R"({"kind":"shape","id":1,"color":"00ff00"})", 0, true, Color::rgb(0x00FF00)},
      {"chart.shapeOutline", R"({"id":1,"color":"80112233"})", 0, false, Color::rgb(0x112233)},
      {"chart.shapeOutline", R"({"id":1,"color":"12345G"})", 0, false, Color::auto_()},
      {"chart.shapeOutline", R"({"kind":"chart","color":"#0000FF"})", 1, false, Color::rgb(0x0000FF)},
      {"chart.shapeOutline", "{}", 1, false, Color::auto_()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + c.params);
    // Grey matches no expected colour, so an untouched field cannot pass for a changed one.
    change([](Workbook& book) {
      for (Shape& s : book.sheet_mut(0)->shapes) s.fill = s.line = Color::rgb(0x999999);
    });
    ASSERT_EQ(outcome(c.id, c.params), "null");
    EXPECT_EQ(c.fill ? shape(c.index).fill : shape(c.index).line, c.colour);
    // `1 - index` names the other shape only while the list holds exactly two.
    const Shape& other = shape(1 - c.index);
    EXPECT_EQ(other.fill, Color::rgb(0x999999));
    EXPECT_EQ(other.line, Color::rgb(0x999999));
  }

  // An id that matches nothing is an error; it does not fall back to the last shape.
  for (const char* id : {"arrange.rotate", "chart.shapeOutline"})
    EXPECT_EQ(outcome(id, R"({"id":5})"), "error: invalid parameters for `shape`: no such shape") << id;
  shapes({});
  EXPECT_EQ(outcome("chart.shapeOutline"), "error: invalid parameters for `shape`: no such shape");
  EXPECT_EQ(outcome("chart.shapeFill", R"({"kind":"shape"})"),
            "error: invalid parameters for `shape`: no such shape");
  // Without `kind` "shape" the fill goes to a chart series, and there is no chart.
  EXPECT_EQ(outcome("chart.shapeFill", R"({"kind":"chart","id":5})"),
            "error: invalid parameters for `chart`: no chart on this sheet");
}

TEST_F(Arrange, TheSelectionPaneListsShapesThenPicturesThenCharts) {
  shapes({});
  EXPECT_EQ(outcome("arrange.selectionPane"), "[]");
  change([](Workbook& book) {
    Sheet& sh = *book.sheet_mut(0);
    Shape rect = shape_at(4, {1, 1}, 0);
    rect.kind = ShapeKind::Rectangle;
    Shape box = shape_at(5, {0, 0}, 0);
    box.kind = ShapeKind::TextBox;
    box.anchor.mode = AnchorMode::Absolute;
    sh.shapes = {rect, box};
    Image picture;
    picture.id = 7;
    // `CellRef` is row then column, both from zero, so {9, 3} is listed as D10.
    picture.anchor = Anchor{CellRef{9, 3}, 0, 0, 10, 10, AnchorMode::MoveOnly};
    sh.images.push_back(picture);
    // Only the id is set, so this chart shows the defaults: cell A1, `moveAndSize` and a null
    // title.
    Chart untitled;
    untitled.id = 2;
    sh.charts.push_back(untitled);
    Chart titled;
    titled.id = 3;
    titled.title = "Sales";
    sh.charts.push_back(titled);
  });
  const std::size_t steps = doc().undo.size();
  // The text is compared whole, so key order counts too. Within a kind, entries keep list order,
  // and ids do not sort across kinds: chart 2 follows picture 7.
  EXPECT_EQ(outcome("arrange.selectionPane"),
            R"([{"anchorMode":"moveAndSize","at":"B2","id":4,"kind":"shape","name":"Rectangle 4"},)"
            R"({"anchorMode":"absolute","at":"A1","id":5,"kind":"shape","name":"TextBox 5"},)"
            R"({"anchorMode":"moveOnly","at":"D10","id":7,"kind":"image","name":"Picture 7"},)"
            R"({"anchorMode":"moveAndSize","at":"A1","id":2,"kind":"chart","name":"Chart 2","title":null},)"
            R"({"anchorMode":"moveAndSize","at":"A1","id":3,"kind":"chart","name":"Chart 3","title":"Sales"}])");
  EXPECT_EQ(doc().undo.size(), steps);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
