// Changing tables: style options, style name, total row and functions, rename, conversion.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tables/table_look.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class TableEdit : public SheetBook {
 protected:
  // Sales, sales2, Column3, Sales3 over A1:D3 with two data rows: Table1.
  void SetUp() override {
    SheetBook::SetUp();
    // Names are made unique from left to right, ignoring case: "sales" clashes with "Sales" and
    // becomes sales2, the null becomes Column3, and the last "Sales" becomes Sales3 because 2 is
    // taken. Column D holds 4 and 8, which is where the totals of 12 below come from.
    ASSERT_TRUE(run("range.setValues", R"({"range":"A1","values":[["Sales","sales",null,"Sales"],[1,2,3,4],[5,6,7,8]]})"));
    ASSERT_TRUE(run("insert.table", R"({"range":"A1:D3","header":true})"));
  }
  // Looks the table up anew on each call, so a check after a command reads the current workbook.
  // at(0) throws when the sheet has no table.
  const Table& table(std::size_t sheet = 0) { return wb().sheet(sheet).tables.at(0); }
};

TEST_F(TableEdit, TotalRowWritesLabelRemovedCellsAndSubtotals) {
  // Rows and columns count from 0 here, so (3, 1) is B4, in the row just below the table.
  change([](Workbook& b) { b.sheet_mut(0)->set_style(3, 1, 1); });
  // Without `on` the command toggles. The range grows by one row, the first column gets the label
  // and the last column gets a sum.
  EXPECT_EQ(outcome("table.totalRow"), "null");
  EXPECT_EQ(table().range, *RangeRef::parse("A1:D4"));
  EXPECT_EQ(cell(0, "A4"), "Total");
  EXPECT_EQ(wb().sheet(0).cell(3, 1), nullptr);  // a style alone does not block; the cell is removed
  // 109 is the SUBTOTAL code for a sum that leaves out manually hidden rows.
  EXPECT_EQ(cell(0, "D4"), "=SUBTOTAL(109,Table1[Sales3])");
  EXPECT_EQ(value(0, "D4"), "12");
  // Asking for the state it has changes nothing.
  const auto before = doc().wb;
  ASSERT_TRUE(run("table.totalRow", R"({"on":true})"));
  // doc().wb is a shared pointer, so this compares identity: the same snapshot is still in place,
  // not an equal copy of it.
  EXPECT_EQ(doc().wb, before);

  // The column name is matched ignoring case, so "SALES" finds Sales. The average replaces the
  // "Total" label in A4.
  ASSERT_TRUE(run("table.totalFunction", R"({"column":"SALES","function":"average"})"));
  // This toggles the row off: the range shrinks back and the total cells are removed, not just
  // emptied.
  ASSERT_TRUE(run("table.totalRow"));
  EXPECT_EQ(table().range, *RangeRef::parse("A1:D3"));
  EXPECT_EQ(wb().sheet(0).cell(3, 0), nullptr);
  EXPECT_EQ(wb().sheet(0).cell(3, 3), nullptr);
  // The functions outlive the removed row. Switching it on again brings back the average (code
  // 101) in A4, where the first time it wrote "Total".
  ASSERT_TRUE(run("table.totalRow"));
  EXPECT_EQ(cell(0, "A4"), "=SUBTOTAL(101,Table1[Sales])");
  EXPECT_EQ(cell(0, "D4"), "=SUBTOTAL(109,Table1[Sales3])");
}

