// Evaluator behaviour that needs more than loose cells: names, tables, hidden and filtered
// rows, formulas in cells, nesting limits, deep on-demand chains and one-off evaluation.
#include <gtest/gtest.h>

#include <string>

#include "calc/eval_cell_text.h"
#include "calc/evaluate.h"
#include "calc/refs_r1c1.h"
#include "live_host.h"
#include "model/style.h"

namespace quorvane::calc::testing {
namespace {

struct Row {
  std::size_t sheet;
  std::string_view at;
  std::string_view formula;
  Value want;
};

void check(const Workbook& wb, std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.formula) + " at " + std::string(r.at));
    EXPECT_EQ(eval_at(wb, r.sheet, r.at, r.formula), r.want);
  }
}

Value num(double x) { return Value::number(x); }
Value err(CellError e) { return Value::error(e); }
Value txt(std::string_view s) { return Value::text(s); }

TEST(Names, RelativeScopedAndPrefixed) {
  Workbook wb = book({"Sheet1", "Sheet2", "Sheet3"});
  put(wb, 0, "C3", "33");
  put(wb, 1, "C3", "233");
  put(wb, 2, "B1", "31");
  put(wb, 0, "A1", "1");
  put(wb, 0, "A2", "2");
  wb.names.push_back(DefinedName{"here", std::nullopt, "A1", "", false});
  wb.names.push_back(DefinedName{"mine", 2, "B1", "", false});
  wb.names.push_back(DefinedName{"total", std::nullopt, "SUM(Sheet1!$A$1:$A$2)", "", false});
  wb.names.push_back(DefinedName{"total", 2, "100", "", false});
  wb.names.push_back(DefinedName{"broken", std::nullopt, "SUM(", "", false});
  wb.names.push_back(DefinedName{"block", std::nullopt, "Sheet1!$A$1:$A$2", "", false});
  wb.names.push_back(DefinedName{"twice", std::nullopt, "LAMBDA(x,x*2)", "", false});
  wb.names.push_back(DefinedName{"fact", std::nullopt, "LAMBDA(n,IF(n<=1,1,n*fact(n-1)))", "", false});
  wb.names.push_back(DefinedName{"forever", std::nullopt, "LAMBDA(n,forever(n+1))", "", false});
  check(wb, {
                {0, "C3", "=here", num(33)},
                {1, "C3", "=here", num(233)},
                {0, "A1", "=mine", err(CellError::Name)},
                {2, "A1", "=mine", num(31)},
                {0, "A1", "=Sheet3!mine", num(31)},
                {0, "A1", "='Sheet3'!total", num(100)},
                {0, "A1", "=Sheet2!total", num(3)},
                {0, "A1", "=total", num(3)},
                {2, "A1", "=total", num(100)},
                {0, "A1", "=Nope!total", err(CellError::Name)},
                {0, "A1", "=broken", err(CellError::Name)},
                {0, "A1", "=twice(4)", num(8)},
                {0, "A1", "=fact(5)", num(120)},
                {0, "A1", "=forever(1)", err(CellError::Calc)},
                {0, "A1", "=LET(here,5,here)", num(5)},
                {1, "A1", "=SUM(INDIRECT(\"block\"))", num(3)},
                {0, "A1", "=INDIRECT(\"total\")", err(CellError::Ref)},
                {0, "A1", "=ROWS(block)", num(2)},
            });
}

// Reference texts built by formulas often leave out the quotes a sheet name needs.
TEST(ReferenceFunctions, IndirectReadsUnquotedSheetNames) {
  Workbook wb = book({"Sheet1", "1月", "it's"});
  put(wb, 1, "A1", "7");
  put(wb, 1, "A2", "5");
  put(wb, 2, "B2", "9");
  check(wb, {
                {0, "C1", "=INDIRECT(\"1月!A1\")", num(7)},
                {0, "C1", "=SUM(INDIRECT(ROW()&\"月!A:A\"))", num(12)},
                {0, "C1", "=INDIRECT(\"'1月'!A2\")", num(5)},
                {0, "C1", "=INDIRECT(\"it's!B2\")", num(9)},
                {0, "C1", "=INDIRECT(\"2月!A1\")", err(CellError::Ref)},
                {0, "C1", "=INDIRECT(\"1月!\")", err(CellError::Ref)},
            });
}

