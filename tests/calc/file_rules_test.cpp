// Rules seen in saved workbooks that need more than loose cells: names standing for a union,
// database functions over a name, the total row of a table, hidden and filtered table rows.
#include <gtest/gtest.h>

#include <string>

#include "calc/evaluate.h"
#include "live_host.h"

namespace quorvane::calc::testing {
namespace {

struct Row {
  std::string_view formula;
  Value want;
};

void check(const Workbook& wb, std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.formula));
    EXPECT_EQ(eval_at(wb, 0, "J1", r.formula), r.want);
  }
}

Value num(double x) { return Value::number(x); }
Value err(CellError e) { return Value::error(e); }

// A small list: Key / Val / X in A1:C5, a criteria block in E1:E2 asking for Key "a".
Workbook list_book() {
  Workbook wb = book();
  const char* cells[][2] = {{"A1", "Key"}, {"B1", "Val"}, {"C1", "X"},  {"A2", "a"},  {"B2", "1"},
                            {"C2", "10"},  {"A3", "b"},   {"B3", "2"},  {"C3", "20"}, {"A4", "a"},
                            {"B4", "3"},   {"C4", "30"},  {"A5", "c"},  {"B5", "4"},  {"C5", "40"},
                            {"E1", "Key"}, {"E2", "a"},   {"F1", "Key"}, {"F2", "c"}};
  for (const auto& c : cells) put(wb, 0, c[0], c[1]);
  wb.names.push_back(DefinedName{"Pair", std::nullopt, "Sheet1!$B$2:$B$3,Sheet1!$C$2:$C$3", "", false});
  wb.names.push_back(DefinedName{"Spread", std::nullopt, "=Sheet1!$B$2,Sheet1!$B$4:$B$5", "", false});
  wb.names.push_back(DefinedName{"Vals", std::nullopt, "Sheet1!$B$2:$B$5", "", false});
  wb.names.push_back(DefinedName{"Db", std::nullopt, "Sheet1!$A$1:$C$5", "", false});
  wb.names.push_back(DefinedName{"DbColumns", std::nullopt, "Sheet1!$A:$C", "", false});
  wb.names.push_back(DefinedName{"Grid", std::nullopt, "Sheet1!$A$2:$C$4", "", false});
  return wb;
}

TEST(FileRules, NamesStandingForAUnionOfReferences) {
  check(list_book(), {
                         {"=SUM(Pair)", num(33)},
                         {"=COUNT(Pair)", num(4)},
                         {"=SUM(Spread)", num(8)},
                         {"=AREAS(Spread)", num(2)},
                         {"=MAX(Spread,Pair)", num(20)},
                         {"=INDEX(Pair,2,1,2)", num(20)},
                         {"=INDEX(Pair,3,1,1)", err(CellError::Ref)},
                     });
}

TEST(FileRules, IndexOverANamePastItsEndIsARefError) {
  check(list_book(), {
                         {"=INDEX(Vals,4)", num(4)},
                         {"=INDEX(Vals,5)", err(CellError::Ref)},
                         {"=INDEX(Vals,1,2)", err(CellError::Ref)},
                         {"=INDEX(Db,6,1)", err(CellError::Ref)},
                         {"=INDEX(Db,2,4)", err(CellError::Ref)},
                     });
}

// INDEX reads and judges the row before the column: a row past a named 3×3 range is #REF!
// whatever text the column holds, while an error held by either position comes first and a
// negative number in either next.
TEST(FileRules, IndexJudgesTheRowBeforeTheColumn) {
  check(list_book(), {
                         {"=INDEX(Grid,4,\"x\")", err(CellError::Ref)},
                         {"=INDEX(Grid,4,-1)", err(CellError::Value)},
                         {"=INDEX(Grid,4,A1)", err(CellError::Ref)},
                         {"=INDEX(Grid,2,\"x\")", err(CellError::Value)},
                         {"=INDEX(Grid,-1,4)", err(CellError::Value)},
                         {"=INDEX(Grid,2,4)", err(CellError::Ref)},
                         {"=INDEX(Grid,4,NA())", err(CellError::NA)},
                         {"=INDEX(Grid,\"3\",\"2\")", num(3)},
                         {"=INDEX({1,2,3;4,5,6;7,8,9},4,\"x\")", err(CellError::Ref)},
                         {"=SUM(INDEX(Grid,0,2))", num(6)},
                         {"=INDEX(A1:C1,3)", Value::text("X")},
                         {"=INDEX(A1:C1,4)", err(CellError::Ref)},
                     });
}

