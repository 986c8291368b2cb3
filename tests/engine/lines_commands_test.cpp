// Inserting and deleting whole rows and columns through the bus: which lines are meant, the
// refusals, line entries, formulas, chart series and the clipboard.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class Lines : public SheetBook {
 protected:
  // Values 1..n down column A.
  void column_a(int n) {
    change([&](Workbook& b) {
      for (int i = 0; i < n; ++i) b.sheet_mut(0)->set_value(std::uint32_t(i), 0, Value::number(i + 1));
    });
  }
  // The rows of column A that hold a value, one-based.
  std::vector<int> rows_with_values() {
    // The cells come in the store's own order and are not sorted here; the expected lists count on
    // it running down the column.
    std::vector<int> out;
    wb().sheet(0).cells.for_each([&](CellRef at, const Cell&) {
      if (at.col == 0) out.push_back(int(at.row) + 1);
    });
    return out;
  }
};

TEST_F(Lines, WhichLinesAreMeant) {
  struct Case {
    const char* what;
    const char* params;
    std::vector<int> rows;  // where the values 1..5 of A1:A5 end up
  };
  // The first line of the span says where the blank lines go and its length how many. Rows 3 to 5
  // give three blanks at row 3, so 3, 4, 5 land on 6, 7, 8; with `count` 2, rows 1:3 give only two
  // blanks at row 1 and the values land on 3 to 7.
  const Case cases[] = {
      {"selection B3:C5", "{}", {1, 2, 6, 7, 8}},
      {"selection with count 1", R"({"count":1})", {1, 2, 4, 5, 6}},
      {"count 0 counts as 1", R"({"count":0})", {1, 2, 4, 5, 6}},
      {"rows as a number is ignored", R"({"rows":4})", {1, 2, 6, 7, 8}},
      {"rows text", R"({"rows":"2:2"})", {1, 3, 4, 5, 6}},
      {"range text", R"({"range":"A4:B4"})", {1, 2, 3, 5, 6}},
      {"rows wins over range", R"({"rows":"$5:$5","range":"1:1"})", {1, 2, 3, 4, 6}},
      {"count replaces the span", R"({"rows":"1:3","count":2})", {3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The book is set up again for each case, as the expected rows count from A1:A5 without the
    // blanks of earlier cases.
    sheets({"Sheet1"});
    column_a(5);
    doc().selection = Selection::range(*RangeRef::parse("B3:C5"));
    EXPECT_EQ(outcome("home.insertRows", c.params), "null");
    EXPECT_EQ(rows_with_values(), c.rows);
  }
}

TEST_F(Lines, BadLineTextsAreRefused) {
  column_a(3);
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"abc"})"), "error: invalid parameters for `rows`: not a range: abc");
  // The message names `rows` even though the bad text came in `range`.
  EXPECT_EQ(outcome("home.insertRows", R"({"range":"abc"})"), "error: invalid parameters for `rows`: not a range: abc");
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"B1:"})"), "error: invalid parameters for `cols`: not a range: B1:");
  EXPECT_EQ(rows_with_values(), (std::vector<int>{1, 2, 3}));
  // Filling column A through `change` leaves no undo step, so an empty list shows that the refused
  // commands added none.
  EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Lines, FormulasFollowAndTheStepIsUndoable) {
  column_a(10);
  put(0, "B1", "=SUM(A1:A10)");
  put(0, "B2", "=SUM(A3:A5)");
  put(0, "C1", "=A$7*2");
  // Rows 3, 4 and 5 go, so the sum falls from 55 to 55 - 12 = 43. B2's area lies wholly in the
  // deleted rows and has nothing left to point at, and A$7 moves up three in spite of its dollar
  // sign.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"3:5"})"), "null");
  EXPECT_EQ(cell(0, "B1"), "=SUM(A1:A7)");
  EXPECT_EQ(value(0, "B1"), "43");
  EXPECT_EQ(cell(0, "B2"), "=SUM(#REF!)");
  EXPECT_EQ(cell(0, "C1"), "=A$4*2");
  EXPECT_EQ(value(0, "C1"), "14");
  EXPECT_EQ(doc().undo.back().label, "Delete Sheet Rows");
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"A:A"})"), "null");
  EXPECT_EQ(cell(0, "C1"), "=SUM(B1:B7)");
  EXPECT_EQ(doc().undo.back().label, "Insert Sheet Columns");
  EXPECT_EQ(outcome("edit.undo"), R"({"undone":"Insert Sheet Columns"})");
  EXPECT_EQ(outcome("edit.undo"), R"({"undone":"Delete Sheet Rows"})");
  EXPECT_EQ(cell(0, "B2"), "=SUM(A3:A5)");
}