// INDIRECT given several reference texts where a function takes a reference: the function
// runs once per text and the results form an array.
TEST(ReferenceFunctions, IndirectOverSeveralTextsLiftsTheCall) {
  Workbook wb = book({"Sheet1", "1月", "2月"});
  put(wb, 1, "A1", "x");
  put(wb, 1, "B1", "3");
  put(wb, 2, "A1", "x");
  put(wb, 2, "B1", "4");
  put(wb, 2, "A2", "y");
  put(wb, 2, "B2", "50");
  put(wb, 0, "D1", "2");
  put(wb, 0, "D2", "0");  // ROW of whole rows reads only as far as the used rows
  check(wb, {
                {0, "C1", "=SUMPRODUCT(SUMIF(INDIRECT(ROW(INDIRECT(\"1:\"&D1))&\"月!A:A\"),\"x\",INDIRECT(ROW(INDIRECT(\"1:\"&D1))&\"月!B:B\")))", num(7)},
                {0, "C1", "=SUM(COUNTIF(INDIRECT({\"1月!A:A\",\"2月!A:A\"}),\"x\"))", num(2)},
                {0, "C1", "=SUMPRODUCT(SUMIF(INDIRECT({\"1月!A:A\";\"2月!A:A\"}),\"y\",INDIRECT({\"1月!B:B\";\"2月!B:B\"}))*{0;1})", num(50)},
                {0, "C1", "=SUMPRODUCT(SUMIF(INDIRECT({\"1月!A:A\";\"2月!A:A\"}),\"x\",INDIRECT(\"1月!B:B\")))", num(6)},
            });
}

TEST(Names, SheetScopedNameReadsItsOwnSheet) {
  Workbook wb = book({"Sheet1", "Sheet2"});
  put(wb, 1, "B2", "22");
  put(wb, 0, "B2", "12");
  wb.names.push_back(DefinedName{"rel", 1, "A1", "", false});
  // Written for A1 and moved to the reading cell, but always on the name's own sheet.
  check(wb, {{1, "B2", "=rel", num(22)}, {0, "B2", "=Sheet2!rel", num(22)}});
}

// The sheet part of a qualified name ends where its quoted name closes, so a sheet whose name
// holds "!" names its own names as a plain one does.
TEST(Names, QualifiedBySheetsWhoseNamesNeedQuotes) {
  Workbook wb = book({"Sheet1", "A!B", "It's", "AB", "A1", "x!y!z"});
  put(wb, 1, "A1", "1");
  put(wb, 1, "B2", "2");
  wb.names.push_back(DefinedName{"Val", std::nullopt, "1", "", false});
  wb.names.push_back(DefinedName{"Val", 1, "42", "", false});
  wb.names.push_back(DefinedName{"Val", 2, "43", "", false});
  wb.names.push_back(DefinedName{"Val", 3, "44", "", false});
  wb.names.push_back(DefinedName{"Val", 4, "45", "", false});
  wb.names.push_back(DefinedName{"Val", 5, "46", "", false});
  check(wb, {
                {0, "C1", "='A!B'!Val", num(42)},
                {0, "C1", "=AB!Val", num(44)},
                {0, "C1", "='It''s'!Val", num(43)},
                {0, "C1", "='A1'!Val", num(45)},
                {0, "C1", "='x!y!z'!Val", num(46)},
                {0, "C1", "='a!b'!val", num(42)},
                {0, "C1", "=Val", num(1)},
                {1, "C1", "=Val", num(42)},
                {0, "C1", "='A!C'!Val", err(CellError::Name)},
                {0, "C1", "=SUM('A!B'!A1:B2)", num(3)},
                {0, "C1", "=SUM(INDIRECT(\"'A!B'!A1:B2\"))", num(3)},
            });
}

TableColumn column(std::string name) {
  TableColumn c;
  c.name = std::move(name);
  return c;
}

Workbook table_book() {
  Workbook wb = book();
  Table t;
  t.name = "Sales";
  t.range = RangeRef(1, 1, 5, 2);  // B2:C6: header row 2, data 3-5, totals 6
  t.header_row = true;
  t.totals_row = true;
  t.columns = {column("Qty"), column("Price")};
  wb.sheet_mut(0)->tables.push_back(t);
  Table bare;
  bare.name = "Bare";
  bare.range = RangeRef(10, 0, 11, 0);  // A11:A12, no header, no totals
  bare.header_row = false;
  bare.columns = {column("V")};
  wb.sheet_mut(0)->tables.push_back(bare);
  put(wb, 0, "B2", "Qty");
  put(wb, 0, "C2", "Price");
  put(wb, 0, "B3", "1");
  put(wb, 0, "B4", "2");
  put(wb, 0, "B5", "3");
  put(wb, 0, "C3", "10");
  put(wb, 0, "C4", "20");
  put(wb, 0, "C5", "30");
  put(wb, 0, "B6", "=SUBTOTAL(109,Sales[Qty])");
  put(wb, 0, "C6", "1000");
  put(wb, 0, "A11", "5");
  put(wb, 0, "A12", "6");
  return wb;
}

