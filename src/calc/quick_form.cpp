// Working out a formula's quick arithmetic steps; PassHost runs them.
#include "calc/quick_form.h"

#include <algorithm>

#include "calc/eval_ops.h"
#include "calc/pass_host.h"
#include "core/num.h"
#include "functions/util.h"

namespace quorvane::calc {
namespace {

// Walks the tree as quick arithmetic does and lists what it would do, up to the first thing it
// could not take: that is listed as a failing step, and nothing after it.
class QuickWriter {
 public:
  QuickWriter(std::vector<QuickStep, PassAllocator<QuickStep>>& out, std::int32_t row_offset, std::int32_t col_offset)
      : out_(out), row_offset_(row_offset), col_offset_(col_offset) {}

  bool write(const Expr& e, int depth) {
    // The same bound as quick arithmetic's own walk.
    constexpr int max_quick_depth = 8;
    if (depth > max_quick_depth) return fail();
    switch (e.kind()) {
      case Expr::Kind::Number: {
        const Value v = finish_number(e.as<Expr::Number>()->value);
        if (!v.is_number()) return fail();
        QuickStep s{};
        s.op = QuickStep::Op::number;
        s.number = v.as_number();
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Ref: {
        const Reference& r = e.as<Expr::Ref>()->ref;
        const auto* c = std::get_if<RefKind::Cell>(&r.kind.v);
        if (!c || !r.sheet.is_none()) return fail();
        QuickStep s{};
        s.op = QuickStep::Op::cell;
        s.cell.row = c->anchor.row_at(row_offset_);
        s.cell.col = c->anchor.col_at(col_offset_);
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Paren: return write(*e.as<Expr::Paren>()->inner, depth + 1);
      case Expr::Kind::Binary: {
        const auto* b = e.as<Expr::Binary>();
        if (b->op != BinaryOp::Add && b->op != BinaryOp::Sub && b->op != BinaryOp::Mul && b->op != BinaryOp::Div)
          return fail();
        if (!write(*b->lhs, depth + 1) || !write(*b->rhs, depth + 1)) return false;
        QuickStep s{};
        s.op = QuickStep::Op::binary;
        s.binary = b->op;
        out_.push_back(s);
        return true;
      }
      case Expr::Kind::Func: {
        const auto& f = *e.as<Expr::Func>();
        if (f.name != "ROUND" || f.args.size() != 2) return fail();
        if (!write(f.args[0], depth + 1) || !write(f.args[1], depth + 1)) return false;
        QuickStep s{};
        s.op = QuickStep::Op::round;
        out_.push_back(s);
        return true;
      }
      default: return fail();
    }
  }

 private:
  bool fail() {
    QuickStep s{};
    s.op = QuickStep::Op::fail;
    out_.push_back(s);
    return false;
  }

  std::vector<QuickStep, PassAllocator<QuickStep>>& out_;
  std::int32_t row_offset_, col_offset_;
};

}  // namespace

const QuickForm& QuickForms::make(std::uint32_t id, std::shared_ptr<const Expr> tree, std::int32_t row_offset,
                                  std::int32_t col_offset, std::size_t sheet) {
  if (steps.size() >= max_steps) {
    std::fill(of_node.begin(), of_node.end(), 0);
    forms.clear();
    steps.clear();
  }
  if (of_node.size() <= id) of_node.resize(std::size_t{id} + 1, 0);
  QuickForm form;
  form.first = static_cast<std::uint32_t>(steps.size());
  QuickWriter(steps, row_offset, col_offset).write(*tree, 0);
  form.count = static_cast<std::uint32_t>(steps.size() - form.first);
  form.tree = std::move(tree);
  form.row_offset = row_offset;
  form.col_offset = col_offset;
  form.sheet = sheet;
  if (of_node[id] != 0) {
    forms[of_node[id] - 1] = std::move(form);  // the old steps are left unused
  } else {
    forms.push_back(std::move(form));
    of_node[id] = static_cast<std::uint32_t>(forms.size());
  }
  return forms[of_node[id] - 1];
}

bool PassHost::run_quick_form(std::uint32_t first, std::uint32_t count, std::size_t sheet, double& out) {
  // A tree at most eight levels deep leaves few operands waiting at once.
  constexpr std::size_t max_stack = 32;
  double stack[max_stack];
  std::size_t top = 0;
  const auto& steps = scratch_->quick_forms.steps;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Read afresh each step: computing a precedent may add forms and move the steps.
    const QuickStep s = steps[first + i];
    switch (s.op) {
      case QuickStep::Op::number:
        if (top == max_stack) return false;
        stack[top++] = s.number;
        break;
      case QuickStep::Op::cell: {
        double x;
        if (top == max_stack) return false;
        if (s.node != QuickStep::no_node && busy_blocks_.empty() && due_node_at(s.node, sheet, s.cell.row, s.cell.col)) {
          if (!quick_slot_number(s.node, x)) return false;
        } else {
          std::uint32_t slot = none_slot;
          if (!quick_cell(sheet, s.cell.row, s.cell.col, x, &slot)) return false;
          // Slots of a wave kept by node id are node ids.
          if (slot != s.node) scratch_->quick_forms.steps[first + i].node = slot;
        }
        stack[top++] = x;
        break;
      }
      case QuickStep::Op::binary: {
        if (top < 2) return false;
        const double y = stack[--top], x = stack[--top];
        double r;
        if (!number_op(s.binary, x, y, r)) return false;
        stack[top++] = r;
        break;
      }
      case QuickStep::Op::round: {
        if (top < 2) return false;
        const double digits = stack[--top], x = stack[--top];
        const double r = util::round_half_away(x, std::clamp(saturating_cast<std::int32_t>(digits), -400, 400));
        if (!std::isfinite(r)) return false;
        stack[top++] = r == 0 ? 0.0 : r;  // drops the sign of -0, as the function's result does
        break;
      }
      case QuickStep::Op::fail: return false;
    }
  }
  if (top != 1) return false;
  out = stack[0];
  return true;
}

}  // namespace quorvane::calc
