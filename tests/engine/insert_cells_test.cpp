// Inserting and deleting blocks of cells: shift words, the band that moves, tables, features,
// protection and the refusal to push stored cells off the sheet.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Inserts and deletes blocks of cells and checks what moves: values, formula references, tables,
// merges, comments and sparklines. A shift moves only the band, meaning the columns of the block
// for up and down or its rows for left and right, and things that lie partly in the band are
// either left alone or cause a refusal. Most checks read the first sheet back as A1 texts after
// one command. Mind the two uses of R: with the parenthesis before the quote it is this helper,
// with the quote first it starts a raw string.
RangeRef R(std::string_view a1) { return *RangeRef::parse(a1); }
// The parse result is used without a check, so pass only valid cell addresses.
CellRef C(std::string_view a1) { return *CellRef::parse(a1); }

// The words of a text, sorted.
std::vector<std::string> sorted(std::string_view text) {
  // Used to compare sets of addresses whatever order the cells are visited in; repeated words are
  // kept.
  std::vector<std::string> out;
  std::string word;
  // The added space ends the last word. Without it "B3 B4" would give only B3.
  for (char ch : std::string(text) + " ") {
    if (ch != ' ') {
      word += ch;
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word is
      // gathered.
      word.clear();
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

class InsertCells : public SheetBook {
 protected:
  const Sheet& sheet() { return wb().sheet(0); }
  // The A1 text of every cell holding a value on the first sheet.
  std::string filled() {
    // Cells with only a style are left out. The order is that of for_each, row by row, which the
    // first test relies on when it compares the text unsorted.
    std::string out;
    sheet().cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.value.is_empty()) out += (out.empty() ? "" : " ") + at.a1();
    });
    return out;
  }
  // Both texts start with the "error: " that outcome() puts before a failure, so they are compared
  // whole.
  const std::string off_sheet =
      "error: To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet.";
  const std::string table_refusal =
      "error: This operation isn't allowed: it would shift cells in a table on your worksheet.";
};

TEST_F(InsertCells, OnlyTheBandMovesAndReferencesFollowIt) {
  for (const char* a : {"A2", "B2", "C3", "D2"}) put(0, a, "1");
  put(0, "F1", "=B2");
  put(0, "F2", "=A2");
  // This range reaches into column D, outside the band B:C, so it stays as it is. The next one
  // lies wholly inside and moves two rows, from B2:C9 to B4:C11.
  put(0, "F3", "=SUM(B2:D2)");
  put(0, "F4", "=SUM(B2:C9)");
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B2:C3"})"), "null");
  EXPECT_EQ(filled(), "F1 A2 D2 F2 F3 B4 F4 C5");
  EXPECT_EQ(cell(0, "F1"), "=B4");
  EXPECT_EQ(cell(0, "F2"), "=A2");
  EXPECT_EQ(cell(0, "F3"), "=SUM(B2:D2)");
  EXPECT_EQ(cell(0, "F4"), "=SUM(B4:C11)");
  EXPECT_EQ(doc().undo.back().label, "Insert Cells");

  sheets({"Sheet1"});
  for (const char* a : {"A1", "A2", "A3"}) put(0, a, a);
  // Deleting knows no shift to the right, so it moves up, its default, and says so: A2 goes to A1
  // and A3 to A2.
  EXPECT_EQ(outcome("home.deleteCells", R"({"range":"A1","shift":"right"})"),
            R"x(null told ["unknown shift `right`: used up (up, left, row, column)"])x");
  EXPECT_EQ(value(0, "A1"), "A2");
  EXPECT_EQ(value(0, "A2"), "A3");
  EXPECT_EQ(doc().undo.back().label, "Delete Cells");
}