TEST(StructuredRefs, ItemsAndColumns) {
  Workbook wb = table_book();
  check(wb, {
                {0, "E1", "=SUM(Sales[Qty])", num(6)},
                {0, "E1", "=SUM(Sales)", num(66)},
                {0, "E1", "=SUM(Sales[[#Totals],[Qty]])", num(6)},
                {0, "E1", "=SUM(Sales[#Totals])", num(1006)},
                // the total row's own SUBTOTAL is never counted again
                {0, "E1", "=SUBTOTAL(109,Sales[[#All],[Qty]])", num(6)},
                {0, "E1", "=SUBTOTAL(102,Sales[[#Data],[#Totals],[Qty]])", num(3)},
                {0, "E1", "=SUBTOTAL(2,Sales[[#Data],[#Totals],[Qty]])", num(3)},
                {0, "E1", "=ROWS(Sales[[#Data],[#Totals]])", num(4)},
                {0, "E1", "=ROWS(Sales[[#Headers],[#Data]])", num(4)},
                {0, "E1", "=Sales[[#Headers],[Price]]", txt("Price")},
                {0, "E1", "=ROWS(Sales[#All])", num(5)},
                {0, "E1", "=COLUMNS(Sales[[Price]:[Qty]])", num(2)},
                {0, "E1", "=Sales[Nope]", err(CellError::Ref)},
                {0, "E4", "=Sales[[#This Row],[Price]]", num(20)},
                {0, "E9", "=Sales[[#This Row],[Price]]", err(CellError::Value)},
                {0, "E1", "=Bare[#Headers]", err(CellError::Ref)},
                {0, "E1", "=Bare[#Totals]", err(CellError::Ref)},
                {0, "E1", "=SUM(Bare)", num(11)},
                {0, "C4", "=[@Qty]", num(2)},
                {0, "H9", "=[@Qty]", err(CellError::Ref)},
                {0, "E1", "=Nosuch[Qty]", err(CellError::Ref)},
            });
}

TEST(Subtotal, HiddenRowsFiltersAndNestedTotals) {
  Workbook wb = book();
  put(wb, 0, "A1", "1");
  put(wb, 0, "A2", "2");
  put(wb, 0, "A3", "3");
  put(wb, 0, "A4", "=SUBTOTAL(9,A1:A3)");
  put(wb, 0, "B1", "1");
  put(wb, 0, "B2", "=1/0");
  put(wb, 0, "B3", "3");
  put(wb, 0, "C1", "=\"subtotal(\"");
  put(wb, 0, "C2", "x");
  put(wb, 0, "C3", "TRUE");
  check(wb, {
                {0, "F1", "=SUBTOTAL(9,A1:A4)", num(6)},
                {0, "F1", "=SUBTOTAL(109,A1:A4)", num(6)},
                {0, "F1", "=SUBTOTAL(102,A1:A4)", num(3)},
                {0, "F1", "=SUBTOTAL(110,A1:A4)", num(1)},
                {0, "F1", "=SUBTOTAL(111,A1:A4)", num(2.0 / 3)},
                {0, "F1", "=SUBTOTAL(102,OFFSET(A1,0,0,4,1))", num(3)},
                {0, "F1", "=AGGREGATE(9,4,A1:A4)", num(12)},
                {0, "F1", "=AGGREGATE(9,0,A1:A4)", num(6)},
                {0, "F1", "=SUBTOTAL(9,B1:B3)", err(CellError::Div0)},
                {0, "F1", "=AGGREGATE(9,6,B1:B3)", num(4)},
                {0, "F1", "=AGGREGATE(9,6,1/0)", err(CellError::Div0)},
                {0, "F1", "=AGGREGATE(14,6,A1:A3,2)", num(2)},
                {0, "F1", "=AGGREGATE(14,6,A1:A3)", err(CellError::Value)},
                {0, "F1", "=AGGREGATE(9,3)", num(0)},
                {0, "F1", "=AGGREGATE(9,9,A1:A4)", num(12)},
                {0, "F1", "=AGGREGATE(20,0,A1:A3)", err(CellError::Value)},
                {0, "F1", "=SUBTOTAL(12,A1:A3)", err(CellError::Value)},
                {0, "F1", "=SUBTOTAL(100,A1:A3)", err(CellError::Value)},
                {0, "F1", "=SUBTOTAL(9.9,A1:A3)", num(6)},
                {0, "F1", "=SUBTOTAL(\"x\",A1:A3)", err(CellError::Value)},
                {0, "F1", "=SUBTOTAL(9)", err(CellError::Value)},
                {0, "F1", "=SUBTOTAL(3,C1:C10)", num(2)},
                {0, "F1", "=SUBTOTAL(3,A1:A4)", num(3)},
                {0, "F1", "=SUBTOTAL(2,A1:A3,C1:C3)", num(3)},
                {0, "F1", "=SUBTOTAL(3,A1:A3,C1:C3)", num(5)},
                // COUNTA counts error cells; every other code answers with the error.
                {0, "F1", "=SUBTOTAL(3,B1:B3)", num(3)},
                {0, "F1", "=SUBTOTAL(103,B1:B3)", num(3)},
                {0, "F1", "=SUBTOTAL(3,B2:B3)", num(2)},
                // An error given in place of a reference is no cell to count but the answer.
                {0, "F1", "=SUBTOTAL(3,B1:B3,1/0)", err(CellError::Div0)},
                {0, "F1", "=SUBTOTAL(3,#REF!)", err(CellError::Ref)},
                {0, "F1", "=SUBTOTAL(103,A1:A3,#N/A)", err(CellError::NA)},
                {0, "F1", "=SUBTOTAL(2,B1:B3)", err(CellError::Div0)},
                {0, "F1", "=AGGREGATE(3,4,B1:B3)", err(CellError::Div0)},
                {0, "F1", "=AGGREGATE(3,6,B1:B3)", num(2)},
                {0, "F1", "=SUBTOTAL(9,A:A)", num(6)},
                {0, "F1", "=AGGREGATE(9,4,LAMBDA(x,x))", err(CellError::Value)},
            });
  wb.sheet_mut(0)->rows[1].hidden = true;  // row 2 hidden by hand
  check(wb, {
                {0, "F1", "=SUBTOTAL(9,A1:A3)", num(6)},
                {0, "F1", "=SUBTOTAL(109,A1:A3)", num(4)},
                {0, "F1", "=AGGREGATE(9,5,A1:A3)", num(4)},
                {0, "F1", "=AGGREGATE(9,4,A1:A3)", num(6)},
                {0, "F1", "=SUBTOTAL(3,B1:B3)", num(3)},
                {0, "F1", "=SUBTOTAL(103,B1:B3)", num(2)},
            });
}

