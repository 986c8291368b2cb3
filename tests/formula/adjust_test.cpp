// Tests of reference adjustment: line, cell, block and sheet edits, renames and copies.
#include "formula/adjust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// Checks how formulas are rewritten after a sheet edit, rename or copy, usually by parsing a
// formula, passing the tree to a rewriting function and comparing the printed result with expected
// text. Inputs start with "=", while expected texts do not, because print leaves it off. Edits
// give rows and columns by zero-based index, so index 4 is the row a formula calls 5. References
// whose target is deleted or pushed off the grid of 1048576 rows by 16384 columns are expected to
// become #REF!.
struct Case {
  std::string_view before;
  std::string_view after;
};

// Applies the edit to formulas on sheet "S" that edits sheet "S" (unless told otherwise).
void check(const Edit& edit, std::initializer_list<Case> cases, std::string_view own = "S") {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    auto e = parse(c.before);
    // A failed parse returns from this helper only: the call's remaining cases are skipped, but
    // the test that called it goes on.
    ASSERT_TRUE(e) << e.error().message;
    EXPECT_EQ(print(adjust(std::move(*e), own, "S", edit)), c.after);
  }
}

// New lines go in front of index at, so insert_rows(4, 2) leaves row 4 alone and turns row 5 into
// row 7.
Edit insert_rows(std::uint32_t at, std::uint32_t n) { return Edit{Edit::InsertLines{at, n, Axis::Row}}; }
Edit delete_rows(std::uint32_t at, std::uint32_t n) { return Edit{Edit::DeleteLines{at, n, Axis::Row}}; }
// The text must be a valid range, since the parse result is dereferenced unchecked.
RangeRef range(std::string_view t) { return *RangeRef::parse(t); }

TEST(Adjust, InsertRows) {
  // At the bottom of the grid, a range's end is clamped but its start is not: A1048570:A1048576
  // keeps its last row, while A1048575:A1048576 is lost because its start would land on row
  // 1048577. Reversed corners come back with their rows in ascending order and their columns as
  // written, so B5:A1 gives B1:A7.
  check(insert_rows(4, 2), {{"=A4", "A4"},
                            {"=A5", "A7"},
                            {"=A1:A4", "A1:A4"},
                            {"=A1:A5", "A1:A7"},
                            {"=A5:A10", "A7:A12"},
                            {"=XFD1048575", "#REF!"},
                            {"=A1048570:A1048576", "A1048572:A1048576"},
                            {"=A1048576", "#REF!"},
                            {"=A1048575:A1048576", "#REF!"},
                            {"=$A$5+SUM(S!B5:C6)", "$A$7+SUM(S!B7:C8)"},
                            {"=B5:A1", "B1:A7"},
                            {"=A5#", "A7#"},
                            {"=A:C", "A:C"}});
  check(Edit{Edit::InsertLines{2, 1, Axis::Row}}, {{"=2:4", "2:5"}, {"=5:2", "2:6"}, {"=$3:$3", "$4:$4"}});
  check(Edit{Edit::InsertLines{0, 1, Axis::Row}}, {{"=B5:A1", "B2:A6"}});
  check(Edit{Edit::InsertLines{1, 3, Axis::Column}}, {{"=1:5", "1:5"}, {"=A1:C1", "A1:F1"}, {"=B:B", "E:E"}});
}

