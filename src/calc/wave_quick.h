// WaveQuick: a wave's quick path, plain arithmetic over numbers and cells of the formula's own
// sheet worked out without the evaluator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "calc/quick_form.h"
#include "calc/wave_scratch.h"
#include "calc/wave_slots.h"
#include "formula/ast.h"

namespace quorvane::calc {

class WaveHost;

// Straight-line arithmetic (+, -, * and / over numbers and errors written in the formula and
// single cells of its own sheet, in parentheses or not, and ROUND of such) computed without the
// evaluator: true with the result when every operand is a finite number or an error and every
// step gives a finite number or passes an error on (the left operand's first, as the operators
// pass them), as the evaluator would give it. False as soon as anything else comes up, before
// any step the evaluator would take differently: a cell in progress or over the nesting bound
// is not entered, so the evaluator, run instead, meets the circle once. Operands are read left
// to right, both sides of every operator, precedents computed as the evaluator computes them.
class WaveQuick {
 public:
  // `host` owns the quick path and its `slots`, and outlives them.
  WaveQuick(WaveHost& host, WaveSlots& slots, WaveScratch* scratch) : host_(host), slots_(slots), scratch_(scratch) {}
  WaveQuick(const WaveQuick&) = delete;
  WaveQuick& operator=(const WaveQuick&) = delete;

  // The slot's formula (in progress, in cell `key`, with its tree and formula) computed quickly
  // into `out`; false when the evaluator must take it from the start. Only outside a circle's
  // iteration, with due cells holding formulas and stack room.
  // Besides arithmetic, a formula that is an IF choosing by a comparison of two such operands
  // (IFs nested in its branches too) gives the branch it chooses: a text or logical written
  // there, a join of texts and cells, or that branch's arithmetic; a formula that is such a join
  // gives the text joined.
  bool value(std::uint32_t slot, const Expr& tree, FormulaPtr formula, const CellKey& key, Value& out);
  // Computes a listed slot not reached yet whose cell holds the formula its cached form was made
  // from, as the host's evaluate_slot would (the quick path first), reading neither the formula
  // nor its tree unless the quick path gives up; false (nothing done) for any other slot. Only
  // where evaluate_slot may run at once, outside a circle's iteration.
  bool compute_cached(std::uint32_t slot);

 private:
  // The tree-walking form of the quick path, for formulas without a cached form: cheaper than
  // making a form run once (see the design note).
  // `at`: the formula's own cell, whose sheet its single cells are read from.
  bool quick_value(const Expr& e, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at, int depth,
                   QuickValue& out);
  // A call quick_value can take (ROUND over two numbers, ROW() and COLUMN() of the formula's
  // own cell, SUM of a few cells of its own sheet), computed as the function computes it, its
  // arguments read in order; an error among ROUND's arguments is left to the evaluator.
  bool quick_call(const Expr::Func& f, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at, int depth,
                  QuickValue& out);
  // SUM over the rectangle r1..r2, c1..c2 of the formula's own sheet (at most `max_quick_sum_cells`
  // cells), as the evaluator walks it in place: its formulas computed first in row order, then
  // the numbers added in that order from 0, texts, logicals and blanks skipped, the first error
  // the result. False where the walk would not be in place (a spill or a block in progress) or a
  // cell cannot be read quickly (busy, past the nesting bound).
  bool quick_sum(std::size_t sheet, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2,
                 QuickValue& out);
  static constexpr std::uint64_t max_quick_sum_cells = 16;
  // A formula whose top is IF (the tree walk's form only): `f` chooses by a comparison of two
  // quick operands, as the evaluator's IF does; the branch it takes is a text, a logical or a
  // number written there, another such IF, or quick arithmetic.
  bool quick_if(const Expr::Func& f, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at, int depth,
                Value& out);
  // A run of "&" (`top` the last one) over texts written in the formula and cells of its own
  // sheet, joined as the evaluator joins them; false at an error, an array, a blank or a text
  // grown past the operator's bound, which the evaluator's general rules take.
  bool quick_join(const Expr::Binary& top, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at,
                  Value& out);
  // What a cell of the formula's own sheet reads as, computed first when the wave computes it:
  // false for a blank (or an empty value, where a spilled value may show) and where quick_cell
  // gives up. Good until the next cell is computed.
  bool quick_any(std::size_t sheet, std::uint32_t row, std::uint32_t col, const Value*& out);
  // quick_if's branch, or the whole formula when it is no IF: into a value.
  bool quick_result(const Expr& e, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at, int depth,
                    Value& out);
  // quick_value through the slot's cached form (worked out now when it has none that fits);
  // `formula` is the slot's, whose shape tree is the slot's tree, and `at` its cell.
  bool quick_form_value(std::uint32_t slot, FormulaPtr formula, const CellKey& at, QuickValue& out);
  bool run_quick_form(const QuickProgram& program, const CellKey& at, QuickValue& out);
  // The number or error a single cell holds or computes to, for quick_value.
  bool quick_cell(std::size_t sheet, std::uint32_t row, std::uint32_t col, QuickValue& out);
  // quick_cell for a cell with a slot: its number or error, computed first when pending.
  bool quick_slot_value(std::uint32_t slot, QuickValue& out);
  // The slot's value, computed first when pending; false while it cannot be (busy, past the
  // nesting bound). Good until the next cell is computed.
  bool computed_value(std::uint32_t slot, const Value*& out);
  // The slot of a formula cell the wave may compute, or WaveSlots::none.
  std::uint32_t due_slot(std::size_t sheet, std::uint32_t row, std::uint32_t col, const Cell* c) {
    return slots_.may_be_due(sheet, row, col) ? slots_.slot_of(CellKey{sheet, CellRef{row, col}}, c) : WaveSlots::none;
  }

  // Cells computed lately from cached forms with their slots, by a hash of the cell: a running
  // figure reads the one computed just before it, found here without a lookup.
  struct RecentSlot {
    std::size_t sheet = 0;
    std::uint32_t row = 0, col = 0;
    std::uint32_t slot = WaveSlots::none;
  };
  static std::size_t recent_place(std::uint32_t row, std::uint32_t col) { return (row * 2 + col) & 3; }
  void note_recent_slot(const CellKey& key, std::uint32_t slot) {
    recent_slots_[recent_place(key.cell.row, key.cell.col)] = RecentSlot{key.sheet, key.cell.row, key.cell.col, slot};
  }
  std::uint32_t recent_slot(std::size_t sheet, std::uint32_t row, std::uint32_t col) const {
    const RecentSlot& r = recent_slots_[recent_place(row, col)];
    return r.row == row && r.col == col && r.sheet == sheet ? r.slot : WaveSlots::none;
  }

  WaveHost& host_;
  WaveSlots& slots_;
  WaveScratch* scratch_;
  std::array<RecentSlot, 4> recent_slots_{};
};

}  // namespace quorvane::calc
