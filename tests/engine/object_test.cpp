// Moving, deleting and re-anchoring floating objects addressed by kind and id on the active sheet.
#include <string>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Runs the object commands against a freshly built workbook and compares both the returned text
// and the anchors left on the sheet. SetUp gives each test the same chart, image, slicer and three
// shapes, so expected anchors can be written out in full. A refused command is compared with the
// complete error text, and the sheet is then read back to show that nothing was half written. The
// tests also pin down where the commands differ: move takes the first match, delete takes them
// all, and a missing kind or object is treated differently by each.
class Objects : public SheetBook {
 protected:
  void SetUp() override {
    SheetBook::SetUp();
    change([](Workbook& b) {
      Sheet& sh = *b.sheet_mut(0);
      Chart chart;
      chart.id = 1;
      chart.anchor = Anchor{CellRef{0, 0}, 7, 2, 300, 200, AnchorMode::MoveAndSize};
      sh.charts.push_back(chart);
      Image image;
      image.id = 2;
      image.anchor = Anchor{CellRef{1, 1}, 0, 0, 50, 40, AnchorMode::MoveOnly};
      sh.images.push_back(image);
      // Two shapes share id 3 so that a move can show it picks the first and a delete that it
      // takes both. 4294967295 is the largest 32-bit value, the one larger ids are cut down to.
      for (std::uint32_t id : {3u, 3u, 4294967295u}) {
        Shape shape;
        shape.id = id;
        shape.anchor = Anchor{CellRef{2, 2}, 1, 1, 10, 10, AnchorMode::MoveAndSize};
        sh.shapes.push_back(shape);
      }
      Slicer slicer;
      slicer.id = 5;
      sh.slicers.push_back(slicer);
    });
  }
  const Sheet& sheet() { return wb().sheet(0); }
  // The name passed in is the one printed between backquotes, which is not always the command that
  // ran: a bad `at` is reported under `cell`.
  std::string refusal(std::string_view command, std::string_view text) {
    return "error: invalid parameters for `" + std::string(command) + "`: " + std::string(text);
  }
};

TEST_F(Objects, MoveSetsOnlyWhatIsGivenAndClampsTheSize) {
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":1,"dx":10})"), "null");
  // Sending the same move twice shows that dx replaces the offset and is not added to it: the
  // result is 10, not 7 + 10 + 10 = 27.
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":1,"dx":10})"), "null");
  EXPECT_EQ(sheet().charts[0].anchor, (Anchor{CellRef{0, 0}, 10, 2, 300, 200, AnchorMode::MoveAndSize}));
  // The sheet prefix is accepted because it names the active sheet. Width 0.5 is stored as 1 and
  // height -5 as 0, while the offset dy may stay negative. The dx of 10 from the earlier move
  // survives because this call does not give one.
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":1,"at":"Sheet1!C3","width":0.5,"height":-5,"dy":-3})"),
            "null");
  EXPECT_EQ(sheet().charts[0].anchor, (Anchor{CellRef{2, 2}, 10, -3, 1, 0, AnchorMode::MoveAndSize}));
  // Sizes stop at 10000, so 20000 is cut, and a height of zero is allowed.
  EXPECT_EQ(outcome("object.move", R"({"kind":"image","id":2,"width":20000,"height":0})"), "null");
  // A move cannot change the anchor mode. The key is refused by name, and the image keeps
  // MoveOnly.
  EXPECT_EQ(outcome("object.move", R"({"kind":"image","id":2,"mode":"absolute"})"),
            refusal("object.move", "unknown parameter `mode`"));
  EXPECT_EQ(sheet().images[0].anchor, (Anchor{CellRef{1, 1}, 0, 0, 10000, 0, AnchorMode::MoveOnly}));
  // SetUp gave the slicer no anchor of its own, so this move starts from the default one.
  EXPECT_EQ(outcome("object.move", R"({"kind":"slicer","id":5,"dx":4})"), "null");
  EXPECT_EQ(sheet().slicers[0].anchor.dx, 4);
  EXPECT_EQ(outcome("object.move", R"({"kind":"shape","id":3,"dx":9})"), "null");
  EXPECT_EQ(sheet().shapes[0].anchor.dx, 9);
  EXPECT_EQ(sheet().shapes[1].anchor.dx, 1);  // the first with the id
  EXPECT_EQ(doc().undo.back().label, "Move Object");
}

