// PassHost: on-demand computation, the circle rule, spill checks and the host's reads.
#include "calc/pass_host.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/column_walk.h"
#include "calc/deep_stack.h"
#include "calc/eval_ops.h"
#include "calc/evaluate.h"
#include "calc/evaluator.h"
#include "calc/shown_host.h"
#include "calc/spilled_walk.h"
#include "calc/tree_prefetch.h"

namespace quorvane::calc {
namespace {

std::uint32_t saturating_end(std::uint32_t start, std::size_t count) {
  const std::uint64_t end = std::uint64_t(start) + (count == 0 ? 0 : count - 1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, std::numeric_limits<std::uint32_t>::max()));
}

bool overlaps(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

// Empty and #CIRC! read as 0 wherever a circle hands out an earlier value.
Value circle_safe(Value v) {
  if (v.is_empty() || (v.is_error() && v.as_error() == CellError::Circ)) return Value::number(0);
  return v;
}

using detail::spilled_in;

}  // namespace

Value normalize_result(Value v, const Expr& tree) {
  if (v.is_empty()) return Value::number(0);
  if (!v.is_array()) return v;
  if (const auto* f = tree.as<Expr::Func>(); f && (f->name == "GROUPBY" || f->name == "PIVOTBY")) return v;
  const Array& a = v.as_array();
  if (std::none_of(a.data().begin(), a.data().end(), [](const Value& x) { return x.is_empty(); })) return v;
  std::vector<Value> data = a.data();
  for (Value& x : data)
    if (x.is_empty()) x = Value::number(0);
  return Value::array(*Array::create(a.rows(), a.cols(), std::move(data)));
}

RangeRef spill_area(CellRef anchor, const Array& a) {
  RangeRef r;
  r.start = anchor;
  r.end = CellRef{saturating_end(anchor.row, a.rows()), saturating_end(anchor.col, a.cols())};
  return r;
}

bool spill_off_grid(CellRef anchor, const Array& a) {
  const RangeRef r = spill_area(anchor, a);
  return r.end.row > CellRef::max_row || r.end.col > CellRef::max_col;
}

PassHost::PassHost(const Workbook& wb, const FormulaMap& formulas, std::uint64_t& rng_state, double now)
    : rng_state(rng_state), now(now), wb_(wb), due_cells_hold_formulas_(formulas.empty()) {
  index_.reserve(formulas.size());
  keys_.reserve(formulas.size());
  slots_.reserve(formulas.size());
  for (const auto& [key, tree] : formulas)
    if (tree) {
      // The tree is given; the cell may hold the formula's other settings.
      const Sheet* s = sheet_at(key.sheet);
      const Cell* c = s ? s->cell(key.cell.row, key.cell.col) : nullptr;
      add_formula(key, tree.get(), c && c->formula ? c->formula.get() : nullptr);
    }
}

PassHost::PassHost(const Workbook& wb, std::span<const CellKey> cells, std::uint64_t& rng_state, double now)
    : rng_state(rng_state), now(now), wb_(wb) {
  index_.reserve(cells.size());
  keys_.reserve(cells.size());
  slots_.reserve(cells.size());
  for (const CellKey& k : cells) add_cell(k);
}

PassHost::PassHost(const Workbook& wb, const Graph& g, std::span<const CellKey> cells, std::uint64_t& rng_state,
                   double now, PassScratch* scratch, std::span<const Formula* const> node_formulas,
                   std::span<const std::uint32_t> cell_ids)
    : rng_state(rng_state), now(now), wb_(wb), scratch_(scratch), node_formulas_(node_formulas) {
  graph = &g;
  // A wave over a good part of the graph keeps its state by node id: no index of its own to
  // build, and seeds in key order mostly follow the ids of a graph built in key order.
  auto own_index = [&] {
    ids_ = nullptr;
    slots_.clear();
    order_.clear();
    parsed_now_.clear();
    index_.reserve(cells.size());
    keys_.reserve(cells.size());
    slots_.reserve(cells.size());
    for (const CellKey& k : cells) add_cell(k);
  };
  // A wave over a small part of a large graph still keeps its state by node id once the
  // scratch room holds a slot per node (an edit after a full recalculation): hashing each
  // cell into an index of its own would cost more than the slots, which are there already.
  const bool room_made = scratch_ && scratch_->slots.size() >= g.nodes.id_bound();
  if (cells.size() < 4096 || (cells.size() * 4 < g.nodes.id_bound() && !room_made)) {
    own_index();
    return;
  }
  ids_ = &g.nodes;
  if (scratch_) {
    // Slots come back as new: only room the graph has grown by is made here.
    slots_ = std::move(scratch_->slots);
    order_ = std::move(scratch_->order);
    order_.clear();
    ordering_ = std::move(scratch_->ordering);
  }
  if (slots_.size() < g.nodes.id_bound()) slots_.resize(g.nodes.id_bound());
  order_.reserve(cells.size());
  std::uint32_t hint = 0;
  // Cells of an edit's wave walk down a few columns: their nodes' blocks are found once.
  BlockIndex::Hint blocks;
  if (cell_ids.size() != cells.size()) cell_ids = {};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The slots of an edit's wave lie scattered over the graph's ids: each is asked for a
    // little before it is marked.
    constexpr std::size_t slots_ahead = 32;
    if (!cell_ids.empty() && i + slots_ahead < cell_ids.size() && cell_ids[i + slots_ahead] < slots_.size())
      __builtin_prefetch(&slots_[cell_ids[i + slots_ahead]]);
    const CellKey& k = cells[i];
    std::uint32_t id = !cell_ids.empty() ? cell_ids[i]
                       : hint < ids_->id_bound() && ids_->live(hint) && ids_->key(hint) == k ? hint
                                                                                              : ids_->id_of(k, blocks);
    if (id == NodeTable::none) {
      // A formula the graph does not know (none should come up) cannot be kept by id.
      const Sheet* s = sheet_at(k.sheet);
      const Cell* c = s ? cursor_.get(s->cells, k.cell.row, k.cell.col) : nullptr;
      if (c && c->formula && c->formula->expr_arc()) {
        own_index();
        return;
      }
      continue;
    }
    hint = id + 1;
    if (slots_[id].unresolved()) continue;  // listed twice
    slots_[id].set_unresolved(true);
    order_.push_back(id);
  }
}

