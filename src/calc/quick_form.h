// Straight-line arithmetic of a formula worked out once into a short list of steps, cached from
// one wave to the next so that recomputing a formula reads no tree.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "calc/cell_key.h"
#include "calc/eval_ops.h"
#include "core/platform/memory.h"
#include "core/num.h"
#include "formula/ast.h"
#include "functions/calc_kernel.h"
#include "model/cell.h"

namespace quorvane::calc {

// What quick arithmetic carries from step to step: a finite number, or an error value on its
// way through the operators (a cell holding one, or one written in the formula).
// Left uninitialised when declared (a stack of them is made for every formula computed), set
// before it is read.
struct QuickValue {
  double number;
  bool failed;  // an error value, `error`, rather than a number
  CellError error;

  static QuickValue of(double x) { return QuickValue{x, false, CellError::Null}; }
  static QuickValue of_error(CellError e) { return QuickValue{0, true, e}; }
  // A cell's or a slot's value as quick arithmetic takes it: false for anything but a number
  // or an error (the evaluator reads blanks, texts, logicals and arrays by its own rules).
  static bool from(const Value& v, QuickValue& out) {
    if (v.is_number()) {
      out = of(v.as_number());
      return true;
    }
    if (!v.is_error()) return false;
    out = of_error(v.as_error());
    return true;
  }
  bool is_error() const { return failed; }
  Value value() const { return failed ? Value::error(error) : Value::number(number); }
};

// An arithmetic operator over two quick values by the kernel's rules: the left error first, else
// the right one, else the operation on the numbers; false where that gives no finite number (a
// division by zero, an overflow), whose error the evaluator makes.
inline bool quick_op(BinaryOp op, const QuickValue& x, const QuickValue& y, QuickValue& out) {
  if (const QuickValue* e = kernel::first_error(x, y)) {
    out = *e;
    return true;
  }
  double r;
  if (!kernel::number_op(op, x.number, y.number, r)) return false;
  out = QuickValue::of(r);
  return true;
}

// One step, in the order quick arithmetic reads a tree: operands left to right, then the
// operation on them. A cell's coordinates are written from the formula's own cell (or as they
// stand where marked absolute), so a column of formulas that each read the cell beside them,
// every one with a tree of its own, has one list of steps for all.
struct QuickStep {
  // row and column: ROW() and COLUMN() of the formula's own cell; error: an error written in
  // the formula, its kind held as the cell's row.
  enum class Op : std::uint8_t { number, cell, binary, round, fail, row, column, error };
  union {
    double number;
    struct {
      std::int32_t row, col;
    } cell;
  };
  Op op;
  BinaryOp binary;
  bool row_abs, col_abs;
  // A cell step's last read found a formula cell the wave computes: the next read looks for
  // its node first, not in the store. Formulas sharing the step mostly read alike (a running
  // figure reads the figure's previous cell); only a hint, left out of comparisons.
  bool node_last;

  // The same step, the hint aside.
  friend bool operator==(const QuickStep& a, const QuickStep& b);
};
static_assert(sizeof(QuickStep) == 16);

// A cell step's coordinate read from the formula's cell at `from`: a relative one held within
// the grid.
inline std::uint32_t quick_coordinate(std::int32_t v, bool absolute, std::uint32_t from, std::uint32_t limit) {
  if (absolute) return static_cast<std::uint32_t>(v);
  const std::int64_t m = std::int64_t(from) + v;
  return m < 0 ? 0u : m > std::int64_t(limit) ? limit : static_cast<std::uint32_t>(m);
}

// A list of steps shared by the formulas that read the same cells from their own.
struct QuickProgram {
  std::uint32_t first = 0, count = 0;
  // Ends in a failing step: the formula holds something quick arithmetic never takes, whatever
  // its cells hold, so the evaluator takes it straight away (reading its operands in the same
  // order quick arithmetic would have before giving up).
  bool never_quick = false;
  // Two cells under an operator (a running figure's step), then maybe rounded to a number of
  // places: run straight through, without the stack. Worked out once, when the steps are made.
  bool cell_pair = false;
};

// The forms of the nodes of a graph, by node id: each node's program, with what it was worked
// out from: the formula (held, so that no other formula can come to live at its address while
// the form is kept) and its cell. A formula never changes once made, so while a node's cell
// holds the very formula its form was made from, the form answers without the formula or its
// tree being read again.
class QuickForms {
 public:
  // Steps kept at most; past this no new program is made (quick arithmetic then reads trees).
  static constexpr std::size_t max_steps = 16'000'000;