TEST_F(InsertCells, ShiftWords) {
  struct Case {
    const char* command;
    const char* shift;  // null: absent
    const char* after;  // where the values of B2, C2 and B3 (and A2) stand afterwards
    const char* answer = "null";  // a word it does not know means the default shift, and is told
  };
  // All cases act on B2 with values in A2, B2, C2 and B3. Shifting right takes B2 to C2 and C2 to
  // D2 and leaves B3, while a whole column takes B3 along to C3. Deleting the row leaves only the
  // old B3, now in B2. The words are case sensitive, so "Right" counts as unknown.
  const Case cases[] = {
      {"home.insertCells", nullptr, "A2 C2 B3 B4"},
      {"home.insertCells", "down", "A2 C2 B3 B4"},
      {"home.insertCells", "right", "A2 C2 D2 B3"},
      {"home.insertCells", "left", "A2 C2 B3 B4",
       R"x(null told ["unknown shift `left`: used down (down, right, row, column)"])x"},
      {"home.insertCells", "Right", "A2 C2 B3 B4",
       R"x(null told ["unknown shift `Right`: used down (down, right, row, column)"])x"},
      {"home.insertCells", "row", "A3 B3 C3 B4"},
      {"home.insertCells", "entireRow", "A3 B3 C3 B4"},
      {"home.insertCells", "column", "A2 C2 D2 C3"},
      {"home.insertCells", "entireColumn", "A2 C2 D2 C3"},
      {"home.deleteCells", nullptr, "A2 C2 B2"},
      {"home.deleteCells", "up", "A2 C2 B2"},
      {"home.deleteCells", "left", "A2 B2 B3"},
      {"home.deleteCells", "right", "A2 C2 B2", R"x(null told ["unknown shift `right`: used up (up, left, row, column)"])x"},
      {"home.deleteCells", "row", "B2"},
      {"home.deleteCells", "column", "A2 B2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + (c.shift ? c.shift : "(absent)"));
    // Each case starts again from a sheet of its own, so cells moved by the case before don't
    // count.
    sheets({"Sheet1"});
    for (const char* a : {"A2", "B2", "C2", "B3"}) put(0, a, "1");
    std::string params = R"({"range":"B2")";
    if (c.shift) params += std::string(R"(,"shift":")") + c.shift + "\"";
    params += "}";
    EXPECT_EQ(outcome(c.command, params), c.answer);
    // Both sides are sorted, so the expected addresses can be written in the order that is easiest
    // to follow.
    EXPECT_EQ(sorted(filled()), sorted(c.after));
  }
}

TEST_F(InsertCells, WholeRowsAreTheLineCommand) {
  put(0, "A4", "4");
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B3:C5","shift":"row"})"), "null");
  // Column A is outside B:C but moves as well, because the word row widens the block to whole
  // rows: three rows in, and A4 becomes A7.
  EXPECT_EQ(value(0, "A7"), "4");
  EXPECT_EQ(doc().undo.back().label, "Insert Cells");
  // For the same reason a value at the foot of column A now blocks an insertion asked for in B:C.
  put(0, "A1048576", "x");
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B3:C5","shift":"row"})"), off_sheet);
}

TEST_F(InsertCells, NothingIsPushedOffTheSheet) {
  // The last row of the sheet: a shift down in column B would push this value off.
  put(0, "B1048576", "5");
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B2"})"), off_sheet);
  EXPECT_EQ(value(0, "B1048576"), "5");
  // Outside the band it does not matter.
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"C2:D3"})"), "null");
  // A style-only cell counts, and so does a cell at the right edge for a shift right.
  change([](Workbook& b) {
    const StyleId bold = b.styles.derive(0, [](Style& st) { st.font.bold = true; });
    // Indexes count from 0, so this is XFD4, the last column of row 4. It blocks a shift right of
    // rows 3 to 4 but not one of rows 5 to 6.
    b.sheet_mut(0)->set_style(3, 16383, bold);
  });
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"A3:B4","shift":"right"})"), off_sheet);
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"A5:B6","shift":"right"})"), "null");
  EXPECT_EQ(value(0, "B1048576"), "5");
}