PassHost::~PassHost() {
  if (!scratch_ || !ids_) return;
  for (std::uint32_t id : order_) slots_[id] = Slot{};
  order_.clear();
  scratch_->slots = std::move(slots_);
  scratch_->order = std::move(order_);
  scratch_->ordering = std::move(ordering_);
}

const Expr* PassHost::tree_of(const Formula& f) {
  if (const Expr* tree = f.shape_tree.get()) return tree;  // read with the formula's offset
  auto parsed = f.expr_arc();
  if (!parsed) return nullptr;
  parsed_now_.push_back(std::move(parsed));
  return parsed_now_.back().get();
}

void PassHost::resolve(std::uint32_t id, const Cell* c) {
  Slot& st = slots_[id];
  st.set_unresolved(false);
  const Formula* f = c ? c->formula.get() : nullptr;
  if (!c) {
    if (st.formula) {
      f = st.formula;  // found by fetch_ahead
    } else if (id < node_formulas_.size() && node_formulas_[id]) {
      f = node_formulas_[id];
    } else {
      const CellKey& k = ids_->key(id);
      const Sheet* s = sheet_at(k.sheet);
      c = s ? cursor_.get(s->cells, k.cell.row, k.cell.col) : nullptr;
      f = c ? c->formula.get() : nullptr;
    }
  }
  if (!f) return;
  const Expr* tree = tree_of(*f);
  if (!tree) return;
  st.set_tree(tree);
  st.formula = f;
}

void PassHost::add_cell(const CellKey& k) {
  const Sheet* s = sheet_at(k.sheet);
  const Cell* c = s ? s->cell(k.cell.row, k.cell.col) : nullptr;
  if (!c || !c->formula) return;
  const Expr* tree = tree_of(*c->formula);
  if (!tree) return;
  add_formula(k, tree, c->formula.get());
}

void PassHost::add_formula(const CellKey& key, const Expr* tree, const Formula* formula) {
  const auto slot = static_cast<std::uint32_t>(slots_.size());
  if (index_.insert(key, slot) != slot) return;  // listed twice
  keys_.push_back(key);
  slots_.push_back(Slot::of(tree, formula));
}

std::size_t PassHost::computed_count() const {
  return done_count_;
}

void PassHost::take_values(std::vector<std::pair<CellKey, Value>>& out) {
  out.reserve(out.size() + (ids_ ? order_.size() : slots_.size()));
  drain_values([&](const CellKey& key, Value&& v) { out.emplace_back(key, std::move(v)); });
}

