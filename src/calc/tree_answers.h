#pragma once
// An answer about formula trees worked out once per tree, for the passes over every formula that
// follow a structural edit.
#include <memory>
#include <unordered_map>

#include "formula/ast.h"
#include "model/cell.h"

namespace quorvane::calc {

// The tree a formula computes by: its shape's, shared by its copies, or else its own, made here
// and held by `own`; null for a text that does not parse.
inline const Expr* tree_of(const Formula& f, std::shared_ptr<const Expr>& own) {
  if (const Expr* shared = f.shape_tree.get()) return shared;
  own = f.expr_arc();
  return own.get();
}

// A tree shared by copies is walked once; the copies of one shape mostly follow each other in
// the store, so the last shared tree's answer is kept at hand before the table is asked. A tree
// of one formula alone is remembered nowhere (it dies with its formula, and a tree parsed for a
// formula without one may be made again at the same address), but the last formula's answer is
// kept: one formula object held by a whole column (a formula without relative references, read
// or filled) is walked once. The workbook does not change during a pass, so a formula met again
// at the same address is the same formula.
template <class Answer>
class TreeAnswers {
 public:
  template <class Work>
  Answer of(const Formula& f, const Expr& tree, Work&& work) {
    if (&f == last_formula_) return last_;
    if (&tree == last_tree_) return last_;
    last_formula_ = &f;
    if (f.shape_tree.use_count() <= 1) {
      last_tree_ = nullptr;
      last_ = work(tree);
      return last_;
    }
    auto [it, fresh] = shared_.try_emplace(&tree);
    if (fresh) it->second = work(tree);
    last_tree_ = &tree;
    last_ = it->second;
    return last_;
  }
  // Whether `of` would answer for this formula without its tree, which the caller then need
  // not make.
  bool knows(const Formula& f) const { return &f == last_formula_; }
  Answer last() const { return last_; }

 private:
  std::unordered_map<const Expr*, Answer> shared_;
  const Formula* last_formula_ = nullptr;
  const Expr* last_tree_ = nullptr;
  Answer last_{};
};

}  // namespace quorvane::calc
