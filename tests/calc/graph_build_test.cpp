// Tests for refilling the graph: a rebuild keeps the graph only while every formula cell holds
// the formula it was made from, in sheets of the same names, and whatever it does, the graph
// and the computed values are those of a rebuild from nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calc/calc_state.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Formulas reading their own sheet, another sheet by name, ranges and a name; a formula whose
// text does not parse; a chain.
Workbook sample() {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  Sheet* s = wb.sheet_mut(0);
  Sheet* o = wb.sheet_mut(1);
  for (std::uint32_t r = 0; r < 40; ++r) {
    const std::string n = std::to_string(r + 1);
    s->set_value(r, 0, Value::number(r));
    o->set_value(r, 0, Value::number(100 + r));
    s->set_cell(r, 1, Cell::with_formula(Formula("=A" + n + "*2+1")));
    if (r % 4 == 0) s->set_cell(r, 2, Cell::with_formula(Formula("=Other!A" + n + "+SUM(A1:A" + n + ")")));
    if (r % 7 == 3) s->set_cell(r, 3, Cell::with_formula(Formula("=C1+rate")));
    if (r > 0) o->set_cell(r, 1, Cell::with_formula(Formula("=B" + std::to_string(r) + "+Sheet1!B" + n)));
  }
  o->set_cell(0, 1, Cell::with_formula(Formula("=1")));
  s->set_cell(45, 1, Cell::with_formula(Formula::unparsed("=SUM(")));
  return wb;
}

// Node by node, the same cells, areas and marks; the same readers of every cell read.
void expect_same_graph(const Graph& got, const Graph& want) {
  ASSERT_EQ(got.nodes.size(), want.nodes.size());
  ASSERT_EQ(got.nodes.id_bound(), want.nodes.id_bound());
  for (std::uint32_t id = 0; id < want.nodes.id_bound(); ++id) {
    ASSERT_EQ(got.nodes.key(id), want.nodes.key(id)) << "node " << id;
    const auto a = got.nodes.areas(id), b = want.nodes.areas(id);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "node " << id;
    EXPECT_EQ(got.nodes.is_volatile(id), want.nodes.is_volatile(id)) << "node " << id;
    for (const Area& area : b) {
      std::vector<CellKey> x, y;
      got.dependents(area.sheet, CellRef{area.first_row, area.first_col}, x);
      want.dependents(area.sheet, CellRef{area.first_row, area.first_col}, y);
      EXPECT_EQ(x, y) << "readers of a cell node " << id << " reads";
    }
  }
  EXPECT_EQ(got.volatile_cells, want.volatile_cells);
}

void expect_same_values(const Workbook& got, const Workbook& want) {
  ASSERT_EQ(got.sheets.size(), want.sheets.size());
  for (std::size_t si = 0; si < want.sheets.size(); ++si)
    want.sheet(si).cells.for_each([&](CellRef at, const Cell& c) {
      EXPECT_EQ(got.sheet(si).value(at.row, at.col), c.value) << "sheet " << si << " row " << at.row << " col " << at.col;
    });
}