double PassHost::random() { return xorshift_next(rng_state); }

Value PassHost::stored_value(const CellKey& key) const {
  const Sheet* s = sheet_at(key.sheet);
  return s ? s->value(key.cell.row, key.cell.col) : Value();
}

Value PassHost::compute(const CellKey& key) {
  const std::uint32_t slot = slot_of(key);
  if (slot == none_slot) return stored_value(key);
  return compute_slot(slot);
}

void PassHost::compute_due() {
  // Nothing is in progress here, so a pending cell is computed at once and a computed one
  // (reached earlier as a precedent) is left; no value is copied out.
  auto due = [&](std::uint32_t slot) {
    if (slots_[slot].unresolved()) resolve(slot, nullptr);
    if (!slots_[slot].tree()) return;  // no formula there
    const State state = slots_[slot].state();
    if (state == State::pending && nesting < order_floor_ + order_depth && nesting <= max_nesting) {
      evaluate_slot(slot);
    } else if (state != State::done || iterating) {
      (void)compute_slot(slot);
    }
  };
  if (ids_) {
    for (std::size_t i = 0; i < order_.size(); ++i) {
      fetch_ahead(order_, i);
      due(order_[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) due(static_cast<std::uint32_t>(i));
}

// Each formula lives in objects of its own (the formula, then its tree's nodes), each a cache
// miss when reached in turn. The slots a few places ahead are taken one stage further each
// step: the formula object, the tree's root, the root's children, then theirs, so that the
// misses of several cells overlap instead of coming one after another. Only hints and the
// reading of a slot's formula (which its computation would do anyway) happen here.
void PassHost::fetch_ahead(std::span<const std::uint32_t> due, std::size_t i) {
  constexpr std::size_t slot_ahead = 64, row_place_ahead = 48, row_cells_ahead = 36, formula_ahead = 24,
                        root_ahead = 12, children_ahead = 6, grandchildren_ahead = 3;
  const std::size_t n = due.size();
  // The slot and the key a step reads first: a wave over part of the graph reaches them
  // scattered over tables as large as the graph. Then the cell's row in the store, whose
  // neighbours the formula mostly reads too.
  if (i + slot_ahead < n) {
    const std::uint32_t id = due[i + slot_ahead];
    __builtin_prefetch(&slots_[id]);
    __builtin_prefetch(&ids_->key(id));
  }
  auto row_ahead = [&](std::size_t at, bool cells) {
    const CellKey& k = ids_->key(due[at]);
    const Sheet* s = sheet_at(k.sheet);
    if (!s) return;
    if (cells) {
      ahead_cursor_.prefetch_row_cells(s->cells, k.cell.row);
    } else {
      ahead_cursor_.prefetch_row_place(s->cells, k.cell.row);
    }
  };
  // Cells of a row come one after another in a wave: each row is asked for once.
  auto row_starts = [&](std::size_t at) {
    return at == 0 || ids_->key(due[at]).cell.row != ids_->key(due[at - 1]).cell.row;
  };
  if (i + row_place_ahead < n && row_starts(i + row_place_ahead)) row_ahead(i + row_place_ahead, false);
  if (i + row_cells_ahead < n && row_starts(i + row_cells_ahead)) row_ahead(i + row_cells_ahead, true);
  // A slot computed already (reached earlier as a precedent) is not asked for.
  auto pending_tree = [&](std::size_t at) -> const Expr* {
    const Slot& st = slots_[due[at]];
    return st.state() == State::pending ? st.tree() : nullptr;
  };
  if (i + formula_ahead < n) {
    const std::uint32_t id = due[i + formula_ahead];
    if (slots_[id].unresolved() && id < node_formulas_.size() && node_formulas_[id]) {
      prefetch_object(node_formulas_[id], sizeof(Formula));
    } else if (slots_[id].unresolved()) {
      const CellKey& k = ids_->key(id);
      if (const Sheet* s = sheet_at(k.sheet))
        if (const Cell* c = ahead_cursor_.get(s->cells, k.cell.row, k.cell.col); c && c->formula) {
          prefetch_object(c->formula.get(), sizeof(Formula));
          // Kept for resolve, which then need not find the cell a second time.
          slots_[id].formula = c->formula.get();
        }
    }
  }
  if (i + root_ahead < n) {
    const std::uint32_t id = due[i + root_ahead];
    if (slots_[id].unresolved()) resolve(id, nullptr);
    if (const Expr* tree = pending_tree(i + root_ahead); tree && !warm_trees_[0].seen(tree)) prefetch_node(tree);
  }
  // A kept form is read instead of the tree: its steps are asked for, not the tree's nodes.
  auto kept_steps = [&](std::size_t at, const Expr* tree) -> const QuickStep* {
    if (!keeps_quick_forms()) return nullptr;
    const QuickForms& qf = scratch_->quick_forms;
    const std::uint32_t id = due[at];
    if (id >= qf.of_node.size() || qf.of_node[id] == 0) return nullptr;
    const QuickForm& f = qf.forms[qf.of_node[id] - 1];
    return f.tree.get() == tree ? qf.steps.data() + f.first : nullptr;
  };
  if (i + children_ahead < n)
    if (const Expr* tree = pending_tree(i + children_ahead)) {
      if (const QuickStep* steps = kept_steps(i + children_ahead, tree)) {
        __builtin_prefetch(steps);
      } else if (!warm_trees_[1].seen(tree)) {
        for_near_children(*tree, prefetch_node);
      }
    }
  if (i + grandchildren_ahead < n)
    if (const Expr* tree = pending_tree(i + grandchildren_ahead);
        tree && !kept_steps(i + grandchildren_ahead, tree) && !warm_trees_[2].seen(tree))
      for_near_children(*tree, [](const Expr* kid) {
        if (kid) for_near_children(*kid, prefetch_node);
      });
}

Value PassHost::compute_slot(std::uint32_t slot) {
  Slot& st = slots_[slot];
  if (st.state() == State::done) {
    if (iterating && loop_dependent.contains(key_of(slot))) loop_touched = true;
    return st.value;
  }
  if (st.state() == State::busy || nesting > max_nesting) return circle(key_of(slot));
  if (nesting >= order_floor_ + order_depth) {
    compute_precedents_first(key_of(slot));
    if (st.state() == State::done) return st.value;
    if (st.state() == State::busy) return circle(key_of(slot));
  }
  evaluate_slot(slot);
  return st.value;
}

void PassHost::evaluate_slot(std::uint32_t slot) {
  Slot& st = slots_[slot];
  const CellKey key = key_of(slot);
  st.set_state(State::busy);
  ++nesting;
  const bool touched_before = loop_touched;
  loop_touched = false;
  if (iterating) eval_stack.push_back(key);
  const Expr& tree = *st.tree();
  const Formula* formula = st.formula;
  // Out of a circle's iteration, with nothing but plain cells to read, the commonest formulas
  // need none of the evaluator's setup. A legacy formula's single cells meet its row as they
  // are, so the mode changes nothing here.
  if (quick_arithmetic && !iterating && due_cells_hold_formulas_ && !(formula && formula->array) && stack_has_room()) {
    const bool moved = formula && &tree == formula->shape_tree.get();
    const std::int32_t row_offset = moved ? formula->row_offset : 0, col_offset = moved ? formula->col_offset : 0;
    double x;
    if (moved && keeps_quick_forms() ? quick_form_number(slot, *formula, row_offset, col_offset, key.sheet, x)
                                     : quick_number(tree, row_offset, col_offset, key.sheet, 0, x)) {
      --nesting;
      st.value = Value::number(x);
      st.set_state(State::done);
      ++done_count_;
      return;
    }
  }
  const bool legacy = formula && formula->legacy && !formula->array;
  if (formula && formula->array) busy_blocks_.emplace_back(key, *formula->array);
  Value raw = with_stack(
      [&] {
        Evaluator ev(*this, key.sheet, key.cell.row, key.cell.col);
        // A tree shared by the cells of a shape is read with this cell's offset from it.
        if (formula && &tree == formula->shape_tree.get())
          ev.row_offset = formula->row_offset, ev.col_offset = formula->col_offset;
        if (!legacy) return ev.deref(ev.eval_inner(tree));
        // The result is one value: a range meets the formula's row or column, an array shows
        // its top-left value and never spills.
        ev.intersect = true;
        Ev out = ev.eval_inner(tree);
        Value v = out.is_ref() ? ev.deref(ev.intersected(std::move(out))) : ev.deref(std::move(out));
        if (v.is_array()) return v.scalar();
        return v;
      },
      Value::error(CellError::Calc));
  if (formula && formula->array) {
    busy_blocks_.pop_back();
    raw = fit_to_range(std::move(raw), *formula->array);
  }
  --nesting;
  if (iterating) {
    eval_stack.pop_back();
    if (loop_touched) {
      loop_dependent.insert(key);
    } else {
      loop_dependent.erase(key);
    }
  }
  loop_touched = loop_touched || touched_before;

  if (!raw.is_empty() && !raw.is_array()) {  // a single value needs no normalizing
    st.value = std::move(raw);
    st.set_state(State::done);
    ++done_count_;
    return;
  }
  Value v = normalize_result(std::move(raw), tree);
  if (v.is_array()) {
    const Array& a = v.as_array();
    if (a.rows() > 1 || a.cols() > 1) {
      std::shared_ptr<const Array> arr = v.array_ptr();
      v = a.data().empty() ? Value() : a.data().front();
      ++spills_version_;
      if (spill_blocked(key, *arr)) {
        spills.erase(key);
        v = Value::error(CellError::Spill);
      } else {
        spills.insert_or_assign(key, std::move(arr));
      }
    } else {
      v = a.data().empty() ? Value() : a.data().front();
    }
  }
  st.value = std::move(v);
  st.set_state(State::done);
  ++done_count_;
}

const CellKey* PassHost::busy_block_at(std::size_t sheet, CellRef at) const {
  for (const auto& [anchor, block] : busy_blocks_)
    if (anchor.sheet == sheet && block.contains(at)) return &anchor;
  return nullptr;
}

Value PassHost::circle(const CellKey& key) {
  ++circles_met_;
  if (!iterating) {
    circle_list.push_back(key);
    return Value::error(CellError::Circ);
  }
  loop_touched = true;
  auto pos = std::find(eval_stack.rbegin(), eval_stack.rend(), key);
  if (pos == eval_stack.rend()) {
    circular.insert(key);
  } else {
    for (auto it = eval_stack.rbegin(); it != pos + 1; ++it) circular.insert(*it);
  }
  if (auto it = prev_values.find(key); it != prev_values.end()) return circle_safe(it->second);
  return circle_safe(stored_value(key));
}

bool PassHost::spill_blocked(const CellKey& key, const Array& a) {
  if (spill_off_grid(key.cell, a)) return true;
  const Sheet* s = sheet_at(key.sheet);
  if (!s) return true;
  const RangeRef area = spill_area(key.cell, a);
  for (const RangeRef& m : s->merges)
    if (overlaps(m, area)) return true;
  if (s->table_at(key.cell.row, key.cell.col)) return true;
  bool blocked = false;
  s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
    if (at != key.cell && (!c.value.is_empty() || c.formula)) blocked = true;
    return !blocked;
  });
  if (blocked) return true;
  // A value spilled earlier by an anchor this wave does not recompute still stands there.
  std::optional<RangeRef> own;
  if (auto it = s->spill_ranges.find(key.cell); it != s->spill_ranges.end()) own = it->second;
  for (const auto& [anchor, range] : s->spill_ranges) {
    if (anchor == key.cell || slot_of(CellKey{key.sheet, anchor}) != none_slot) continue;
    auto common = range.intersection(area);
    if (!common) continue;
    spilled_in(*s, *common, [&](CellRef at, const Value&) {
      if (!own || !own->contains(at)) blocked = true;
      return !blocked;
    });
    if (blocked) return true;
  }
  return false;
}

Value PassHost::cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  const CellKey key{sheet, CellRef{row, col}};
  // The store is read first: only a formula cell can be due, so a plain value costs no slot
  // lookup. No spill of the wave covers a cell holding a value (it would be blocked).
  if (!due_cells_hold_formulas_) {
    if (const std::uint32_t slot = slot_of(key); slot != none_slot) return compute_slot(slot);
  } else if (const Sheet* s = sheet_at(sheet)) {
    const Cell* c = cursor_for(sheet).get(s->cells, row, col);
    if (c && c->formula) {
      if (const std::uint32_t slot = slot_of(key, c); slot != none_slot) return compute_slot(slot);
      // A formula the wave does not compute reads as stored (found already) unless a spill or
      // a block in progress covers it.
      if (busy_blocks_.empty() && spills.empty()) return c->value;
    } else if (c && !c->value.is_empty() && busy_blocks_.empty()) {
      return c->value;
    }
  }
  if (!busy_blocks_.empty()) {
    if (const CellKey* anchor = busy_block_at(sheet, key.cell)) {
      Value v = circle(*anchor);
      // Iterating, the circle is recorded and the element reads its earlier value below.
      if (!iterating) return v;
    }
  }
  for (const auto& [anchor, arr] : spills) {
    if (anchor.sheet != sheet || anchor.cell.row > row || anchor.cell.col > col) continue;
    const std::size_t dr = row - anchor.cell.row, dc = col - anchor.cell.col;
    if (dr >= arr->rows() || dc >= arr->cols()) continue;
    if (iterating && loop_dependent.contains(anchor)) loop_touched = true;
    const std::size_t i = dr * arr->cols() + dc;
    return i < arr->data().size() ? arr->data()[i] : Value();
  }
  return stored_value(key);
}

