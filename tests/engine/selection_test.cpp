// The selection value (text, bounds, extension, cycling, merges) and region navigation on a sheet.
#include "engine/state/selection.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/sheet.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

RangeRef rng(std::string_view a1) { return *RangeRef::parse(a1); }
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

void fill(Sheet& sheet, std::string_view a1) {
  const RangeRef r = rng(a1);
  for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) sheet.set_value(row, col, Value::number(1));
}

TEST(SelectionText, RangesJoinedInListOrder) {
  struct Case {
    std::vector<std::string_view> ranges;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"A1:B2", "D4"}, "A1:B2,D4"}, {{"C:C"}, "C:C"}, {{"2:4"}, "2:4"}, {{"A1:XFD1048576"}, "A1:XFD1048576"}, {{}, ""},
  };
  EXPECT_EQ(Selection::default_().a1(), "A1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The list is cleared first so that just the case's ranges show in the text; the last case
    // leaves it empty and expects empty text.
    Selection sel;
    sel.ranges.clear();
    for (auto r : c.ranges) sel.ranges.push_back(rng(r));
    EXPECT_EQ(sel.a1(), c.text);
  }
}

TEST(SelectionValue, BoundsAndExtension) {
  Selection sel{{rng("A1:B2"), rng("D4")}, at("A1"), at("A1")};
  EXPECT_EQ(sel.bounds(), rng("A1:D4"));
  Selection none{{}, at("C3"), at("C3")};
  // With no ranges the bounds fall back to the selection's own cell, C3.
  EXPECT_EQ(none.bounds(), rng("C3"));

  Selection ext = Selection::at(at("C3"));
  ext.active = at("B2");
  // The anchor C3 and the active cell B2 differ here, so the result A1:C3 shows that the extension
  // spans from the anchor and leaves the active cell alone.
  ext.extend_to(at("A1"));
  EXPECT_EQ(ext.a1(), "A1:C3");
  EXPECT_EQ(ext.active, at("B2"));
  none.extend_to(at("A1"));
  EXPECT_EQ(none.a1(), "A1:C3");
}

// Takes the selection by value, so the caller's copy stays put and one block can serve several
// walks. The start cell is not recorded, just the active cell after each step.
std::vector<std::string> walk(Selection sel, bool forward, bool by_row, int steps) {
  std::vector<std::string> out;
  for (int i = 0; i < steps; ++i) {
    sel.cycle(forward, by_row);
    out.push_back(sel.active.a1());
  }
  return out;
}

TEST(SelectionCycle, EnterAndTabOrders) {
  const Selection block = Selection::range(rng("A1:B2"));
  EXPECT_EQ(walk(block, true, false, 4), (std::vector<std::string>{"A2", "B1", "B2", "A1"}));
  EXPECT_EQ(walk(block, true, true, 4), (std::vector<std::string>{"B1", "A2", "B2", "A1"}));
  EXPECT_EQ(walk(block, false, false, 1), (std::vector<std::string>{"B2"}));
  EXPECT_EQ(walk(Selection::at(at("C3")), true, false, 2), (std::vector<std::string>{"C3", "C3"}));
  // Only the last range is cycled through, from an active cell outside it.
  Selection two{{rng("A1:B2"), rng("D4:E5")}, at("D4"), at("D4")};
  EXPECT_EQ(walk(two, true, false, 4), (std::vector<std::string>{"D5", "E4", "E5", "D4"}));
}

TEST(SelectionMerges, GrowthChainsAndLeavesOthersAlone) {
  Sheet sheet("S");
  sheet.merges = {rng("B2:C2"), rng("C3:D3")};
  Selection chain = Selection::range(rng("B2:B3"));
  // The range B2:B3 touches the merge B2:C2 and grows to B2:C3; that grown range touches C3:D3 and
  // becomes B2:D3. A merge must be tested against the grown range, not the original.
  chain.expand_merges(sheet);
  EXPECT_EQ(chain.a1(), "B2:D3");
  EXPECT_EQ(chain.active, at("B2"));

  sheet.merges = {rng("A1:C3")};
  Selection inside = Selection::at(at("B2"));
  inside.expand_merges(sheet);
  EXPECT_EQ(inside.a1(), "A1:C3");
  EXPECT_EQ(inside.anchor, at("B2"));
  Selection outside = Selection::at(at("A5"));
  outside.expand_merges(sheet);
  EXPECT_EQ(outside.a1(), "A5");
}

