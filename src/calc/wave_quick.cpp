// The wave's quick path: the formulas it can take, worked out without the evaluator by the
// calculation kernel's rules (functions/calc_kernel.h), so that the path itself decides only
// whether it takes a formula. It takes numbers and errors, cells of the formula's own sheet, the
// four arithmetic operators, ROUND of two numbers, ROW() and COLUMN() of the formula's own cell,
// SUM of one small range of the formula's own sheet, IF of two or three arguments choosing by a
// comparison of two such operands, and a run of "&" over texts written in the formula and single
// cells; anything else gives up, and the evaluator takes the formula as it would have.
#include "calc/wave_quick.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <cmath>

#include "calc/eval_ops.h"
#include "calc/fn_binding.h"
#include "calc/wave_host.h"

namespace quorvane::calc {

bool WaveQuick::value(std::uint32_t slot, const Expr& tree, FormulaPtr formula, const CellKey& key, Value& out) {
  // A legacy formula's single cells meet its row as they are, and a comparison, a SUM's range
  // and a branch written in the formula meet nothing but themselves, so the mode changes nothing
  // here. A form cached for this very formula in this cell was made from one without an array
  // range, read with its offset: the formula itself need not be read.
  QuickValue x;
  if (const QuickProgram* cached = host_.caches_quick_forms() ? scratch_->quick_forms.find(slot, formula, key) : nullptr) {
    if (cached->never_quick || !run_quick_form(*cached, key, x)) return false;
    out = x.value();
    return true;
  }
  if (formula && formula->array) return false;
  const bool moved = formula && &tree == formula->shape_tree.get();
  const std::int32_t row_offset = moved ? formula->row_offset : 0, col_offset = moved ? formula->col_offset : 0;
  if (!moved || !host_.caches_quick_forms()) return quick_result(tree, row_offset, col_offset, key, 0, out);
  if (!quick_form_value(slot, formula, key, x)) return false;
  out = x.value();
  return true;
}

bool WaveQuick::quick_result(const Expr& e, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at,
                             int depth, Value& out) {
  if (const auto* f = e.as<Expr::Func>(); f && bound(*f).form == Form::If)
    return quick_if(*f, row_offset, col_offset, at, depth, out);
  if (const auto* b = e.as<Expr::Binary>(); b && b->op == BinaryOp::Concat)
    return quick_join(*b, row_offset, col_offset, at, out);
  QuickValue x;
  if (!quick_value(e, row_offset, col_offset, at, depth, x)) return false;
  out = x.value();
  return true;
}

bool WaveQuick::quick_if(const Expr::Func& f, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at,
                         int depth, Value& out) {
  constexpr int max_quick_depth = 8;
  if (depth > max_quick_depth || f.args.size() < 2 || f.args.size() > 3) return false;
  const auto* test = f.args[0].as<Expr::Binary>();
  if (!test || !kernel::is_comparison(test->op)) return false;
  // Both operands read, left first, as the operator reads them; an error among them is the
  // condition's, and so IF's result.
  QuickValue x, y;
  if (!quick_value(*test->lhs, row_offset, col_offset, at, depth + 2, x)) return false;
  if (!quick_value(*test->rhs, row_offset, col_offset, at, depth + 2, y)) return false;
  if (const QuickValue* e = kernel::first_error(x, y)) {
    out = e->value();
    return true;
  }
  // The comparison the operator makes of two numbers.
  const bool holds = kernel::comparison_holds(test->op, compare(Value::number(x.number), Value::number(y.number)));
  if (auto unwritten = kernel::unwritten_branch(holds, f.args)) {
    out = std::move(*unwritten);
    return true;
  }
  const Expr& e = f.args[kernel::if_branch(holds)];
  switch (e.kind()) {
    case Expr::Kind::Text: out = Value::text(e.as<Expr::Text>()->value); return true;
    case Expr::Kind::Bool: out = Value::boolean(e.as<Expr::Bool>()->value); return true;
    default: return quick_result(e, row_offset, col_offset, at, depth + 1, out);
  }
}

bool WaveQuick::compute_cached(std::uint32_t slot) {
  WaveSlot& st = slots_[slot];
  // Still to compute (pending, or not looked at yet), its formula found ahead and the one its
  // form was made from, in the same cell.
  if (!st.unresolved() && (st.state() != SlotState::pending || !st.tree())) return false;
  const QuickForms& forms = scratch_->quick_forms;
  const QuickForms::NodeForm* form = forms.cached(slot, slots_.formula(slot));
  if (!form) return false;
  const CellKey& key = slots_.key_of(slot);
  if (form->sheet != key.sheet || form->row != key.cell.row || form->col != key.cell.col) return false;
  const QuickProgram& program = forms.program(*form);
  if (program.never_quick) return false;
  // Resolved as the slots resolve it, then begun as the host's evaluate_slot begins.
  if (st.unresolved()) {
    st.set_unresolved(false);
    st.set_tree(form->tree);
  }
  st.set_state(SlotState::busy);
  ++host_.nesting;
  const bool touched_before = host_.loop_touched;
  host_.loop_touched = false;
  QuickValue x;
  if (!run_quick_form(program, key, x)) {
    host_.evaluate_in_progress(slot, key, touched_before);
    return true;
  }
  --host_.nesting;
  slots_.set_value(slot, x.value());
  st.set_state(SlotState::done);
  slots_.note_done();
  note_recent_slot(key, slot);
  return true;
}

bool WaveQuick::quick_value(const Expr& e, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at,
                            int depth, QuickValue& out) {
  const std::size_t sheet = at.sheet;
  // Deeper trees are left to the evaluator, which bounds the native stack.
  constexpr int max_quick_depth = 8;
  if (depth > max_quick_depth) return false;
  switch (e.kind()) {
    case Expr::Kind::Number: {
      const Value v = kernel::finish_number(e.as<Expr::Number>()->value);
      if (!v.is_number()) return false;
      out = QuickValue::of(v.as_number());
      return true;
    }
    case Expr::Kind::Error:
      out = QuickValue::of_error(e.as<Expr::Error>()->value);
      return true;
    case Expr::Kind::Ref: {
      const Reference& r = e.as<Expr::Ref>()->ref;
      const auto* c = std::get_if<RefKind::Cell>(&r.kind.v);
      if (!c || !r.sheet.is_none()) return false;
      return quick_cell(sheet, c->anchor.row_at(row_offset), c->anchor.col_at(col_offset), out);
    }
    case Expr::Kind::Paren:
      return quick_value(*e.as<Expr::Paren>()->inner, row_offset, col_offset, at, depth + 1, out);
    case Expr::Kind::Binary: {
      const auto* b = e.as<Expr::Binary>();
      if (b->op != BinaryOp::Add && b->op != BinaryOp::Sub && b->op != BinaryOp::Mul && b->op != BinaryOp::Div)
        return false;
      // Both sides are read, whatever the left one gave: the evaluator reads them both.
      QuickValue x, y;
      if (!quick_value(*b->lhs, row_offset, col_offset, at, depth + 1, x)) return false;
      if (!quick_value(*b->rhs, row_offset, col_offset, at, depth + 1, y)) return false;
      return quick_op(b->op, x, y, out);
    }
    case Expr::Kind::Func: return quick_call(*e.as<Expr::Func>(), row_offset, col_offset, at, depth, out);
    default: return false;
  }
}

bool WaveQuick::quick_form_value(std::uint32_t slot, FormulaPtr formula, const CellKey& at, QuickValue& out) {
  QuickForms& qf = scratch_->quick_forms;
  const QuickProgram* program = qf.find(slot, formula, at);
  if (!program) {
    // The form holds the formula as the cell does, so it is made from the cell's own hold.
    const Sheet* s = host_.sheet_at(at.sheet);
    const Cell* c = s ? host_.cursor_.get(s->cells, at.cell.row, at.cell.col) : nullptr;
    if (c && c->formula.ptr() == formula) program = qf.make(slot, c->formula, at);
  }
  if (!program) return quick_value(*formula->shape_tree, formula->row_offset, formula->col_offset, at, 0, out);
  return !program->never_quick && run_quick_form(*program, at, out);
}

bool WaveQuick::run_quick_form(const QuickProgram& program, const CellKey& at, QuickValue& out) {
  QuickForms& forms = scratch_->quick_forms;
  // Read before any step: computing a precedent may add programs and move this one.
  const std::uint32_t first = program.first, count = program.count;
  const bool cell_pair = program.cell_pair;
  // The formula's own sheet, whose cells every cell step reads.
  const Sheet* sheet = host_.sheet_at(at.sheet);
  StoreCursor& cursor = host_.cursor_for(at.sheet);
  // A cell of an array formula's block in progress reads as a circle: the evaluator's case. The
  // blocks stand as they are here through the steps (a precedent's own are gone when it ends).
  const bool in_block = !host_.busy_blocks_.empty();
  // The number or error cell step `i` reads, false when quick arithmetic gives up on it; the step
  // is a copy, as the steps may move meanwhile.
  auto cell = [&](std::uint32_t i, const QuickStep s, QuickValue& x) __attribute__((always_inline)) -> bool {
    if (in_block) return false;
    const std::uint32_t row = quick_coordinate(s.cell.row, s.row_abs, at.cell.row, CellRef::max_row);
    const std::uint32_t col = quick_coordinate(s.cell.col, s.col_abs, at.cell.col, CellRef::max_col);
    if (s.node_last) {
      std::uint32_t id = recent_slot(at.sheet, row, col);
      if (id == WaveSlots::none) id = slots_.node_of(CellKey{at.sheet, CellRef{row, col}});
      if (id != NodeTable::none) {
        // Computed already, as a running figure's previous cell mostly is: read in place.
        if (slots_[id].state() == SlotState::done) return QuickValue::from(slots_.value(id), x);
        if (slots_.due_node(id)) return quick_slot_value(id, x);
      }
    }
    // From the store: a number or an error stands for itself, a formula the wave does not
    // compute reads as it stands (no spill of the wave covers a formula cell: it would be
    // blocked).
    const Cell* c = sheet ? cursor.get(sheet->cells, row, col) : nullptr;
    if (!c) return false;  // blank, or a value spilled there: the evaluator reads it
    const std::uint32_t slot = c->formula ? due_slot(at.sheet, row, col, c) : WaveSlots::none;
    if (slot == WaveSlots::none) {
      if (!QuickValue::from(c->value, x)) return false;
    } else if (!quick_slot_value(slot, x)) {
      return false;
    }
    if ((slot != WaveSlots::none) != s.node_last) forms.note_node_read(i, slot != WaveSlots::none);
    return true;
  };
  // The commonest shapes, a cell and a cell under an operator, then maybe rounded to a number of
  // places, go straight through: the same steps in the same order, without the stack.
  using Op = QuickStep::Op;
  if (cell_pair) {
    QuickValue x, y, r;
    if (!cell(first, forms.step(first), x)) return false;
    // Each step read afresh: computing a precedent may have moved the steps.
    if (!cell(first + 1, forms.step(first + 1), y)) return false;
    if (!quick_op(forms.step(first + 2).binary, x, y, r)) return false;
    if (count == 5 && (r.is_error() || !kernel::round_number(r.number, forms.step(first + 3).number, r.number)))
      return false;
    out = r;
    return true;
  }
  // A tree at most eight levels deep leaves few operands waiting at once.
  constexpr std::size_t max_stack = 32;
  QuickValue stack[max_stack];
  std::size_t top = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const QuickStep s = forms.step(first + i);  // a copy: the steps may move meanwhile
    switch (s.op) {
      case Op::number:
        if (top == max_stack) return false;
        stack[top++] = QuickValue::of(s.number);
        break;
      case Op::error:
        if (top == max_stack) return false;
        stack[top++] = QuickValue::of_error(static_cast<CellError>(s.cell.row));
        break;
      case Op::cell: {
        if (top == max_stack) return false;
        QuickValue x;
        if (!cell(first + i, s, x)) return false;
        stack[top++] = x;
        break;
      }
      case Op::binary: {
        if (top < 2) return false;
        const QuickValue y = stack[--top], x = stack[--top];
        if (!quick_op(s.binary, x, y, stack[top++])) return false;
        break;
      }
      case Op::round: {
        if (top < 2) return false;
        const QuickValue digits = stack[--top], x = stack[--top];
        if (x.is_error() || digits.is_error()) return false;
        QuickValue& r = stack[top++];
        r = QuickValue::of(0);
        if (!kernel::round_number(x.number, digits.number, r.number)) return false;
        break;
      }
      case Op::row:
      case Op::column:
        if (top == max_stack) return false;
        stack[top++] = QuickValue::of(kernel::position_number(s.op == Op::row ? at.cell.row : at.cell.col));
        break;
      case Op::fail: return false;
    }
  }
  if (top != 1) return false;
  out = stack[0];
  return true;
}