std::vector<Value> PassHost::range_values(std::size_t sheet, const RangeRef& area) {
  const std::size_t cols = area.col_count();
  std::vector<Value> out(static_cast<std::size_t>(area.cell_count()));
  const Sheet* s = sheet_at(sheet);
  if (!s) return out;
  auto pos = [&](CellRef at) { return std::size_t(at.row - area.start.row) * cols + (at.col - area.start.col); };
  // Formula cells read after the walk, with their slots when looked up already.
  std::vector<std::pair<CellRef, std::uint32_t>> formula_cells;
  // Without spills or blocks in progress a formula the wave does not compute reads as stored,
  // here where its cell is at hand (no spill of the wave can cover a formula cell; an Empty
  // one is left for later, so that no spilled value below fills its place).
  const bool stored_formulas = spills.empty() && busy_blocks_.empty();
  // A long column: the wave's cells in it are listed, the others read as stored unlooked-up.
  constexpr std::uint64_t listed_from = 4'096;
  const std::vector<std::uint32_t>* due =
      stored_formulas && cols == 1 && area.cell_count() >= listed_from ? due_rows_in(sheet, area.start.col) : nullptr;
  std::size_t next_due = 0;
  auto take = [&](CellRef at, const Cell& c) {
    if (!c.formula) {
      out[pos(at)] = c.value;
      return;
    }
    std::uint32_t slot = none_slot;
    if (stored_formulas) {
      bool listed = true;
      if (due) {
        while (next_due < due->size() && (*due)[next_due] < at.row) ++next_due;
        listed = next_due < due->size() && (*due)[next_due] == at.row;
      }
      slot = listed ? slot_of(CellKey{sheet, at}, &c) : none_slot;
      if (slot == none_slot && !c.value.is_empty()) {
        out[pos(at)] = c.value;
        return;
      }
      // A cell computed already reads its value here, as cell_value would read it below (an
      // Empty one is left for later, like a stored one).
      if (slot != none_slot && !iterating && slots_[slot].state() == State::done && !slots_[slot].value.is_empty()) {
        out[pos(at)] = slots_[slot].value;
        return;
      }
    }
    formula_cells.emplace_back(at, slot);
  };
  if (cols == 1) {
    walk_column(s->cells, area.start.col, area.start.row, area.end.row,
                [&](std::uint32_t row, const Cell& c) { take(CellRef{row, area.start.col}, c); });
  } else {
    s->cells.for_each_in(area, take);
  }
  spilled_in(*s, area, [&](CellRef at, const Value& v) {
    if (out[pos(at)].is_empty()) out[pos(at)] = v;
    return true;
  });
  // A formula cell with a slot reads as cell_value reads it: computed (or found) by its slot.
  for (const auto& [at, slot] : formula_cells)
    out[pos(at)] = slot != none_slot ? compute_slot(slot) : cell_value(sheet, at.row, at.col);
  for (const auto& [anchor, arr] : spills) {
    if (anchor.sheet != sheet) continue;
    const RangeRef covered = spill_area(anchor.cell, *arr);
    auto common = covered.intersection(area);
    if (!common) continue;
    if (iterating && loop_dependent.contains(anchor)) loop_touched = true;
    for (std::uint32_t r = common->start.row; r <= common->end.row; ++r)
      for (std::uint32_t c = common->start.col; c <= common->end.col; ++c) {
        if (CellRef{r, c} == anchor.cell) continue;
        const std::size_t i = std::size_t(r - anchor.cell.row) * arr->cols() + (c - anchor.cell.col);
        out[pos(CellRef{r, c})] = i < arr->data().size() ? arr->data()[i] : Value();
      }
  }
  for (const auto& [anchor, block] : busy_blocks_) {
    if (anchor.sheet != sheet) continue;
    auto common = block.intersection(area);
    if (!common || (common->cell_count() == 1 && common->start == anchor.cell)) continue;  // the anchor read above
    // One circle for the block; iterating, its elements keep their earlier values.
    const Value v = circle(anchor);
    if (iterating) continue;
    for (std::uint32_t r = common->start.row; r <= common->end.row; ++r)
      for (std::uint32_t c = common->start.col; c <= common->end.col; ++c)
        if (CellRef{r, c} != anchor.cell) out[pos(CellRef{r, c})] = v;
  }
  return out;
}