TEST(Subtotal, FilteredRowsAreLeftOutByBothCodes) {
  Workbook wb = book();
  put(wb, 0, "A1", "1");
  put(wb, 0, "A2", "2");
  put(wb, 0, "A3", "3");
  AutoFilter f;
  f.range = RangeRef(0, 0, 2, 0);
  f.criteria.emplace_back(0, FilterCriterion(filter_criterion::Values{{"1", "3"}, false}));
  wb.sheet_mut(0)->autofilter = f;
  wb.sheet_mut(0)->rows[1].hidden = true;
  ASSERT_TRUE(wb.sheet(0).is_row_filtered(1));
  check(wb, {{0, "F1", "=SUBTOTAL(9,A1:A3)", num(4)}, {0, "F1", "=SUBTOTAL(109,A1:A3)", num(4)}});
}

// Every function of SUBTOTAL and AGGREGATE over the same block, each against the plain function
// over the values it must see. A2:A5 hold 1 to 4 under the header of a filter over A1:A5 that hid
// row 3 (2); row 6 (10) is hidden by hand outside the filter; A7 is a nested total (18). Codes 1
// to 11 leave out the filtered row only, 101 to 111 every hidden row, both the nested total.
// AGGREGATE leaves out hidden rows only when its options say so, filtered ones included.
TEST(Subtotal, EveryFunctionOverFilteredHiddenAndNestedRows) {
  Workbook wb = book();
  put(wb, 0, "A1", "h");
  for (int r = 2; r <= 5; ++r) put(wb, 0, "A" + std::to_string(r), std::to_string(r - 1));
  put(wb, 0, "A6", "10");
  put(wb, 0, "A7", "=SUBTOTAL(9,A2:A6)");
  wb.sheet_mut(0)->autofilter = AutoFilter{RangeRef(0, 0, 4, 0), {{0, filter_criterion::Values{{"1", "3", "4"}, false}}}};
  wb.sheet_mut(0)->rows[2].hidden = true;
  wb.sheet_mut(0)->rows[5].hidden = true;
  ASSERT_TRUE(wb.sheet(0).is_row_filtered(2));
  ASSERT_FALSE(wb.sheet(0).is_row_filtered(5));
  const char* names[] = {"AVERAGE", "COUNT", "COUNTA", "MAX",   "MIN",  "PRODUCT",
                         "STDEV.S", "STDEV.P", "SUM",  "VAR.S", "VAR.P"};
  struct Case {
    std::string call;  // up to the function number
    std::string_view seen;
  };
  for (int n = 1; n <= 11; ++n) {
    const Case cases[] = {
        {"SUBTOTAL(" + std::to_string(n), "1,3,4,10"},
        {"SUBTOTAL(" + std::to_string(100 + n), "1,3,4"},
        {"AGGREGATE(" + std::to_string(n) + ",0", "1,2,3,4,10"},
        {"AGGREGATE(" + std::to_string(n) + ",1", "1,3,4"},
        {"AGGREGATE(" + std::to_string(n) + ",4", "1,2,3,4,10,18"},
        {"AGGREGATE(" + std::to_string(n) + ",5", "1,3,4,18"},
    };
    for (const Case& c : cases) {
      const std::string formula = "=" + c.call + ",A2:A7)";
      SCOPED_TRACE(formula);
      const Value want = eval_at(wb, 0, "F1", "=" + std::string(names[n - 1]) + "(" + std::string(c.seen) + ")");
      ASSERT_TRUE(want.is_number());
      EXPECT_EQ(eval_at(wb, 0, "F1", formula), want);
    }
  }
  // A table's filter with a criterion counts as the sheet's does, over its data rows only: its
  // total row hidden by hand counts for 1 to 11. Without a criterion, no row is filtered.
  Table t;
  t.name = "T";
  t.range = RangeRef(0, 0, 5, 0);
  t.totals_row = true;
  t.filter = {{0, filter_criterion::Values{{"1"}, false}}};
  wb.sheet_mut(0)->autofilter.reset();
  wb.sheet_mut(0)->tables.push_back(t);
  check(wb, {{0, "F1", "=SUBTOTAL(9,A2:A7)", num(18)}, {0, "F1", "=SUBTOTAL(109,A2:A7)", num(8)}});
  wb.sheet_mut(0)->tables.back().filter.clear();
  check(wb, {{0, "F1", "=SUBTOTAL(9,A2:A7)", num(20)}, {0, "F1", "=SUBTOTAL(109,A2:A7)", num(8)}});
  wb.sheet_mut(0)->tables.clear();
  wb.sheet_mut(0)->autofilter = AutoFilter{RangeRef(0, 0, 4, 0), {}};
  check(wb, {{0, "F1", "=SUBTOTAL(9,A2:A7)", num(20)}, {0, "F1", "=SUBTOTAL(109,A2:A7)", num(8)}});
}

