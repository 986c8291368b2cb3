// Making tables: the block, header detection, names, column names, refusals and the header row
// that moves the block's cells down with everything that points at them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Runs insert.table, and home.formatAsTable as a second way in, and checks the table made, the
// cells written and the wording of refusals. Without `header` the command judges the first row of
// the block: if it does not read as names, the cells move down one row and generated names go in
// above them. outcome() gives the result as JSON text or the message after "error: ", so success
// and refusal are compared the same way. Tests call sheets() to start over when an earlier table
// would be in the way.
class InsertTable : public SheetBook {
 protected:
  std::vector<std::string> column_names(std::size_t table = 0) {
    std::vector<std::string> out;
    for (const auto& c : wb().sheet(0).tables.at(table).columns) out.push_back(c.name);
    return out;
  }
  // A failed ASSERT here ends this helper but not the test that called it. The message carries the
  // command's error so the cause can be seen.
  void values(std::string_view json) {
    auto r = run("range.setValues", json);
    ASSERT_TRUE(r) << r.error().text();
  }
  // Places a bare table straight into the workbook, without columns and without the checks
  // insert.table makes, so a test can choose its name and position.
  void add_table(std::string_view name, std::string_view range) {
    change([&](Workbook& b) {
      Table t;
      // Ids follow the number of tables already on the sheet: the first gets 50, the next 51.
      t.id = 50 + static_cast<std::uint32_t>(b.sheet(0).tables.size());
      t.name = std::string(name);
      t.range = *RangeRef::parse(range);
      b.sheet_mut(0)->tables.push_back(t);
    });
  }
};

TEST_F(InsertTable, HeadersBecomeUniqueColumnNames) {
  values(R"({"range":"A1","values":[["Sales","sales",null,"Sales"],[1,2,3,4]]})");
  EXPECT_EQ(outcome("insert.table", R"({"range":"A1:D2","header":true})"), R"({"range":"A1:D2","table":"Table1"})");
  EXPECT_EQ(column_names(), (std::vector<std::string>{"Sales", "sales2", "Column3", "Sales3"}));
  // The generated name is also written into the blank header cell, so cell and column agree.
  EXPECT_EQ(cell(0, "C1"), "Column3");
  const Table& t = wb().sheet(0).tables[0];
  EXPECT_EQ(t.style, "TableStyleMedium2");
  EXPECT_TRUE(t.header_row && t.banded_rows && t.filter_button);
  EXPECT_FALSE(t.totals_row || t.banded_cols || t.first_col || t.last_col);
  // The undo step is labelled "Table", not with the command's id.
  EXPECT_EQ(doc().undo.back().label, "Table");
}

TEST_F(InsertTable, HeaderTextIsWrittenOverNumbersAndBlanks) {
  values(R"({"range":"A1","values":[[2024,null],[1,2]]})");
  // A `style` that is not text is ignored and the default style is used.
  ASSERT_TRUE(run("insert.table", R"({"range":"A1:B2","header":true,"style":7})"));
  EXPECT_EQ(column_names(), (std::vector<std::string>{"2024", "Column2"}));
  // The number 2024 has become the text "2024", since header cells hold names.
  EXPECT_TRUE(wb().sheet(0).cell(0, 0)->value.is_text());
  EXPECT_EQ(wb().sheet(0).tables[0].style, "TableStyleMedium2");

  sheets({"Sheet1"});
  // Names are given from left to right. The blank takes Column1 for its position, so the real
  // "Column1" beside it clashes and gets a 2 appended: Column12.
  values(R"({"range":"A1","values":[[null,"Column1"],[1,2]]})");
  ASSERT_TRUE(run("insert.table", R"({"range":"A1:B2","header":true})"));
  EXPECT_EQ(column_names(), (std::vector<std::string>{"Column1", "Column12"}));
}

