// Sheet features carried through whole rows and columns inserted or deleted: ranges, tables,
// floating objects, cell-keyed records, sparklines, line entries and the print area.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/structure/shift_features.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

using structure::LineChange;
using structure::LineEdit;

// Dereferences the parse result unchecked, so pass only well-formed A1 text.
RangeRef R(std::string_view a1) { return *RangeRef::parse(a1); }
CellRef C(std::string_view a1) { return *CellRef::parse(a1); }

// Turns ranges into A1 text in their stored order, so a comparison checks the order as well as the
// ranges, and a failure prints readable addresses.
std::vector<std::string> texts(const std::vector<RangeRef>& ranges) {
  std::vector<std::string> out;
  for (const RangeRef& r : ranges) out.push_back(r.a1());
  return out;
}

using Texts = std::vector<std::string>;

class ShiftFeatures : public SheetBook {
 protected:
  // Looks the sheet up on each call. The tests go through it after every command instead of
  // holding a reference across an edit.
  const Sheet& sheet() { return wb().sheet(0); }
};

TEST_F(ShiftFeatures, MergesDropWhatShrinksToOneCell) {
  // One merge for each fate under the deletion of rows 2:3. A2:B3 lies wholly inside and goes.
  // C3:C5 loses row 3, and its rows 4 and 5 move up to C2:C3. D1:D2 keeps only D1, and a single
  // cell is no merge, so it is dropped too.
  change([](Workbook& b) { b.sheet_mut(0)->merges = {R("A2:B3"), R("C3:C5"), R("D1:D2")}; });
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"2:3"})"), "null");
  EXPECT_EQ(texts(sheet().merges), (Texts{"C2:C3"}));
}

TEST_F(ShiftFeatures, LineEntriesAreRekeyed) {
  // Line entries are keyed by zero-based index, so key 9 is row 10. Three rows inserted above it
  // make the key 12.
  change([](Workbook& b) { b.sheet_mut(0)->rows[9] = LineInfo{.size = 30.0f}; });
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"5:7"})"), "null");
  EXPECT_EQ(sheet().rows.size(), 1u);
  EXPECT_EQ(sheet().rows.at(12).size, 30.0f);
  // Only the first nine characters are compared, enough to tell an undo result from an error text.
  // The undo matters for the next step: it puts the entry back on row 10, inside the deleted rows
  // 9:11. Left on row 13, the entry would only move up.
  EXPECT_EQ(outcome("edit.undo").substr(0, 9), R"({"undone")");
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"9:11"})"), "null");
  EXPECT_TRUE(sheet().rows.empty());
}

TEST_F(ShiftFeatures, ConditionalFormatsValidationsAndEditRanges) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.cond_formats.push_back(CondFormat{.ranges = {R("B2:B10")}});
    sh.cond_formats.push_back(CondFormat{.ranges = {R("B4:B5"), R("D4")}});
    sh.cond_formats.push_back(CondFormat{.ranges = {R("B1:B2")}});
  });
  // The insertion point is row 4. B2:B10 spans it and grows by two rows, B4:B5 and D4 start on it
  // and move down whole, and B1:B2 ends above it and stays.
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"4:5"})"), "null");
  ASSERT_EQ(sheet().cond_formats.size(), 3u);
  EXPECT_EQ(texts(sheet().cond_formats[0].ranges), (Texts{"B2:B12"}));
  EXPECT_EQ(texts(sheet().cond_formats[1].ranges), (Texts{"B6:B7", "D6"}));
  EXPECT_EQ(texts(sheet().cond_formats[2].ranges), (Texts{"B1:B2"}));

  // Starts over with a new sheet. The formats in column B would survive the deletion of C:D and
  // break the final check that none are left.
  sheets({"Sheet1"});
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    Validation gone, kept;
    gone.ranges = {R("C2:D9")};
    // A record lives as long as one of its ranges does. Here D1 vanishes, while C2:E9 keeps its
    // column E, which becomes column C, giving C2:C9.
    kept.ranges = {R("C2:E9"), R("D1")};
    sh.validations = {gone, kept};
    sh.cond_formats.push_back(CondFormat{.ranges = {R("C:D")}});
    EditRange er;
    er.title = "inside";
    er.ranges = {R("D3")};
    sh.edit_ranges.push_back(er);
  });
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"C:D"})"), "null");
  ASSERT_EQ(sheet().validations.size(), 1u);
  EXPECT_EQ(texts(sheet().validations[0].ranges), (Texts{"C2:C9"}));
  EXPECT_TRUE(sheet().cond_formats.empty());
  EXPECT_TRUE(sheet().edit_ranges.empty());
}