TEST(Subtotal, WholeColumnReadsOnlyTheUsedRows) {
  Workbook wb = book();
  for (int r = 1; r <= 5; ++r) put(wb, 0, "A" + std::to_string(r), "=1");
  LiveHost host(wb);
  Evaluator ev(host, 0, 0, 3);
  auto tree = parse("=SUBTOTAL(9,A:A)");
  EXPECT_EQ(ev.deref(ev.eval_inner(*tree)), num(5));
  EXPECT_EQ(host.computed, 5u);
}

TEST(ReferenceFunctions, FormulaCells) {
  Workbook wb = book();
  put(wb, 0, "A1", "=SUM(B1:B3)");
  put(wb, 0, "B1", "4");
  wb.sheet_mut(0)->spilled_values[CellRef{5, 0}] = num(9);
  wb.sheet_mut(0)->spill_ranges[CellRef{4, 0}] = RangeRef(4, 0, 6, 0);
  wb.sheet_mut(0)->spilled_values[CellRef{6, 0}] = num(10);
  put(wb, 0, "A5", "=SEQUENCE(3)");
  check(wb, {
                {0, "D1", "=FORMULATEXT(A1)", txt("=SUM(B1:B3)")},
                {0, "D1", "=FORMULATEXT(B1)", err(CellError::NA)},
                {0, "D1", "=ISFORMULA(A1)", Value::boolean(true)},
                {0, "D1", "=ISFORMULA(A6)", Value::boolean(false)},
                {0, "D1", "=ISFORMULA(B1)", Value::boolean(false)},
                {0, "D1", "=A6", num(9)},
                {0, "D1", "=ROWS(A5#)", num(3)},
                {0, "D1", "=SUM(A5#)", num(20)},
                {0, "D1", "=A6#", err(CellError::Ref)},
            });
}