TEST_F(InsertCells, PartialTableShiftsAreRefused) {
  struct Case {
    const char* command;
    const char* params;
    const char* table;  // the table's range afterwards, "" when removed, "refused"
  };
  // The table is B2:D10. It moves whole when the band covers its full width or height: B1:D1
  // pushes it down a row, A1:A12 pushes it right a column. A band that covers part of it, such as
  // B1:C1 or row 3 alone, is refused, and one that misses it changes nothing. Deleting rows 4 to 5
  // across its full width shortens it to B2:D8; deleting only the header row is refused, while
  // deleting the whole block removes it.
  const Case cases[] = {
      {"home.insertCells", R"({"range":"C5"})", "refused"},
      {"home.insertCells", R"({"range":"B1:D1"})", "B3:D11"},
      {"home.insertCells", R"({"range":"B1:C1"})", "refused"},
      {"home.insertCells", R"({"range":"A1"})", "B2:D10"},
      {"home.insertCells", R"({"range":"E3","shift":"right"})", "B2:D10"},
      {"home.insertCells", R"({"range":"A3","shift":"right"})", "refused"},
      {"home.insertCells", R"({"range":"A1:A12","shift":"right"})", "C2:E10"},
      {"home.deleteCells", R"({"range":"B2:D2"})", "refused"},
      {"home.deleteCells", R"({"range":"B2:D10"})", ""},
      {"home.deleteCells", R"({"range":"B4:D5"})", "B2:D8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + c.params);
    sheets({"Sheet1"});
    change([](Workbook& b) {
      Table t;
      t.name = "T";
      t.range = R("B2:D10");
      Sheet& sh = *b.sheet_mut(0);
      for (const char* n : {"Name", "Qty", "Price"}) {
        TableColumn col;
        col.name = n;
        t.columns.push_back(col);
      }
      sh.tables.push_back(t);
      // The header cells B2:D2 get the same texts as the column names, so that table and sheet
      // agree.
      sh.set_value(1, 1, Value::text("Name"));
      sh.set_value(1, 2, Value::text("Qty"));
      sh.set_value(1, 3, Value::text("Price"));
    });
    const std::string got = outcome(c.command, c.params);
    if (std::string_view(c.table) == "refused") {
      EXPECT_EQ(got, table_refusal);
      // A refusal must leave the table where it was, not only answer with an error.
      EXPECT_EQ(sheet().tables.at(0).range.a1(), "B2:D10");
    } else {
      EXPECT_EQ(got, "null");
      EXPECT_EQ(sheet().tables.empty() ? "" : sheet().tables.at(0).range.a1(), c.table);
    }
  }
}

TEST_F(InsertCells, FeaturesInTheBandMove) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.merges = {R("B5:C6")};
    sh.comments[C("B3")] = Comment{.author = "a", .text = "in the block"};
    sh.comments[C("C8")] = Comment{.author = "a", .text = "below"};
    Chart chart;
    chart.anchor = Anchor{.cell = C("B7"), .width = 10, .height = 10};
    sh.charts.push_back(chart);
    sh.sparklines.push_back(Sparkline{.cell = C("B3"), .source = "A1:A2"});
  });
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B2:C2"})"), "null");
  // The merge and the comment in C8 move down one row with the band, but the chart keeps its
  // anchor at B7.
  EXPECT_EQ(sheet().merges.at(0).a1(), "B6:C7");
  EXPECT_TRUE(sheet().comments.contains(C("C9")));
  EXPECT_EQ(sheet().charts.at(0).anchor.cell, C("B7"));
  // Only column B moves now. The merge spans B:C, so it is partly outside the band and stays,
  // while the first comment goes on from B4 to B5.
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B2"})"), "null");
  EXPECT_EQ(sheet().merges.at(0).a1(), "B6:C7");
  EXPECT_EQ(outcome("home.deleteCells", R"({"range":"B3:C5"})"), "null");
  // The first comment had moved to B5, inside the deleted block.
  ASSERT_EQ(sheet().comments.size(), 1u);
  // The remaining comment had reached C9 and moves up by the three deleted rows to C6. The merge
  // moves likewise, from B6:C7 to B3:C4.
  EXPECT_EQ(sheet().comments.begin()->first, C("C6"));
  // The sparkline had moved from B3 to B5 like the first comment, but it is kept at B5 when the
  // block around it is deleted.
  EXPECT_EQ(sheet().sparklines.at(0).cell, C("B5"));
  EXPECT_EQ(sheet().merges.at(0).a1(), "B3:C4");
  EXPECT_EQ(sheet().charts.at(0).anchor.cell, C("B7"));
}

TEST_F(InsertCells, LockedCellsOfAProtectedSheetAreRefused) {
  put(0, "B5", "1");
  // Default protection with no permission added, and the cells keep their default lock.
  change([](Workbook& b) { b.sheet_mut(0)->protection = SheetProtection{}; });
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"B2"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(value(0, "B5"), "1");
  // Column C holds no cells below the block, so no locked cell would move and the insertion is
  // allowed in spite of the protection.
  EXPECT_EQ(outcome("home.insertCells", R"({"range":"C2"})"), "null");
}

}  // namespace
}  // namespace quorvane::test