TEST(GraphRefill, KeptOnlyWhileEveryFormulaIsTheOneItWasMadeFrom) {
  struct Case {
    const char* label;
    std::function<void(Workbook&)> change;
    bool kept;
  };
  const Case cases[] = {
      {"nothing", [](Workbook&) {}, true},
      {"a value", [](Workbook& wb) { wb.sheet_mut(0)->set_value(5, 0, Value::number(-7)); }, true},
      {"a formula replaced by one of the same text",
       [](Workbook& wb) { wb.sheet_mut(0)->set_cell(8, 1, Cell::with_formula(Formula("=A9*2+1"))); }, false},
      {"a formula replaced", [](Workbook& wb) { wb.sheet_mut(0)->set_cell(8, 1, Cell::with_formula(Formula("=A1"))); },
       false},
      {"a formula removed", [](Workbook& wb) { wb.sheet_mut(0)->set_value(12, 2, Value::number(3)); }, false},
      {"a formula added", [](Workbook& wb) { wb.sheet_mut(0)->set_cell(60, 4, Cell::with_formula(Formula("=B2"))); },
       false},
      {"a formula moved to another cell",
       [](Workbook& wb) {
         Sheet* s = wb.sheet_mut(0);
         const FormulaHandle f = s->cell(4, 2)->formula;
         s->set_value(4, 2, Value::number(0));
         s->set_cell(4, 5, Cell::with_formula(f));
       },
       false},
      {"the last formula removed", [](Workbook& wb) { wb.sheet_mut(1)->set_value(39, 1, Value::number(0)); }, false},
      {"the formula that does not parse removed",
       [](Workbook& wb) { wb.sheet_mut(0)->set_value(45, 1, Value::number(0)); }, false},
      {"a sheet read by name renamed", [](Workbook& wb) { wb.sheet_mut(1)->name = "Renamed"; }, false},
      {"a sheet added", [](Workbook& wb) { wb.sheets.push_back(Workbook::share(Sheet("More"))); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Workbook wb = sample();
    Calc calc;
    calc.recalc_all(wb);
    ASSERT_TRUE(calc.graph.fills_the_same(wb, nullptr));
    c.change(wb);
    std::vector<FormulaPtr> listed;
    EXPECT_EQ(calc.graph.fills_the_same(wb, &listed), c.kept);
    if (!c.kept) {
      EXPECT_TRUE(listed.empty());
    }
    Workbook fresh_wb = wb;
    calc.recalc_all(wb);
    EXPECT_TRUE(calc.graph.fills_the_same(wb, nullptr));
    Calc fresh;
    fresh.recalc_all(fresh_wb);
    expect_same_graph(calc.graph, fresh.graph);
    expect_same_values(wb, fresh_wb);
  }
}

TEST(GraphRefill, AnEditedGraphIsMadeAgain) {
  Workbook wb = sample();
  Calc calc;
  calc.recalc_all(wb);
  // The edit changes the graph in place; the workbook's formula cells then name the graph's
  // nodes no longer by id order, so a full recalculation must fill it anew.
  const FormulaHandle replaced = wb.sheet(0).cell(2, 1)->formula;
  wb.sheet_mut(0)->set_cell(2, 1, Cell::with_formula(Formula("=A1+A2")));
  wb.sheet_mut(0)->set_cell(70, 0, Cell::with_formula(Formula("=B3")));
  const std::vector<CellKey> edited{CellKey{0, CellRef{2, 1}}, CellKey{0, CellRef{70, 0}}};
  calc.cells_changed(wb, edited);
  EXPECT_FALSE(calc.graph.fills_the_same(wb, nullptr));
  EXPECT_EQ(replaced.use_count(), 1u) << "the graph still holds the formula the edit replaced";
  std::vector<FormulaPtr> listed;
  calc.rebuild_listing(wb, &listed);
  Calc fresh;
  std::vector<FormulaPtr> fresh_listed;
  fresh.rebuild_listing(wb, &fresh_listed);
  expect_same_graph(calc.graph, fresh.graph);
  EXPECT_EQ(listed, fresh_listed);
}

TEST(GraphRefill, CopiesOfOneWorkbookComputedInTurnShareTheGraph) {
  // Each copy's computed bands borrow their formulas from the original's: the same formulas.
  const Workbook base = sample();
  Calc calc;
  Workbook first = base;
  calc.recalc_all(first);
  Workbook second = base;
  second.sheet_mut(0)->set_value(3, 0, Value::number(1000));
  EXPECT_TRUE(calc.graph.fills_the_same(second, nullptr));
  calc.recalc_all(second);
  Workbook fresh_wb = base;
  fresh_wb.sheet_mut(0)->set_value(3, 0, Value::number(1000));
  Calc fresh;
  fresh.recalc_all(fresh_wb);
  expect_same_graph(calc.graph, fresh.graph);
  expect_same_values(second, fresh_wb);
}

TEST(GraphRefill, AKeptGraphListsEachNodesFormula) {
  const Workbook wb = sample();
  Calc calc;
  std::vector<FormulaPtr> first, second;
  calc.rebuild_listing(wb, &first);
  calc.rebuild_listing(wb, &second);
  ASSERT_EQ(first.size(), calc.graph.nodes.id_bound());
  EXPECT_EQ(second, first);
  // A graph filled by hand is no fill from a workbook.
  Graph g;
  g.fill(CellKey{0, CellRef{1, 1}}, {}, false);
  g.settle();
  EXPECT_FALSE(g.fills_the_same(wb, nullptr));
}

// A fill settles its column lists a batch of columns at a time: one column read by many ranges
// (a batch of its own), and many small ones sharing batches. Every cell's readers are exactly
// the formulas whose ranges hold it, as a scan of the ranges finds them.
TEST(GraphFill, ColumnListsSettledInBatchesAnswerEveryReader) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  struct Read {
    CellRef at;
    std::uint32_t col, first, last;
  };
  std::vector<Read> reads;
  const auto col_name = [](std::uint32_t c) { return std::string(1, static_cast<char>('A' + c)); };
  const auto add = [&](CellRef at, std::uint32_t col, std::uint32_t first, std::uint32_t last) {
    const std::string ref = col_name(col) + std::to_string(first + 1) + ":" + col_name(col) + std::to_string(last + 1);
    s->set_cell(at.row, at.col, Cell::with_formula(Formula("=SUM(" + ref + ")")));
    reads.push_back(Read{at, col, first, last});
  };
  // Column A: 300 readers of sliding and equal ranges (equal ones fold into groups).
  for (std::uint32_t r = 0; r < 300; ++r) add(CellRef{r, 20}, 0, r % 50, r % 50 + (r < 150 ? 3 : 0) + 5);
  // Columns B to L: a few readers each.
  for (std::uint32_t c = 1; c < 12; ++c)
    for (std::uint32_t k = 0; k < c; ++k) add(CellRef{k, 20 + c}, c, k, k + c);
  Graph g;
  g.fill_from(wb, reads.size(), nullptr);
  for (std::uint32_t c = 0; c < 12; ++c)
    for (std::uint32_t r = 0; r < 70; ++r) {
      std::vector<CellKey> got, want;
      g.dependents(0, CellRef{r, c}, got);
      for (const Read& x : reads)
        if (x.col == c && x.first <= r && r <= x.last) want.push_back(CellKey{0, x.at});
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << "readers of column " << c << " row " << r;
    }
}

// A fill that leaves the reverse index for later (a full recalculation's) makes it, when first
// asked, as the fill would have: the same readers of every cell and range, in the same order,
// before and after nodes are inserted and removed, whichever call asks first.
TEST(GraphFill, AnIndexLeftForLaterIsTheOneTheFillMakes) {
  Workbook wb = sample();
  Sheet* s = wb.sheet_mut(0);
  // A cell read by more readers than a link set holds inline, and an area 70 columns wide.
  for (std::uint32_t r = 0; r < 6; ++r) s->set_cell(r, 7, Cell::with_formula(Formula("=A3+" + std::to_string(r))));
  s->set_cell(50, 0, Cell::with_formula(Formula("=SUM(A1:BR3)")));
  std::size_t formulas = 0;
  for (const auto& sheet : wb.sheets) sheet->cells.for_each([&](CellRef, const Cell& c) { formulas += c.formula ? 1 : 0; });
  const auto readers = [](const Graph& g) {
    std::vector<std::vector<CellKey>> out;
    for (std::size_t si = 0; si < 2; ++si)
      for (std::uint32_t r = 0; r < 52; ++r)
        for (std::uint32_t c = 0; c < 72; ++c) {
          out.emplace_back();
          g.dependents(si, CellRef{r, c}, out.back());
        }
    for (std::uint32_t r = 0; r < 48; r += 7) {
      out.emplace_back();
      g.dependents_of_range(0, RangeRef{CellRef{r, 0}, CellRef{r + 9, 3}}, out.back());
    }
    return out;
  };
  const auto edit = [](Graph& g) {
    g.remove(CellKey{0, CellRef{4, 1}});
    g.insert(CellKey{0, CellRef{60, 2}}, Node{{Area{0, 0, 9, 2, 0}, Area{2, 2, 2, 2, 0}}, false});
    g.settle();
  };
  struct Case {
    const char* label;
    std::function<void(Graph&)> first_ask;
  };
  const Case cases[] = {
      {"readers asked first", [](Graph& g) {
         std::vector<CellKey> out;
         g.dependents(0, CellRef{0, 0}, out);
       }},
      {"a range's readers asked first", [](Graph& g) {
         std::vector<CellKey> out;
         g.dependents_of_range(0, RangeRef{CellRef{0, 0}, CellRef{3, 3}}, out);
       }},
      {"a node removed first", [](Graph& g) { g.remove(CellKey{0, CellRef{1, 1}}); g.settle(); }},
      {"a node inserted first", [](Graph& g) { g.insert(CellKey{0, CellRef{61, 2}}, Node{{Area{1, 1, 1, 1, 0}}, false}); g.settle(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Graph eager, later;
    eager.fill_from(wb, formulas, nullptr);
    later.fill_from(wb, formulas, nullptr, true);
    EXPECT_EQ(later.cell_links.size(), 0u) << "the index was made by the fill";
    c.first_ask(eager);
    c.first_ask(later);
    EXPECT_EQ(later.cell_links.size(), eager.cell_links.size());
    EXPECT_EQ(later.column_index.size(), eager.column_index.size());
    EXPECT_EQ(later.wide_index.size(), eager.wide_index.size());
    EXPECT_EQ(readers(later), readers(eager));
    edit(eager);
    edit(later);
    EXPECT_EQ(readers(later), readers(eager));
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