// PHONETIC of one cell reads the reading stored with its text; a text without one is its own
// reading, a number has none, a formula's result none to read (#N/A, as a saved workbook shows
// for one giving a number), and a value that is not a reference keeps its text.
TEST(ReferenceFunctions, PhoneticReadsStoredReadings) {
  Workbook wb = book();
  put(wb, 0, "A1", "漢字");
  put(wb, 0, "A2", "ひらがな");
  put(wb, 0, "A3", "123.5");
  put(wb, 0, "A4", "=1/0");
  put(wb, 0, "A6", "=1+2");
  put(wb, 0, "A7", "=\"漢\"&\"字\"");
  wb.phonetic_texts = std::make_shared<const std::map<std::string, std::string, std::less<>>>(
      std::map<std::string, std::string, std::less<>>{{"漢字", "カンジ"}});
  check(wb, {
                {0, "D1", "=PHONETIC(A1)", txt("カンジ")},
                {0, "D1", "=PHONETIC(A2)", txt("ひらがな")},
                {0, "D1", "=PHONETIC(A3)", txt("")},
                {0, "D1", "=PHONETIC(A5)", txt("")},
                {0, "D1", "=PHONETIC(A4)", err(CellError::Div0)},
                {0, "D1", "=PHONETIC(A6)", err(CellError::NA)},
                {0, "D1", "=PHONETIC(A7)", err(CellError::NA)},
                {0, "D1", "=PHONETIC(\"漢字\")", txt("漢字")},
                {0, "D1", "=PHONETIC(TRUE)", txt("TRUE")},
            });
}