TEST_F(TableEdit, TotalFunctionWords) {
  ASSERT_TRUE(run("table.totalRow"));
  struct Case {
    const char* function;
    const char* formula;
  };
  // "Sum" shows that case is ignored, and after the unknown word "median" the cell holds the sum
  // formula. countNums maps to 102, which counts numbers, and count to 103, which counts non-empty
  // cells. "none" leaves the cell empty.
  for (const Case c : {Case{"Sum", "=SUBTOTAL(109,Table1[sales2])"}, Case{"median", "=SUBTOTAL(109,Table1[sales2])"},
                       Case{"countNums", "=SUBTOTAL(102,Table1[sales2])"}, Case{"count", "=SUBTOTAL(103,Table1[sales2])"},
                       Case{"none", ""}}) {
    // The JSON is put together by hand, which works because none of these words needs escaping.
    ASSERT_TRUE(run("table.totalFunction", std::string(R"({"column":"sales2","function":")") + c.function + "\"}"));
    EXPECT_EQ(cell(0, "B4"), c.formula) << c.function;
  }
  // Leaving `column` out is a parameter error, unlike naming a column the table lacks.
  EXPECT_EQ(outcome("table.totalFunction", R"({"function":"sum"})"),
            "error: invalid parameters for `table.totalFunction`: missing `column`");
  // A column that is not there changes nothing and is no error.
  EXPECT_EQ(outcome("table.totalFunction", R"({"column":"Nope"})"), "null");
}

TEST_F(TableEdit, TheRowBelowMustBeEmptyForATotalRow) {
  // One filled cell anywhere under the table's columns is enough to refuse; C4 is neither the
  // label's cell nor the sum's.
  put(0, "C4", "keep me");
  const auto before = doc().wb;
  EXPECT_EQ(outcome("table.totalRow"), "error: The total row needs an empty row below the table.");
  EXPECT_EQ(doc().wb, before);
  EXPECT_EQ(cell(0, "C4"), "keep me");

  sheets({"Sheet1"});
  // This table ends at row 1048576, the last of the sheet, so there is no row below it and the
  // same refusal applies.
  ASSERT_TRUE(run("insert.table", R"({"range":"A1048575:B1048576","header":true})"));
  EXPECT_EQ(outcome("table.totalRow", R"({"table":"Table1"})"),
            "error: The total row needs an empty row below the table.");
}

TEST_F(TableEdit, ColumnNamesAreEscapedInTotals) {
  // Typing into a header cell renames the column, as the next check shows.
  ASSERT_TRUE(run("cell.set", R"({"cell":"D1","input":"Q[1]"})"));
  EXPECT_EQ(table().columns[3].name, "Q[1]");
  ASSERT_TRUE(run("table.totalRow"));
  // Square brackets delimit names in structured references, so those inside a name are escaped
  // with an apostrophe: Q[1] is written Q'[1']. The value check below proves that the escaped name
  // still resolves, 4 + 8 = 12.
  EXPECT_EQ(cell(0, "D4"), "=SUBTOTAL(109,Table1[Q'[1']])");
  EXPECT_EQ(value(0, "D4"), "12");
}

TEST_F(TableEdit, OptionsToggleOrTakeOn) {
  // A new table has banded rows on, so the first toggle turns them off.
  EXPECT_EQ(outcome("table.bandedRows"), "null");
  EXPECT_FALSE(table().banded_rows);
  ASSERT_TRUE(run("table.bandedColumns", R"({"on":true})"));
  // A string in `on` is not refused; first_col was false and ends up true.
  ASSERT_TRUE(run("table.firstColumn", R"({"on":"yes"})"));
  ASSERT_TRUE(run("table.lastColumn"));
  EXPECT_TRUE(table().banded_cols && table().first_col && table().last_col);
  // A filter entry and a hidden second row stand in for an applied filter, to show what the next
  // command clears and what it keeps.
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    sh.tables[0].filter.push_back(FilterEntry{});
    sh.rows[1].hidden = true;
  });
  // Switching this off drops the filter button and the filter entries. The header_row flag, the
  // range and the hidden row stay as they were. The table is found by name whatever its case.
  ASSERT_TRUE(run("table.headerRow", R"({"table":"table1","on":false})"));
  EXPECT_FALSE(table().filter_button);
  EXPECT_TRUE(table().header_row);
  EXPECT_TRUE(table().filter.empty());
  EXPECT_TRUE(wb().sheet(0).is_row_hidden(1));
  EXPECT_EQ(table().range, *RangeRef::parse("A1:D3"));
  // The style name is stored as given, without a check against known styles; leaving it out
  // returns to the default.
  ASSERT_TRUE(run("table.style", R"({"style":"Fancy"})"));
  EXPECT_EQ(table().style, "Fancy");
  ASSERT_TRUE(run("table.style"));
  EXPECT_EQ(table().style, "TableStyleMedium2");
}

