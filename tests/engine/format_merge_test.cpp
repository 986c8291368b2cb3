// Merging and unmerging: the merge list, covered cells, spilled results and Merge & Center.
#include <gtest/gtest.h>

#include <algorithm>

#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::at;
using format_testing::FormatCommands;
using format_testing::rng;

using FormatMerge = FormatCommands;

// Joins the merges in list order, so the tests also see that a new merge goes to the end.
std::string merges(const Sheet& sh) {
  std::string out;
  for (const RangeRef& m : sh.merges) out += (out.empty() ? "" : ",") + m.a1();
  return out;
}

// The leading 0 is the index of the first sheet. This checks presence alone, so order and repeats
// in the log don't matter.
bool recorded(const std::vector<ChangedCell>& changed, std::string_view a1) {
  return std::find(changed.begin(), changed.end(), ChangedCell{0, at(a1)}) != changed.end();
}

// Merging clears the values of the covered cells but keeps their styles. B1 keeps its entry
// because of its bold style; B2 has the default style, so nothing is left to store.
TEST_F(FormatMerge, MergeCellsKeepsTheTopLeftValueAndTheStyles) {
  Style bold;
  bold.font.bold = true;
  const StyleId b = add_style(bold);
  put("A1", Value::number(1));
  put("B1", Value::number(2), b);
  put("B2", Value::text("x"));
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A1:B2"})"), "null");
  EXPECT_EQ(merges(sheet()), "A1:B2");
  EXPECT_EQ(sheet().value(0, 0), Value::number(1));
  EXPECT_TRUE(sheet().value(0, 1).is_empty());
  EXPECT_TRUE(style_at("B1").font.bold);
  EXPECT_FALSE(stored("B2"));
  // Unmerging from a covered cell takes the whole merge apart; cleared values stay cleared.
  ASSERT_EQ(run("home.unmergeCells", R"({"range":"B2"})"), "null");
  EXPECT_EQ(merges(sheet()), "");
  EXPECT_FALSE(stored("B2"));
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A1:B2"})"), "null");

  // Values never move to the top-left cell.
  put("D2", Value::number(5));
  ASSERT_EQ(run("home.mergeCells", R"({"range":"C1:D2"})"), "null");
  EXPECT_FALSE(stored("D2"));
  // C1 was empty and stays so, although the cleared D2 held the only value in the range.
  EXPECT_FALSE(stored("C1"));
  // Undo brings the cleared value back, which unmerging does not.
  ASSERT_EQ(run("edit.undo"), R"({"undone":"Merge Cells"})");
  EXPECT_EQ(sheet().value(1, 3), Value::number(5));
}

TEST_F(FormatMerge, MergeAcrossMakesOneMergePerRowAndKeepsValues) {
  put("B2", Value::number(7));
  ASSERT_EQ(run("home.mergeAcross", R"({"range":"A1:C3"})"), "null");
  EXPECT_EQ(merges(sheet()), "A1:C1,A2:C2,A3:C3");
  // B2 is covered by A2:C2 and still holds its value; `home.mergeCells` would have cleared it.
  EXPECT_EQ(sheet().value(1, 1), Value::number(7));
  // With one column, each row's merge would be a single cell. The old merges that the range meets
  // are removed and none are added.
  ASSERT_EQ(run("home.mergeAcross", R"({"range":"A1:A3"})"), "null");
  EXPECT_EQ(merges(sheet()), "");
}

TEST_F(FormatMerge, TargetsReplaceTheMergesTheyMeet) {
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A1:B2,E5:F6"})"), "null");
  ASSERT_EQ(run("home.mergeCells", R"({"range":"B2:C3"})"), "null");
  // B2:C3 shares cell B2 with A1:B2, so that merge is removed whole, not trimmed. E5:F6 is not
  // touched and keeps its place.
  EXPECT_EQ(merges(sheet()), "E5:F6,B2:C3");
  ASSERT_EQ(run("home.mergeCells", R"({"range":"F6"})"), "null");  // one cell: unmerges, adds nothing
  EXPECT_EQ(merges(sheet()), "B2:C3");
  // Puts a value in a covered cell from outside the bus, to show that unmerging leaves such values
  // alone.
  put("C3", Value::number(1));
  ASSERT_EQ(run("home.unmergeCells", R"({"range":"C3"})"), "null");
  EXPECT_EQ(merges(sheet()), "");
  EXPECT_EQ(sheet().value(2, 2), Value::number(1));
  // A later target sees the merge an earlier one made.
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A1:B1,B1:C1"})"), "null");
  EXPECT_EQ(merges(sheet()), "B1:C1");
}

// Two whole columns are 2 * 1,048,576 = 2,097,152 cells. The merge is listed, but the covered
// values stay, unlike in a small merge.
TEST_F(FormatMerge, LargeMergesClearNothing) {
  put("B7", Value::number(3));
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A:B"})"), "null");
  EXPECT_EQ(merges(sheet()), "A:B");
  EXPECT_EQ(sheet().value(6, 1), Value::number(3));
}