TEST(CellInfo, FormatsWidthsAndProtection) {
  struct Case {
    std::string_view code;
    std::string_view cls;
  };
  constexpr Case cases[] = {{"General", "G"},   {"0.00", "F2"},   {"#,##0", ",0"},      {"#,##0.00", ",2"},
                            {"$#,##0.00", "C2"}, {"0%", "P0"},     {"0.00E+00", "S2"},   {"m/d/yyyy", "D1"},
                            {"h:mm", "D9"},      {"mm:ss", "F0"},  {"@", "F0"},          {"[Red]0.00", "S2"},
                            {"", "F0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(cell_format_code(c.code), c.cls);
  }
  Workbook wb = book();
  Style pct;
  pct.num_fmt = NumFmt("0.0%");
  pct.protection.locked = false;
  const StyleId id = wb.styles.intern(pct);
  wb.sheet_mut(0)->set_value(1, 1, num(0.5));
  wb.sheet_mut(0)->set_style(1, 1, id);
  wb.sheet_mut(0)->cols[3].hidden = true;
  // Widths in pixels; CELL("width") cuts the characters the column header shows (digits of 7
  // pixels after 5 of padding; up to 12 pixels in twelfths) to a whole number.
  wb.sheet_mut(0)->cols[4].size = 100.0f;  // 13.57 characters
  wb.sheet_mut(0)->cols[5].size = 12.0f;   // 1
  wb.sheet_mut(0)->cols[6].size = 11.0f;   // 0.92
  wb.sheet_mut(0)->cols[7].size = 75.0f;   // 10
  wb.sheet_mut(0)->cols[8].size = 74.0f;   // 9.86
  check(wb, {
                {0, "A1", "=CELL(\"format\",B2)", txt("P1")},
                {0, "A1", "=CELL(\"protect\",B2)", num(0)},
                {0, "A1", "=CELL(\"protect\",A9)", num(1)},
                {0, "A1", "=CELL(\"width\",D1)", num(0)},
                {0, "A1", "=CELL(\"width\",E1)", num(13)},
                {0, "A1", "=CELL(\"width\",F1)", num(1)},
                {0, "A1", "=CELL(\"width\",G1)", num(0)},
                {0, "A1", "=CELL(\"width\",H1)", num(10)},
                {0, "A1", "=CELL(\"width\",I1)", num(9)},
                {0, "A1", "=CELL(\"width\",J1)", num(8)},
                {0, "A1", "=CELL(\"contents\",B2)", num(0.5)},
            });
}

// Builds "=1+1+...+1" with `terms` ones: a left-leaning chain whose first terms nest deepest.
std::string chain(int terms, std::string_view first = "1") {
  std::string f = "=" + std::string(first);
  for (int i = 1; i < terms; ++i) f += "+1";
  return f;
}

TEST(Nesting, FourHundredLevelsAreTheLimit) {
  Workbook wb = book();
  // The top node is level 1; "1+1+...+1" with n terms puts its first "1" at level n.
  check(wb, {
                {0, "A1", chain(400), num(400)},
                {0, "A1", chain(401), err(CellError::Calc)},
                {0, "A1", chain(500), err(CellError::Calc)},
            });
}

TEST(Nesting, LongOperatorChainsInCellsComputedOnDemand) {
  // 2,000 cells in progress, each reading the one above from a node at level 400.
  Workbook wb = book();
  constexpr int cells = 2000;
  put(wb, 0, "A1", chain(400));
  for (int r = 2; r <= cells; ++r) put(wb, 0, "A" + std::to_string(r), chain(400, "A" + std::to_string(r - 1)));
  LiveHost host(wb);
  Evaluator ev(host, 0, 0, 1);
  auto tree = parse("=A2000");
  EXPECT_EQ(ev.deref(ev.eval_inner(*tree)), num(400.0 + 399.0 * (cells - 1)));
  EXPECT_EQ(host.computed, std::size_t(cells));
}

std::string joined(int terms) {
  std::string f = "=\"a\"";
  for (int i = 1; i < terms; ++i) f += "&\"a\"";
  return f;
}

TEST(Operators, ConcatChainsJoinAsSingleOperatorsWould) {
  Workbook wb = book();
  put(wb, 0, "B1", "t");
  put(wb, 0, "B2", "1.5");
  put(wb, 0, "B3", "TRUE");
  const std::string quarter = "REPT(\"a\",32767)";
  const std::string longest = "=" + quarter + "&" + quarter + "&" + quarter + "&" + quarter;
  const Value pair = Value::array(*Array::create(1, 2, {txt("x1y"), txt("x2y")}));
  check(wb, {
                {0, "A1", "=B1&\"-\"&B2&\"-\"&B3&B4", txt("t-1.5-TRUE")},
                {0, "A1", "=1+2&\"x\"&B2*2", txt("3x3")},
                {0, "A1", "=B4&B4", txt("")},
                {0, "A1", "=\"a\"&NA()&\"b\"", err(CellError::NA)},
                {0, "A1", "=NA()&\"b\"&1/0", err(CellError::NA)},
                {0, "A1", "=\"a\"&1/0&NA()", err(CellError::Div0)},
                {0, "A1", "=\"x\"&{1,2}&\"y\"", pair},
                {0, "A1", "=\"a\"&\"b\"=\"ab\"", Value::boolean(true)},
                {0, "A1", "=LEN(" + longest.substr(1) + ")", num(131068)},
                {0, "A1", longest + "&\"x\"", err(CellError::Value)},
                {0, "A1", longest + "&\"\"&B1", err(CellError::Value)},
                {0, "A1", longest + "&1&\"x\"", err(CellError::Value)},
                {0, "A1", "=LEN(" + joined(399).substr(1) + ")", num(399)},
                {0, "A1", joined(401), err(CellError::Calc)},
            });
}

// A reference to `above` wrapped in parentheses so that it sits at nesting level `levels`.
Expr wrapped(std::string_view above, int levels) {
  Expr e = *parse(std::string("=") + std::string(above));
  for (int i = 1; i < levels; ++i) e = Expr::paren(std::move(e));
  return e;
}

TEST(Nesting, DeepestNativeNestingOverTwoThousandCellsDoesNotOverflowTheStack) {
  // The worst case the limits allow for nodes that recurse: 2,000 cells in progress, each
  // evaluating 400 nested levels before it reads the next cell. Far beyond one thread stack.
  Workbook wb = book();
  constexpr int cells = 2000;
  wb.sheet_mut(0)->set_value(0, 0, num(7));
  for (int r = 2; r <= cells; ++r) {
    Cell cell;
    cell.formula = FormulaHandle::make(Formula::from_expr(wrapped("A" + std::to_string(r - 1), 400)));
    wb.sheet_mut(0)->set_cell(std::uint32_t(r - 1), 0, std::move(cell));
  }
  LiveHost host(wb);
  Evaluator ev(host, 0, 0, 1);
  EXPECT_EQ(ev.deref(ev.eval_inner(wrapped("A2000", 400))), num(7));
  EXPECT_EQ(host.computed, std::size_t(cells - 1));
  // One level more anywhere gives #CALC!, which then travels down the chain.
  EXPECT_EQ(ev.deref(ev.eval_inner(wrapped("A2000", 401))), err(CellError::Calc));
}

TEST(Aggregates, StreamWithoutBuildingArrays) {
  Workbook wb = book();
  put(wb, 0, "A1", "2");
  put(wb, 0, "A1000000", "3");
  LiveHost host(wb);
  Evaluator ev(host, 0, 0, 1);
  auto tree = parse("=SUM(A1:A1000000)+COUNT(A:A)+AVERAGE(A1:A1000000)");
  EXPECT_EQ(ev.deref(ev.eval_inner(*tree)), num(9.5));
  EXPECT_EQ(host.visits, 3u);
}

TEST(OneOff, EvaluateText) {
  Workbook wb = book();
  put(wb, 0, "A1", "1");
  put(wb, 0, "A2", "2");
  put(wb, 0, "A3", "=A1+A2");  // no value stored yet: shows Empty
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=1+2"), num(3));
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "1+2"), num(3));
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=SUM("), err(CellError::Name));
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=(A1,A2)"), err(CellError::Value));
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=LAMBDA(x,x)"), err(CellError::Calc));
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=A3"), Value());
  Value col = evaluate(wb, 0, 9, 9, "=A1:A3");
  ASSERT_TRUE(col.is_array());
  EXPECT_EQ(col.as_array().rows(), 3u);
  EXPECT_EQ(col.as_array().at(1, 0), num(2));
  const Value r1 = evaluate(wb, 0, 0, 0, "=RAND()");
  ASSERT_TRUE(r1.is_number());
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=RAND()"), r1);
  EXPECT_NE(evaluate(wb, 0, 0, 0, "=RAND()-RAND()"), num(0));
  EXPECT_GE(r1.as_number(), 0.0);
  EXPECT_LT(r1.as_number(), 1.0);
}

