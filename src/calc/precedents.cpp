// precedents: one iterative pre-order walk over the tree, collecting areas and the volatile mark.
#include "calc/precedents.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "calc/fn_binding.h"

namespace quorvane::calc {
namespace {

// Where the formula reads its tree moved (it shares the tree of its shape).
struct Offset {
  std::int64_t rows = 0;
  std::int64_t cols = 0;
};

// The rectangle of a reference, held inside the grid: a reference moved by an offset, worked out in place
// for the two kinds that move, since a rebuild asks this of millions of references.
inline Area rect_of(const Reference& r, Offset by) {
  std::uint32_t r0, c0, r1, c1;
  if (const auto* c = std::get_if<RefKind::Cell>(&r.kind.v)) {
    r0 = r1 = c->anchor.row_at(by.rows);
    c0 = c1 = c->anchor.col_at(by.cols);
  } else if (const auto* g = std::get_if<RefKind::Range>(&r.kind.v)) {
    r0 = g->first.row_at(by.rows);
    c0 = g->first.col_at(by.cols);
    r1 = g->second.row_at(by.rows);
    c1 = g->second.col_at(by.cols);
  } else {
    const RangeRef rr = r.range();
    r0 = rr.start.row, c0 = rr.start.col, r1 = rr.end.row, c1 = rr.end.col;
  }
  return Area{std::min(std::min(r0, r1), CellRef::max_row), std::min(std::min(c0, c1), CellRef::max_col),
              std::min(std::max(r0, r1), CellRef::max_row), std::min(std::max(c0, c1), CellRef::max_col), 0};
}

// The sheet indexes a reference points into, ascending; empty when a named sheet is unknown.
struct SheetSpan {
  std::size_t first = 0;
  std::size_t last = 0;
  bool ok = false;
};

SheetSpan sheets_of(const Workbook& wb, std::size_t own, const SheetSel& sel) {
  if (sel.is_none()) return SheetSpan{own, own, true};
  if (const auto* s = sel.as_sheet()) {
    auto i = wb.sheet_index(s->name);
    return i ? SheetSpan{*i, *i, true} : SheetSpan{};
  }
  const auto* span = sel.as_span();
  auto a = wb.sheet_index(span->first);
  auto b = wb.sheet_index(span->last);
  if (!a || !b) return SheetSpan{};
  return SheetSpan{std::min(*a, *b), std::max(*a, *b), true};
}

void put(std::vector<Area>& out, Area rect, SheetSpan span) {
  if (!span.ok) return;
  for (std::size_t s = span.first; s <= span.last; ++s) {
    rect.sheet = s;
    out.push_back(rect);
  }
}

bool is_constant(Expr::Kind k) {
  using K = Expr::Kind;
  return k == K::Number || k == K::Text || k == K::Bool || k == K::Error || k == K::Array;
}

// SUMIF and AVERAGEIF read a sum range shaped like their range, starting at the sum range's
// corner; anything but a plain reference there cannot be followed statically.
void conditional_sum(const Workbook& wb, std::size_t own, const Expr::Func& f, std::vector<Area>& out,
                     bool& volatile_, Offset by) {
  const Expr& range = f.args[0];
  const Expr& sum = f.args[2];
  const auto* range_ref = range.as<Expr::Ref>();
  const auto* sum_ref = sum.as<Expr::Ref>();
  if (range_ref && sum_ref) {
    const Area r = rect_of(range_ref->ref, by);
    const Area s = rect_of(sum_ref->ref, by);
    const std::uint64_t last_row = std::uint64_t(s.first_row) + (r.last_row - r.first_row);
    const std::uint64_t last_col = std::uint64_t(s.first_col) + (r.last_col - r.first_col);
    const Area moved{s.first_row, s.first_col, static_cast<std::uint32_t>(std::min<std::uint64_t>(last_row, CellRef::max_row)),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(last_col, CellRef::max_col)), 0};
    put(out, moved, sheets_of(wb, own, sum_ref->ref.sheet));
    return;
  }
  if (sum.kind() == Expr::Kind::Missing || is_constant(sum.kind())) return;
  volatile_ = true;
}

void examine_call(const Workbook& wb, std::size_t own, const Expr::Func& f, std::vector<Area>& out, bool& volatile_,
                  Offset by) {
  // The formula enters the graph here, so this is where its calls are bound.
  const FnBinding& b = bound(f);
  if (b.volatile_) volatile_ = true;
  if (b.resizes_criteria() && f.args.size() == 3) conditional_sum(wb, own, f, out, volatile_, by);
}

// A range operator whose operands are not both plain references reads the bounding box of
// everything its operands name, per sheet; `from`..`to` are the areas found inside it.
void range_boxes(const std::vector<Area>& found, const std::vector<bool>& is_box, std::size_t from, std::size_t to,
                 std::vector<Area>& boxes) {
  boxes.clear();
  for (std::size_t i = from; i < to; ++i) {
    if (is_box[i]) continue;  // a nested box never reaches past the areas it was made from
    const Area& a = found[i];
    auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Area& b) { return b.sheet == a.sheet; });
    if (it == boxes.end()) {
      boxes.push_back(a);
      continue;
    }
    it->first_row = std::min(it->first_row, a.first_row);
    it->first_col = std::min(it->first_col, a.first_col);
    it->last_row = std::max(it->last_row, a.last_row);
    it->last_col = std::max(it->last_col, a.last_col);
  }
}

