// Formulas read from files as ordinary formulas: implicit intersection, whole-array arguments
// and results that show their top-left value without spilling.
#include <gtest/gtest.h>

#include <string>

#include "calc/calc_state.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

CellRef at(const std::string& a1) { return *CellRef::parse(a1); }

void put_formula(Workbook& wb, const std::string& a1, const std::string& text, bool legacy) {
  Formula f(text);
  f.legacy = legacy;
  const CellRef c = at(a1);
  wb.sheet_mut(0)->set_cell(c.row, c.col, Cell::with_formula(std::move(f)));
}

// B1:B8 hold 10, 20, ... 80.
Workbook numbers() {
  Workbook wb;
  for (std::uint32_t r = 0; r < 8; ++r) wb.sheet_mut(0)->set_value(r, 1, Value::number(10.0 * (r + 1)));
  return wb;
}

TEST(LegacyFormula, IntersectsWhereOneValueIsExpected) {
  struct Case {
    const char* cell;
    const char* formula;
    Value expect;
  } cases[] = {
      {"D1", "ROW(B3:B8)", Value::number(3)},
      {"D3", "B1:B5", Value::number(30)},
      {"D9", "B1:B5", Value::error(CellError::Value)},
      {"D20", "H1:O3", Value::error(CellError::Value)},
      {"D2", "B1:B5*2", Value::number(40)},
      {"D2", "SUM(B1:B5*2)", Value::number(40)},
      {"D9", "SUM(B1:B5*2)", Value::error(CellError::Value)},
      {"D9", "SUM(B1:B5)", Value::number(150)},
      {"D3", "ROMAN(B1:B5)", Value::text("XXX")},
      {"D4", "FLOOR(B1:B8/3,1)", Value::number(13)},
      {"D4", "VLOOKUP(B1:B5,B1:B5,1,FALSE)", Value::number(40)},
      {"D2", "IF(B1:B5>25,\"y\",\"n\")", Value::text("n")},
      {"D4", "IF(B1:B5>25,\"y\",\"n\")", Value::text("y")},
      {"D4", "B1:B5&\"x\"", Value::text("40x")},
      {"D9", "B1:B5&\"x\"", Value::error(CellError::Value)},
      // Arguments that take whole arrays are computed whole.
      {"D9", "SUMPRODUCT(B1:B3*2)", Value::number(120)},
      {"D9", "INDEX(B1:B5*2,3)", Value::number(60)},
      {"D9", "LOOKUP(2,1/(B1:B5=30),B1:B5)", Value::number(30)},
      {"D9", "COUNTIF(B1:B8,\">35\")", Value::number(5)},
      // Array results show their top-left value.
      {"D9", "MINVERSE({2,0;0,4})", Value::number(0.5)},
      {"D9", "MMULT(B1:B2,{1,2})", Value::number(10)},
      {"D9", "FREQUENCY(B1:B8,{25;55})", Value::number(2)},
      {"D9", "TRANSPOSE(B1:B3)", Value::number(10)},
      {"D9", "COLUMN(INDIRECT(\"C1:E1\"))", Value::number(3)},
      {"D9", "{5,6,7}", Value::number(5)},
      // A lifted argument meets the formula's row or column: LARGE's k is one cell of the row.
      {"C9", "LARGE(B1:B8,B1:B8/10)", Value::error(CellError::Value)},
      {"C3", "LARGE(B1:B8,B1:B8/10)", Value::number(60)},
      {"C3", "SMALL(B1:B8,B1:B8/10)", Value::number(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cell) + " =" + c.formula);
    Workbook wb = numbers();
    put_formula(wb, c.cell, c.formula, true);
    Calc calc;
    calc.recalc_all(wb);
    const CellRef where = at(c.cell);
    EXPECT_EQ(wb.sheet(0).value(where.row, where.col), c.expect);
    EXPECT_TRUE(wb.sheet(0).spill_ranges.empty());
  }
}