  // Side by side what a wave indexed by node id reads of a node first, so that one miss serves it.
  struct NodeForm {
    FormulaPtr formula;  // held in `held_`
    const Expr* tree = nullptr;  // the formula's shape tree
    std::uint32_t program = 0;
    std::uint32_t sheet = 0, row = 0, col = 0;  // the cell
  };

  // The shift of a formula read at (row_offset, col_offset) from its tree in cell (row, col),
  // held within a bound past which every relative coordinate leaves the grid alike.
  static std::int32_t shift(std::int32_t offset, std::uint32_t at);

  // Room for the forms of a graph of `id_bound` ids: a place per node, the forms themselves
  // being made only for the nodes a wave computes.
  void reserve(std::size_t id_bound) {
    if (place_.size() < id_bound) place_.resize(id_bound);
  }
  // The node's form, or null when it has none.
  const NodeForm* node_form(std::uint32_t id) const {
    if (id >= place_.size()) return nullptr;
    const std::uint32_t p = place_[id];
    return p == 0 ? nullptr : &form_at(p);
  }
  // The node's form worked out from `formula` in cell `at`, or null.
  const NodeForm* cached(std::uint32_t id, FormulaPtr formula) const {
    const NodeForm* f = formula ? node_form(id) : nullptr;
    return f && f->formula == formula ? f : nullptr;
  }
  // The same when the form is quick arithmetic (its formula and tree are not read to compute it).
  const NodeForm* cached_quick(std::uint32_t id, FormulaPtr formula) const {
    const NodeForm* f = cached(id, formula);
    return f && !programs_[f->program].never_quick ? f : nullptr;
  }
  const QuickProgram* find(std::uint32_t id, FormulaPtr formula, const CellKey& at) const {
    const NodeForm* f = cached(id, formula);
    if (!f || f->sheet != at.sheet || f->row != at.cell.row || f->col != at.cell.col) return nullptr;
    return &programs_[f->program];
  }
  // Works out and keeps the node's form for `formula` (which has a shape tree) in cell `at`,
  // replacing any it had; null when the room for steps is full or the cell's sheet is out of
  // the form's reach.
  const QuickProgram* make(std::uint32_t id, FormulaHandle formula, const CellKey& at);
  const QuickProgram& program(const NodeForm& f) const { return programs_[f.program]; }
  // Step `i` of the list; read afresh at each step, since computing a precedent may add steps.
  const QuickStep& step(std::uint32_t i) const { return steps_[i]; }
  void note_node_read(std::uint32_t i, bool node) { steps_[i].node_last = node; }
  std::size_t program_count() const { return programs_.size(); }

 private:
  // Forms lie in the order they were made, in blocks that never move (a form found stays where
  // it is while precedents get theirs): a wave recomputing what the last one did reads them
  // nearly in turn, and only the nodes computed take room, not every node of the graph.
  static constexpr unsigned block_bits = 16;  // 2 MB of forms a block
  static constexpr std::uint32_t block_size = std::uint32_t{1} << block_bits;
  const NodeForm& form_at(std::uint32_t place) const {
    return blocks_[(place - 1) >> block_bits][(place - 1) & (block_size - 1)];
  }
  NodeForm& form_at(std::uint32_t place) {
    return blocks_[(place - 1) >> block_bits][(place - 1) & (block_size - 1)];
  }
  platform::HugeTable<std::uint32_t> place_;  // by node id: 1 + the form's place, 0 for none
  std::vector<platform::HugeTable<NodeForm>> blocks_;
  std::uint32_t form_count_ = 0;
  platform::HugeTable<FormulaHandle> held_;  // by the form's place
  std::vector<QuickStep> steps_;
  std::vector<QuickProgram> programs_;
  std::unordered_multimap<std::uint64_t, std::uint32_t> by_content_;  // program by a hash of its steps
  std::vector<QuickStep> fresh_;  // the steps being worked out
  // The programs made or found lately, most recent first (valid while programs_ is not
  // empty): a wave takes the formulas of a row in turn, so a table's columns come round again.
  std::array<std::uint32_t, 4> recent_{};
};

}  // namespace quorvane::calc