TEST_F(ShiftFeatures, TablesKeepTheirColumns) {
  const auto names = [&]() {
    Texts out;
    for (const TableColumn& c : sheet().tables.at(0).columns) out.push_back(c.name);
    return out;
  };
  change([](Workbook& b) {
    Table t;
    t.name = "Stock";
    t.range = R("B2:D10");
    for (const char* n : {"Name", "Qty", "Price"}) {
      TableColumn c;
      c.name = n;
      t.columns.push_back(c);
    }
    Sheet& sh = *b.sheet_mut(0);
    sh.tables.push_back(t);
    // Row and column are zero-based, so these three land in B2, C2 and D2, the table's header
    // cells.
    sh.set_value(1, 1, Value::text("Name"));
    sh.set_value(1, 2, Value::text("Qty"));
    sh.set_value(1, 3, Value::text("Price"));
  });
  // Column C is inside the table, so the table widens and gains a column entry. With three columns
  // before the insertion, the new name is Column4.
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"C:C"})"), "null");
  EXPECT_EQ(sheet().tables.at(0).range.a1(), "B2:E10");
  EXPECT_EQ(names(), (Texts{"Name", "Column4", "Qty", "Price"}));
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"C:C"})"), "null");
  EXPECT_EQ(sheet().tables.at(0).range.a1(), "B2:D10");
  EXPECT_EQ(names(), (Texts{"Name", "Qty", "Price"}));
  // An insertion at the table's first column moves the table instead of widening it. The next one,
  // at F, lies just right of the last column E and changes nothing.
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"B:B"})"), "null");
  EXPECT_EQ(sheet().tables.at(0).range.a1(), "C2:E10");
  EXPECT_EQ(names(), (Texts{"Name", "Qty", "Price"}));
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"F:F"})"), "null");
  EXPECT_EQ(sheet().tables.at(0).range.a1(), "C2:E10");
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"C:E"})"), "null");
  EXPECT_TRUE(sheet().tables.empty());
}

TEST(ShiftTableColumns, NewNamesSkipTakenOnesAndContinue) {
  Table t;
  t.range = R("A1:C5");
  for (const char* n : {"a", "column4", "Column6"}) {
    TableColumn c;
    c.name = n;
    t.columns.push_back(c);
  }
  // Inserts three columns before index 2. Numbering begins at 4, one past the three existing
  // columns. column4 is taken, as case is ignored, so the first name is Column5. Column6 is taken
  // as well, so Column7 and Column8 follow.
  structure::shift_table_columns(t, 2, 3, LineChange::Insert);
  Texts got;
  for (const TableColumn& c : t.columns) got.push_back(c.name);
  EXPECT_EQ(got, (Texts{"a", "column4", "Column5", "Column7", "Column8", "Column6"}));
  // Deleting columns B:Z removes every table column from the second on.
  t.range = R("A1:F5");
  // The range is set by hand before each call to match the column list, here six columns in A:F.
  // The count of 25 reaches far past the table, and only the entries that exist are removed.
  structure::shift_table_columns(t, 1, 25, LineChange::Delete);
  ASSERT_EQ(t.columns.size(), 1u);
  // A huge insertion adds only the columns that can exist on the sheet.
  t.range = R("A1:B5");
  t.columns.push_back(TableColumn{});
  structure::shift_table_columns(t, 1, 4'000'000'000u, LineChange::Insert);
  // Inserting at index 1 leaves room for col_limit - 1 new columns, which join the two already
  // there.
  EXPECT_EQ(t.columns.size(), 2u + (Sheet::col_limit - 1));
}

TEST_F(ShiftFeatures, FloatingObjectsFollowTheirMode) {
  // B2, 170 px high over 20 px rows: the bottom lies 10 px into row 10.
  const Anchor base{.cell = C("B2"), .dx = 3, .dy = 4, .width = 150, .height = 166};
  change([&](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    for (AnchorMode m : {AnchorMode::MoveAndSize, AnchorMode::MoveOnly, AnchorMode::Absolute}) {
      Image im;
      im.anchor = base;
      im.anchor.mode = m;
      sh.images.push_back(im);
    }
    Chart chart;
    chart.anchor = Anchor{.cell = C("C7"), .dx = 1, .dy = 2, .width = 30, .height = 40, .mode = AnchorMode::MoveOnly};
    sh.charts.push_back(chart);
  });
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"5:6"})"), "null");
  Anchor sized = base;
  // Two deleted rows of 20 px lie under the image: 166 - 40 = 126. The other two images start
  // above the deletion, so neither their cell nor their size changes.
  sized.height = 126;
  Anchor moved = base;
  moved.mode = AnchorMode::MoveOnly;
  Anchor fixed = base;
  fixed.mode = AnchorMode::Absolute;
  ASSERT_EQ(sheet().images.size(), 3u);
  EXPECT_EQ(sheet().images[0].anchor, sized);
  EXPECT_EQ(sheet().images[1].anchor, moved);
  EXPECT_EQ(sheet().images[2].anchor, fixed);
  EXPECT_EQ(sheet().charts[0].anchor.cell, C("C5"));

  // Rows inserted inside a stretching object make it taller; a moved chart keeps its size.
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"3:4"})"), "null");
  EXPECT_EQ(sheet().images[0].anchor.height, 166.0f);
  EXPECT_EQ(sheet().images[0].anchor.cell, C("B2"));
  EXPECT_EQ(sheet().charts[0].anchor, (Anchor{.cell = C("C7"), .dx = 1, .dy = 2, .width = 30, .height = 40,
                                               .mode = AnchorMode::MoveOnly}));
  // A chart inside deleted lines goes to the first line after them, at its own size.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"5:9"})"), "null");
  EXPECT_EQ(sheet().charts[0].anchor.cell, C("C5"));
  // Deleted columns under a stretching object make it narrower.
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"C:C"})"), "null");
  // The 64 px of column C are gone: 150 - 64 = 86. The move-only image keeps its 150.
  EXPECT_EQ(sheet().images[0].anchor.width, 86.0f);
  EXPECT_EQ(sheet().images[1].anchor.width, 150.0f);
}