TEST_F(TableEdit, FindingTheTable) {
  // Position (10, 10) is K11, well outside A1:D3, so the selection leads to no table.
  doc().selection = Selection::at(10, 10);
  EXPECT_EQ(outcome("table.bandedRows"), "error: command `table` is not available right now: select a cell in a table");
  // A `table` that is not text counts as absent, so the lookup falls back to the selection and
  // fails there. A name that matches no table gets an error of its own.
  EXPECT_EQ(outcome("table.bandedRows", R"({"table":7})"),
            "error: command `table` is not available right now: select a cell in a table");
  EXPECT_EQ(outcome("table.bandedRows", R"({"table":"Nope"})"), "error: invalid parameters for `table`: no table named `Nope`");
  EXPECT_EQ(outcome("table.convertToRange"), "error: command `table` is not available right now: select a cell in a table");
}

TEST_F(TableEdit, RenameCarriesEveryFormula) {
  sheets({"Sheet1", "Other"});
  ASSERT_TRUE(run("range.setValues", R"({"range":"A1","values":[["Amount"],[1],[2]]})"));
  ASSERT_TRUE(run("insert.table", R"({"range":"A1:A3","header":true,"name":"Sales"})"));
  put(1, "A1", "=SUM(Sales[Amount])");
  // A bare table name in another case must be rewritten too, and it takes the new spelling.
  put(1, "A2", "=ROWS(SALES)");
  put(1, "A3", "=SUM(Other1[x])");
  change([](Workbook& b) {
    b.names.push_back(DefinedName{"total", std::nullopt, "SUM(Sales[Amount])"});
    Sheet& other = *b.sheet_mut(1);
    // The closing parenthesis is missing, so this is held as unparsed text. The rename leaves it
    // alone, as the check on A5 shows.
    other.set_cell(4, 0, Cell::with_formula(Formula::unparsed("SUM(Sales[Amount]")));
    other.cond_formats.push_back(CondFormat{.ranges = {RangeRef::cell(CellRef{})},
                                            .rule = CfRule::Expression{.formula = "A1>SUM(Sales[Amount])"}});
    Validation v;
    v.ranges = {RangeRef::cell(CellRef{})};
    v.kind = ValidationKind::List;
    // The leading equals sign makes this list source a formula, so the rename reaches into it.
    v.f1 = "=Sales[Amount]";
    other.validations.push_back(v);
    v.f1 = "Sales,Costs";  // items written out are text
    other.validations.push_back(v);
    other.slicers.push_back(Slicer{.id = 9, .table = "sales", .column = "Amount"});
  });
  EXPECT_EQ(outcome("table.rename", R"({"table":"sales","name":"Revenue"})"), "null");
  EXPECT_EQ(table().name, "Revenue");
  EXPECT_EQ(cell(1, "A1"), "=SUM(Revenue[Amount])");
  // 1 + 2 = 3 shows that the rewritten formula still resolves to the renamed table.
  EXPECT_EQ(value(1, "A1"), "3");
  EXPECT_EQ(cell(1, "A2"), "=ROWS(Revenue)");
  EXPECT_EQ(cell(1, "A3"), "=SUM(Other1[x])");
  EXPECT_EQ(cell(1, "A5"), "=SUM(Sales[Amount]");
  EXPECT_EQ(wb().names[0].formula, "SUM(Revenue[Amount])");
  const Sheet& other = wb().sheet(1);
  EXPECT_EQ(std::get<CfRule::Expression>(other.cond_formats[0].rule.variant()).formula, "A1>SUM(Revenue[Amount])");
  EXPECT_EQ(other.validations[0].f1, "=Revenue[Amount]");
  EXPECT_EQ(other.validations[1].f1, "Sales,Costs");
  EXPECT_EQ(other.slicers[0].table, "Revenue");
}