bool WaveQuick::quick_call(const Expr::Func& f, std::int32_t row_offset, std::int32_t col_offset, const CellKey& at,
                          int depth, QuickValue& out) {
  // A built-in name is never taken by a defined name, so the name alone says which function
  // this is.
  const FnBinding& binding = bound(f);
  // ROW() and COLUMN() without an argument: the formula's own cell, as the evaluator answers
  // them (numbering rows, a position's usual reader).
  if ((binding.form == Form::Row || binding.form == Form::Column) && f.args.empty()) {
    out = QuickValue::of(kernel::position_number(binding.form == Form::Row ? at.cell.row : at.cell.col));
    return true;
  }
  // SUM of a few cells of the formula's own sheet, a row's total.
  if (binding.special == Special::Sum && binding.form == Form::None && binding.spec && f.args.size() == 1 &&
      f.args.size() >= binding.spec->min_args && f.args.size() <= binding.spec->max_args) {
    const auto* ref = f.args[0].as<Expr::Ref>();
    if (!ref || !ref->ref.sheet.is_none()) return false;
    const auto* g = std::get_if<RefKind::Range>(&ref->ref.kind.v);
    if (!g) return false;
    // Read as the evaluator reads the reference, corners in either order.
    const std::uint32_t ra = g->first.row_at(row_offset), ca = g->first.col_at(col_offset);
    const std::uint32_t rb = g->second.row_at(row_offset), cb = g->second.col_at(col_offset);
    return quick_sum(at.sheet, std::min(ra, rb), std::min(ca, cb), std::max(ra, rb), std::max(ca, cb), out);
  }
  // ROUND over two numbers, the running figures' usual last step.
  if (binding.special != Special::Round || f.args.size() != 2) return false;
  QuickValue x, digits;
  if (!quick_value(f.args[0], row_offset, col_offset, at, depth + 1, x)) return false;
  if (!quick_value(f.args[1], row_offset, col_offset, at, depth + 1, digits)) return false;
  if (x.is_error() || digits.is_error()) return false;
  out = QuickValue::of(0);
  return kernel::round_number(x.number, digits.number, out.number);
}