Value PassHost::range_array(std::size_t sheet, const RangeRef& area) {
  const bool keep_first_read = std::exchange(keep_first_read_, false);
  if (iterating) return Host::range_array(sheet, area);
  const AreaKey key{sheet, area};
  {
    SharedArea& known = shared_areas_[key];
    if (known.array && known.spills_version == spills_version_) return Value::array(known.array);
    if (known.array) {  // the spills changed: built anew below
      shared_cells_ -= known.array->data().size();
      known.array.reset();
    }
    const std::uint32_t reads_to_keep = keep_first_read ? 1 : 2;
    if (++known.reads < reads_to_keep || shared_cells_ + area.cell_count() > max_shared_cells)
      return Host::range_array(sheet, area);
  }
  const std::uint64_t circles_before = circles_met_;
  std::shared_ptr<const Array> plain = keep_first_read ? plain_array(sheet, area) : nullptr;
  Value v = plain ? Value::array(std::move(plain)) : Host::range_array(sheet, area);
  if (circles_met_ != circles_before || !v.is_array()) return v;
  // Found again: building may have computed cells that read other areas.
  SharedArea& known = shared_areas_[key];
  if (!known.array) {
    known.array = v.array_ptr();
    known.spills_version = spills_version_;
    shared_cells_ += known.array->data().size();
  }
  return v;
}