// A name into another workbook, whose text the program keeps but cannot reach, is #REF!, as the
// desktop application caches it when that workbook is out of reach; a name whose text reads as
// nothing else stays #NAME?.
TEST(FileRules, NamesIntoOtherWorkbooksAreRefErrors) {
  Workbook wb = list_book();
  wb.names.push_back(DefinedName{"Years", std::nullopt, "[1]Dropdowns!$N$1:$N$3", "", false});
  wb.names.push_back(DefinedName{"Quoted", std::nullopt, "'[2]Old data'!$B$3", "", false});
  wb.names.push_back(DefinedName{"Rates", std::nullopt, "[1]!Rates", "", false});
  wb.names.push_back(DefinedName{"Summed", std::nullopt, "SUM([1]Dropdowns!$N$1:$N$3)", "", false});
  wb.names.push_back(DefinedName{"Broken", std::nullopt, "Sheet1!$A$1:", "", false});
  wb.names.push_back(DefinedName{"Label", std::nullopt, "\"[1]x!\"&", "", false});
  check(wb, {
                {"=Years", err(CellError::Ref)},
                {"=ROWS(Years)", err(CellError::Ref)},
                {"=Quoted", err(CellError::Ref)},
                {"=Rates", err(CellError::Ref)},
                {"=Summed", err(CellError::Ref)},
                {"=IFERROR(Years,\"x\")", Value::text("x")},
                {"=Broken", err(CellError::Name)},
                {"=Label", err(CellError::Name)},
            });
}

// Several records matching DGET's criteria give #NUM!, as the database test workbook the
// desktop application saved shows; none gives #VALUE!.
TEST(FileRules, DatabaseFunctionsOverANamedDatabase) {
  check(list_book(), {
                         {"=DCOUNT(Db,\"Val\",E1:E2)", num(2)},
                         {"=DSUM(Db,2,E1:E2)", num(4)},
                         {"=DCOUNT(DbColumns,\"Val\",E1:E2)", num(2)},
                         {"=DGET(Db,\"X\",F1:F2)", num(40)},
                         {"=DGET(Db,\"X\",E1:E2)", err(CellError::Num)},
                         {"=DGET(DbColumns,\"X\",F1:F2)", num(40)},
                     });
}

// A table with a total row whose data rows 3 and 5 are hidden: row 3 by the table's filter,
// row 5 by hand outside any filter.
Workbook filtered_table_book() {
  Workbook wb = book();
  Table t;
  t.name = "Sales";
  t.range = RangeRef(0, 0, 5, 1);  // A1:B6: header row 1, data 2-5, totals 6
  t.header_row = true;
  t.totals_row = true;
  TableColumn key;
  key.name = "Key";
  TableColumn val;
  val.name = "Val";
  t.columns = {key, val};
  t.filter_button = true;
  t.filter.emplace_back(0, FilterCriterion(filter_criterion::Values{{"a", "c"}, false}));
  wb.sheet_mut(0)->tables.push_back(t);
  const char* cells[][2] = {{"A1", "Key"}, {"B1", "Val"}, {"A2", "a"}, {"B2", "1"},  {"A3", "b"},
                            {"B3", "2"},   {"A4", "a"},   {"B4", "3"}, {"A5", "c"},  {"B5", "4"},
                            {"A6", "Total"}, {"B6", "=SUBTOTAL(109,Sales[Val])"},   {"D2", "5"},
                            {"D3", "6"},   {"D4", "7"}};
  for (const auto& c : cells) put(wb, 0, c[0], c[1]);
  wb.sheet_mut(0)->rows[2].hidden = true;  // filtered out
  wb.sheet_mut(0)->rows[6].hidden = true;  // row 7 hidden by hand, outside the table
  return wb;
}

TEST(FileRules, TotalRowAndFilteredRowsOfATable) {
  Workbook wb = filtered_table_book();
  put(wb, 0, "D7", "8");
  check(wb, {
                {"=Sales[[#Totals],[Val]]", num(8)},
                {"=SUM(Sales[#Totals])", num(8)},
                {"=INDEX(Sales[#Totals],1,2)", num(8)},
                {"=SUBTOTAL(9,Sales[Val])", num(8)},
                {"=SUBTOTAL(109,Sales[Val])", num(8)},
                {"=SUBTOTAL(2,B2:B5)", num(3)},
                // a row the filter hides is hidden across the sheet, and left out by every code;
                // one hidden by hand outside the table counts for 1-11
                {"=SUBTOTAL(9,D2:D7)", num(20)},
                {"=SUBTOTAL(109,D2:D7)", num(12)},
            });
}

}  // namespace
}  // namespace quorvane::calc::testing