bool WaveQuick::quick_join(const Expr::Binary& top, std::int32_t row_offset, std::int32_t col_offset,
                           const CellKey& at, Value& out) {
  // The operator's left spine, as the evaluator walks it: every operator on it an "&".
  constexpr std::size_t max_spine = 16;
  std::array<const Expr::Binary*, max_spine> spine;
  std::size_t n = 0;
  for (const Expr::Binary* b = &top;;) {
    if (b->op != BinaryOp::Concat || n == max_spine) return false;
    spine[n++] = b;
    const auto* next = b->lhs->as<Expr::Binary>();
    if (!next) break;
    b = next;
  }
  // Each operand in the evaluator's order, the leftmost first: a text written there is appended
  // as it stands, a cell's value as "&" turns it into text.
  std::string text;
  auto append = [&](const Expr& e) {
    if (const auto* t = e.as<Expr::Text>()) return kernel::join_append(text, std::string_view(*t->value));
    const auto* ref = e.as<Expr::Ref>();
    if (!ref || !ref->ref.sheet.is_none()) return false;
    const auto* c = std::get_if<RefKind::Cell>(&ref->ref.kind.v);
    const Value* v = nullptr;
    if (!c || !quick_any(at.sheet, c->anchor.row_at(row_offset), c->anchor.col_at(col_offset), v)) return false;
    if (v->is_error() || v->is_array()) return false;
    return kernel::join_append(text, *v);
  };
  if (!append(*spine[n - 1]->lhs)) return false;
  for (std::size_t i = n; i-- > 0;)
    if (!append(*spine[i]->rhs)) return false;
  // A cell computed may have spilled: the evaluator then reads what the spill shows.
  if (!host_.spills.empty()) return false;
  out = Value::text(std::move(text));
  return true;
}