Value PassHost::searched_range_array(std::size_t sheet, const RangeRef& area) {
  const std::uint64_t cells = area.cell_count();
  keep_first_read_ = cells >= min_searched_kept_cells && shared_cells_ + cells <= max_searched_kept_cells;
  return range_array(sheet, area);
}

bool PassHost::visit_range(std::size_t sheet, const RangeRef& area, const RangeVisitor& visitor) {
  const Sheet* s = sheet_at(sheet);
  if (!s) return false;
  for (const auto& [anchor, block] : busy_blocks_)
    if (anchor.sheet == sheet && block.intersection(area)) return false;
  // A few cells (one row's) are found once: their formulas are computed and the values visited
  // from the cells noted on that walk (the store does not change while the host lives).
  constexpr std::uint64_t few_cells = 16;
  if (area.cell_count() <= few_cells) {
    std::array<std::pair<CellRef, const Cell*>, few_cells> cells;
    std::size_t count = 0;
    s->cells.for_each_in(area, [&](CellRef at, const Cell& c) { cells[count++] = {at, &c}; });
    for (std::size_t i = 0; i < count; ++i)
      if (cells[i].second->formula) (void)cell_value(sheet, cells[i].first.row, cells[i].first.col);
    for (const auto& [anchor, arr] : spills)
      if (anchor.sheet == sheet) return false;
    bool any_spilled = false;
    spilled_in(*s, area, [&](CellRef, const Value&) {
      any_spilled = true;
      return false;
    });
    if (any_spilled) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& [at, c] = cells[i];
      if (!(c->formula ? visitor(cell_value(sheet, at.row, at.col)) : visitor(c->value))) break;
    }
    return true;
  }
  // A row or a short column holds few formulas: they are listed in place.
  std::array<CellRef, 8> few;
  std::size_t few_count = 0;
  std::vector<CellRef> more;
  s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
    if (!c.formula) return true;
    if (few_count < few.size()) few[few_count++] = at;
    else more.push_back(at);
    return true;
  });
  for (std::size_t i = 0; i < few_count; ++i) (void)cell_value(sheet, few[i].row, few[i].col);
  for (CellRef at : more) (void)cell_value(sheet, at.row, at.col);
  for (const auto& [anchor, arr] : spills)
    if (anchor.sheet == sheet) return false;
  bool any_spilled = false;
  spilled_in(*s, area, [&](CellRef, const Value&) {
    any_spilled = true;
    return false;
  });
  if (any_spilled) return false;
  s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
    if (c.formula) return visitor(cell_value(sheet, at.row, at.col));
    return visitor(c.value);
  });
  return true;
}

