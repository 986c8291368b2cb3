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
// of one formula alone is walked each time and remembered nowhere (it dies with its formula).
template <class Answer>
class TreeAnswers {
 public:
  template <class Work>
  Answer of(const Formula& f, const Expr& tree, Work&& work) {
    if (&tree == last_tree_) return last_;
    if (f.shape_tree.use_count() <= 1) return work(tree);
    auto [it, fresh] = shared_.try_emplace(&tree);
    if (fresh) it->second = work(tree);
    last_tree_ = &tree;
    last_ = it->second;
    return last_;
  }

 private:
  std::unordered_map<const Expr*, Answer> shared_;
  const Expr* last_tree_ = nullptr;
  Answer last_{};
};

}  // namespace quorvane::calc
