// Tests for formulas that share the tree of their shape: computed, traced and recomputed exactly as
// the same formulas parsed cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/precedents.h"
#include "live_host.h"

namespace quorvane::calc::testing {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Shapes written at row {r} (1-based); {s} is the row after it.
const std::vector<std::string> shapes = {
    "A{r}*2+$A$1",
    "SUM(A$1:A{r})+SUM($B{r}:B$1)",
    "ROW(A{r})+COLUMN(B{r})*100+ROW()",
    "OFFSET(A{r},1,0)*3",
    "INDIRECT(\"A2\")+A{r}",
    "SUM(MAP(A{r}:A{s},LAMBDA(x,x+A{r})))",
    "Apply1(LAMBDA(x,x+A{r}))",
    "Twice(A{r})+Left",
    "SUMIF(A$1:A{r},\">1\",B$1)",
    "IF(A{r}>3,A{r}-1,B{r})",
    "A{r}:A{s} A{s}",
    "Other!A{r}+Other!$B$1",
    "LET(v,A{r}:B{s},SUM(v)+ROWS(v))",
};
constexpr std::uint32_t rows = 7;
constexpr std::uint32_t first_col = 3;  // shapes start in column D

std::string at_row(std::string text, std::uint32_t r) {
  for (std::size_t i; (i = text.find("{r}")) != std::string::npos;) text.replace(i, 3, std::to_string(r));
  for (std::size_t i; (i = text.find("{s}")) != std::string::npos;) text.replace(i, 3, std::to_string(r + 1));
  return text;
}

// Data in A:B of both sheets and the names the shapes use; "Left" and the reference in Twice's body
// are relative: the cell left of the one computing them.
Workbook data_book() {
  Workbook wb = book({"Sheet1", "Other"});
  for (std::uint32_t r = 1; r <= rows + 1; ++r) {
    put(wb, 0, "A" + std::to_string(r), std::to_string(r));
    put(wb, 0, "B" + std::to_string(r), std::to_string(10 * r + 1));
    put(wb, 1, "A" + std::to_string(r), std::to_string(100 * r));
  }
  put(wb, 1, "B1", "7");
  wb.names.push_back(DefinedName{"Twice", std::nullopt, "LAMBDA(x,x*2+XFD1)", "", false});
  wb.names.push_back(DefinedName{"Apply1", std::nullopt, "LAMBDA(f,f(1))", "", false});
  wb.names.push_back(DefinedName{"Left", std::nullopt, "XFD1", "", false});
  return wb;
}

// The shapes parsed in every cell, or parsed in their first row and shared below it.
Workbook shape_book(bool shared) {
  Workbook wb = data_book();
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t k = 0; k < shapes.size(); ++k) {
    FormulaHandle first;
    for (std::uint32_t r = 1; r <= rows; ++r) {
      Formula f(at_row(shapes[k], r));
      if (!f.has_tree()) ADD_FAILURE() << "does not parse: " << f.text();
      if (shared && first) {
        f.shape_tree = first->shape_tree;
        f.row_offset = static_cast<std::int32_t>(r - 1);
      }
      auto made = FormulaHandle::make(std::move(f));
      if (!first) first = made;
      s->set_cell(r - 1, first_col + k, Cell::with_formula(made));
    }
  }
  return wb;
}

std::string show(const Value& v) {
  if (!v.is_number()) return v.is_empty() ? "empty" : v.display();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v.as_number());
  return buf;
}

void expect_same_values(const Workbook& parsed, const Workbook& shared) {
  for (std::uint32_t k = 0; k < shapes.size(); ++k)
    for (std::uint32_t r = 0; r < rows; ++r) {
      SCOPED_TRACE(at_row(shapes[k], r + 1));
      const std::string want = show(parsed.sheet(0).value(r, first_col + k));
      EXPECT_NE(want, "empty");
      EXPECT_EQ(show(shared.sheet(0).value(r, first_col + k)), want);
    }
}

TEST(SharedShape, ComputesAndRecomputesAsEachCellsOwnParse) {
  Workbook parsed = shape_book(false), shared = shape_book(true);
  // The copies are the formulas their texts parse to.
  for (std::uint32_t k = 0; k < shapes.size(); ++k)
    for (std::uint32_t r = 0; r < rows; ++r) {
      const FormulaView a = *parsed.sheet(0).cell(r, first_col + k)->formula;
      const FormulaView b = *shared.sheet(0).cell(r, first_col + k)->formula;
      SCOPED_TRACE(a.text());
      EXPECT_TRUE(a == b);
      EXPECT_EQ(*a.tree(), *b.tree());
    }
  EXPECT_EQ(shared.sheet(0).cell(0, first_col)->formula->shape_tree,
            shared.sheet(0).cell(rows - 1, first_col)->formula->shape_tree);

  Calc cp, cs;
  cp.recalc_all(parsed);
  cs.recalc_all(shared);
  expect_same_values(parsed, shared);

  // Edits reach the copies through the references each one reads with its offset.
  const std::vector<std::pair<std::size_t, std::string>> edits = {{0, "A4"}, {0, "B1"}, {0, "B6"}, {1, "A3"}};
  for (const auto& [sheet, cell] : edits) {
    SCOPED_TRACE(cell);
    for (Workbook* wb : {&parsed, &shared}) put(*wb, sheet, cell, "1000");
    const std::vector<CellKey> changed = {CellKey{sheet, *CellRef::parse(cell)}};
    cp.cells_changed(parsed, changed);
    cs.cells_changed(shared, changed);
    expect_same_values(parsed, shared);
  }
}

