// A drawing object kept as read, taken apart for printing: a group's pictures and shapes placed
// through its child space (and a nested group's), hidden pieces and hidden groups left out.
#include "formats/xlsx/drawings/drawing_pieces.h"

#include <gtest/gtest.h>

#include "formats/group_book.h"
#include "formats/read_workbook.h"
#include "model/sheet_stacking.h"

namespace quorvane {
namespace QV_UNITY_ID {

const std::string under = std::string("\x89PNG\r\n\x1a\n", 8) + "under";
const std::string inside = std::string("\x89PNG\r\n\x1a\n", 8) + "inside";

Workbook group_workbook(bool hidden_group) {
  auto opened = read_workbook(test::group_book(under, inside, hidden_group), "g.xlsx", std::nullopt);
  EXPECT_TRUE(opened);
  return opened ? opened->wb : Workbook();
}

TEST(DrawnPieces, AGroupsChildrenArePlacedThroughItsChildSpace) {
  const Workbook wb = group_workbook(false);
  const Sheet& sh = wb.sheet(0);
  ASSERT_EQ(sh.kept_drawing.size(), 1u);
  ASSERT_EQ(sh.images.size(), 1u);
  ASSERT_EQ(sh.shapes.size(), 1u);
  // The group stands where the file put it: between the picture and the shape.
  const std::vector<Stacked> order = stacking_order(sh);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[1], (Stacked{static_cast<std::size_t>(StackList::Kept), 0}));

  const std::vector<drawing::DrawnPiece> pieces = drawing::drawn_pieces(sh.kept_drawing[0]);
  struct Want {
    double x, y, w, h;
    std::optional<ShapeKind> kind;  // none: a picture
    Color fill;
  };
  const Want want[] = {
      {0, 0, 0.5, 0.5, std::nullopt, Color()},                             // Inside
      {0.5, 0.5, 0.25, 0.5, ShapeKind::Rectangle, Color::rgb(0xFF0000)},  // Red Box
      {0.25, 0.5, 0.25, 0.5, ShapeKind::Ellipse, Color::rgb(0x0000FF)},   // Blue Dot, in the inner group
  };
  ASSERT_EQ(pieces.size(), std::size(want));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    const drawing::DrawnPiece& p = pieces[i];
    EXPECT_DOUBLE_EQ(p.x, want[i].x);
    EXPECT_DOUBLE_EQ(p.y, want[i].y);
    EXPECT_DOUBLE_EQ(p.w, want[i].w);
    EXPECT_DOUBLE_EQ(p.h, want[i].h);
    ASSERT_EQ(p.shape.has_value(), want[i].kind.has_value());
    if (p.shape) {
      EXPECT_EQ(p.shape->kind, *want[i].kind);
      EXPECT_EQ(p.shape->fill, want[i].fill);
    } else {
      ASSERT_TRUE(p.picture);
      EXPECT_EQ(*p.picture, inside);
    }
  }
  EXPECT_EQ(pieces[1].shape->text, "Hi");
}

TEST(DrawnPieces, AHiddenGroupShowsNothing) {
  const Workbook wb = group_workbook(true);
  ASSERT_EQ(wb.sheet(0).kept_drawing.size(), 1u);
  EXPECT_TRUE(drawing::drawn_pieces(wb.sheet(0).kept_drawing[0]).empty());
}

// Kept objects other than groups: a picture linked rather than embedded and a diagram show
// nothing printable; a control's shape in alternative content prints when it is not hidden, over
// the whole box.
TEST(DrawnPieces, OtherKeptObjectsGiveWhatTheyShow) {
  std::string linked_pic = test::group_picture(2, "Linked", "rId1", "");
  linked_pic.replace(linked_pic.find("r:embed"), 7, "r:link");
  const std::string linked = test::drawing_anchor(1, 1, linked_pic);
  const std::string diagram = test::drawing_anchor(
      4, 1,
      "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Diagram 2\"/><xdr:cNvGraphicFramePr/>"
      "</xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"/></a:graphic></xdr:graphicFrame>");
  const auto control = [](int row, const std::string& more) {
    return "<mc:AlternateContent><mc:Choice Requires=\"a14\">" +
           test::drawing_anchor(row, 5, test::group_shape(1025 + row, "Button", more, "", "rect", "C0C0C0", "Go")) +
           "</mc:Choice></mc:AlternateContent>";
  };
  auto opened = read_workbook(test::drawing_package(linked + diagram + control(7, " hidden=\"1\"") + control(9, ""),
                                                    {{"rId1", "image", "http://example.invalid/a.png", "External"}}, {}),
                              "k.xlsx", std::nullopt);
  ASSERT_TRUE(opened);
  const Sheet& sh = opened->wb.sheet(0);
  ASSERT_EQ(sh.kept_drawing.size(), 4u);
  EXPECT_TRUE(drawing::drawn_pieces(sh.kept_drawing[0]).empty());  // linked
  EXPECT_TRUE(drawing::drawn_pieces(sh.kept_drawing[1]).empty());  // a diagram
  EXPECT_TRUE(drawing::drawn_pieces(sh.kept_drawing[2]).empty());  // a hidden control
  const auto shown = drawing::drawn_pieces(sh.kept_drawing[3]);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(shown[0].shape);
  EXPECT_EQ(shown[0].shape->text, "Go");
  EXPECT_EQ(shown[0].shape->fill, Color::rgb(0xC0C0C0));
  EXPECT_DOUBLE_EQ(shown[0].x, 0);
  EXPECT_DOUBLE_EQ(shown[0].w, 1);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
