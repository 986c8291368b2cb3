// Working out a formula's quick arithmetic steps; WaveHost runs them.
#include "calc/quick_form.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>

#include "calc/eval_ops.h"
#include "calc/fn_binding.h"
#include "calc/cell_key.h"

namespace quorvane::calc {
namespace {

// A relative coordinate's distance from the formula's cell is held within this bound: past it
// the coordinate leaves the grid (rows and columns alike) from any cell.
constexpr std::int64_t max_distance = std::int64_t{1} << 21;
// With every grid coordinate below half the bound, a distance held at the bound still lands
// outside the grid from any cell, just as the unheld one would.
static_assert(CellRef::max_row < max_distance / 2 && CellRef::max_col < max_distance / 2);

std::int32_t held(std::int64_t v, std::int64_t bound) { return static_cast<std::int32_t>(std::clamp(v, -bound, bound)); }

// Walks the tree as quick arithmetic does and lists what it would do, up to the first thing it
// could not take: that is listed as a failing step, and nothing after it.
class QuickWriter {
 public:
  QuickWriter(std::vector<QuickStep>& out, std::int32_t row_shift, std::int32_t col_shift)
      : out_(out), row_shift_(row_shift), col_shift_(col_shift) {}

  // Lists operands before their operation. False means a failing step has just been added, and the
  // callers return at once so that it stays the last step.
  bool write(const Expr& e, int depth) {
    // The same bound as quick arithmetic's own walk.
    constexpr int max_quick_depth = 8;
    // The root is at depth 0 and parentheses count as a level, though they add no step.
    if (depth > max_quick_depth) return fail();
    switch (e.kind()) {
      case Expr::Kind::Number: {
        const Value v = kernel::finish_number(e.as<Expr::Number>()->value);
        if (!v.is_number()) return fail();
        QuickStep s = blank(QuickStep::Op::number);
        s.number = v.as_number();
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Error: {
        QuickStep s = blank(QuickStep::Op::error);
        // Comparison and hash read both halves of `cell`, so the column is set too.
        s.cell.row = static_cast<std::int32_t>(e.as<Expr::Error>()->value);
        s.cell.col = 0;
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Ref: {
        const Reference& r = e.as<Expr::Ref>()->ref;
        const auto* c = std::get_if<RefKind::Cell>(&r.kind.v);
        // A step has no room for a sheet, so only single cells written without one are taken.
        if (!c || !r.sheet.is_none()) return fail();
        const RefAnchor& a = c->anchor;
        QuickStep s = blank(QuickStep::Op::cell);
        s.row_abs = a.row_abs;
        s.col_abs = a.col_abs;
        // A reference to row 4 from a formula in row 5 with no offset has shift -5 and is kept as
        // -1; one to row 8 from row 9 also gives -1, so both formulas share a step. Absolute
        // coordinates stay as written.
        s.cell.row = a.row_abs ? static_cast<std::int32_t>(a.row) : held(std::int64_t(a.row) + row_shift_, max_distance);
        s.cell.col = a.col_abs ? static_cast<std::int32_t>(a.col) : held(std::int64_t(a.col) + col_shift_, max_distance);
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Paren: return write(*e.as<Expr::Paren>()->inner, depth + 1);
      case Expr::Kind::Binary: {
        const auto* b = e.as<Expr::Binary>();
        if (b->op != BinaryOp::Add && b->op != BinaryOp::Sub && b->op != BinaryOp::Mul && b->op != BinaryOp::Div)
          return fail();
        if (!write(*b->lhs, depth + 1) || !write(*b->rhs, depth + 1)) return false;
        QuickStep s = blank(QuickStep::Op::binary);
        s.binary = b->op;
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Func: {
        const auto& f = *e.as<Expr::Func>();
        const FnBinding& binding = bound(f);
        if ((binding.form == Form::Row || binding.form == Form::Column) && f.args.empty()) {
          out_.push_back(blank(binding.form == Form::Row ? QuickStep::Op::row : QuickStep::Op::column));
          return true;
        }
        if (binding.special != Special::Round || f.args.size() != 2) return fail();
        if (!write(f.args[0], depth + 1) || !write(f.args[1], depth + 1)) return false;
        out_.push_back(blank(QuickStep::Op::round));
        return true;
      }
      default: return fail();
    }
  }

 private:
  // Sets every field, as the hash and the comparison read the operator and the flags whatever the
  // step's kind. `Add` is only a filler outside binary steps.
  static QuickStep blank(QuickStep::Op op) {
    QuickStep s;
    s.number = 0;
    s.op = op;
    s.binary = BinaryOp::Add;
    s.row_abs = s.col_abs = false;
    s.node_last = false;
    return s;
  }
  bool fail() {
    out_.push_back(blank(QuickStep::Op::fail));
    return false;
  }

  std::vector<QuickStep>& out_;
  std::int32_t row_shift_, col_shift_;
};

// Leaves out `node_last`, as the comparison does: equal lists must hash alike even after a read
// has changed the hint.
std::uint64_t content_hash(std::span<const QuickStep> steps) {
  FxHasher h;
  for (const QuickStep& s : steps) {
    h.feed(std::uint64_t(s.op) | std::uint64_t(s.binary) << 8 | std::uint64_t(s.row_abs) << 16 |
           std::uint64_t(s.col_abs) << 24);
    // The casts to 32 bits come first, since a negative column widened directly would fill the
    // row's half with ones.
    h.feed(s.op == QuickStep::Op::number ? std::bit_cast<std::uint64_t>(s.number)
                                         : std::uint64_t(std::uint32_t(s.cell.row)) << 32 | std::uint32_t(s.cell.col));
  }
  return h.state;
}

}  // namespace

bool operator==(const QuickStep& a, const QuickStep& b) {
  if (a.op != b.op || a.binary != b.binary || a.row_abs != b.row_abs || a.col_abs != b.col_abs) return false;
  // Numbers by their bits: -0 and 0 are different steps.
  if (a.op == QuickStep::Op::number) return std::bit_cast<std::uint64_t>(a.number) == std::bit_cast<std::uint64_t>(b.number);
  if (a.op == QuickStep::Op::cell || a.op == QuickStep::Op::error) return a.cell.row == b.cell.row && a.cell.col == b.cell.col;
  return true;
}

std::int32_t QuickForms::shift(std::int32_t offset, std::uint32_t at) {
  // Twice the distance bound: a coordinate (below half of it) plus a shift held here is still
  // past the distance bound whenever the true sum is.
  return held(std::int64_t(offset) - std::int64_t(at), 2 * max_distance);
}

const QuickProgram* QuickForms::make(std::uint32_t id, FormulaHandle formula, const CellKey& at) {
  if (!formula || !formula->shape_tree || at.sheet > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  const std::int32_t row_shift = shift(formula->row_offset, at.cell.row);
  const std::int32_t col_shift = shift(formula->col_offset, at.cell.col);
  fresh_.clear();
  // A list that ends in a failing step is kept like any other, so the node's form can answer later
  // that the formula is never quick.
  const bool quick = QuickWriter(fresh_, row_shift, col_shift).write(*formula->shape_tree, 0);
  auto same = [&](std::uint32_t p) {
    const QuickProgram& q = programs_[p];
    return q.count == fresh_.size() && std::equal(fresh_.begin(), fresh_.end(), steps_.begin() + q.first);
  };
  std::uint32_t program = 0;
  // `recent_.size()` stands for "not found". The recent programs are tried first, which saves
  // hashing the steps when one of them matches.
  std::size_t seen = recent_.size();
  if (!programs_.empty())
    for (std::size_t r = 0; r < recent_.size() && seen == recent_.size(); ++r)
      if (same(recent_[r])) seen = r;
  if (seen < recent_.size()) {
    program = recent_[seen];
  } else {
    const std::uint64_t hash = content_hash(fresh_);
    // Different lists may share a hash, so each candidate is compared step by step.
    auto [it, end] = by_content_.equal_range(hash);
    while (it != end && !same(it->second)) ++it;
    if (it != end) {
      program = it->second;
    } else {
      // Only a new list needs room; a known one is still found when the store is full. Returning
      // here leaves the node's earlier form in place.
      if (steps_.size() + fresh_.size() > max_steps) return nullptr;
      program = static_cast<std::uint32_t>(programs_.size());
      using Op = QuickStep::Op;
      const std::size_t n = fresh_.size();
      // A1+B1 gives cell, cell, binary; ROUND(A1+B1,2) adds number and round. The third step must
      // be checked, since ROUND(A1,B1) also starts with two cells.
      const bool cell_pair = (n == 3 || n == 5) && fresh_[0].op == Op::cell && fresh_[1].op == Op::cell &&
                             fresh_[2].op == Op::binary &&
                             (n == 3 || (fresh_[3].op == Op::number && fresh_[4].op == Op::round));
      programs_.push_back(QuickProgram{static_cast<std::uint32_t>(steps_.size()), static_cast<std::uint32_t>(n),
                                       !quick, cell_pair});
      steps_.insert(steps_.end(), fresh_.begin(), fresh_.end());
      by_content_.emplace(hash, program);
    }
  }
  if (programs_.size() == 1) recent_.fill(program);  // no other program to stand for
  // To the front, the ones before it moving back (the last one out when it was not there).
  const auto moved = static_cast<std::ptrdiff_t>(std::min(seen, recent_.size() - 1));
  // Found at 2, entries 0 and 1 move to 1 and 2; not found, entries 0 to 2 move up and the last
  // drops out. Copying backward keeps the overlapping entries intact.
  std::copy_backward(recent_.begin(), recent_.begin() + moved, recent_.begin() + moved + 1);
  recent_[0] = program;
  if (place_.size() <= id) place_.resize(std::size_t{id} + 1);
  // Takes the plain pointer before `formula` is moved into `held_` below.
  const NodeForm form{formula.ptr(), formula->shape_tree.get(), program, static_cast<std::uint32_t>(at.sheet),
                      at.cell.row, at.cell.col};
  // A node that already has a form keeps its place: the form is overwritten and the handle at the
  // same index replaced, so the two stay in step.
  if (const std::uint32_t p = place_[id]; p != 0) {
    form_at(p) = form;
    held_[p - 1] = std::move(formula);
  } else {
    // Reserving the whole block up front means later additions never move its forms, so pointers
    // to them stay good.
    if (form_count_ % block_size == 0) blocks_.emplace_back().reserve(block_size);
    blocks_.back().push_back(form);
    held_.push_back(std::move(formula));
    // Places count from 1, leaving 0 for "no form"; the first form gets place 1 and lies at index
    // 0.
    place_[id] = ++form_count_;
  }
  // Points into a growing vector: a later call that adds a program may move it, so don't hold the
  // pointer across calls.
  return &programs_[program];
}

}  // namespace quorvane::calc
