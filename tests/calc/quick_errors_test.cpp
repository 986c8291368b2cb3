// Errors through quick arithmetic: an error operand (written in the formula, held by a cell, or
// computed by a formula the wave computes) passes through the operators as the evaluator passes
// it, the left one first, beside numbers, texts, logicals and blanks, in every order and nesting.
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

class QuickErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    Sheet* s = wb.sheet_mut(0);
    auto val = [&](const char* a1, Value v) { s->set_value(cell_at(a1).row, cell_at(a1).col, std::move(v)); };
    val("A1", Value::number(5));
    val("A2", Value::text("abc"));
    val("A3", Value::text("7"));
    val("A4", Value::boolean(true));
    // A5 blank. Every error kind held as a value, #CIRC! and #SPILL! among them.
    for (int k = 0; k < cell_error_count; ++k) val(("B" + std::to_string(k + 1)).c_str(), Value::error(CellError(k)));
    // Errors a formula of the wave computes, and one a formula outside it holds as it stands.
    const std::pair<const char*, const char*> sources[] = {
        {"C1", "=1/0"}, {"C2", "=#N/A"}, {"C3", "=#REF!*2"}, {"C4", "=B1+1"}, {"C5", "=A2*2"}};
    for (const auto& [a1, text] : sources) put(a1, text);
    // Operands: numbers, texts, a logical, a blank, error literals and cells, a nested error.
    const std::vector<std::string> operands = {"2",       "A1",     "A2",    "A3",   "A4",   "A5",
                                               "#REF!",   "#DIV/0!", "#N/A", "#VALUE!", "#NULL!", "#NUM!",
                                               "#NAME?",  "B1",     "B2",    "B3",   "B4",   "B5",
                                               "B6",      "B7",     "B8",    "B9",   "B10",  "B11",
                                               "C1",      "C2",     "C3",    "C4",   "C5",   "(A1-#N/A)",
                                               "(B4*A1)", "0"};
    const char ops[] = {'+', '-', '*', '/'};
    std::uint32_t row = 0;
    auto formula = [&](const std::string& text) {
      wb.sheet_mut(0)->set_cell(row++, 4, Cell::with_formula(Formula(text)));
    };
    for (const std::string& x : operands)
      for (const std::string& y : operands)
        for (const char op : ops) formula("=" + x + op + y);
    // Three operands, either way round, and ROUND over an error on either side.
    const std::vector<std::string> few = {"A1", "A2", "A5", "#REF!", "B7", "C1", "C5", "0"};
    for (const std::string& x : few)
      for (const std::string& y : few)
        for (const std::string& z : few) {
          formula("=" + x + "+" + y + "*" + z);
          formula("=(" + x + "-" + y + ")/" + z);
          formula("=" + x + "/(" + y + "-" + z + ")");
        }
    for (const std::string& x : operands) {
      formula("=ROUND(" + x + ",1)");
      formula("=ROUND(2.5," + x + ")");
      formula("=ROUND(A1+" + x + ",0)");
      formula("=ROUND(" + x + "+B7,0)*" + x);
    }
    calc.rebuild(wb);
    calc.graph.nodes.for_each_key([&](const CellKey& k) { cells.push_back(k); });
    std::sort(cells.begin(), cells.end());
  }
  void put(const char* a1, const char* text) {
    wb.sheet_mut(0)->set_cell(cell_at(a1).row, cell_at(a1).col, Cell::with_formula(Formula(text)));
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

  Workbook wb;
  Calc calc;
  std::vector<CellKey> cells;
  WaveScratch scratch;
};

TEST_F(QuickErrors, EveryResultIsTheEvaluators) {
  // The quick forms are kept by the first wave that keeps them and read by the second.
  for (const Mode mode : {Mode::own_index, Mode::by_node, Mode::kept_forms, Mode::kept_forms}) {
    SCOPED_TRACE(mode == Mode::own_index ? "own index" : mode == Mode::by_node ? "by node id" : "kept forms");
    const auto general = run(mode == Mode::own_index ? Mode::own_index : Mode::by_node, false);
    const auto quick = run(mode, true);
    ASSERT_EQ(quick.size(), general.size());
    ASSERT_GT(general.size(), 5'000u);
    for (std::size_t i = 0; i < general.size(); ++i) {
      const Cell* c = wb.sheet(0).cell(general[i].first.cell.row, general[i].first.cell.col);
      SCOPED_TRACE(general[i].first.cell.a1() + " " + std::string(c->formula->text()));
      EXPECT_EQ(quick[i].first, general[i].first);
      EXPECT_EQ(quick[i].second, general[i].second);
    }
  }
}

// What the cases mean: the left error wins; a text that is no number is read as one in its turn,
// so on the left it wins over an error on the right, and on the right loses to one on the left.
TEST_F(QuickErrors, TheLeftErrorFirst) {
  const auto values = run(Mode::kept_forms, true);
  auto of = [&](const std::string& text) -> Value {
    for (const auto& [k, v] : values) {
      const Cell* c = wb.sheet(0).cell(k.cell.row, k.cell.col);
      if (c && c->formula && "=" + c->formula->text() == text) return v;
    }
    ADD_FAILURE() << "no formula " << text;
    return Value();
  };
  const std::pair<const char*, CellError> cases[] = {
      {"=#DIV/0!+#N/A", CellError::Div0}, {"=#N/A+#DIV/0!", CellError::NA}, {"=A2+#N/A", CellError::Value},
      {"=#N/A*A2", CellError::NA},        {"=A5-#REF!", CellError::Ref},     {"=A4/B9", CellError::Spill},
      {"=B11+A1", CellError::Circ},       {"=C1+#REF!", CellError::Div0},    {"=#REF!-C1", CellError::Ref},
      {"=C5+C2", CellError::Value},       {"=C4/0", CellError::Null},        {"=0/#NUM!", CellError::Num},
      {"=A1/(A5-0)", CellError::Div0},    {"=(A1-#N/A)+#REF!", CellError::NA}, {"=#REF!+A2*0", CellError::Ref},
      {"=ROUND(B7,1)", CellError::NA},    {"=ROUND(2.5,C3)", CellError::Ref}, {"=C3-C1", CellError::Ref},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(of(text), Value::error(kind)) << text;
  EXPECT_EQ(of("=A1+A3"), Value::number(12));
  EXPECT_EQ(of("=A4*A5"), Value::number(0));
}

// A full recalculation and an edit of the cells read give what a recalculation without quick
// arithmetic gives.
TEST_F(QuickErrors, ThroughRecalculationAndEdits) {
  calc.recalc_all(wb);
  const std::vector<std::pair<const char*, Value>> edits = {
      {"B7", Value::number(3)}, {"A1", Value::error(CellError::Name)}, {"A2", Value::number(-1)}, {"B7", Value::error(CellError::Ref)}};
  for (const auto& [a1, v] : edits) {
    SCOPED_TRACE(a1);
    wb.sheet_mut(0)->set_value(cell_at(a1).row, cell_at(a1).col, v);
    calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, cell_at(a1)}});
    const auto general = run(Mode::by_node, false);
    for (const auto& [k, want] : general) {
      const Cell* c = wb.sheet(0).cell(k.cell.row, k.cell.col);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->value, want) << k.cell.a1() << " " << c->formula->text();
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