TEST_F(Objects, MoveRefusals) {
  // The kind names the list the object is sought in, letter case included.
  EXPECT_EQ(outcome("object.move", R"({"kind":"Chart","id":1})"), refusal("object.move", "no such object"));
  EXPECT_EQ(outcome("object.move", R"({"kind":"Image","id":2})"), refusal("object.move", "no such object"));
  // Without a kind a move finds nothing, although a chart with id 1 exists. A delete without a
  // kind looks among the shapes instead.
  EXPECT_EQ(outcome("object.move", R"({"id":1})"), refusal("object.move", "no such object"));
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":9})"), refusal("object.move", "no such object"));
  // 1.0 and -1 are not whole numbers from zero up as the id reader sees them, so the id counts as
  // missing and is neither rounded nor wrapped.
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":1.0})"), refusal("object.move", "missing `id`"));
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":-1})"), refusal("object.move", "missing `id`"));
  // A bad `at` is reported before an unknown object.
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":9,"at":"Other!A1"})"),
            refusal("cell", "`Other!A1` for `at` names a sheet other than the one this command works on"));
  // A number as large as 1e300 is refused, unlike a width of 20000, which is cut to the limit.
  for (const char* key : {"dx", "dy", "width", "height"})
    EXPECT_EQ(outcome("object.move", std::string(R"({"kind":"chart","id":1,")") + key + R"(":1e300})"),
              refusal("object.move", "`" + std::string(key) + "` is too large"));
  // After all these refusals the chart still has its SetUp anchor.
  EXPECT_EQ(sheet().charts[0].anchor, (Anchor{CellRef{0, 0}, 7, 2, 300, 200, AnchorMode::MoveAndSize}));
}

TEST_F(Objects, IdsSaturateAtTheLargest) {
  // 5000000000 is cut to 4294967295 and so finds the third shape. Wrapping to 32 bits would give
  // 705032704, which no shape has.
  EXPECT_EQ(outcome("object.move", R"({"kind":"shape","id":5000000000,"dx":2})"), "null");
  EXPECT_EQ(sheet().shapes[2].anchor.dx, 2);
}

TEST_F(Objects, DeleteRemovesEveryMatch) {
  EXPECT_EQ(outcome("object.delete", R"({"id":3})"), "null");  // no kind: shapes
  EXPECT_EQ(sheet().shapes.size(), 1u);
  EXPECT_EQ(sheet().shapes[0].id, 4294967295u);
  EXPECT_EQ(outcome("object.delete", R"({"kind":"slicer","id":5})"), "null");
  EXPECT_TRUE(sheet().slicers.empty());
  // An id that matches nothing is a success for delete, where move would refuse it.
  EXPECT_EQ(outcome("object.delete", R"({"kind":"image","id":99})"), "null");
  EXPECT_EQ(outcome("object.delete", R"({"kind":"image","id":2})"), "null");
  EXPECT_TRUE(sheet().images.empty());
  EXPECT_EQ(doc().undo.back().label, "Delete Object");
}

TEST_F(Objects, DeleteWithAnUnknownKindTouchesNothing) {
  // The id belongs to a shape on purpose: if an unknown kind fell back to shapes, as a missing one
  // does, the count below would drop to 2.
  EXPECT_EQ(outcome("object.delete", R"({"kind":"Chart","id":4294967295})"), refusal("object.delete", "unknown value `Chart` for `kind` (one of: chart, image, shape, slicer)"));
  EXPECT_EQ(outcome("object.delete", R"({"kind":"chart","id":"1"})"), refusal("object.delete", "missing `id`"));
  EXPECT_EQ(sheet().shapes.size(), 3u);
  EXPECT_EQ(sheet().charts.size(), 1u);
}