TEST_F(TableEdit, RenameChecksTheName) {
  ASSERT_TRUE(run("range.setValues", R"({"range":"G1","values":[["x"],[1]]})"));
  // This second table gets the generated name Table2, which the rename to "table2" then runs into.
  ASSERT_TRUE(run("insert.table", R"({"range":"G1:G2","header":true})"));
  change([](Workbook& b) { b.names.push_back(DefinedName{"Budget", std::nullopt, "1"}); });
  EXPECT_EQ(outcome("table.rename", R"({"table":"Table1","name":"table2"})"),
            "error: The name entered already exists. Enter a unique name.");
  EXPECT_EQ(outcome("table.rename", R"({"table":"Table1","name":"My Table"})"),
            "error: The name that you entered is not valid.");
  EXPECT_EQ(outcome("table.rename", R"({"table":"Table1"})"), "error: invalid parameters for `table.rename`: missing `name`");
  // A change of case alone is allowed: the table's own name does not count as a duplicate.
  EXPECT_EQ(outcome("table.rename", R"({"table":"Table1","name":"TABLE1"})"), "null");
  // A defined name does not block a rename, whereas insert.table refuses when its generated name
  // meets one.
  EXPECT_EQ(outcome("table.rename", R"({"table":"Table1","name":"Budget"})"), "null");
  EXPECT_EQ(table().name, "Budget");
}

TEST_F(TableEdit, ConversionKeepsValuesAndLooks) {
  put(0, "F1", "=SUM(Table1[Sales])");
  put(0, "F2", "=Table1[[#Headers],[Sales3]]");
  // Emptying C2 leaves a data cell whose look comes from the table alone, so conversion has to
  // store a style there.
  put(0, "C2", "");
  change([](Workbook& b) {
    b.names.push_back(DefinedName{"firsts", std::nullopt, "Table1[Sales]"});
    b.sheet_mut(0)->cond_formats.push_back(CondFormat{.ranges = {*RangeRef::parse("F1")},
                                                      .rule = CfRule::Expression{.formula = "F1>SUM(Table1[Sales])"}});
  });
  ASSERT_TRUE(run("table.totalRow"));
  const std::string sum = value(0, "F1");
  // The looks are taken before conversion, since the table they derive from is gone afterwards.
  // The loop near the end walks rows and columns in the same order, so k matches.
  std::vector<Style> looks;
  for (std::uint32_t row = 0; row <= 3; ++row)
    for (std::uint32_t col = 0; col <= 3; ++col) looks.push_back(tables::table_cell_style(wb(), 0, table(), row, col));
  EXPECT_EQ(outcome("table.convertToRange", R"({"table":"Table1"})"), "null");
  EXPECT_TRUE(wb().sheet(0).tables.empty());
  // A column reference becomes an absolute range over the data rows 2 to 3, without the header or
  // the total row. On the table's own sheet it carries no sheet name, while the defined name below
  // does.
  EXPECT_EQ(cell(0, "F1"), "=SUM($A$2:$A$3)");
  EXPECT_EQ(value(0, "F1"), sum);
  EXPECT_EQ(cell(0, "F2"), "=$D$1");
  EXPECT_EQ(wb().names[0].formula, "Sheet1!$A$2:$A$3");
  EXPECT_EQ(std::get<CfRule::Expression>(wb().sheet(0).cond_formats[0].rule.variant()).formula, "F1>SUM($A$2:$A$3)");
  EXPECT_EQ(value(0, "F2"), "Sales3");
  EXPECT_EQ(cell(0, "D4"), "=SUBTOTAL(109,$D$2:$D$3)");
  EXPECT_EQ(value(0, "D4"), "12");
  std::size_t k = 0;
  for (std::uint32_t row = 0; row <= 3; ++row)
    for (std::uint32_t col = 0; col <= 3; ++col, ++k)
      EXPECT_EQ(wb().styles.get(wb().sheet(0).style_id(row, col)), looks[k]) << row << "," << col;
  // The empty banded cell C2 holds the band fill as its own style.
  ASSERT_NE(wb().sheet(0).cell(1, 2), nullptr);
  EXPECT_EQ(wb().styles.get(wb().sheet(0).cell(1, 2)->style).fill.pattern(), PatternType::Solid);
  // The empty total cell B4 keeps the total row's look as a stored style of its own.
  ASSERT_NE(wb().sheet(0).cell(3, 1), nullptr);
  EXPECT_TRUE(wb().styles.get(wb().sheet(0).cell(3, 1)->style).font.bold);
}

