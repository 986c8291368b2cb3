#pragma once
// An answer about formula trees worked out once per tree, for the passes over every formula that
// follow a structural edit.
#include <memory>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formula/ast.h"
#include "model/cell.h"

namespace quorvane::calc {

// The tree a formula computes by: its shape's, shared by its copies, or else its own, made here
// and held by `own`; null for a text that does not parse.
inline const Expr* tree_of(const FormulaView& f, std::shared_ptr<const Expr>& own) {
  if (const Expr* shared = f.shape_tree.get()) return shared;
  own = f.expr_arc();
  return own.get();
}

// A tree shared by copies is walked once; the copies of one shape mostly follow each other in
// the store, so the last shared tree's answer is kept at hand before the table is asked. A tree
// of one formula alone is remembered nowhere (it dies with its formula, and a tree parsed for a
// formula without one may be made again at the same address), but the formula objects are: the
// last one met, and the last one met in each column. One formula object held by a whole column (a
// formula without relative references, read or filled) is so walked once, whatever other columns
// lie between its cells in a row-by-row walk. The workbook does not change during a pass, so a
// formula met again by the same word (an address, or a copy word) is the same formula.
template <class Answer>
class TreeAnswers {
 public:
  // The answer worked out for this formula object already, or null: the caller then need not
  // make its tree.
  const Answer* known(const FormulaHandle& f, std::uint32_t col) const {
    if (f.ptr() == last_formula_) return &last_;
    if (col < by_col_.size() && by_col_[col].formula == f.ptr()) return &by_col_[col].answer;
    return nullptr;
  }
  template <class Work>
  Answer of(const FormulaHandle& f, std::uint32_t col, const Expr& tree, Work&& work) {
    if (const Answer* answer = known(f, col)) return *answer;
    if (&tree == last_tree_) return remember(f, col, last_, &tree);
    // The copies of a few shapes side by side come by turns along a row, each shape down its
    // own column: the column's last shared tree answers before the table is asked.
    if (col < by_col_.size() && by_col_[col].tree == &tree) {
      last_tree_ = &tree;  // `last_` is to hold this tree's answer next
      return remember(f, col, by_col_[col].answer, &tree);
    }
    // A tree no other formula reads is answered once.
    if (!f->shares_shape()) {
      last_tree_ = nullptr;
      return remember(f, col, work(tree), nullptr);
    }
    auto [it, fresh] = shared_.try_emplace(&tree);
    if (fresh) it->second = work(tree);
    last_tree_ = &tree;
    return remember(f, col, it->second, &tree);
  }

 private:
  struct Seen {
    FormulaPtr formula;
    const Expr* tree = nullptr;  // a shared tree only, which lives through the pass
    Answer answer{};
  };
  Answer remember(const FormulaHandle& f, std::uint32_t col, Answer answer, const Expr* shared_tree) {
    last_formula_ = f.ptr();
    last_ = answer;
    if (col >= by_col_.size()) by_col_.resize(std::size_t{col} + 1);
    by_col_[col] = Seen{f.ptr(), shared_tree, answer};
    return answer;
  }

  std::unordered_map<const Expr*, Answer> shared_;
  std::vector<Seen> by_col_;  // at most a sheet's columns
  FormulaPtr last_formula_;
  const Expr* last_tree_ = nullptr;
  Answer last_{};
};

}  // namespace quorvane::calc