TEST_F(Lines, OtherSheetsAndNamesFollowTheEditedSheet) {
  sheets({"Sheet1", "Data"});
  put(1, "A5", "7");
  put(0, "A1", "=Data!A5+A5");
  change([](Workbook& b) { b.names.push_back(DefinedName{"point", std::nullopt, "Data!$A$5"}); });
  // Two lines inserted above row 5 of Data move its A5 to A7. The bare A5 in the same formula
  // means Sheet1, which is not edited, and stays.
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"2:3","sheet":"Data"})"), "null");
  EXPECT_EQ(cell(0, "A1"), "=Data!A7+A5");
  EXPECT_EQ(wb().names[0].formula, "Data!$A$7");
  EXPECT_EQ(value(1, "A7"), "7");
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:1","sheet":"Nope"})"),
            "error: invalid parameters for `sheet`: no sheet named `Nope`");
}

TEST_F(Lines, InsertedLinesCopyTheEntryBefore) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.rows[3] = LineInfo{.size = 30.0f, .hidden = true, .outline = 2, .collapsed = true, .style = 0, .custom = true};
    sh.rows[0] = LineInfo{.size = 40.0f};
  });
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"5:6"})"), "null");
  const LineMap& rows = wb().sheet(0).rows;
  for (std::uint32_t r : {4u, 5u}) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(rows.contains(r));
    // Size, style and the custom flag come from row 4; hidden, outline and collapsed do not, so
    // rows inserted under a hidden one are visible.
    EXPECT_EQ(rows.at(r), (LineInfo{.size = 30.0f, .style = 0, .custom = true}));
  }
  EXPECT_TRUE(rows.at(3).hidden);
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:1"})"), "null");
  EXPECT_FALSE(rows.empty());
  // No line comes before row 1 to copy from, so the new row gets no entry and the old first entry
  // moves to index 1.
  EXPECT_FALSE(wb().sheet(0).rows.contains(0));
  EXPECT_EQ(wb().sheet(0).rows.at(1).size, 40.0f);
}

TEST_F(Lines, InsertionNeverPushesContentOffTheSheet) {
  const std::string refused = "error: To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet.";
  put(0, "C20", "x");
  // The sheet ends at row 1048576. From row 20, x would land on 20 + 1048557 = 1048577, one too
  // far, while a count of 1048556 puts it exactly on the last row. The huge count at row 21 passes
  // because no content lies there or below.
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"20:20","count":1048557})"), refused);
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"21:21","count":4294967295})"), "null");
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"20:20","count":1048556})"), "null");
  EXPECT_EQ(value(0, "C1048576"), "x");
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:1"})"), refused);
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"A:A","count":16381})"), "null");
  EXPECT_EQ(value(0, "XFD1048576"), "x");
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"A:B"})"), refused);
  // A style-only cell counts as content.
  sheets({"Sheet1"});
  change([](Workbook& b) {
    const StyleId bold = b.styles.derive(0, [](Style& st) { st.font.bold = true; });
    b.sheet_mut(0)->set_style(5, 16383, bold);
  });
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"C:C"})"), refused);
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"3:3"})"), "null");
}

TEST_F(Lines, DeletingPastTheEdgeStopsAtTheLastLine) {
  put(0, "A1048575", "a");
  put(0, "A1048576", "b");
  put(0, "A1", "=COUNTA(A1048575:A1048576)");
  // Ten lines from row 1048575 would run past the end, so just the last two are deleted, and the
  // formula's whole area goes with them.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"1048575:1048575","count":10})"), "null");
  EXPECT_EQ(value(0, "A1048575"), "");
  EXPECT_EQ(value(0, "A1048576"), "");
  EXPECT_EQ(cell(0, "A1"), "=COUNTA(#REF!)");
}