TEST(Adjust, DeleteRows) {
  // A range survives while any of its rows does. With rows 5 and 6 gone, a start inside the gap
  // moves to the first row after it and an end to the last row before it: A6:A10 becomes A5:A8,
  // and A1:A5 becomes A1:A4.
  check(delete_rows(4, 2), {{"=A5", "#REF!"},
                            {"=A6", "#REF!"},
                            {"=A7", "A5"},
                            {"=A5:A6", "#REF!"},
                            {"=A1:A10", "A1:A8"},
                            {"=A6:A10", "A5:A8"},
                            {"=A1:A5", "A1:A4"},
                            {"=$A$7", "$A$5"},
                            {"=A:C", "A:C"},
                            {"=5:6", "#REF!"},
                            {"=1:10", "1:8"},
                            {"=A5#", "#REF!"},
                            {"=SUM(A1,A5)", "SUM(A1,#REF!)"}});
  check(delete_rows(0, 1), {{"=A1:A3", "A1:A2"}, {"=A1:A1", "#REF!"}, {"=A2", "A1"}});
  check(Edit{Edit::DeleteLines{1, 2, Axis::Column}}, {{"=A1:D1", "A1:B1"}, {"=B1:C1", "#REF!"}, {"=C:E", "B:C"}});
  // The sum of at and the count does not fit in 32 bits, yet a row far above the deletion must
  // stay put.
  check(delete_rows(4294967000u, 4294967295u), {{"=A5", "A5"}});
}

TEST(Adjust, InsertAndDeleteCells) {
  // Only column B shifts, so a range moves or grows only if it lies wholly within the shifted
  // columns: B1:B10 stretches, while A1:B10 stays as it is.
  check(Edit{Edit::InsertCells{range("B2:B3"), Axis::Row}},
        {{"=B5", "B7"}, {"=C5", "C5"}, {"=A1:B10", "A1:B10"}, {"=B1:B10", "B1:B12"}, {"=B1", "B1"}});
  check(Edit{Edit::InsertCells{range("B2:C2"), Axis::Column}}, {{"=D2", "F2"}, {"=D3", "D3"}, {"=A2:E2", "A2:G2"}});
  check(Edit{Edit::DeleteCells{range("B2:B3"), Axis::Row}}, {{"=B5", "B3"}, {"=B2", "#REF!"}, {"=B1:B10", "B1:B8"}});
  check(Edit{Edit::DeleteCells{range("B2:B2"), Axis::Column}}, {{"=C2", "B2"}, {"=C3", "C3"}});
}

TEST(Adjust, MoveBlock) {
  // Only references wholly inside the block follow it, hence A1:C3 is unchanged. The offset is 4
  // rows and 3 columns, taking B2 to E6. A reference to the destination, D5, is left alone too.
  check(Edit{Edit::MoveBlock{range("A1:B2"), CellRef{4, 3}}},
        {{"=A1", "D5"}, {"=A1:B2", "D5:E6"}, {"=A1:C3", "A1:C3"}, {"=$B$2", "$E$6"}, {"=D5", "D5"}});
  // A reference without a sheet on another sheet points elsewhere.
  check(Edit{Edit::MoveBlock{range("A1:B2"), CellRef{4, 3}}}, {{"=A1", "A1"}, {"=S!A1", "S!D5"}, {"=s!A1", "s!D5"}},
        "T");
  // Each reference is judged by its own landing place: A1 fits in the last column, XFD, but B1
  // would fall one past it.
  check(Edit{Edit::MoveBlock{range("A1:B2"), CellRef{0, 16383}}}, {{"=A1", "XFD1"}, {"=B1", "#REF!"}});
  check(Edit{Edit::MoveBlock{RangeRef::rows(0, 1), CellRef{5, 0}}}, {{"=1:2", "6:7"}, {"=A:A", "A:A"}});
}

TEST(Adjust, MoveToSheet) {
  // A reference that follows the block gains the target sheet's name, even if it had none before.
  check(Edit{Edit::MoveToSheet{"Data", range("A1:B2"), CellRef{2, 2}}},
        {{"=A1", "Data!C3"}, {"=A1:C3", "A1:C3"}, {"=B2+A1:B2", "Data!D4+Data!C3:D4"}});
  check(Edit{Edit::MoveToSheet{"My Data", range("A1:B2"), CellRef{2, 2}}}, {{"=A1", "'My Data'!C3"}});
}

TEST(Adjust, SpansAreNeverAdjusted) {
  // The span starts at the edited sheet and still stays unchanged.
  check(insert_rows(0, 5), {{"=S:T!A1", "S:T!A1"}});
}