TEST(CurrentRegion, DiagonalNeighboursJoinAndFormattingDoesNot) {
  Sheet empty("S");
  EXPECT_EQ(selection::current_region(empty, 4, 4), rng("E5"));

  Sheet sheet("S");
  fill(sheet, "B2:C3");
  sheet.set_cell(9, 0, Cell(Value(), 7));                              // A10: formatting only
  sheet.set_cell(9, 5, Cell::with_formula(Formula::unparsed("X()")));  // F10: a formula showing nothing
  struct Case {
    std::string_view cell;
    std::string_view region;
  };
  // The start cell belongs to the region: A1 touches B2 diagonally and gives A1:C3. E5 is two
  // steps from C3 and stays alone. A11 ignores A10, which has just formatting, while G11 joins
  // F10, whose formula counts as content though it shows nothing.
  for (const Case& c : std::vector<Case>{{"A1", "A1:C3"}, {"D4", "B2:D4"}, {"E5", "E5"}, {"C3", "B2:C3"},
                                         {"A11", "A11"}, {"G11", "F10:G11"}}) {
    SCOPED_TRACE(c.cell);
    const CellRef from = at(c.cell);
    EXPECT_EQ(selection::current_region(sheet, from.row, from.col).a1(), c.region);
  }

  Sheet edge("S");
  fill(edge, "XFD1:XFD3");
  // The search for neighbours must stop at the last column, since there is nothing to the right of
  // XFD.
  EXPECT_EQ(selection::current_region(edge, 1, CellRef::max_col).a1(), "XFD1:XFD3");
}

TEST(Jump, RunsGapsAndEdges) {
  Sheet sheet("S");
  fill(sheet, "A1:D1");
  fill(sheet, "F1");
  struct Case {
    std::string_view from;
    int dr, dc;
    std::string_view to;
  };
  // Inside a run the jump stops at its end (A1 to D1). From a run's end or a gap it stops at the
  // next filled cell (D1 to F1, H1 to F1), or at the sheet's edge when there is none. Just the
  // sign of the step counts, so -5 from D1 is one jump to A1.
  for (const Case& c : std::vector<Case>{{"A1", 0, 1, "D1"},
                                         {"D1", 0, 1, "F1"},
                                         {"F1", 0, 1, "XFD1"},
                                         {"XFD1", 0, 1, "XFD1"},
                                         {"A1", -1, 0, "A1"},
                                         {"B1", 0, 0, "B1"},
                                         {"D1", 0, -5, "A1"},
                                         {"H1", 0, -1, "F1"},
                                         {"A2", 1, 0, "A1048576"}}) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.dr) + "," + std::to_string(c.dc));
    const CellRef from = at(c.from);
    EXPECT_EQ(selection::jump(sheet, from.row, from.col, c.dr, c.dc).a1(), c.to);
  }

  Sheet empty("S");
  EXPECT_EQ(selection::jump(empty, 5, 5, 0, -1).a1(), "A6");
  // With both directions given, each runs to its own edge, so F6 ends in the bottom right corner.
  EXPECT_EQ(selection::jump(empty, 5, 5, 1, 1).a1(), "XFD1048576");
}

TEST(Jump, EmptyFormulaIsSkippedAndEmptyTextStops) {
  Sheet sheet("S");
  fill(sheet, "A1");
  sheet.set_cell(1, 0, Cell::with_formula(Formula::unparsed("X()")));  // A2 shows nothing
  fill(sheet, "A5");
  EXPECT_EQ(selection::jump(sheet, 0, 0, 1, 0).a1(), "A5");
  // Empty text counts as filled, unlike a formula without a value, so the jump now stops at A3
  // before it reaches A5.
  sheet.set_value(2, 0, Value::text(""));
  EXPECT_EQ(selection::jump(sheet, 0, 0, 1, 0).a1(), "A3");
}

TEST(Regions, SpilledValuesOccupyButOnlyNonEmptyOnesFill) {
  Sheet sheet("S");
  fill(sheet, "A1");
  sheet.spilled_values[CellRef{1, 0}] = Value();                 // A2: an empty spilled value
  sheet.spilled_values[CellRef{2, 0}] = Value::number(3);        // A3
  sheet.spill_ranges[CellRef{1, 0}] = rng("A2:A3");
  // A2 holds an empty spilled value and still links A1 to A3. If it did not count, A3 would be two
  // rows away and the region would be A1 alone.
  EXPECT_EQ(selection::current_region(sheet, 0, 0).a1(), "A1:A3");
  // A2 shows nothing, so the jump from A1 scans on and stops at A3.
  EXPECT_EQ(selection::jump(sheet, 0, 0, 1, 0).a1(), "A3");
  EXPECT_EQ(selection::jump(sheet, 2, 0, 1, 0).a1(), "A1048576");
}

}  // namespace
}  // namespace quorvane