std::optional<RangeRef> PassHost::spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  const CellKey key{sheet, CellRef{row, col}};
  if (const std::uint32_t slot = slot_of(key); slot != none_slot) {
    (void)compute_slot(slot);
    auto it = spills.find(key);
    if (it == spills.end()) return std::nullopt;
    const Array& a = *it->second;
    if (spill_off_grid(key.cell, a)) return std::nullopt;
    const RangeRef area = spill_area(key.cell, a);
    const Sheet* s = sheet_at(sheet);
    if (!s) return std::nullopt;
    bool blocked = false;
    s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
      if (at != key.cell && (!c.value.is_empty() || c.formula)) blocked = true;
      return !blocked;
    });
    for (const RangeRef& m : s->merges)
      if (overlaps(m, area)) blocked = true;
    if (blocked) return std::nullopt;
    return area;
  }
  const Sheet* s = sheet_at(sheet);
  if (!s) return std::nullopt;
  auto it = s->spill_ranges.find(key.cell);
  if (it == s->spill_ranges.end()) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> PassHost::sheet_index(std::string_view name) {
  for (const auto& [known, index] : sheet_names_)
    if (known == name) return index;
  const std::optional<std::size_t> index = Host::sheet_index(name);
  constexpr std::size_t max_names = 16;  // beyond them, each is looked up
  if (sheet_names_.size() < max_names) sheet_names_.emplace_back(std::string(name), index);
  return index;
}

