// Data tables: the three modes, static results, undo, and the refusals.
#include <string>

#include <gtest/gtest.h>

#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

class DataTable : public whatif_testing::WhatIfFixture {
 protected:
  // A one-variable column table in D1:E4: inputs 1, 2, 3 down D2:D4, the formula =B1 at E1.
  void column_table() {
    set("B1", "=A1*2");
    for (const char* c : {"D2", "D3", "D4"}) set(c, std::string(1, c[1] - 1));
    set("E1", "=B1");
  }
};

TEST_F(DataTable, ColumnModeWritesConstantsAndUndoes) {
  column_table();
  EXPECT_EQ(run("data.dataTable", R"({"range":"D1:E4","columnInput":"A1"})"),
            R"({"cells":3,"mode":"column","range":"E2:E4","static":true})");
  EXPECT_EQ(block("E2:E4"), "2;4;6");
  EXPECT_EQ(input("E3"), "4");
  EXPECT_EQ(input("A1"), "");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Data Table"})");
  EXPECT_EQ(block("E2:E4"), ";;");
}

TEST_F(DataTable, ManualModeAndAnEmptyRowInput) {
  column_table();
  manual();
  EXPECT_EQ(run("data.dataTable", R"({"range":"D1:E4","rowInput":"","columnInput":"$A$1"})"),
            R"({"cells":3,"mode":"column","range":"E2:E4","static":true})");
  EXPECT_EQ(block("E2:E4"), "2;4;6");
}

TEST_F(DataTable, RowAndTwoVariableModes) {
  set("B1", "=A1*10+A2");
  // Row mode: inputs across B4:D4, results of the left edge A5:A6.
  set("A5", "=B1");
  set("A6", "=B1+1");
  for (const char* c : {"B4", "C4", "D4"}) set(c, std::string(1, c[0] - 'A' + '0'));
  EXPECT_EQ(run("data.dataTable", R"({"range":"A4:D6","rowInput":"A1"})"),
            R"({"cells":6,"mode":"row","range":"B5:D6","static":true})");
  EXPECT_EQ(block("B5:D6"), "10|20|30;11|21|31");
  // Two variables: the corner's formula, A1 across the top, A2 down the side.
  set("F1", "=B1");
  set("G1", "1");
  set("H1", "2");
  set("F2", "5");
  set("F3", "7");
  EXPECT_EQ(run("data.dataTable", R"({"range":"F1:H3","rowInput":"A1","columnInput":"A2"})"),
            R"({"cells":4,"mode":"twoVariable","range":"G2:H3","static":true})");
  EXPECT_EQ(block("G2:H3"), "15|25;17|27");
  // The same cell as both inputs: the first column's value is the one in force.
  EXPECT_EQ(run("data.dataTable", R"({"range":"F1:H3","rowInput":"A1","columnInput":"A1"})").substr(0, 10), R"({"cells":4)");
  EXPECT_EQ(block("G2:H3"), "50|50;70|70");
}

TEST_F(DataTable, OneCellBodyKeepsTheStyleOfReplacedFormulas) {
  set("B1", "=A1+1");
  set("D3", "=B1");
  set("E2", "3");
  set("E3", "=1/0");
  ASSERT_FALSE(run("home.bold", R"({"range":"E3"})").starts_with("error"));
  const StyleId bold = sheet().cell(2, 4)->style;
  EXPECT_EQ(run("data.dataTable", R"({"range":"D2:E3","rowInput":"A1"})"),
            R"({"cells":1,"mode":"row","range":"E3","static":true})");
  EXPECT_EQ(input("E3"), "4");
  EXPECT_EQ(sheet().cell(2, 4)->style, bold);
  // A top-edge constant in column mode is copied into every row of its column.
  set("G1", "=A1");
  set("H1", "9");
  set("F2", "1");
  set("F3", "2");
  EXPECT_EQ(run("data.dataTable", R"({"range":"F1:H3","columnInput":"A1"})").substr(0, 10), R"({"cells":4)");
  EXPECT_EQ(block("G2:H3"), "1|9;2|9");
}

TEST_F(DataTable, Refusals) {
  add_sheet("Other");
  set("D10", "1");
  const std::string bad = "error: invalid parameters for `data.dataTable`: ";
  struct Case {
    std::string_view params;
    std::string want;
  };
  const Case cases[] = {
      {R"({"range":"total","columnInput":"A1"})", bad + "not a range: `total`"},
      {R"({"columnInput":"A1"})", bad + "missing `range`"},
      {R"({"range":"A1:B5"})", bad + "give `rowInput`, `columnInput` or both"},
      {R"({"range":"A1:B5","rowInput":"","columnInput":5})", bad + "give `rowInput`, `columnInput` or both"},
      {R"({"range":"A1:B5","rowInput":"C1:C2"})", bad + "`rowInput` is not a cell: `C1:C2`"},
      // Whole columns past the used range shrink to their first cell.
      {R"({"range":"E:F","columnInput":"A1"})", bad + "the table needs at least two rows and two columns"},
      {R"({"range":"A1:A5","columnInput":"C1"})", bad + "the table needs at least two rows and two columns"},
      {R"({"range":"A1:LF318","columnInput":"ZZ1"})", bad + "the table body is too large (100000 cells max)"},
      {R"({"range":"A1:B5","rowInput":"B3","columnInput":"Z1"})", "error: Input cell reference is not valid."},
      {R"({"range":"A1:B5","rowInput":"Z1","columnInput":"A1"})", "error: Input cell reference is not valid."},
  };
  const std::size_t steps = doc().undo.size();
  for (const Case& c : cases) EXPECT_EQ(run("data.dataTable", c.params), c.want) << c.params;
  EXPECT_EQ(doc().undo.size(), steps);
  // An input cell on another sheet may lie inside the table's rectangle.
  EXPECT_EQ(run("data.dataTable", R"({"range":"A1:B3","columnInput":"Other!A2"})"),
            R"({"cells":2,"mode":"column","range":"B2:B3","static":true})");
  // 317 by 317 is just within the limit.
  EXPECT_EQ(run("data.dataTable", R"({"range":"A1:LE317","columnInput":"ZZ1"})"),
            R"({"cells":99856,"mode":"column","range":"B2:LE317","static":true})");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