// Deleted lines that hold a stretching object's far corner cut it where they began: what stood on
// the lines left stays, not a sliver at its first line.
TEST_F(ShiftFeatures, AStretchingObjectCutByDeletedLinesKeepsWhatIsLeft) {
  // From 4 px into B2: the bottom lies 10 px into row 10, the right side 25 px into column D.
  change([](Workbook& b) {
    Image im;
    im.anchor = Anchor{.cell = C("B2"), .dx = 3, .dy = 4, .width = 150, .height = 166, .mode = AnchorMode::MoveAndSize};
    b.sheet_mut(0)->images.push_back(im);
  });
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"8:12"})"), "null");
  // Rows 2 to 7 are 120 px, less the 4 px offset into B2. Keeping the 10 px that reached into row
  // 10 would give 126 instead.
  EXPECT_EQ(sheet().images[0].anchor.height, 116.0f);  // down to the top of row 8
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"D:E"})"), "null");
  // Columns B and C are 128 px, less the 3 px offset.
  EXPECT_EQ(sheet().images[0].anchor.width, 125.0f);  // up to the left of column D
  EXPECT_EQ(sheet().images[0].anchor.cell, C("B2"));
}

TEST_F(ShiftFeatures, CellRecordsAndSparklines) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.comments[C("A5")] = Comment{.text = "five"};
    sh.comments[C("A6")] = Comment{.text = "six"};
    sh.hyperlinks[C("B6")] = Hyperlink{};
    // Both sources lie in row 1, above the deletion, so only the sparklines' own cells are
    // affected.
    sh.sparklines.push_back(Sparkline{.cell = C("F5"), .source = "A1:E1"});
    sh.sparklines.push_back(Sparkline{.cell = C("F6"), .source = "A1:E1"});
  });
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"5:5"})"), "null");
  ASSERT_EQ(sheet().comments.size(), 1u);
  // The record from A6 takes over the key A5, whose own record was deleted with its row.
  EXPECT_EQ(sheet().comments.at(C("A5")).text, "six");
  EXPECT_TRUE(sheet().hyperlinks.contains(C("B5")));
  // The sparkline of the deleted row goes with it, so F5 holds only the one moved up.
  ASSERT_EQ(sheet().sparklines.size(), 1u);
  EXPECT_EQ(sheet().sparklines[0].cell, C("F5"));
}

TEST_F(ShiftFeatures, InsertionDropsWhatItPushesOffTheGrid) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.comments[C("A1048576")] = Comment{.text = "last"};
    sh.comments[C("A2")] = Comment{.text = "two"};
    sh.hyperlinks[C("XFD1")] = Hyperlink{};
    sh.sparklines.push_back(Sparkline{.cell = C("B1048575"), .source = "A1:E1"});
    // Key 1048575 is the last row, 1048576, so any insertion above pushes it off. The sparkline on
    // the row before it needs both inserted rows to go over the edge.
    sh.rows[1048575] = LineInfo{.size = 5.0f};
    Image im;
    im.anchor = Anchor{.cell = C("C1048570"), .height = 10, .mode = AnchorMode::MoveOnly};
    sh.images.push_back(im);
  });
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:2"})"), "null");
  ASSERT_EQ(sheet().comments.size(), 1u);
  EXPECT_EQ(sheet().comments.at(C("A4")).text, "two");
  EXPECT_TRUE(sheet().sparklines.empty());
  EXPECT_TRUE(sheet().rows.empty());
  EXPECT_EQ(sheet().images[0].anchor.cell, C("C1048572"));
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"A:A"})"), "null");
  // XFD is the last column. The link outlived the row insertion, which only moved it down, and
  // falls off with this column.
  EXPECT_TRUE(sheet().hyperlinks.empty());
  // An object never leaves the grid: it stops on the last line.
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:1","count":100})"), "null");
  EXPECT_EQ(sheet().images[0].anchor.cell, C("D1048576"));
}

TEST_F(ShiftFeatures, PrintAreaAndAutoFilter) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.print.print_areas = {R("A1:D20")};
    sh.autofilter = AutoFilter{.range = R("B3:D9")};
  });
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"C:C"})"), "null");
  EXPECT_EQ(texts(sheet().print.print_areas), (Texts{"A1:E20"}));
  EXPECT_EQ(sheet().autofilter->range.a1(), "B3:E9");
  // Rows 1 to 30 cover both ranges entirely, so the list of print areas ends up empty and the
  // filter is unset.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"1:30"})"), "null");
  EXPECT_TRUE(sheet().print.print_areas.empty());
  EXPECT_FALSE(sheet().autofilter.has_value());
}

}  // namespace
}  // namespace quorvane::test