// One walk over a tree at an offset. With `sources`, each area found is paired with the
// reference it was read from (null where none alone decides it); `movable` tells whether every
// area is that reference's rectangle at the offset, so that another offset can be had by
// reading the references again.
void walk(const Workbook& wb, std::size_t sheet, const Expr& expr, Precedents& result, Offset by,
          std::vector<const Reference*>* sources, bool& movable);

}  // namespace

Precedents precedents(const Workbook& wb, std::size_t sheet, const Expr& expr, std::int32_t row_offset,
                      std::int32_t col_offset) {
  Precedents result;
  precedents(wb, sheet, expr, result, row_offset, col_offset);
  return result;
}

void precedents(const Workbook& wb, std::size_t sheet, const Expr& expr, Precedents& result, std::int32_t row_offset,
                std::int32_t col_offset) {
  bool movable = true;
  walk(wb, sheet, expr, result, Offset{row_offset, col_offset}, nullptr, movable);
}

void ShapePrecedents::get(const Workbook& wb, std::size_t sheet, const Expr& tree, std::int32_t row_offset,
                          std::int32_t col_offset, Precedents& out) {
  const std::size_t first = ((reinterpret_cast<std::uintptr_t>(&tree) >> 4) ^ sheet) % slots_.size();
  const std::size_t second = (first + 1) % slots_.size();
  const auto holds = [&](const Slot& s) { return s.tree == &tree && s.sheet == sheet; };
  const std::size_t at = holds(slots_[first])    ? first
                         : holds(slots_[second]) ? second
                         : used_[second] < used_[first] ? second
                                                         : first;
  used_[at] = ++calls_;
  Slot& slot = slots_[at];
  const Offset by{row_offset, col_offset};
  if (!holds(slot)) {
    // A formula that was not copied has a tree of its own: its areas are kept for moving only
    // once a second cell reads the same tree.
    slot.tree = &tree;
    slot.sheet = sheet;
    slot.kept = false;
    precedents(wb, sheet, tree, out, row_offset, col_offset);
    return;
  }
  if (!slot.kept) {
    slot.kept = true;
    slot.movable = true;
    slot.sources.clear();
    walk(wb, sheet, tree, out, by, &slot.sources, slot.movable);
    slot.volatile_ = out.volatile_;
    slot.sheets.clear();
    for (const Area& a : out.areas) slot.sheets.push_back(a.sheet);
    return;
  }
  if (!slot.movable) {
    precedents(wb, sheet, tree, out, row_offset, col_offset);
    return;
  }
  out.volatile_ = slot.volatile_;
  out.areas.resize(slot.sources.size());
  for (std::size_t i = 0; i < slot.sources.size(); ++i) {
    out.areas[i] = rect_of(*slot.sources[i], by);
    out.areas[i].sheet = slot.sheets[i];
  }
}