TEST_F(TableEdit, ThisRowReferencesBecomeTheRowsCells) {
  put(0, "E2", "=1");
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    // The range, the column list and the header text are widened together so that they agree on
    // the fifth column.
    sh.tables[0].range = *RangeRef::parse("A1:E3");
    sh.tables[0].columns.push_back(TableColumn{.name = "Calc"});
    sh.set_value(0, 4, Value::text("Calc"));
  });
  // [@Sales] leaves the table name out and relies on the cell lying inside the table; E3 uses the
  // long form. Row 3 holds 5 under Sales, giving 50.
  put(0, "E2", "=[@Sales]*10");
  put(0, "E3", "=Table1[@Sales]*10");
  EXPECT_EQ(value(0, "E3"), "50");
  ASSERT_TRUE(run("table.convertToRange"));
  // Each reference turns into the cell of its own row, A2 for E2 and A3 for E3.
  EXPECT_EQ(cell(0, "E2"), "=$A$2*10");
  EXPECT_EQ(cell(0, "E3"), "=$A$3*10");
  EXPECT_EQ(value(0, "E3"), "50");
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

// A fixture of its own, so the sheet starts without the Table1 that TableEdit sets up.
class TableConvertLarge : public SheetBook {};

TEST_F(TableConvertLarge, AWholeColumnTableIsStyledDownToItsData) {
  change([](Workbook& b) {
    Sheet& sh = *b.sheet_mut(0);
    Table t;
    t.id = 1;
    t.name = "Whole";
    // The range covers 26 columns down to the last row of the sheet; storing a style in each
    // banded cell would fill half of it.
    t.range = RangeRef(0, 0, CellRef::max_row, 25);
    t.style = "TableStyleMedium2";
    for (std::uint32_t c = 0; c < 26; ++c) {
      t.columns.push_back(TableColumn{.name = "C" + std::to_string(c + 1)});
      sh.set_value(0, c, Value::text("C" + std::to_string(c + 1)));
      sh.set_value(1, c, Value::number(c));
    }
    // A4 is the last cell with data, so styling has to stop at that row.
    sh.set_value(3, 0, Value::number(1));
    sh.tables.push_back(t);
  });
  ASSERT_TRUE(run("table.convertToRange", R"({"table":"Whole"})"));
  const Sheet& sh = wb().sheet(0);
  EXPECT_TRUE(sh.tables.empty());
  // The banded rows down to the last data row hold their band, empty cells too; the rows
  // between bands look as before and stay unstored, and so does everything below the data.
  EXPECT_NE(sh.cell(3, 5), nullptr);
  EXPECT_EQ(sh.cell(2, 5), nullptr);
  // The stored rows are the header, row 2 and row 4 with 26 cells each, 78 in total. Row 4 had one
  // value, and its other 25 cells are there for the band.
  EXPECT_EQ(sh.cells.len(), 3u * 26u);
  EXPECT_EQ(sh.cell(5, 0), nullptr);
}

}  // namespace
}  // namespace quorvane::test