TEST(Adjust, DeleteSheet) {
  // Sheet order decides what a span covers, and the list still includes the sheet being deleted.
  const std::vector<std::string> names = {"A", "B", "C"};
  // Losing an end sheet pulls that end inward, so A:B collapses to A and B:C to C, in either
  // written direction. Losing a middle sheet leaves A:C as it is. A span with an end missing from
  // the list, such as B:X, is not touched, nor is a name like B!Rate.
  const Case cases[] = {
      {"=B!A1", "#REF!"},   {"=A:C!A1", "A:C!A1"}, {"=A:B!A1", "A!A1"}, {"=B:C!A1", "C!A1"},
      {"=B:B!A1", "#REF!"}, {"=C:B!A1", "C!A1"},   {"=B:A!A1", "A!A1"}, {"=b!A1+A1", "#REF!+A1"},
      {"=B!Rate", "B!Rate"}, {"=B:X!A1", "B:X!A1"}, {"=B!#REF!+C!#REF!", "#REF!+C!#REF!"},
      {"=A:B!#REF!", "#REF!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    auto e = parse(c.before);
    ASSERT_TRUE(e);
    EXPECT_EQ(print(delete_sheet(std::move(*e), "B", names)), c.after);
  }
  auto e = parse("=A:B!A1");
  const std::vector<std::string> two = {"A", "B"};
  EXPECT_EQ(print(delete_sheet(std::move(*e), "A", two)), "B!A1");
}

TEST(Adjust, RenameSheet) {
  // Sheet names match whole and regardless of case, so Sheet22 is not taken for Sheet2. When one
  // end of a span needs quotes, a single pair encloses both ends.
  const Case cases[] = {
      {"=Sheet2!A1", "'New Data'!A1"},
      {"=Sheet1:Sheet2!A1", "'Sheet1:New Data'!A1"},
      {"=sheet2!Rate", "'New Data'!Rate"},
      {"='Sheet2'!Rate*2", "'New Data'!Rate*2"},
      {"=Sheet3!A1+A1+Rate", "Sheet3!A1+A1+Rate"},
      {"=Sheet22!Rate", "Sheet22!Rate"},
      {"=SUM(Sheet2!#REF!,Sheet3!#REF!)", "SUM('New Data'!#REF!,Sheet3!#REF!)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    auto e = parse(c.before);
    ASSERT_TRUE(e);
    EXPECT_EQ(print(rename_sheet(std::move(*e), "Sheet2", "New Data")), c.after);
  }
  // A quoted sheet part and a bare one (as other code may write it) are both renamed.
  auto quoted = parse("='My Sheet'!Rate");
  ASSERT_TRUE(quoted);
  Expr renamed = rename_sheet(std::move(*quoted), "my sheet", "Plain");
  EXPECT_EQ(print(renamed), "Plain!Rate");
  EXPECT_EQ(print(rename_sheet(Expr::name("My Sheet!Rate"), "My Sheet", "Bob's")), "'Bob''s'!Rate");
  EXPECT_EQ(print(rename_sheet(Expr::name("'Bob''s'!Rate"), "Bob's", "X")), "X!Rate");
  // A sheet whose name holds "!": the prefix ends where its quoted name closes.
  EXPECT_EQ(print(rename_sheet(Expr::name("'A!B'!Rate"), "A!B", "C!D")), "'C!D'!Rate");
  // Cutting at the first "!" would yield fragments of the quoted name; neither fragment may match
  // as a sheet.
  EXPECT_EQ(print(rename_sheet(Expr::name("'A!B'!Rate"), "A", "C")), "'A!B'!Rate");
  EXPECT_EQ(print(rename_sheet(Expr::name("'A!B'!Rate"), "B'", "C")), "'A!B'!Rate");
  EXPECT_EQ(print(rename_sheet(Expr::name("Sheet2!Rate"), "Sheet2", "It's")), "'It''s'!Rate");
  // The renamed name reads back as the same name.
  auto back = parse("=" + print(rename_sheet(Expr::name("Sheet2!Rate"), "Sheet2", "New Data")));
  ASSERT_TRUE(back);
  EXPECT_EQ(print(*back), "'New Data'!Rate");
}

TEST(Adjust, CopiesShiftRelativeCoordinates) {
  // The field plain is what shift_relative gives, with #REF! for leaving the grid; wrapped is what
  // shift_relative_wrapping gives, re-entering from the opposite edge.
  struct Shift {
    std::string_view before;
    std::int64_t dr, dc;
    std::string_view plain;
    std::string_view wrapped;
  };
  // Corners wrap separately and are not reordered: one row up, A1:B2 becomes A1048576:B1.
  // INT64_MIN is a multiple of both grid dimensions, so wrapping by it returns A1 to itself.
  const Shift cases[] = {
      {"=A1+$B$1+B$2", 1, 2, "C2+$B$1+D$2", "C2+$B$1+D$2"},
      {"=A1", -1, 0, "#REF!", "A1048576"},
      {"=A1", 0, -1, "#REF!", "XFD1"},
      {"=A1:B2", -1, 0, "#REF!", "A1048576:B1"},
      {"=$A$1:$B$2", -100, -100, "$A$1:$B$2", "$A$1:$B$2"},
      {"=1:2", 3, 0, "4:5", "4:5"},
      {"=$1:2", -1, 0, "$1:1", "$1:1"},
      {"=$1:1", -1, 0, "#REF!", "$1:1048576"},
      {"=A:B", 0, 16383, "#REF!", "XFD:A"},
      {"=Sheet2!C3*Rate", 1, 1, "Sheet2!D4*Rate", "Sheet2!D4*Rate"},
      {"=A1", INT64_MAX, 0, "#REF!", "XFD1"},
      {"=A1", INT64_MIN, INT64_MIN, "#REF!", "A1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    auto e = parse(c.before);
    ASSERT_TRUE(e);
    // Shifts a copy, because the wrapping call below still needs the parsed tree.
    EXPECT_EQ(print(shift_relative(Expr(*e), c.dr, c.dc)), c.plain);
    if (c.dr == INT64_MAX) continue;  // wraps to an arbitrary row: checked separately below
    EXPECT_EQ(print(shift_relative_wrapping(std::move(*e), c.dr, c.dc)), c.wrapped);
  }
  // 2^63 - 1 = 8796093022207 * 1048576 + 1048575: the row wraps to one above its start.
  EXPECT_EQ(print(shift_relative_wrapping(*parse("=A5"), INT64_MAX, 0)), "A4");
}

TEST(Adjust, RelativeReferences) {
  // One coordinate without "$" is enough to count as relative. Names and table references do not
  // count, nor do the rows that a whole-column range leaves unwritten.
  EXPECT_FALSE(has_relative_refs(*parse("=$A$1+SUM($B$1:$C$9)+Rate+Table1[Qty]")));
  EXPECT_TRUE(has_relative_refs(*parse("=$A1")));
  EXPECT_TRUE(has_relative_refs(*parse("=$A$1:$B2")));
  EXPECT_TRUE(has_relative_refs(*parse("=$1:2")));
  EXPECT_FALSE(has_relative_refs(*parse("=$A:$C")));
}

TEST(Adjust, AdjustRefKeepsFlagsAndSheet) {
  // The range reads B$10:$A3. Deleting two rows gives rows 8 and 1, which are then put in order,
  // while the "$" flags and columns stay with their corners: B$1:$A8.
  Reference r{SheetSel::sheet("S"), RefKind{RefKind::Range{RefAnchor{9, 1, true, false}, RefAnchor{2, 0, false, true}}}};
  auto out = adjust_ref(r, delete_rows(0, 2));
  ASSERT_TRUE(out);
  EXPECT_EQ(range_a1(*out, ":"), "S!B$1:$A8");
  // The deletion covers both corners' rows, so nothing remains to refer to and the result is
  // empty.
  EXPECT_FALSE(adjust_ref(r, delete_rows(0, 20)));
}

}  // namespace
}  // namespace quorvane