// The areas a copy reads are those of its own parse, its offset applied.
TEST(SharedShape, PrecedentsAreTheMovedReferences) {
  const Workbook wb = data_book();
  for (const std::string& shape : shapes) {
    const Formula first(at_row(shape, 1));
    for (std::uint32_t r : {2u, 5u}) {
      const Formula own(at_row(shape, r));
      SCOPED_TRACE(own.text());
      const Precedents want = precedents(wb, 0, *own.tree());
      const Precedents got = precedents(wb, 0, *first.shape_tree, static_cast<std::int32_t>(r - 1), 0);
      EXPECT_EQ(got.volatile_, want.volatile_);
      ASSERT_EQ(got.areas.size(), want.areas.size());
      for (std::size_t i = 0; i < want.areas.size(); ++i) {
        EXPECT_EQ(got.areas[i].range(), want.areas[i].range());
        EXPECT_EQ(got.areas[i].sheet, want.areas[i].sheet);
      }
    }
  }
}

// A rebuild reads each shape's tree once and moves its areas to the following cells: the graph
// it builds answers like one filled from every cell's own tree, for shapes copied down and across.
TEST(SharedShape, RebuildGraphMatchesPerCellWalks) {
  const std::vector<std::string> more = {
      "$A$1+B$2+$A{r}+SUM(Sheet1:Other!A{r}:B{s})",
      "SUM($A:$A)+SUM($1:$2)+B{r}",
      "NOW()+Left+A{r}",
      "SUM(Missing!A{r})+A{r}",
      "AVERAGEIF(A{r}:A{s},\">1\",B{r})+SUM((A{r}:B{r}):A{s})",
  };
  Workbook wb = shape_book(true);
  Sheet* s = wb.sheet_mut(0);
  const std::uint32_t across = first_col + static_cast<std::uint32_t>(shapes.size());
  const std::uint32_t width = static_cast<std::uint32_t>(shapes.size() + more.size());
  for (std::uint32_t k = 0; k < more.size(); ++k) {
    std::shared_ptr<const Expr> tree;
    for (std::uint32_t r = 1; r <= rows; ++r) {
      auto f = std::make_unique<Formula>(at_row(more[k], r));
      if (!tree) tree = f->shape_tree;
      f->shape_tree = tree;
      f->row_offset = static_cast<std::int32_t>(r - 1);
      s->set_cell(r - 1, across + k, Cell::with_formula(std::move(*f)));
    }
  }
  // Every shape once more, one block to the right, on both sheets: moved across as well.
  for (std::size_t sheet : {0u, 1u})
    for (std::uint32_t k = 0; k < width; ++k)
      for (std::uint32_t r = 0; r < rows; ++r) {
        auto f = std::make_unique<Formula>(*wb.sheet(0).cell(r, first_col + k)->formula);
        f->col_offset = static_cast<std::int32_t>(width);
        wb.sheet_mut(sheet)->set_cell(r, first_col + width + k, Cell::with_formula(std::move(*f)));
      }

  Calc shaped;
  shaped.rebuild(wb);
  Graph walked;
  std::size_t formulas = 0;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si)
    wb.sheet(si).cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      ++formulas;
      Precedents p = precedents(wb, si, *c.formula->tree());
      walked.insert(CellKey{si, at}, Node{std::move(p.areas), p.volatile_});
    });
  walked.settle();
  ASSERT_EQ(shaped.graph.nodes.size(), formulas);
  ASSERT_EQ(walked.nodes.size(), formulas);
  EXPECT_EQ(shaped.graph.volatile_cells.size(), walked.volatile_cells.size());
  for (std::size_t si = 0; si < wb.sheets.size(); ++si)
    wb.sheet(si).cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      const CellKey key{si, at};
      SCOPED_TRACE(c.formula->text() + " in " + at.a1());
      const std::uint32_t a = shaped.graph.nodes.id_of(key), b = walked.nodes.id_of(key);
      ASSERT_NE(a, NodeTable::none);
      ASSERT_NE(b, NodeTable::none);
      EXPECT_EQ(shaped.graph.nodes.is_volatile(a), walked.nodes.is_volatile(b));
      const auto got = shaped.graph.nodes.areas(a), want = walked.nodes.areas(b);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
      EXPECT_EQ(shaped.graph.volatile_cells.contains(key), walked.volatile_cells.contains(key));
    });
  for (std::size_t si = 0; si < wb.sheets.size(); ++si)
    for (std::uint32_t r = 0; r <= rows + 1; ++r)
      for (std::uint32_t col = 0; col < first_col + 2 * width; ++col) {
        std::vector<CellKey> got, want;
        shaped.graph.dependents(si, CellRef{r, col}, got);
        walked.dependents(si, CellRef{r, col}, want);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << si << " " << CellRef{r, col}.a1();
      }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc::testing