// A formula entered as an array over one cell computes whole, without meeting its row, and shows
// the top-left value of its result; it never spills (an ordinary formula here, on row 20, would
// find no cell of B2:B5 on its row).
TEST(LegacyFormula, OneCellArrayFormulaShowsItsTopLeftValue) {
  struct Case {
    const char* formula;
    Value expect;
  } cases[] = {
      {"ISBLANK(C1:C5)", Value::boolean(true)},
      {"ISBLANK(B1:B5)", Value::boolean(false)},
      {"B2:B5*2", Value::number(40)},
      {"SUM(B1:B3*2)", Value::number(120)},
      {"ROW(B3:B8)", Value::number(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Workbook wb = numbers();
    Formula f(c.formula);
    f.array = RangeRef::cell(at("D20"));
    wb.sheet_mut(0)->set_cell(19, 3, Cell::with_formula(std::move(f)));
    Calc calc;
    calc.recalc_all(wb);
    EXPECT_EQ(wb.sheet(0).value(19, 3), c.expect);
    EXPECT_TRUE(wb.sheet(0).spill_ranges.empty());
  }
}

// The functions of the old analysis add-in take one cell where they take one value: a range of
// several cells there is #VALUE! inside an array formula ({=WEEKNUM(C23:J23,1)}) and in a
// dynamic formula, while an array computed from it lifts; an ordinary formula of a file still
// meets its row first. The add-in's error functions under their new names (ERF.PRECISE) and the
// complex functions added beside its own (IMCOSH ... IMTAN) do the same; IMSUM and IMPRODUCT
// take whole ranges.
TEST(LegacyFormula, AddInFunctionsTakeOneCell) {
  enum class Kind { Array, Typed, Ordinary };
  struct Case {
    Kind kind;
    const char* cell;
    const char* formula;
    Value expect;
  } cases[] = {
      {Kind::Array, "D20", "WEEKNUM(B1:B2,1)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "ISEVEN(B1:B3)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "EDATE(B1,1)", Value::number(41)},
      {Kind::Array, "D20", "EDATE(B1:B2+0,1)", Value::number(41)},
      {Kind::Array, "D20", "YEARFRAC(B1:B2,100)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "SUM(ISODD(B1:B4))", Value::error(CellError::Value)},
      {Kind::Array, "D20", "SUM(--ISEVEN(B1:B4*1))", Value::number(4)},
      {Kind::Array, "D20", "IMABS(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "ERF.PRECISE(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "ERFC.PRECISE(B1:B7)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMCOSH(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMCOT(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMCSC(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMCSCH(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMSEC(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMSECH(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMSINH(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "IMTAN(B1:B2)", Value::error(CellError::Value)},
      {Kind::Array, "D20", "ROWS(IMCOSH(B1:B2+0))", Value::number(2)},
      {Kind::Array, "D20", "IMSUM(B1:B2)", Value::text("30")},
      {Kind::Array, "D20", "ISEVEN((B1,B2))", Value::error(CellError::Value)},
      {Kind::Typed, "D20", "ISODD(B1:B2)", Value::error(CellError::Value)},
      {Kind::Typed, "D20", "SUMPRODUCT(--ISEVEN(B1:B4))", Value::error(CellError::Value)},
      {Kind::Typed, "D20", "ROWS(BESSELJ(B1:B3/10,1))", Value::number(3)},
      {Kind::Ordinary, "D2", "ISEVEN(B1:B5)", Value::boolean(true)},
      {Kind::Ordinary, "D2", "EOMONTH(B1:B5,0)", Value::number(31)},
      {Kind::Ordinary, "D9", "SUMPRODUCT(--ISEVEN(B1:B4))", Value::error(CellError::Value)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cell) + " =" + c.formula);
    Workbook wb = numbers();
    const CellRef where = at(c.cell);
    Formula f(c.formula);
    f.legacy = c.kind == Kind::Ordinary;
    if (c.kind == Kind::Array) f.array = RangeRef::cell(where);
    wb.sheet_mut(0)->set_cell(where.row, where.col, Cell::with_formula(std::move(f)));
    Calc calc;
    calc.recalc_all(wb);
    EXPECT_EQ(wb.sheet(0).value(where.row, where.col), c.expect);
  }
  // An array formula over several cells shows the #VALUE! in each of them.
  Workbook wb = numbers();
  Formula f("WEEKNUM(B1:B3,1)");
  f.array = *RangeRef::parse("E1:E3");
  wb.sheet_mut(0)->set_cell(0, 4, Cell::with_formula(std::move(f)));
  Calc calc;
  calc.recalc_all(wb);
  for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(wb.sheet(0).value(r, 4), Value::error(CellError::Value)) << r;
}

// LARGE's k taken from the same row it ranks meets the formula's column.
TEST(LegacyFormula, LargeWithItsOwnRowAsK) {
  Workbook wb;
  for (std::uint32_t c = 1; c <= 4; ++c) wb.sheet_mut(0)->set_value(22, c, Value::number(5.0 - c));  // B23:E23 4,3,2,1
  put_formula(wb, "C30", "LARGE(B23:E23,B23:E23)", true);
  put_formula(wb, "G30", "LARGE(B23:E23,B23:E23)", true);
  put_formula(wb, "D31", "LARGE(B23:E23,B23:E23)", false);
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(29, 2), Value::number(2));
  EXPECT_EQ(wb.sheet(0).value(29, 6), Value::error(CellError::Value));
  EXPECT_EQ(wb.sheet(0).value(30, 3), Value::number(1));  // typed: spills 1, 2, 3, 4
}

// One known y is one observation, whose variables a column of x values holds: the fit passes
// through it, in an ordinary formula of a file as in a typed one.
TEST(LegacyFormula, TrendOfOneKnownY) {
  Workbook wb = numbers();
  wb.sheet_mut(0)->set_value(1, 5, Value::number(12));  // F2
  wb.sheet_mut(0)->set_value(2, 5, Value::number(13));  // F3
  for (std::uint32_t r = 1; r <= 9; ++r) wb.sheet_mut(0)->set_value(r, 6, Value::number(r * 1.5));  // G2:G10
  put_formula(wb, "H2", "TREND(F2,G2:G10)", true);
  put_formula(wb, "H12", "TREND(F2,G2:G10)", true);
  put_formula(wb, "I2", "TREND(F2,G2:G10)", false);
  put_formula(wb, "J2", "TREND(F2:F3,G2:G10)", true);
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(1, 7), Value::number(12));
  EXPECT_EQ(wb.sheet(0).value(11, 7), Value::number(12));
  EXPECT_EQ(wb.sheet(0).value(1, 8), Value::number(12));
  EXPECT_EQ(wb.sheet(0).value(1, 9), Value::error(CellError::Ref));
}

TEST(LegacyFormula, TheSameTextTypedSpills) {
  Workbook wb = numbers();
  put_formula(wb, "D1", "ROW(B3:B8)", false);
  put_formula(wb, "E3", "B1:B5", false);
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(0, 3), Value::number(3));
  EXPECT_EQ(wb.sheet(0).value(5, 3), Value::number(8));
  EXPECT_EQ(wb.sheet(0).spill_ranges.size(), 2u);
}

TEST(LegacyFormula, ABlockOnAnotherSheetMeetsTheFormulasCell) {
  Workbook wb = numbers();
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  Formula f("Sheet1!A1:C5");
  f.legacy = true;
  wb.sheet_mut(1)->set_cell(1, 1, Cell::with_formula(std::move(f)));
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(1).value(1, 1), Value::number(20));
}

