// The anchors of controls and embedded objects found once when read: each row and column a slot
// marked with how its anchor follows lines, each VML anchor paired with the control of its shape.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/xlsx/kept/kept_anchors.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

const std::string xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// The flags text is pasted straight after "<anchor", so a non-empty one must begin with a space.
// The xdr prefix is used here but declared only on the root that controls() adds, so the result
// needs that wrapper.
std::string control(int shape, const std::string& flags) {
  return "<control shapeId=\"" + std::to_string(shape) + "\" name=\"c\"><controlPr><anchor" + flags +
         "><from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></from>"
         "<to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>8</xdr:row><xdr:rowOff>0</xdr:rowOff></to>"
         "</anchor></controlPr></control>";
}

std::string controls(const std::string& inner) { return "<controls xmlns:xdr=\"" + xdr + "\">" + inner + "</controls>"; }

// The anchor runs from column 3, row 4 to column 4, row 8, and the slots are expected in that
// document order. The zero offsets between them get no slot.
TEST(KeptAnchors, EachAnchorsLinesAreSlotsMarkedWithHowItFollows) {
  struct Case {
    const char* label;
    std::string flags;
    AnchorFollows want;
  };
  const Case cases[] = {
      {"moved and sized", " moveWithCells=\"1\" sizeWithCells=\"1\"", AnchorFollows::MoveAndSize},
      {"sized alone says moved too", " sizeWithCells=\"true\"", AnchorFollows::MoveAndSize},
      {"moved only", " moveWithCells=\"1\"", AnchorFollows::Move},
      {"neither", "", AnchorFollows::Stay},
      {"both off", " moveWithCells=\"0\" sizeWithCells=\"0\"", AnchorFollows::Stay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    kept::ShapeFollows shapes;
    const KeptText t = kept::with_anchor_slots(controls(control(1025, c.flags)), "KeptContent::controls", &shapes);
    // This must stop the test on failure, because the loop below indexes four slots.
    ASSERT_EQ(t.slots().size(), 4u);
    // FromRow and ToCol both hold "4", so the values alone would not show those two swapped; the
    // part of each slot is compared as well.
    const AnchorPart parts[] = {AnchorPart::FromCol, AnchorPart::FromRow, AnchorPart::ToCol, AnchorPart::ToRow};
    const char* values[] = {"3", "4", "4", "8"};
    for (std::size_t i = 0; i < 4; ++i) {
      const KeptSlot& s = t.slots()[i];
      EXPECT_EQ(s.kind, SlotKind::AnchorLine);
      EXPECT_EQ(s.anchor, parts[i]);
      EXPECT_EQ(s.follows, c.want);
      EXPECT_EQ(t.value(s), values[i]);
    }
    // Asserted first because at() throws for a missing shape.
    ASSERT_TRUE(shapes.contains(1025));
    EXPECT_EQ(shapes.at(1025), c.want);
  }
  // Markup that is no element tree moves with no edit.
  const KeptText broken = kept::with_anchor_slots(controls(control(1025, " sizeWithCells=\"1\"")) + "</x>",
                                                  "KeptContent::controls");
  // The stray closing tag overrides the flag: sizeWithCells="1" gives MoveAndSize in well-formed
  // markup, as the table above shows.
  for (const KeptSlot& s : broken.slots()) EXPECT_EQ(s.follows, AnchorFollows::Stay);
}

TEST(KeptAnchors, VmlAnchorsFollowTheControlOfTheirShape) {
  kept::ShapeFollows shapes;
  // Only the map is wanted here, so the returned text is ignored. It must be filled before the VML
  // is read: 1025 becomes Move and 1026 Stay.
  kept::with_anchor_slots(controls(control(1025, " moveWithCells=\"1\"") + control(1026, "")), "KeptContent::controls",
                          &shapes);
  // The digits ending the id pair a shape with its control, so "_x0000_s1025" takes what was
  // recorded for shapeId 1025.
  const auto shape = [](int n, const char* anchor) {
    return "<v:shape id=\"_x0000_s" + std::to_string(n) + "\" type=\"#t\"><x:ClientData ObjectType=\"List\"><x:Anchor>" +
           anchor + "</x:Anchor><x:FmlaLink>$C$3</x:FmlaLink></x:ClientData></v:shape>";
  };
  const std::string vml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
                          shape(1025, "3, 0, 4, 0, 4, 0, 8, 0") + shape(1026, "1, 0, 1, 0, 2, 0, 2, 0") +
                          shape(1027, "5, 0, 5, 0, 6, 0, 6, 0") + "</xml>";
  const KeptText t = kept::vml_with_slots(vml, shapes);
  std::vector<AnchorFollows> anchors;
  std::size_t links = 0;
  for (const KeptSlot& s : t.slots()) {
    // A VML anchor is one slot for all eight numbers, not one per line, so three shapes give three
    // entries, in document order.
    if (s.kind == SlotKind::VmlAnchor) anchors.push_back(s.follows);
    if (s.kind == SlotKind::Formula && t.value(s) == "$C$3") ++links;
  }
  // The shape of no control (a button bound to a macro) moves and sizes with its cells.
  EXPECT_EQ(anchors, (std::vector<AnchorFollows>{AnchorFollows::Move, AnchorFollows::Stay, AnchorFollows::MoveAndSize}));
  EXPECT_EQ(links, 3u);
  // Marking the slots leaves the markup byte for byte as it was given.
  EXPECT_EQ(t.markup(), vml);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
