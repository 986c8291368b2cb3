// The passes after a structural edit work out an answer about each formula once per tree, and
// once per formula object held by many cells, however the walk interleaves them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/tree_answers.h"
#include "model/formula_handle.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// A walk row by row over three columns: A and C hold one formula object each, down the whole
// column (a formula without relative references filled there), B copies of one shape. Each
// object's tree is walked once, the shape's once, whatever lies between their cells.
TEST(TreeAnswers, EachObjectAndEachShapeIsWalkedOnce) {
  const FormulaHandle a = FormulaHandle::make(Formula("ROW()*2"));
  const FormulaHandle c = FormulaHandle::make(Formula("$A$1+1"));
  const FormulaHandle shape = FormulaHandle::make(Formula("A1+1"));
  std::vector<FormulaHandle> copies;
  for (int r = 0; r < 50; ++r) {
    Formula copy;
    copy.shape_tree = shape->shape_tree;
    copy.row_offset = r;
    copies.push_back(FormulaHandle::make(std::move(copy)));
  }
  TreeAnswers<int> answers;
  int walked = 0;
  const auto work = [&](const Expr&) { return ++walked; };
  const auto answer = [&](const FormulaHandle& f, std::uint32_t col) {
    if (const int* known = answers.known(f, col)) return *known;
    std::shared_ptr<const Expr> own;
    return answers.of(f, col, *tree_of(*f, own), work);
  };
  int first_a = 0, first_b = 0, first_c = 0;
  for (int r = 0; r < 50; ++r) {
    const int got_a = answer(a, 0), got_b = answer(copies[r], 1), got_c = answer(c, 2);
    if (r == 0) first_a = got_a, first_b = got_b, first_c = got_c;
    EXPECT_EQ(got_a, first_a);
    EXPECT_EQ(got_b, first_b);
    EXPECT_EQ(got_c, first_c);
  }
  EXPECT_EQ(walked, 3);
}

// Copies of two shapes side by side, row by row, with a formula of its own tree after them in
// some rows: each copy gets its own shape's answer, each shape walked once.
TEST(TreeAnswers, ShapesSideBySideKeepTheirOwnAnswers) {
  const FormulaHandle left = FormulaHandle::make(Formula("A1+1")), right = FormulaHandle::make(Formula("B1*2"));
  auto copy_of = [](const FormulaHandle& shape, int r) {
    Formula copy;
    copy.shape_tree = shape->shape_tree;
    copy.row_offset = r;
    return FormulaHandle::make(std::move(copy));
  };
  std::vector<FormulaHandle> held;
  TreeAnswers<int> answers;
  int walked = 0;
  const auto work = [&](const Expr&) { return ++walked; };
  const auto answer = [&](const FormulaHandle& f, std::uint32_t col) {
    if (const int* known = answers.known(f, col)) return *known;
    std::shared_ptr<const Expr> own;
    return answers.of(f, col, *tree_of(*f, own), work);
  };
  int first_left = 0, first_right = 0;
  for (int r = 0; r < 20; ++r) {
    held.push_back(copy_of(left, r));
    const int got_left = answer(held.back(), 0);
    held.push_back(copy_of(right, r));
    const int got_right = answer(held.back(), 1);
    if (r == 0) first_left = got_left, first_right = got_right;
    EXPECT_EQ(got_left, first_left) << r;
    EXPECT_EQ(got_right, first_right) << r;
    if (r % 3 == 1) {  // a formula with a tree of its own, walked every time
      held.push_back(FormulaHandle::make(Formula("C1-1")));
      (void)answer(held.back(), 2);
    }
  }
  EXPECT_NE(first_left, first_right);
  EXPECT_EQ(walked, 2 + 7);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