void put_on(Workbook& wb, std::size_t sheet, const std::string& a1, const std::string& input) {
  const CellRef c = at(a1);
  if (input[0] == '=') wb.sheet_mut(sheet)->set_cell(c.row, c.col, Cell::with_formula(Formula(input)));
  else wb.sheet_mut(sheet)->set_value(c.row, c.col, Value::number(std::stod(input)));
}

// Two sheets look up each other's tables row by row: each row needs the other sheet's row
// before it, so the cells used form no circle, although each table read whole would.
TEST(LookupLoops, TablesThatLookUpEachOtherRowByRow) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Costs")));
  for (int r = 1; r <= 3; ++r) {
    const std::string n = std::to_string(r), prev = std::to_string(r - 1);
    put_on(wb, 0, "A" + n, n);
    put_on(wb, 1, "A" + n, n);
    put_on(wb, 0, "B" + n, r == 1 ? "1" : "=VLOOKUP(A" + prev + ",Costs!A1:C3,3,FALSE)");
    put_on(wb, 1, "B" + n, "=HLOOKUP(" + n + ",Sheet1!E1:G2,2,FALSE)");
    put_on(wb, 1, "C" + n, "=B" + n + "*10");
    // The same column of Sheet1 laid out as a row, for HLOOKUP.
    const std::string col(1, static_cast<char>('E' + r - 1));
    put_on(wb, 0, col + "1", n);
    put_on(wb, 0, col + "2", "=B" + n);
  }
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_TRUE(calc.last_circular.empty());
  EXPECT_EQ(wb.sheet(0).value(2, 1), Value::number(100));
  EXPECT_EQ(wb.sheet(1).value(2, 2), Value::number(1000));
}

TEST(LookupLoops, CirclesOfTheCellsUsedStayCircles) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  put_on(wb, 0, "A1", "1");
  put_on(wb, 1, "A1", "1");
  put_on(wb, 0, "B1", "=VLOOKUP(1,Other!A1:C1,2,FALSE)");
  put_on(wb, 1, "B1", "=VLOOKUP(1,Sheet1!A1:C1,2,FALSE)");
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(0, 1), Value::error(CellError::Circ));
  EXPECT_EQ(wb.sheet(1).value(0, 1), Value::error(CellError::Circ));
}


}  // namespace
}  // namespace quorvane::calc