TEST_F(FormatMerge, MergeAndCenterTogglesAndCentres) {
  ASSERT_EQ(run("home.mergeCenter", R"({"range":"A1:B1"})"), "null");
  EXPECT_EQ(merges(sheet()), "A1:B1");
  EXPECT_EQ(style_at("A1").align.h, HAlign::Center);
  // The merge and the centring together make one undo step.
  EXPECT_EQ(doc().undo.size(), 1u);
  // The command unmerges when its targets are merged already. In the later call D4:E5 is not, so
  // both targets end up merged.
  ASSERT_EQ(run("home.mergeCenter", R"({"range":"A1:B1"})"), "null");
  EXPECT_EQ(merges(sheet()), "");
  EXPECT_EQ(style_at("A1").align.h, HAlign::Center);  // unmerging keeps the alignment
  // One target that is not merged yet: merge again, and centre.
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A1:B1"})"), "null");
  ASSERT_EQ(run("home.mergeCenter", R"({"range":"A1:B1,D4:E5"})"), "null");
  EXPECT_EQ(merges(sheet()), "A1:B1,D4:E5");
  // The centring reaches the covered cells too, not just the top-left one.
  EXPECT_EQ(style_at("E5").align.h, HAlign::Center);
}

// Column AO is the 41st, and 41 * 97,561 = 4,000,001. The size check belongs to the centring, so
// its failure must also discard the merge and leave no undo step.
TEST_F(FormatMerge, MergeAndCenterIsAllOrNothing) {
  // The centring would restyle 4,000,001 cells: nothing is merged either.
  EXPECT_EQ(run("home.mergeCenter", R"({"range":"A1:AO97561"})"),
            "error: invalid parameters for `format`: selection too large to format cell by cell");
  EXPECT_EQ(merges(sheet()), "");
  EXPECT_TRUE(doc().undo.empty());
}

TEST_F(FormatMerge, ProtectedSheetsNeedTheFormatCellsPermission) {
  on_sheet([](Sheet& sh) {
    SheetProtection p;
    // The row and column permissions are granted to show that they don't help here.
    p.format_rows = p.format_columns = true;
    sh.protection = p;
  });
  const auto before = doc().wb;
  for (std::string_view id : {"home.mergeCenter", "home.mergeCells", "home.mergeAcross", "home.unmergeCells"})
    EXPECT_EQ(run(id, R"({"range":"A1:B1"})"), "error: The cell or chart you're trying to change is on a protected sheet.") << id;
  EXPECT_EQ(doc().wb, before);
  on_sheet([](Sheet& sh) { sh.protection->format_cells = true; });
  // A1 and B1 are empty, so this merge has no locked content to clear.
  ASSERT_EQ(run("home.mergeCenter", R"({"range":"A1:B1"})"), "null");
  EXPECT_EQ(merges(sheet()), "A1:B1");
  // Clearing a locked cell with content is still refused by the edit's own check.
  put("D2", Value::number(1));
  EXPECT_EQ(run("home.mergeCells", R"({"range":"C1:D2"})"), "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(merges(sheet()), "A1:B1");
}

// A merge in the way of a spill changes its result, so the formulas whose spill may be affected
// must be reported to the calculation. The spill state is built by hand: A1 fills A1:A5 with 1 to
// 5, and D1 holds a spill error with no range recorded.
TEST_F(FormatMerge, SpilledResultsMeetingTheRangesAreRecalculated) {
  on_sheet([](Sheet& sh) {
    Cell seq = Cell::with_formula(Formula::unparsed("SEQUENCE(5)"));
    seq.value = Value::number(1);
    sh.set_cell(0, 0, seq);
    sh.spill_ranges[CellRef{0, 0}] = rng("A1:A5");
    for (std::uint32_t r = 1; r < 5; ++r) sh.spilled_values[CellRef{r, 0}] = Value::number(r + 1);
    Cell blocked = Cell::with_formula(Formula::unparsed("SEQUENCE(3)"));
    blocked.value = Value::error(CellError::Spill);
    sh.set_cell(0, 3, blocked);  // D1
  });
  record_calc();
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A3:B4"})"), "null");
  EXPECT_TRUE(recorded(calc.changed, "A1"));
  EXPECT_FALSE(recorded(calc.changed, "D1"));
  // The log only grows, so clear it before each command or old entries would satisfy the next
  // check.
  calc.changed.clear();
  // Unmerging can free the way for a spill, so it reports A1 as well.
  ASSERT_EQ(run("home.unmergeCells", R"({"range":"A3"})"), "null");
  EXPECT_TRUE(recorded(calc.changed, "A1"));
  calc.changed.clear();
  // The block from A1 to a range's last cell reaches D1 only when the range reaches column D.
  ASSERT_EQ(run("home.mergeCells", R"({"range":"A2:B3"})"), "null");
  EXPECT_FALSE(recorded(calc.changed, "D1"));
  EXPECT_TRUE(recorded(calc.changed, "A1"));
  calc.changed.clear();
  // The block A1:E3 contains D1, whose three results would need D1:D3 and so meet this range. The
  // recorded spill A1:A5 lies outside columns C to E, so A1 is not reported.
  ASSERT_EQ(run("home.mergeCells", R"({"range":"C2:E3"})"), "null");
  EXPECT_TRUE(recorded(calc.changed, "D1"));
  EXPECT_FALSE(recorded(calc.changed, "A1"));
}

}  // namespace
}  // namespace quorvane