bool WaveQuick::quick_any(std::size_t sheet, std::uint32_t row, std::uint32_t col, const Value*& out) {
  if (!host_.busy_blocks_.empty()) return false;
  const Sheet* s = host_.sheet_at(sheet);
  const Cell* c = s ? host_.cursor_for(sheet).get(s->cells, row, col) : nullptr;
  if (!c) return false;
  const Value* v = &c->value;
  if (c->formula) {
    const std::uint32_t slot = due_slot(sheet, row, col, c);
    if (slot != WaveSlots::none && !computed_value(slot, v)) return false;
  }
  if (v->is_empty()) return false;
  out = v;
  return true;
}

bool WaveQuick::quick_sum(std::size_t sheet, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2,
                          QuickValue& out) {
  // A single cell is summed by the function's own rules for one value: the evaluator's case.
  if ((r1 == r2 && c1 == c2) || std::uint64_t(r2 - r1 + 1) * (c2 - c1 + 1) > max_quick_sum_cells) return false;
  // The walk in place sees the store alone: no spill of the wave, no spilled value on the sheet
  // (a blank shows none), no block in progress.
  if (!host_.busy_blocks_.empty() || !host_.spills.empty()) return false;
  const Sheet* s = host_.sheet_at(sheet);
  if (!s || !s->spilled_values.empty()) return false;
  StoreCursor& cursor = host_.cursor_for(sheet);
  kernel::RangeSum sum;
  for (std::uint32_t r = r1; r <= r2; ++r) {
    // The row's cells from the first column on, found once: a blank is no entry.
    const CellRow* row = cursor.row_cells(s->cells, r);
    if (!row) continue;
    std::size_t i = 0;
    while (i < row->size() && (*row)[i].col < c1) ++i;
    for (; i < row->size() && (*row)[i].col <= c2; ++i) {
      const std::uint32_t c = (*row)[i].col;
      const Cell* cell = &(*row)[i].cell;
      const Value* v = &cell->value;
      if (cell->formula) {
        const std::uint32_t slot = due_slot(sheet, r, c, cell);
        if (slot != WaveSlots::none) {
          if (!computed_value(slot, v)) return false;
          // Read again, the row too: computing may have moved the store's cells.
          row = cursor.row_cells(s->cells, r);
          if (!row || i >= row->size() || (*row)[i].col != c) return false;
        }
      }
      // Every formula of the range is computed, as the walk computes them before it adds: the
      // walk goes on past an error.
      (void)sum.add(*v);
    }
  }
  // A formula computed may have spilled onto the sheet: the evaluator then reads an array.
  if (!host_.spills.empty()) return false;
  if (const auto first = sum.error()) {
    out = QuickValue::of_error(*first);
    return true;
  }
  // A sum that is not finite is left to the evaluator, which makes its error.
  out = QuickValue::of(0);
  return finite_result(sum.total(), out.number);
}