// Without `header`, a first row of text with blank cells among it is the header row: the blanks
// are named after their position and the data stays where it is.
TEST_F(InsertTable, AFirstRowOfTextWithBlanksIsTheHeader) {
  struct Case {
    const char* values;
    const char* block;
    const char* range;
    std::vector<std::string> names;
  } cases[] = {
      {R"([["Item",null],["a",1],["b",2]])", "A1:B3", "A1:B3", {"Item", "Column2"}},
      {R"([[null,"Qty",null],["a",1,2]])", "A1:C2", "A1:C2", {"Column1", "Qty", "Column3"}},
      // A number in the first row still makes it data, and a row of names goes above it.
      {R"([["Item",2024],["a",1]])", "A1:B2", "A1:B3", {"Column1", "Column2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    // Starting over on a new sheet lets each case expect the name Table1.
    sheets({"Sheet1"});
    values(std::string(R"({"range":"A1","values":)") + c.values + "}");
    // The range in the result differs from the block when a header row was added: A1:B2 comes back
    // as A1:B3.
    EXPECT_EQ(outcome("insert.table", std::string(R"({"range":")") + c.block + R"("})"),
              std::string(R"({"range":")") + c.range + R"(","table":"Table1"})");
    EXPECT_EQ(column_names(), c.names);
  }
}

TEST_F(InsertTable, ASingleCellGetsAHeaderRowAbove) {
  put(0, "A1", "5");
  // A lone number is data, so the 5 moves to A2 and the table covers two rows.
  EXPECT_EQ(outcome("insert.table"), R"({"range":"A1:A2","table":"Table1"})");
  EXPECT_EQ(cell(0, "A1"), "Column1");
  EXPECT_EQ(cell(0, "A2"), "5");
}

TEST_F(InsertTable, TheSelectionOrItsRegionIsTheBlock) {
  values(R"({"range":"B2","values":[["a","b"],[1,2],[3,4]]})");
  // (2, 2) is C3, a single cell inside the filled block. It widens to the surrounding region
  // B2:C4, whose first row of text serves as the header.
  doc().selection = Selection::at(2, 2);
  EXPECT_EQ(outcome("insert.table"), R"({"range":"B2:C4","table":"Table1"})");
  sheets({"Sheet1"});
  // A selection of several cells is taken as it stands, even though the cells are empty.
  doc().selection = Selection::range(*RangeRef::parse("D4:E9"));
  EXPECT_EQ(outcome("home.formatAsTable", R"({"header":true})"), R"({"range":"D4:E9","table":"Table1"})");
}

TEST_F(InsertTable, NamesFollowTheTableNameRule) {
  // Refused here are cell addresses in any case or with dollar signs, a leading digit, a space and
  // an empty name. "xfd1048576" is the last cell of the sheet.
  for (const char* name : {"A1", "1st", "My Table", "", "xfd1048576", "$B$7"}) {
    JsonObject p;
    p.set("range", Json("A1:B2"));
    p.set("name", Json(name));
    p.set("header", Json(true));
    EXPECT_EQ(outcome("insert.table", Json(std::move(p)).dump()), "error: The name that you entered is not valid.")
        << name;
  }
  // A1B only starts like an address, and AB below has no row number, so both pass.
  EXPECT_EQ(outcome("insert.table", R"({"range":"A1:B2","header":true,"name":"A1B"})"),
            R"({"range":"A1:B2","table":"A1B"})");
  EXPECT_EQ(outcome("insert.table", R"({"range":"D1:E2","header":true,"name":"AB"})"),
            R"({"range":"D1:E2","table":"AB"})");
  // "ab" meets the existing AB, because names are compared ignoring case.
  EXPECT_EQ(outcome("insert.table", R"({"range":"G1:H2","header":true,"name":"ab"})"),
            "error: The name entered already exists. Enter a unique name.");
}

TEST_F(InsertTable, GeneratedNamesSkipTablesButNotDefinedNames) {
  add_table("Table1", "A1:A2");
  add_table("TABLE2", "B1:B2");
  // Table1 and TABLE2 are both taken, the second despite its capitals, so the count goes on to 3.
  EXPECT_EQ(outcome("insert.table", R"({"range":"D1:D2","header":true})"), R"({"range":"D1:D2","table":"Table3"})");
  // The empty scope is the whole workbook and 0 is the first sheet. In both cases the generated
  // Table1 meets the defined name and the command refuses instead of moving on to Table2.
  for (std::optional<std::size_t> scope : {std::optional<std::size_t>{}, std::optional<std::size_t>{0}}) {
    sheets({"Sheet1"});
    change([&](Workbook& b) { b.names.push_back(DefinedName{"table1", scope, "1"}); });
    EXPECT_EQ(outcome("insert.table", R"({"range":"A1:A2","header":true})"),
              "error: The name entered already exists. Enter a unique name.");
  }
}

TEST_F(InsertTable, RefusalsLeaveTheWorkbookAsItWas) {
  add_table("Table1", "B2:C4");
  change([](Workbook& b) {
    Formula f("1");
    f.array = *RangeRef::parse("F1:F2");
    b.sheet_mut(0)->set_cell(0, 5, Cell::with_formula(std::move(f)));
    Formula single("2");
    single.array = *RangeRef::parse("H1");
    b.sheet_mut(0)->set_cell(0, 7, Cell::with_formula(std::move(single)));
    // A value in the last row of column J, which has nowhere to go when the column moves down.
    b.sheet_mut(0)->set_value(CellRef::max_row, 9, Value::number(1));
  });
  const auto before = doc().wb;
  struct Case {
    const char* params;
    const char* error;
  };
  // E2:F3 touches F2, the second cell of the array F1:F2. A100:NTP5100 is 5,001 rows by 10,000
  // columns, 50,010,000 cells. B1:C1 without a header would push the table at B2:C4 down.
  const Case cases[] = {
      {R"({"range":"A1:B2"})", "A table can't overlap another table."},
      {R"({"range":"E2:F3"})", "Multi-cell array formulas aren't allowed in tables."},
      {R"({"range":"A100:NTP5100"})", "invalid parameters for `insert.table`: range too large"},
      {R"({"range":"B1:C1"})", "This operation isn't allowed: it would shift cells in a table on your worksheet."},
      {R"({"range":"J1:J2"})", "To prevent possible loss of data, cells can't be pushed off the end of the worksheet."},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome("insert.table", c.params), std::string("error: ") + c.error) << c.params;
  // formatAsTable passes the work on, so the message names insert.table.
  EXPECT_EQ(outcome("home.formatAsTable", R"({"range":"A100:NTP5100"})"),
            "error: invalid parameters for `insert.table`: range too large");
  // Same pointer as before: no refused command put a new workbook in place.
  EXPECT_EQ(doc().wb, before);
  EXPECT_TRUE(doc().undo.empty());
  // With its header in the first row the block above the table needs no shift; a single-cell
  // array does not refuse.
  EXPECT_EQ(outcome("insert.table", R"({"range":"B1:C1","header":true})"), R"({"range":"B1:C1","table":"Table2"})");
  EXPECT_EQ(outcome("insert.table", R"({"range":"H1:H2","header":true})"), R"({"range":"H1:H2","table":"Table3"})");
}

TEST_F(InsertTable, ExactlyFiftyMillionCellsPass) {
  // 5,000 rows by 10,000 columns is exactly the limit. The block asked for is what counts, since
  // the finished table has 5,001 rows with its added header.
  EXPECT_EQ(outcome("insert.table", R"({"range":"A1:NTP5000"})"), R"({"range":"A1:NTP5001","table":"Table1"})");
  EXPECT_EQ(wb().sheet(0).tables[0].columns.size(), 10'000u);
}

TEST_F(InsertTable, APictureInTheLastRowRefusesTheHeaderRow) {
  change([](Workbook& b) {
    // A picture is content even though the cell has no value, so it must not be pushed off the
    // sheet.
    b.sheet_mut(0)->set_picture(CellRef::max_row, 0, std::make_shared<const CellPicture>());
  });
  EXPECT_EQ(outcome("insert.table", R"({"range":"A1:A2"})"),
            "error: To prevent possible loss of data, cells can't be pushed off the end of the worksheet.");
  // A style alone in the last row does not count.
  sheets({"Sheet1"});
  change([](Workbook& b) { b.sheet_mut(0)->set_style(CellRef::max_row, 0, 1); });
  EXPECT_TRUE(run("insert.table", R"({"range":"A1:A2"})"));
}

TEST_F(InsertTable, TheHeaderRowCarriesWhatPointsAtTheMovedCells) {
  sheets({"Sheet1", "Other"});
  values(R"({"range":"A2","values":[[3],[4]]})");
  // B5 lies outside the moved column: the formula stays in its cell and just its reference follows
  // A2 to A3.
  put(0, "B5", "=A2*2");
  put(1, "A1", "=SUM(Sheet1!A2:A3)");
  put(0, "C1", "=A2");
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    // This merge lies wholly in column A and moves down a row.
    sh.merges.push_back(*RangeRef::parse("A6:A7"));
    sh.merges.push_back(*RangeRef::parse("A9:B9"));
    sh.comments[*CellRef::parse("A3")] = Comment{.author = "me", .text = "note"};
    sh.hyperlinks[*CellRef::parse("A4")] = Hyperlink{.target = "https://example.com"};
    sh.cond_formats.push_back(CondFormat{.ranges = {*RangeRef::parse("A2:A3")}, .rule = CfRule::Blanks{}});
    sh.images.push_back(Image{.id = 1, .anchor = Anchor{.cell = *CellRef::parse("A5")}});
    sh.shapes.push_back(Shape{.id = 2, .anchor = Anchor{.cell = *CellRef::parse("B5")}});
    b.names.push_back(DefinedName{"pair", std::nullopt, "Sheet1!$A$2:$A$3"});
  });
  const std::string value_before = value(0, "B5");
  // The 3 in A2 marks the first row as data, so column A moves down from row 2 and the names go
  // into A2.
  ASSERT_TRUE(run("insert.table", R"({"range":"A2:A3"})"));
  const Sheet& sh = wb().sheet(0);
  EXPECT_EQ(cell(0, "A2"), "Column1");
  EXPECT_EQ(cell(0, "A3"), "3");
  EXPECT_EQ(cell(0, "B5"), "=A3*2");
  // The formula now reads A3, which holds the same 3, so the result stays 6.
  EXPECT_EQ(value(0, "B5"), value_before);
  EXPECT_EQ(cell(0, "C1"), "=A3");
  EXPECT_EQ(cell(1, "A1"), "=SUM(Sheet1!A3:A4)");
  EXPECT_EQ(wb().names[0].formula, "Sheet1!$A$3:$A$4");
  EXPECT_EQ(sh.merges[0], *RangeRef::parse("A7:A8"));
  EXPECT_EQ(sh.merges[1], *RangeRef::parse("A9:B9"));  // reaches outside the moved columns
  EXPECT_TRUE(sh.comments.contains(*CellRef::parse("A4")));
  EXPECT_TRUE(sh.hyperlinks.contains(*CellRef::parse("A5")));
  EXPECT_EQ(sh.cond_formats[0].ranges[0], *RangeRef::parse("A3:A4"));
  EXPECT_EQ(sh.images[0].anchor.cell, *CellRef::parse("A6"));
  // The shape sits in column B and keeps its place, while the image in column A moved from A5 to
  // A6.
  EXPECT_EQ(sh.shapes[0].anchor.cell, *CellRef::parse("B5"));
  EXPECT_EQ(sh.tables[0].range, *RangeRef::parse("A2:A4"));
}

TEST_F(InsertTable, AnArrayAcrossTheMovedColumnsRefuses) {
  change([](Workbook& b) {
    Formula f("1");
    // The array spans A and B but just column A would move, which would tear it apart.
    f.array = *RangeRef::parse("A5:B5");
    b.sheet_mut(0)->set_cell(4, 0, Cell::with_formula(std::move(f)));
  });
  EXPECT_EQ(outcome("insert.table", R"({"range":"A1:A2"})"), "error: You can't change part of an array.");
}

TEST_F(InsertTable, AnArrayInsideTheMovedColumnsMovesWhole) {
  change([](Workbook& b) {
    Formula f("1");
    f.array = *RangeRef::parse("A5:A6");
    b.sheet_mut(0)->set_cell(4, 0, Cell::with_formula(std::move(f)));
  });
  ASSERT_TRUE(run("insert.table", R"({"range":"A1:A2"})"));
  // (5, 0) is A6, one row below where the formula was placed.
  const Cell* moved = wb().sheet(0).cell(5, 0);
  ASSERT_TRUE(moved && moved->formula);
  // The array range recorded in the formula has to move along with the cell, or it would still
  // name A5:A6.
  EXPECT_EQ(moved->formula->array, *RangeRef::parse("A6:A7"));
}

}  // namespace
}  // namespace quorvane::test
