// Moving whole columns before another column: cells, formulas, entries, objects, features, the
// selection and every refusal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Drives `sheet.moveColumns` and checks where the columns land and what goes with them. `before`
// is a zero-based column index counted before the move, and a successful command answers with the
// columns' new place. The fixture puts a to f in A1:F1 and reads them back as one string, so the
// order of the letters shows the new order of the columns; an empty cell adds nothing to it.
CellRef C(std::string_view a1) { return *CellRef::parse(a1); }

class MoveColumns : public SheetBook {
 protected:
  void letters() {
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (std::uint32_t c = 0; c < 6; ++c) put(0, CellRef{0, c}.a1(), names[c]);
  }
  std::string row1() {
    std::string out;
    for (std::uint32_t c = 0; c < 6; ++c) out += value(0, CellRef{0, c}.a1());
    return out;
  }
  const Sheet& sheet() { return wb().sheet(0); }
};

TEST_F(MoveColumns, ColumnsGoBeforeTheDestination) {
  letters();
  put(0, "A3", "=B1&D1");
  doc().selection = Selection::at(C("A7"));
  s.clipboard = Clipboard{.snapshot = doc().wb, .doc_id = doc().uid};
  // Index 5 is F, so b and c go between e and f. With two columns gone from the left they land on
  // index 5 - 2 = 3, which is D:E. Each reference in A3 follows its column, so the formula still
  // joins b and d.
  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:C","before":5})"), R"({"cols":"D:E"})");
  EXPECT_EQ(row1(), "adebcf");
  EXPECT_EQ(cell(0, "A3"), "=D1&B1");
  EXPECT_EQ(value(0, "A3"), "bd");
  EXPECT_EQ(doc().selection.a1(), "D:E");
  // The active cell takes the first moved column and keeps its row, 7 from A7.
  EXPECT_EQ(doc().selection.active, C("D7"));
  EXPECT_FALSE(s.clipboard.has_value());
  EXPECT_EQ(doc().undo.back().label, "Move Columns");

  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"E:F","before":1})"), R"({"cols":"B:C"})");
  EXPECT_EQ(row1(), "acfdeb");
  EXPECT_EQ(cell(0, "A3"), "=F1&D1");
}

TEST_F(MoveColumns, AMoveOntoItselfChangesNothing) {
  letters();
  // B:C covers indexes 1 and 2, so a destination from 1 to 3 lies inside the block or at its
  // edges.
  for (int before : {1, 2, 3}) {
    SCOPED_TRACE(before);
    const std::size_t steps = doc().undo.size();
    EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:C","before":)" + std::to_string(before) + "}"),
              R"({"cols":"B:C"})");
    EXPECT_EQ(doc().undo.size(), steps);
    EXPECT_EQ(row1(), "abcdef");
  }
}

TEST_F(MoveColumns, Refusals) {
  const std::string missing = "error: invalid parameters for `sheet.moveColumns`: missing `before`";
  const std::string outside = "error: invalid parameters for `sheet.moveColumns`: destination columns are outside the worksheet";
  struct Case {
    const char* params;
    std::string error;
  };
  // A negative, fractional or text `before` counts as missing. `before` plus the number of columns
  // may not exceed 16384: 16383 + 2 is refused, while 16383 + 1 for B alone passes below.
  const Case cases[] = {
      {R"({"cols":"B:C"})", missing},
      {R"({"cols":"B:C","before":-1})", missing},
      {R"({"cols":"B:C","before":2.5})", missing},
      {R"({"cols":"B:C","before":"3"})", missing},
      {R"({"cols":"B:C","before":16384})", outside},
      {R"({"cols":"B:C","before":16383})", outside},
      {R"({"cols":"XFD:XFD","count":2,"before":0})", "error: invalid parameters for `sheet.moveColumns`: source columns are outside the worksheet"},
      {R"({"cols":"nope","before":0})", "error: invalid parameters for `cols`: not a range: nope"},
  };
  letters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(outcome("sheet.moveColumns", c.params), c.error);
  }
  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:B","before":16383})"), R"({"cols":"XFC:XFC"})");
  put(0, "XFD3", "edge");
  // Content at the sheet's right edge refuses the move even though the destination is only F.
  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:C","before":5})"),
            "error: To prevent possible loss of data, columns cannot be shifted off of the worksheet.");
  EXPECT_EQ(row1(), "acdef");
  EXPECT_EQ(value(0, "XFC1"), "b");
}

TEST_F(MoveColumns, EntriesObjectsAndFeaturesGoAlong) {
  letters();
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.cols[1] = LineInfo{.size = 120.0f, .hidden = true};
    sh.cols[2] = LineInfo{.size = 80.0f};
    sh.merges = {*RangeRef::parse("B2:C3")};
    Chart sized, fixed;
    sized.anchor = Anchor{.cell = C("C4"), .dx = 2, .width = 30, .height = 30, .mode = AnchorMode::MoveAndSize};
    fixed.anchor = Anchor{.cell = C("C4"), .dx = 2, .width = 30, .height = 30, .mode = AnchorMode::Absolute};
    sh.charts = {sized, fixed};
    sh.comments[C("B5")] = Comment{.author = "a", .text = "moves"};
  });
  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:B","before":5})"), R"({"cols":"E:E"})");
  EXPECT_EQ(row1(), "acdebf");
  EXPECT_EQ(sheet().cols.at(4), (LineInfo{.size = 120.0f, .hidden = true}));
  EXPECT_EQ(sheet().cols.at(1).size, 80.0f);
  // C's entry slid to index 1 with its column, and D, now at index 2, never had one.
  EXPECT_FALSE(sheet().cols.contains(2));
  EXPECT_TRUE(sheet().comments.contains(C("E5")));

  // B:C now holds the old C and D, so the letters go from acdebf to aebfcd.
  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:C","before":6})"), R"({"cols":"E:F"})");
  // Old C (with the sized chart) is now E; the merge went with old B:C, now at the end.
  EXPECT_EQ(sheet().charts[0].anchor.cell, C("E4"));
  EXPECT_EQ(sheet().charts[0].anchor.width, 30.0f);
  EXPECT_EQ(sheet().charts[1].anchor.cell, C("C4"));
}

TEST_F(MoveColumns, MergesMoveWithTheirColumns) {
  change([](Workbook& b) { b.sheet_mut(0)->merges = {*RangeRef::parse("B2:C3"), *RangeRef::parse("C6:D6")}; });
  // C6 leaves and D6 stays, so that merge falls apart, while B2:C3 moves whole.
  EXPECT_EQ(outcome("sheet.moveColumns", R"({"cols":"B:C","before":5})"), R"({"cols":"D:E"})");
  // A merge only partly in the moved columns loses the moved part, and a single cell is no merge.
  ASSERT_EQ(sheet().merges.size(), 1u);
  EXPECT_EQ(sheet().merges[0].a1(), "D2:E3");
}

}  // namespace
}  // namespace quorvane::test