bool WaveQuick::computed_value(std::uint32_t slot, const Value*& out) {
  const WaveSlot& st = slots_[slot];
  if (st.state() == SlotState::pending) {
    if (host_.nesting > WaveHost::max_nesting) return false;
    (void)host_.compute_slot(slot);
  }
  if (st.state() != SlotState::done) return false;
  out = &slots_.value(slot);
  return true;
}

bool WaveQuick::quick_slot_value(std::uint32_t slot, QuickValue& out) {
  const Value* v = nullptr;
  return computed_value(slot, v) && QuickValue::from(*v, out);
}

bool WaveQuick::quick_cell(std::size_t sheet, std::uint32_t row, std::uint32_t col, QuickValue& out) {
  // A cell of an array formula's block in progress reads as a circle: the evaluator's case.
  if (!host_.busy_blocks_.empty()) return false;
  const Sheet* s = host_.sheet_at(sheet);
  const Cell* c = s ? host_.cursor_for(sheet).get(s->cells, row, col) : nullptr;
  if (!c) return false;  // blank, or a value spilled there: the evaluator reads it
  if (!c->formula) return QuickValue::from(c->value, out);
  const std::uint32_t slot = due_slot(sheet, row, col, c);
  if (slot == WaveSlots::none) {
    // A formula this wave does not compute reads as it stands: no spill of the wave covers a
    // formula cell (it would be blocked).
    return QuickValue::from(c->value, out);
  }
  return quick_slot_value(slot, out);
}


}  // namespace quorvane::calc
