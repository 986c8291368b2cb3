// VLOOKUP, HLOOKUP and INDEX over a column of lookups: the answering line is read as one array
// when it holds plain values only, cell by cell otherwise; both give what the cell holds.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "calc/calc_state.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t table_keys = 100;

// What the answer of key k holds: key × 10, a formula giving 7000 at key 7 (on the first
// answer line only), nothing at key 9 and a text at key 11.
void put_answer(Sheet* t, std::uint32_t row, std::uint32_t col, std::uint32_t k, bool with_formula) {
  if (k == 7 && with_formula) t->set_cell(row, col, Cell::with_formula(Formula("=7*1000")));
  else if (k == 11) t->set_value(row, col, Value::text("x"));
  else if (k != 9) t->set_value(row, col, Value::number(k * 10.0));
}

// Sheet "T": keys down A1:A100 with answers in B (holding the formula) and C (plain values
// only); the same laid out along rows 200 to 202.
Workbook table_workbook() {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("T")));
  Sheet* t = wb.sheet_mut(1);
  for (std::uint32_t k = 1; k <= table_keys; ++k) {
    t->set_value(k - 1, 0, Value::number(k));
    put_answer(t, k - 1, 1, k, true);
    put_answer(t, k - 1, 2, k, false);
    t->set_value(199, k - 1, Value::number(k));
    put_answer(t, 200, k - 1, k, true);
    put_answer(t, 201, k - 1, k, false);
  }
  return wb;
}

TEST(LookupAnswerLine, ReadsWhatEachAnswerCellHolds) {
  struct Case {
    const char* prefix;  // the call up to the key
    const char* rest;
    bool plain;  // the answering line holds plain values only
  } calls[] = {
      {"=VLOOKUP(", ",T!A1:C100,2,FALSE)", false},
      {"=VLOOKUP(", ",T!A1:C100,3,FALSE)", true},
      {"=HLOOKUP(", ",T!A200:CV202,2,FALSE)", false},
      {"=HLOOKUP(", ",T!A200:CV202,3,FALSE)", true},
      {"=INDEX(T!B1:B100,", ")", false},
      {"=INDEX(T!C1:C100,", ")", true},
      {"=INDEX(T!A1:C100,", ",3)", true},
      {"=INDEX(T!A201:CV201,1,", ")", false},
      {"=INDEX(T!A202:CV202,1,", ")", true},
  };
  for (const Case& call : calls) {
    Workbook wb = table_workbook();
    // Every key looked up twice, so that the line is read many times in one pass.
    for (std::uint32_t r = 0; r < 2 * table_keys; ++r) {
      const std::string key = std::to_string(r % table_keys + 1);
      wb.sheet_mut(0)->set_cell(r, 0, Cell::with_formula(Formula(call.prefix + key + call.rest)));
    }
    Calc calc;
    calc.recalc_all(wb);
    for (std::uint32_t r = 0; r < 2 * table_keys; ++r) {
      const std::uint32_t k = r % table_keys + 1;
      const Value expect = k == 7 && !call.plain ? Value::number(7000)
                           : k == 9              ? Value::number(0)
                           : k == 11             ? Value::text("x")
                                                 : Value::number(k * 10.0);
      EXPECT_EQ(wb.sheet(0).value(r, 0), expect) << call.rest << " row " << r;
    }
  }
}

// The cell INDEX picks out of a plain area is still a reference where one is taken.
TEST(LookupAnswerLine, IndexOfAPlainAreaStaysAReference) {
  struct Case {
    const char* formula;
    Value expect;
  } cases[] = {
      {"=ROW(INDEX(T!C1:C100,12))", Value::number(12)},
      {"=SUM(T!C1:INDEX(T!C1:C100,3))", Value::number(60)},
      {"=INDEX(T!C1:C100,3)+INDEX(T!C1:C100,3)*2", Value::number(90)},
      {"=ISREF(INDEX(T!C1:C100,5))", Value::boolean(true)},
      {"=INDEX(T!C1:C100,9)", Value::number(0)},
  };
  Workbook wb = table_workbook();
  for (std::uint32_t r = 0; r < std::size(cases); ++r)
    wb.sheet_mut(0)->set_cell(r, 0, Cell::with_formula(Formula(cases[r].formula)));
  Calc calc;
  calc.recalc_all(wb);
  for (std::uint32_t r = 0; r < std::size(cases); ++r)
    EXPECT_EQ(wb.sheet(0).value(r, 0), cases[r].expect) << cases[r].formula;
}

}  // namespace
}  // namespace quorvane::calc
