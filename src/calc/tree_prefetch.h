// Fetching the top of formula trees into the cache ahead of their walks: a rebuild reads a
// million trees each allocated on its own, and asking for a batch of them at once lets their
// cache misses overlap instead of coming one after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formula/ast.h"
#include "model/cell.h"

namespace quorvane::calc {

// Asks for the lines of one object of `bytes` bytes; a hint only, it never faults.
inline void prefetch_object(const void* p, std::size_t bytes) {
  const char* at = static_cast<const char*>(p);
  for (std::size_t off = 0; off < bytes; off += 64) __builtin_prefetch(at + off);
  __builtin_prefetch(at + bytes - 1);
}

inline void prefetch_node(const Expr* e) {
  if (e) prefetch_object(e, sizeof(Expr));
}

// f(child) for the first few children of a node of the common kinds; reads the node itself.
// Kept inline: the fill's and the wave's prefetch pipelines call it for every formula.
template <class F>
[[gnu::always_inline]] inline void for_near_children(const Expr& e, F&& f) {
  switch (e.kind()) {
    case Expr::Kind::Binary:
      f(e.as<Expr::Binary>()->lhs.get());
      f(e.as<Expr::Binary>()->rhs.get());
      break;
    case Expr::Kind::Unary: f(e.as<Expr::Unary>()->operand.get()); break;
    case Expr::Kind::Paren: f(e.as<Expr::Paren>()->inner.get()); break;
    case Expr::Kind::Func: {
      const auto& args = e.as<Expr::Func>()->args;
      for (std::size_t i = 0; i < args.size() && i < 4; ++i) f(&args[i]);
      break;
    }
    default: break;
  }
}

// Trees asked for lately, by address. A column of formulas shares one tree, which stays in the
// cache while the column is computed: it is asked for once, not once per cell. Trees of their
// own (one per cell) are never seen twice and are always asked for.
class RecentTrees {
 public:
  // Whether `tree` was noted lately; notes it.
  bool seen(const Expr* tree) {
    const auto a = reinterpret_cast<std::uintptr_t>(tree);
    const Expr*& at = trees_[(a >> 4 ^ a >> 11) & (trees_.size() - 1)];
    if (at == tree) return true;
    at = tree;
    return false;
  }

 private:
  std::array<const Expr*, 32> trees_{};
};

}  // namespace quorvane::calc
