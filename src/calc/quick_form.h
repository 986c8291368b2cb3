// Straight-line arithmetic of a formula worked out once into a short list of steps, kept from
// one edit to the next so that recomputing a long running figure reads no tree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/pass_memory.h"
#include "formula/ast.h"

namespace quorvane::calc {

// One step, in the order quick arithmetic reads a tree: operands left to right, then the
// operation on them.
struct QuickStep {
  enum class Op : std::uint8_t { number, cell, binary, round, fail };
  static constexpr std::uint32_t no_node = 0xFFFFFFFFu;
  union {
    double number;
    struct {
      std::uint32_t row, col;
    } cell;
  };
  Op op;
  BinaryOp binary;
  // A cell step's node id as last found, when the cell was computed by a wave: checked against
  // the graph before use, it saves finding the cell and its node again. The steps of a running
  // figure read the figure's previous cell, nearly always computed by the same wave.
  std::uint32_t node = no_node;
};
static_assert(sizeof(QuickStep) == 16);

// The steps of one formula as computed at (sheet, offsets) from its tree; the tree is held so
// that no other tree can come to live at its address while the steps are kept.
struct QuickForm {
  std::shared_ptr<const Expr> tree;
  std::int32_t row_offset = 0, col_offset = 0;
  std::size_t sheet = 0;
  std::uint32_t first = 0, count = 0;
};

// The forms of the nodes of a graph, by node id (0: none, else the form's place + 1).
struct QuickForms {
  // Steps kept at most; past this every form is dropped and worked out again when needed.
  static constexpr std::size_t max_steps = 16'000'000;
  // Large, and first filled by one wave: mapped as the pass's arrays are.
  std::vector<std::uint32_t, PassAllocator<std::uint32_t>> of_node;
  std::vector<QuickForm, PassAllocator<QuickForm>> forms;
  std::vector<QuickStep, PassAllocator<QuickStep>> steps;

  // Room for the forms of a wave of `cells` formulas in a graph of `id_bound` ids, so that
  // working them out does not move the lists again and again.
  void reserve(std::size_t id_bound, std::size_t cells) {
    if (of_node.size() < id_bound) of_node.resize(id_bound, 0);
    forms.reserve(forms.size() + cells);
    // Most quick formulas take a handful of steps.
    steps.reserve(steps.size() + 8 * cells);
  }

  // The node's form when it was worked out from this tree at these offsets and sheet.
  const QuickForm* find(std::uint32_t id, const Expr* tree, std::int32_t row_offset, std::int32_t col_offset,
                        std::size_t sheet) const {
    if (id >= of_node.size() || of_node[id] == 0) return nullptr;
    const QuickForm& f = forms[of_node[id] - 1];
    if (f.tree.get() != tree || f.row_offset != row_offset || f.col_offset != col_offset || f.sheet != sheet)
      return nullptr;
    return &f;
  }
  // Works out and keeps the node's form (replacing any it had).
  const QuickForm& make(std::uint32_t id, std::shared_ptr<const Expr> tree, std::int32_t row_offset,
                        std::int32_t col_offset, std::size_t sheet);
};

}  // namespace quorvane::calc