namespace {

// The walk for the commonest trees, arithmetic over references and constants, without the
// range-operator bookkeeping and on a small stack of its own; false (the areas and sources put
// back as they were) at any other node or a tree deeper than the stack, for the full walk.
// Written once per use of `sources`, so that a rebuild's walk carries no test for them.
template <bool with_sources>
bool walk_plain(const Workbook& wb, std::size_t sheet, const Expr& expr, Precedents& result, Offset by,
                std::vector<const Reference*>* sources) {
  std::vector<Area>& found = result.areas;
  found.clear();
  const std::size_t sources_before = with_sources ? sources->size() : 0;
  bool volatile_ = false;
  constexpr std::size_t room = 32;
  const Expr* stack[room];
  std::size_t depth = 0;
  stack[depth++] = &expr;
  while (depth != 0) {
    const Expr& e = *stack[--depth];
    switch (e.kind()) {
      case Expr::Kind::Ref: {
        const Reference& r = std::get_if<Expr::Ref>(&e.node())->ref;
        if (r.sheet.is_none()) {
          Area a = rect_of(r, by);
          a.sheet = sheet;
          found.push_back(a);
        } else {
          put(found, rect_of(r, by), sheets_of(wb, sheet, r.sheet));
        }
        if constexpr (with_sources) sources->resize(found.size(), &r);
        break;
      }
      case Expr::Kind::Binary: {
        const auto* b = std::get_if<Expr::Binary>(&e.node());
        if (b->op == BinaryOp::Range || depth + 2 > room) goto give_up;
        stack[depth++] = b->rhs.get();  // the left operand is walked first
        stack[depth++] = b->lhs.get();
        break;
      }
      case Expr::Kind::Unary:
        if (depth + 1 > room) goto give_up;
        stack[depth++] = std::get_if<Expr::Unary>(&e.node())->operand.get();
        break;
      case Expr::Kind::Paren:
        if (depth + 1 > room) goto give_up;
        stack[depth++] = std::get_if<Expr::Paren>(&e.node())->inner.get();
        break;
      case Expr::Kind::Name:
        volatile_ = true;
        break;
      case Expr::Kind::Number:
      case Expr::Kind::Text:
      case Expr::Kind::Bool:
      case Expr::Kind::Error:
      case Expr::Kind::Missing:
        break;
      default:
        goto give_up;
    }
  }
  result.volatile_ = volatile_;
  return true;
give_up:
  found.clear();
  if constexpr (with_sources) sources->resize(sources_before);
  return false;
}

void walk(const Workbook& wb, std::size_t sheet, const Expr& expr, Precedents& result, Offset by,
          std::vector<const Reference*>* sources, bool& movable) {
  if (sources ? walk_plain<true>(wb, sheet, expr, result, by, sources)
              : walk_plain<false>(wb, sheet, expr, result, by, sources))
    return;
  result.volatile_ = false;
  // First pass: the areas nodes contribute themselves, in pre-order, with a placeholder for
  // every range operator; the areas of its operands follow it contiguously. Without range
  // operators they are the result as they stand, so they go straight into its storage.
  std::vector<Area>& found = result.areas;
  found.clear();
  // Lists reused from call to call: a full rebuild calls this once per formula.
  using Open = PrecedentsRoom::Open;
  using Step = PrecedentsRoom::Step;
  // Named one by one: the lambda below uses `stack`, and not every compiler lets a lambda take a
  // structured binding.
  std::vector<Area>& boxed_found = result.room.boxed_found;
  std::vector<bool>& is_box = result.room.is_box;
  std::vector<Open>& ranges = result.room.ranges;
  std::vector<Step>& stack = result.room.stack;
  std::vector<const Expr*>& kids = result.room.kids;
  ranges.clear();
  // The stack is kept at its largest size and counted here, so a step is pushed with a compare
  // and a store: a rebuild pushes a few steps for each of millions of formulas.
  std::size_t depth = 0;
  auto push = [&](Step s) {
    if (depth == stack.size()) stack.resize(std::max<std::size_t>(64, 2 * depth));
    stack[depth++] = s;
  };
  push(Step{&expr, 0});
  while (depth != 0) {
    const Step step = stack[--depth];
    if (step.closes != 0) {
      ranges[step.closes - 1].end = found.size();
      continue;
    }
    const Expr& e = *step.e;
    switch (e.kind()) {
      case Expr::Kind::Ref: {
        const Reference& r = e.as<Expr::Ref>()->ref;
        put(found, rect_of(r, by), sheets_of(wb, sheet, r.sheet));
        if (sources) sources->resize(found.size(), &r);
        break;
      }
      case Expr::Kind::Name:
      case Expr::Kind::StructRef:
        result.volatile_ = true;
        break;
      case Expr::Kind::Func: {
        const std::size_t before = found.size();
        examine_call(wb, sheet, *e.as<Expr::Func>(), found, result.volatile_, by);
        if (found.size() != before) movable = false;  // a sum range shaped by another range
        break;
      }
      case Expr::Kind::Binary:
        // Both plain operands are given the box too: the evaluator reads all of it.
        if (e.as<Expr::Binary>()->op == BinaryOp::Range) {
          ranges.push_back(Open{found.size()});
          found.push_back(Area{});
          movable = false;  // the boxes are bounds over several moved areas
          push(Step{nullptr, ranges.size()});
        }
        break;
      default:
        break;
    }
    // The commonest nodes push their operands directly (right first, so the left is walked
    // first); the others list theirs.
    switch (e.kind()) {
      case Expr::Kind::Binary:
        push(Step{e.as<Expr::Binary>()->rhs.get(), 0});
        push(Step{e.as<Expr::Binary>()->lhs.get(), 0});
        break;
      case Expr::Kind::Unary: push(Step{e.as<Expr::Unary>()->operand.get(), 0}); break;
      case Expr::Kind::Paren: push(Step{e.as<Expr::Paren>()->inner.get(), 0}); break;
      case Expr::Kind::Number:
      case Expr::Kind::Text:
      case Expr::Kind::Bool:
      case Expr::Kind::Error:
      case Expr::Kind::Missing:
      case Expr::Kind::Ref:
      case Expr::Kind::Name:
        break;
      default:
        kids.clear();
        e.children(kids);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) push(Step{*it, 0});
    }
  }
  if (ranges.empty()) return;
  // Second pass: each placeholder becomes the per-sheet boxes of the areas after it.
  is_box.assign(found.size(), false);
  for (const Open& open : ranges) is_box[open.placeholder] = true;
  boxed_found.swap(found);
  found.clear();
  found.reserve(boxed_found.size());
  std::vector<Area> boxes;
  std::size_t next_range = 0;
  for (std::size_t i = 0; i < boxed_found.size(); ++i) {
    if (!is_box[i]) {
      found.push_back(boxed_found[i]);
      continue;
    }
    const Open& open = ranges[next_range++];
    range_boxes(boxed_found, is_box, i + 1, open.end, boxes);
    found.insert(found.end(), boxes.begin(), boxes.end());
  }
}

}  // namespace

}  // namespace quorvane::calc
