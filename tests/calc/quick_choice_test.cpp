// IF choosing by a comparison and SUM of a row's few cells through the quick path: every result
// is the evaluator's, over numbers, texts, logicals, blanks, errors held or computed, formulas the
// wave computes, reversed and oversized ranges, a spill and a sheet's spilled values.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "calc/wave_host.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

CellRef cell_at(const std::string& a1) { return *CellRef::parse(a1); }

class QuickChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    wb.sheets.push_back(Workbook::share(Sheet("Spilled")));
    auto val = [&](const char* a1, Value v) {
      wb.sheet_mut(0)->set_value(cell_at(a1).row, cell_at(a1).col, std::move(v));
    };
    // Row 1: a number, a text, a logical, a blank, a fraction, a formula, a numeric text, a
    // negative number. Row 2: errors held and computed, a text computed, numbers. Row 3: two
    // numbers whose sum overflows. Row 4: formulas reading the rows above, and one the wave does
    // not compute is held as a stored formula elsewhere.
    val("A1", Value::number(5));
    val("B1", Value::text("abc"));
    val("C1", Value::boolean(true));
    val("E1", Value::number(2.5));
    put(0, "F1", "=A1*2");
    val("G1", Value::text("7"));
    val("H1", Value::number(-3));
    val("A2", Value::error(CellError::NA));
    val("B2", Value::number(1));
    put(0, "C2", "=1/0");
    put(0, "D2", "=B1&\"x\"");
    val("E2", Value::number(4));
    val("F2", Value::number(-4));
    val("Z1", Value::text(std::string(70'000, 'z')));
    val("A3", Value::number(1e308));
    val("B3", Value::number(1e308));
    val("C3", Value::number(0));
    put(0, "D3", "=0*-1");
    put(0, "A4", "=SUM(A1:H1)");
    put(0, "B4", "=SUM(A4:A4)+SUM(E1:F1)");
    put(0, "C4", "=SUM(E2:F2)");
    put(0, "D4", "=SUM(B4:C4)*2");
    val("E4", Value());

    std::uint32_t row = 0;
    auto formula = [&](const std::string& text) { put(0, row++, 10, text); };
    const std::vector<std::string> ranges = {"A1:H1", "H1:A1", "A2:F2", "B2:E2", "A3:B3", "C3:D3", "A1:B2",
                                             "A4:D4", "E1:F1", "D1:D3", "A1:A1", "B1:B1", "A1:H3", "E4:E4",
                                             "C1:D1", "B3:D3"};
    for (const std::string& r : ranges) {
      formula("=SUM(" + r + ")");
      formula("=SUM(" + r + ")*2");
      formula("=ROUND(SUM(" + r + ")/3,2)");
      formula("=A1-SUM(" + r + ")");
    }
    // Comparisons of every kind of operand, and the branches IF may take.
    const std::vector<std::string> operands = {"5",  "A1", "B1", "C1",  "D1",  "E1", "F1",     "G1",  "H1",
                                               "A2", "C2", "D2", "D3",  "C3",  "#N/A", "(A1-E1)", "A1/0", "0",
                                               "A4", "2.5"};
    const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
    for (const std::string& x : operands)
      for (const std::string& y : operands)
        for (const char* op : ops) formula("=IF(" + x + op + y + ",\"yes\",\"no\")");
    const std::vector<std::string> branches = {"\"t\"", "1",   "-2.5", "TRUE", "FALSE", "",    "A1",  "B1",  "D1",
                                               "A2",    "C2",  "D2",   "F1*2", "A1/0",  "#REF!", "D3", "SUM(A1:H1)",
                                               "IF(A1>4,\"in\",B1)"};
    for (const std::string& t : branches)
      for (const std::string& f : branches) {
        formula("=IF(A1>=E1," + t + "," + f + ")");
        formula("=IF(A1<E1," + t + "," + f + ")");
      }
    for (const std::string& t : branches) {
      formula("=IF(A1>9," + t + ")");
      formula("=IF(A1<9," + t + ")");
    }
    // Joins of texts written in the formula and cells of every kind, a text grown past the
    // operator's bound among them, and joins as IF's branches.
    const std::vector<std::string> pieces = {"\"-\"", "\"\"", "A1", "B1", "C1", "D1", "E1", "F1", "G1",
                                             "H1",     "A2",   "C2", "D2", "D3", "A3", "Z1", "A4"};
    for (const std::string& x : pieces)
      for (const std::string& y : pieces) {
        formula("=" + x + "&" + y);
        formula("=" + x + "&\"-\"&" + y + "&\".\"&B1");
      }
    formula("=Z1&Z1");
    formula("=B1&Z1&B1");
    formula("=A1+1&B1");
    formula("=B1&(A1&E1)");
    formula("=IF(A1>E1,B1&\"-\"&E1,\"no\")");
    formula("=IF(A1<E1,\"no\",D2&\"-\"&C1)");
    formula("=IF(F1>=2500,\"high\",IF(F1>=500,\"mid\",\"low\"))");
    formula("=IF(A4>=20,\"high\",IF(A4>=5,\"mid\",\"low\"))");
    formula("=IF(A1,\"number test\",\"no\")");
    formula("=IF(A1>1,\"a\",\"b\",\"c\")");
    formula("=IF(A1>1)");

    // The second sheet: a spill over part of a row, and sums and choices over it.
    put(1, "A1", "=SEQUENCE(1,3)");
    wb.sheet_mut(1)->set_value(0, 4, Value::number(10));
    put(1, "A2", "=SUM(A1:E1)");
    put(1, "B2", "=SUM(B1:C1)");
    put(1, "C2", "=IF(B1>1,\"spilled\",\"not\")");
    calc.rebuild(wb);
    calc.graph.nodes.for_each_key([&](const CellKey& k) { cells.push_back(k); });
    std::sort(cells.begin(), cells.end());
  }
  void put(std::size_t sheet, const char* a1, const std::string& text) {
    put(sheet, cell_at(a1).row, cell_at(a1).col, text);
  }
  void put(std::size_t sheet, std::uint32_t row, std::uint32_t col, const std::string& text) {
    wb.sheet_mut(sheet)->set_cell(row, col, Cell::with_formula(Formula(text)));
  }

  enum class Mode { own_index, by_node, kept_forms };
  std::vector<std::pair<CellKey, Value>> run(Mode mode, bool quick) {
    std::uint64_t rng = 1;
    std::optional<WaveHost> h;
    if (mode == Mode::own_index) {
      h.emplace(wb, WaveCells(cells), rng, 45'000.0);
    } else {
      h.emplace(wb, calc.graph, WaveCells(cells), rng, 45'000.0, mode == Mode::kept_forms ? &scratch : nullptr);
    }
    h->quick_arithmetic = quick;
    h->cache_quick_forms = mode == Mode::kept_forms;
    h->compute_due();
    EXPECT_TRUE(h->circle_list.empty());
    std::vector<std::pair<CellKey, Value>> values;
    h->take_values(values);
    return values;
  }
  Value of(const std::vector<std::pair<CellKey, Value>>& values, const std::string& text) {
    for (const auto& [k, v] : values) {
      const Cell* c = wb.sheet(k.sheet).cell(k.cell.row, k.cell.col);
      if (c && c->formula && "=" + c->formula->text() == text) return v;
    }
    ADD_FAILURE() << "no formula " << text;
    return Value();
  }

  Workbook wb;
  Calc calc;
  std::vector<CellKey> cells;
  WaveScratch scratch;
};

TEST_F(QuickChoice, EveryResultIsTheEvaluators) {
  // The quick forms are kept by the first wave that keeps them and read by the second.
  for (const Mode mode : {Mode::own_index, Mode::by_node, Mode::kept_forms, Mode::kept_forms}) {
    SCOPED_TRACE(mode == Mode::own_index ? "own index" : mode == Mode::by_node ? "by node id" : "kept forms");
    const auto general = run(mode == Mode::own_index ? Mode::own_index : Mode::by_node, false);
    const auto quick = run(mode, true);
    ASSERT_EQ(quick.size(), general.size());
    ASSERT_GT(general.size(), 2'000u);
    for (std::size_t i = 0; i < general.size(); ++i) {
      const CellKey& k = general[i].first;
      const Cell* c = wb.sheet(k.sheet).cell(k.cell.row, k.cell.col);
      SCOPED_TRACE(k.cell.a1() + " " + std::string(c->formula->text()));
      EXPECT_EQ(quick[i].first, k);
      EXPECT_EQ(quick[i].second, general[i].second);
      // The same kind too: a text result is no number, a logical no text.
      EXPECT_EQ(quick[i].second.kind(), general[i].second.kind());
    }
  }
}

// What the cases mean: texts, logicals and blanks are skipped, the first error wins whatever
// follows it, the sum's overflow is the evaluator's #NUM!, and IF takes the branch it chooses.
TEST_F(QuickChoice, WhatTheCasesGive) {
  const auto values = run(Mode::by_node, true);
  EXPECT_EQ(of(values, "=SUM(A1:H1)"), Value::number(14.5));
  EXPECT_EQ(of(values, "=SUM(H1:A1)"), Value::number(14.5));
  EXPECT_EQ(of(values, "=SUM(A2:F2)"), Value::error(CellError::NA));
  EXPECT_EQ(of(values, "=SUM(B2:E2)"), Value::error(CellError::Div0));
  EXPECT_EQ(of(values, "=SUM(A3:B3)"), Value::error(CellError::Num));
  EXPECT_EQ(of(values, "=SUM(E1:F1)"), Value::number(12.5));
  EXPECT_EQ(of(values, "=SUM(A4:D4)"), Value::number(14.5 + 14.5 + 12.5 + 0 + 2 * (14.5 + 12.5)));
  EXPECT_EQ(of(values, "=IF(F1>=2500,\"high\",IF(F1>=500,\"mid\",\"low\"))"), Value::text("low"));
  EXPECT_EQ(of(values, "=IF(A4>=20,\"high\",IF(A4>=5,\"mid\",\"low\"))"), Value::text("mid"));
  EXPECT_EQ(of(values, "=IF(A2<5,\"yes\",\"no\")"), Value::error(CellError::NA));
  EXPECT_EQ(of(values, "=IF(5<C2,\"yes\",\"no\")"), Value::error(CellError::Div0));
  EXPECT_EQ(of(values, "=IF(A1>9,\"t\")"), Value::boolean(false));
  EXPECT_EQ(of(values, "=IF(A1>=E1,,\"t\")"), Value::number(0));
  EXPECT_EQ(of(values, "=IF(A1>=E1,B1,\"t\")"), Value::text("abc"));
  EXPECT_EQ(of(values, "=SUM(A1:E1)"), Value::number(16));
  EXPECT_EQ(of(values, "=B1&\"-\"&E1&\".\"&B1"), Value::text("abc-2.5.abc"));
  EXPECT_EQ(of(values, "=C1&H1"), Value::text("TRUE-3"));
  EXPECT_EQ(of(values, "=D2&F1"), Value::text("abcx10"));
  EXPECT_EQ(of(values, "=A2&B1"), Value::error(CellError::NA));
  EXPECT_EQ(of(values, "=Z1&Z1"), Value::error(CellError::Value));
  EXPECT_EQ(of(values, "=IF(A1>E1,B1&\"-\"&E1,\"no\")"), Value::text("abc-2.5"));
  EXPECT_EQ(of(values, "=SUM(B1:C1)"), Value::number(5));
  EXPECT_EQ(of(values, "=IF(B1>1,\"spilled\",\"not\")"), Value::text("spilled"));
}

// A full recalculation and edits of the cells read give what a recalculation without the quick
// path gives.
TEST_F(QuickChoice, ThroughRecalculationAndEdits) {
  calc.recalc_all(wb);
  const std::vector<std::pair<const char*, Value>> edits = {{"A1", Value::number(600)},
                                                            {"B1", Value::number(3)},
                                                            {"A2", Value::number(2)},
                                                            {"C1", Value::error(CellError::Ref)},
                                                            {"A1", Value::text("x")},
                                                            {"E1", Value()}};
  for (const auto& [a1, v] : edits) {
    SCOPED_TRACE(a1);
    wb.sheet_mut(0)->set_value(cell_at(a1).row, cell_at(a1).col, v);
    calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, cell_at(a1)}});
    const auto general = run(Mode::by_node, false);
    for (const auto& [k, want] : general) {
      const Cell* c = wb.sheet(k.sheet).cell(k.cell.row, k.cell.col);
      ASSERT_NE(c, nullptr);
      if (k.sheet == 1 && k.cell.row == 0) continue;  // the spill's anchor holds its first value
      EXPECT_EQ(c->value, want) << k.cell.a1() << " " << c->formula->text();
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
