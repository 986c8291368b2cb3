// A stored row's cells: one held in place, more in a block, and every change between the two
// agreeing with a plain vector.
#include "model/cell_row.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

// Texts, so that a cell dropped twice or never shows (under the sanitizers) and a cell moved
// keeps its text.
CellEntry entry(std::uint32_t col) { return CellEntry(col, Cell(Value::text("cell " + std::to_string(col)))); }

void expect_same(const CellRow& row, const std::vector<std::uint32_t>& cols) {
  ASSERT_EQ(row.size(), cols.size());
  EXPECT_EQ(row.empty(), cols.empty());
  if (row.in_place()) EXPECT_LE(row.size(), 1u);
  std::size_t i = 0;
  for (const CellEntry& e : row) {
    EXPECT_EQ(e.col, cols[i]);
    EXPECT_EQ(e.cell.value, Value::text("cell " + std::to_string(cols[i])));
    ++i;
  }
}

TEST(CellRow, OneCellIsHeldInPlace) {
  static_assert(sizeof(CellRow) == sizeof(CellEntry));
  CellRow row;
  expect_same(row, {});
  row.push_back(entry(16383));  // the last column is a column, never the row's mark
  expect_same(row, {16383});
  EXPECT_TRUE(row.in_place());
  EXPECT_EQ(row.data(), &row.front());
  EXPECT_EQ(&row.back(), &row[0]);
  row.erase(row.begin());
  expect_same(row, {});
  row.emplace_back().col = 0;  // an entry built empty, given its column after
  EXPECT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].col, 0u);
  EXPECT_TRUE(row[0].cell.is_blank());
}

// Each step applied to a row and to a vector: the two agree after every step, whichever state the
// row passes through (empty, one cell in place, cells in a block).
TEST(CellRow, EveryChangeAgreesWithAVector) {
  struct Step {
    char op;  // p: push back, i: insert at, e: erase at, r: erase a span, c: clear, v: reserve
    std::size_t at = 0, to = 0;
    std::uint32_t col = 0;
  };
  const std::vector<Step> steps = {
      {'p', 0, 0, 5},  {'i', 0, 0, 2},  {'e', 1, 0, 0},  {'e', 0, 0, 0},  {'i', 0, 0, 9},  {'i', 0, 0, 3},
      {'i', 1, 0, 4},  {'p', 0, 0, 20}, {'r', 1, 3, 0},  {'c', 0, 0, 0},  {'p', 0, 0, 7},  {'v', 40, 0, 0},
      {'p', 0, 0, 8},  {'r', 0, 2, 0},  {'i', 0, 0, 1},  {'e', 0, 0, 0},  {'v', 1, 0, 0},
  };
  CellRow row;
  std::vector<std::uint32_t> cols;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    SCOPED_TRACE("step " + std::to_string(k));
    switch (s.op) {
      case 'p':
        row.push_back(entry(s.col));
        cols.push_back(s.col);
        break;
      case 'i': {
        auto it = row.insert(row.begin() + s.at, entry(s.col));
        EXPECT_EQ(it->col, s.col);
        cols.insert(cols.begin() + static_cast<std::ptrdiff_t>(s.at), s.col);
        break;
      }
      case 'e':
        row.erase(row.begin() + s.at);
        cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(s.at));
        break;
      case 'r':
        row.erase(row.begin() + s.at, row.begin() + s.to);
        cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(s.at), cols.begin() + static_cast<std::ptrdiff_t>(s.to));
        break;
      case 'c':
        row.clear();
        cols.clear();
        break;
      case 'v':
        row.reserve(s.at);
        EXPECT_GE(row.capacity(), s.at);
        break;
    }
    expect_same(row, cols);
  }
}

// Copies and moves between rows in each state: the cells follow, the source of a move is left
// empty, and a copy owns cells of its own.
TEST(CellRow, CopiesAndMovesKeepTheCells) {
  const std::vector<std::vector<std::uint32_t>> shapes = {{}, {4}, {1, 6, 9}};
  for (const auto& from : shapes) {
    for (const auto& into : shapes) {
      SCOPED_TRACE(std::to_string(from.size()) + " cells over " + std::to_string(into.size()));
      CellRow a, b;
      for (std::uint32_t c : from) a.push_back(entry(c));
      for (std::uint32_t c : into) b.push_back(entry(c));
      CellRow copied(a);
      expect_same(copied, from);
      if (!from.empty()) EXPECT_NE(copied.data(), a.data());
      b = a;
      expect_same(b, from);
      expect_same(a, from);
      CellRow moved(std::move(a));
      expect_same(moved, from);
      expect_same(a, {});
      b = std::move(moved);
      expect_same(b, from);
      expect_same(moved, {});
      std::vector<CellEntry> source;
      for (std::uint32_t c : into) source.push_back(entry(c));
      CellRow built(std::make_move_iterator(source.begin()), std::make_move_iterator(source.end()));
      expect_same(built, into);
    }
  }
}

}  // namespace
}  // namespace quorvane