TEST_F(Objects, SetAnchorMode) {
  // The reply carries the short name of the mode, whatever spelling came in. Only the mode
  // changes; cell, offsets and size stay.
  EXPECT_EQ(outcome("object.setAnchorMode", R"({"kind":"image","id":2,"mode":"Don't move or size with cells"})"),
            R"({"mode":"absolute"})");
  EXPECT_EQ(sheet().images[0].anchor, (Anchor{CellRef{1, 1}, 0, 0, 50, 40, AnchorMode::Absolute}));
  // A `mode` that is not text is passed over and `anchorMode` is read in its place.
  EXPECT_EQ(outcome("object.setAnchorMode", R"({"kind":"chart","id":1,"mode":7,"anchorMode":"one cell"})"),
            R"({"mode":"moveOnly"})");
  EXPECT_EQ(sheet().charts[0].anchor.mode, AnchorMode::MoveOnly);
  EXPECT_EQ(outcome("object.setAnchorMode", R"({"kind":"shape","id":3,"mode":"move-and-size"})"),
            R"({"mode":"moveAndSize"})");
  EXPECT_EQ(doc().undo.back().label, "Object Properties");
}

TEST_F(Objects, SetAnchorModeRefusalsInStepOrder) {
  const std::string_view cmd = "object.setAnchorMode";
  // Slicer 5 exists and can be moved or deleted, but this command does not take its kind.
  EXPECT_EQ(outcome(cmd, R"({"kind":"slicer","id":5,"mode":"absolute"})"), refusal(cmd, "kind must be chart, image or shape"));
  EXPECT_EQ(outcome(cmd, R"({"id":1,"mode":"absolute"})"), refusal(cmd, "kind must be chart, image or shape"));
  // Both the id and the kind are bad here, and the answer names the id, so the id is read before
  // the kind is checked.
  EXPECT_EQ(outcome(cmd, R"({"kind":"x","mode":"absolute"})"), refusal(cmd, "missing `id`"));
  EXPECT_EQ(outcome(cmd, R"({"id":1,"kind":"x","mode":"absolute"})"), refusal(cmd, "kind must be chart, image or shape"));
  // The three bytes are the curly apostrophe U+2019 in UTF-8. The literal is not raw because a raw
  // one would keep the escapes as text.
  EXPECT_EQ(outcome(cmd, "{\"kind\":\"chart\",\"id\":1,\"mode\":\"don\xE2\x80\x99t move or size\"}"),
            refusal(cmd, "mode must be moveAndSize, moveOnly or absolute"));
  EXPECT_EQ(outcome(cmd, R"({"kind":"chart","id":1})"), refusal(cmd, "mode must be moveAndSize, moveOnly or absolute"));
  EXPECT_EQ(outcome(cmd, R"({"kind":"chart","id":8,"mode":"absolute"})"), refusal(cmd, "no such object"));
}

TEST_F(Objects, OnlyTheActiveSheetIsSearchedAndProtectionDoesNotStop) {
  change([](Workbook& b) {
    b.sheets.push_back(Workbook::share(Sheet("Other")));
    b.sheet_mut(0)->protection = SheetProtection{};
  });
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":1,"dx":1})"), "null");
  EXPECT_EQ(outcome("object.setAnchorMode", R"({"kind":"chart","id":1,"mode":"absolute"})"), R"({"mode":"absolute"})");
  // The chart stays on the first sheet while the empty second one becomes active, so move finds no
  // object and delete succeeds without removing it.
  change([](Workbook& b) { b.active_sheet = 1; });
  EXPECT_EQ(outcome("object.move", R"({"kind":"chart","id":1,"dx":1})"), refusal("object.move", "no such object"));
  EXPECT_EQ(outcome("object.delete", R"({"kind":"chart","id":1})"), "null");
  // The helper reads sheet 0 and not the active sheet, so this looks at the chart that had to
  // survive.
  EXPECT_EQ(sheet().charts.size(), 1u);
}

}  // namespace
}  // namespace quorvane::test