TEST_F(Lines, ProtectedSheets) {
  const std::string refused = "error: The cell or chart you're trying to change is on a protected sheet.";
  put(0, "B2", "1");
  change([](Workbook& b) { b.sheet_mut(0)->protection = SheetProtection{}; });
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:1"})"), refused);
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"1:1"})"), refused);

  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.protection->insert_columns = true;
    sh.protection->delete_rows = true;
  });
  // Locked cells may move out of the way of inserted columns.
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"A:A"})"), "null");
  EXPECT_EQ(value(0, "C2"), "1");
  // A row without an entry has style 0, which is locked.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"4:4"})"), refused);
  change([](Workbook& b) {
    const StyleId open = b.styles.derive(0, [](Style& st) { st.protection.locked = false; });
    Sheet& sh = *b.sheet_mut(0);
    sh.rows[3] = LineInfo{.style = open};
    sh.rows[1] = LineInfo{.style = open};
  });
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"4:4"})"), "null");
  // One locked row is enough to refuse the whole span: row 3 has no entry.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"3:4"})"), refused);
  // Row 2 is unlocked, but its cell C2 still has the locked style.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"2:2"})"), refused);
  change([](Workbook& b) { b.sheet_mut(0)->set_style(1, 2, b.sheet(0).rows.at(1).style.value()); });
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"2:2"})"), "null");
  EXPECT_EQ(value(0, "C2"), "");
}

TEST_F(Lines, ChartSeriesAndSparklineSourcesFollow) {
  sheets({"Sheet1", "Other"});
  change([](Workbook& b) {
    Chart chart;
    chart.series.push_back(Series{.name = "Sheet1!$B$1", .categories = "Sheet1!$A$2:$A$9", .values = "Sheet1!$B$2:$B$9",
                                  .bubble_sizes = "Sheet1!$C$2:$C$9"});
    chart.series.push_back(Series{.values = "Other!$B$2:$B$9"});
    b.sheet_mut(1)->charts.push_back(chart);
    b.sheet_mut(0)->sparklines.push_back(Sparkline{.cell = CellRef{0, 10}, .source = "B3:B5"});
  });
  // The chart sits on Other but reads Sheet1, and its references follow the sheet they name: 2 to
  // 9 loses three rows and becomes 2 to 6. The sparkline's source lies wholly in the deleted rows.
  EXPECT_EQ(outcome("home.deleteRows", R"({"rows":"3:5"})"), "null");
  const Series& s = wb().sheet(1).charts[0].series[0];
  EXPECT_EQ(s.values, "Sheet1!$B$2:$B$6");
  EXPECT_EQ(s.categories, "Sheet1!$A$2:$A$6");
  EXPECT_EQ(s.name, "Sheet1!$B$1");
  EXPECT_EQ(s.bubble_sizes, "Sheet1!$C$2:$C$6");
  EXPECT_EQ(wb().sheet(1).charts[0].series[1].values, "Other!$B$2:$B$9");
  EXPECT_EQ(wb().sheet(0).sparklines[0].source, "#REF!");
}

TEST_F(Lines, ClipboardEmptiedOnlyWhenCopiedFromThisDocument) {
  put(0, "A1", "1");
  s.clipboard = Clipboard{.snapshot = doc().wb, .doc_id = doc().uid};
  // A refused command must leave the clipboard alone; a successful edit empties it, and only when
  // its `doc_id` is this document's `uid`.
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"abc"})").substr(0, 6), "error:");
  EXPECT_TRUE(s.clipboard.has_value());
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:1"})"), "null");
  EXPECT_FALSE(s.clipboard.has_value());
  s.clipboard = Clipboard{.snapshot = doc().wb, .doc_id = doc().uid + 1000};
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"A:A"})"), "null");
  EXPECT_TRUE(s.clipboard.has_value());
}

}  // namespace
}  // namespace quorvane::test