// A one-off evaluation reads what the workbook shows, whichever way a function reads an area
// (walked, whole, searched, one element): a formula's stored value, an array's spilled values
// over the cells it covers, the spill's area by its anchor, and other sheets.
TEST(OneOff, EvaluateReadsShownValues) {
  Workbook wb = book({"Sheet1", "Other"});
  put(wb, 0, "A1", "=SEQUENCE(3)");
  put(wb, 0, "B1", "=A1*10");  // never computed: shows Empty
  put(wb, 1, "A1", "5");
  Sheet* s = wb.sheet_mut(0);
  s->cells.get_mut(0, 0)->value = num(1);
  s->spill_ranges[*CellRef::parse("A1")] = *RangeRef::parse("A1:A3");
  s->spilled_values[*CellRef::parse("A2")] = num(2);
  s->spilled_values[*CellRef::parse("A3")] = num(3);
  const std::pair<const char*, Value> cases[] = {
      {"=A2", num(2)},
      {"=B1", Value()},
      {"=SUM(A1:A3)", num(6)},
      {"=SUM(A1#)", num(6)},
      {"=ROWS(A1#)", num(3)},
      {"=SUMPRODUCT(A1:A3*2)", num(12)},
      {"=MATCH(3,A1:A3,0)", num(3)},
      {"=COUNTIF(A1:A3,\">1\")", num(2)},
      {"=INDEX(A1:A3,2)", num(2)},
      {"=VLOOKUP(2,A1:B3,1,FALSE)", num(2)},
      {"=Other!A1+A3", num(8)},
      {"=SUM(Other!A1:A3,B1:B3)", num(5)},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(evaluate(wb, 0, 5, 5, text), want) << text;
}

TEST(OneOff, ClockSerials) {
  EXPECT_EQ(serial_from_unix(0, 0), 25569.0);
  EXPECT_EQ(serial_from_unix(946'728'000, 0), 36526.5);
  EXPECT_EQ(serial_from_unix(-1, 0), 46302.5);
  EXPECT_GT(now_serial(), 46000.0);
}

TEST(OneOff, FitToRange) {
  auto arr = [](std::string_view text) { return evaluate(Workbook(), 0, 0, 0, text); };
  EXPECT_EQ(fit_to_range(num(5), *RangeRef::parse("A1:B2")), arr("={5,5;5,5}"));
  EXPECT_EQ(fit_to_range(arr("={1,2,3}"), *RangeRef::parse("A1:C2")), arr("={1,2,3;1,2,3}"));
  EXPECT_EQ(fit_to_range(arr("={1,2;3,4}"), *RangeRef::parse("A1:C3")), arr("={1,2,#N/A;3,4,#N/A;#N/A,#N/A,#N/A}"));
  EXPECT_EQ(fit_to_range(arr("={7,2;3,4}"), *RangeRef::parse("C3")), num(7));
  EXPECT_EQ(fit_to_range(num(1), RangeRef::all()), err(CellError::Num));
}

TEST(R1C1, ToA1) {
  struct Case {
    std::string_view text;
    std::uint32_t row, col;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"R2C3", 0, 0, "$C$2"},        {"R[1]C[-1]", 1, 1, "A3"},      {"RC", 4, 2, "C5"},
      {"r1c1:R2C2", 0, 0, "$A$1:$B$2"}, {"Sheet2!R1C1", 0, 0, "Sheet2!$A$1"}, {"R[-1]C", 0, 0, std::nullopt},
      {"R0C1", 0, 0, std::nullopt},  {"R1:R3", 0, 0, std::nullopt},  {"C2", 0, 0, std::nullopt},
      {"R[]C", 0, 0, std::nullopt},  {"R[+]C", 0, 0, std::nullopt},  {"R+2C+3", 0, 0, "$C$2"},
      {"R99999999999C1", 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = r1c1_to_a1(c.text, c.row, c.col);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.want);
    }
  }
}

}  // namespace
}  // namespace quorvane::calc::testing
