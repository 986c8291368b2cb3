// A drawing object kept as read, taken apart for printing: a group's pictures and shapes placed
// through its child space (and a nested group's), hidden pieces and hidden groups left out.
#include "formats/xlsx/drawings/drawing_pieces.h"

#include <gtest/gtest.h>

#include "formats/group_book.h"
#include "formats/read_workbook.h"
#include "model/features/stacking.h"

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

}  // namespace QV_UNITY_ID
}  // namespace quorvane