std::optional<RangeRef> PassHost::used_range(std::size_t sheet) {
  if (auto it = used_ranges.find(sheet); it != used_ranges.end()) return it->second;
  const Sheet* s = sheet_at(sheet);
  std::optional<RangeRef> used = s ? s->used_range() : std::nullopt;
  used_ranges.emplace(sheet, used);
  return used;
}

std::uint64_t PassHost::iterate_loops(std::span<const CellKey> seeds, const CalcSettings& settings) {
  std::vector<CellKey> loop_cells;
  KeySet loop_set;
  for (const CellKey& k : seeds)
    if (loop_dependent.contains(k) && loop_set.insert(k).second) loop_cells.push_back(k);
  const std::uint64_t n = std::max<std::uint64_t>(loop_cells.size(), 1);
  std::uint64_t pass_count = n > 10'000'000 ? 1 : 10'000'000 / n;
  pass_count = std::max<std::uint64_t>(pass_count, 1);
  pass_count = std::min<std::uint64_t>(pass_count, settings.max_iterations);
  std::uint64_t passes = 1;
  bool first = true;
  while (passes < pass_count) {
    bool converged = true;
    for (const CellKey& c : circular) {
      const std::uint32_t slot = slot_of(c);
      if (slot == none_slot || slots_[slot].state() != State::done) continue;
      Value prev;
      if (first) {
        prev = stored_value(c);
      } else if (auto p = prev_values.find(c); p != prev_values.end()) {
        prev = p->second;
      } else {
        continue;  // not recomputed since the preceding pass: unchanged
      }
      const Value a = circle_safe(slots_[slot].value), b = circle_safe(std::move(prev));
      bool same;
      if (a.is_number() && b.is_number()) {
        same = a.as_number() == b.as_number() || std::abs(a.as_number() - b.as_number()) < settings.max_change;
      } else {
        same = a == b;
      }
      if (!same) {
        converged = false;
        break;
      }
    }
    if (converged) break;
    first = false;
    for (const CellKey& c : loop_cells) {
      const std::uint32_t slot = slot_of(c);
      if (slot != none_slot && slots_[slot].state() == State::done) {
        prev_values.insert_or_assign(c, std::move(slots_[slot].value));
        slots_[slot].value = Value();
        --done_count_;
      }
      if (slot != none_slot) slots_[slot].set_state(State::pending);
      spills.erase(c);
    }
    for (const CellKey& c : loop_cells) (void)compute(c);
    ++passes;
  }
  return passes;
}

}  // namespace quorvane::calc
