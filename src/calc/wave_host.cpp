// WaveHost: on-demand computation, the circle rule and spill checks (its reads of cells are in
// wave_reads.cpp, of areas in wave_areas.cpp).
#include "calc/wave_host.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/eval_ops.h"
#include "calc/fn_binding.h"
#include "calc/evaluate.h"
#include "calc/evaluator.h"
#include "calc/shown_host.h"
#include "calc/spilled_walk.h"
#include "calc/tree_prefetch.h"
#include "core/deep_stack.h"
#include "core/work_budget.h"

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
  if (const auto* f = tree.as<Expr::Func>(); f && bound(*f).keeps_empties()) return v;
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

WaveHost::WaveHost(const Workbook& wb, WaveCells cells, std::uint64_t& rng_state, double now)
    : rng_state(rng_state), now(now), wb_(wb), slots_(wb, nullptr, {}), areas_(*this, nullptr), quick_(*this, slots_, nullptr) {
  slots_.list(cells);
}

WaveHost::WaveHost(const Workbook& wb, const Graph& g, WaveCells cells, std::uint64_t& rng_state,
                   double now, WaveScratch* scratch, NodeFormulas node_formulas,
                   std::span<const std::uint32_t> cell_ids)
    : graph(&g),
      rng_state(rng_state),
      now(now),
      wb_(wb),
      scratch_(scratch),
      slots_(wb, scratch, node_formulas),
      areas_(*this, scratch),
      quick_(*this, slots_, scratch) {
  slots_.list(g.nodes, cells, cell_ids);
}

bool WaveHost::values_in_cells(Workbook& wb) {
  if (!slots_.ids() || iterating || &wb != &wb_) return false;
  // A sheet or band another snapshot shares would be copied by a write, which the wave's reads
  // in place cannot follow: those values wait for the write-back.
  for (const auto& sheet : wb.sheets)
    if (sheet.use_count() != 1) return false;
  std::vector<CellStore*> stores(wb.sheets.size(), nullptr);
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) stores[i] = &wb.sheet_mut(i)->cells;
  for (const CellStore* store : stores)
    for (const CellStore::Slot& band : store->bands())
      if (band.band.use_count() != 1) return false;
  // A sheet copied by sheet_mut (one not made writable) has a store of its own now.
  cursor_.reset();
  for (StoreCursor& c : sheet_cursors_) c.reset();
  for (StoreCursor& c : ahead_cursors_) c.reset();
  slots_.values_in_cells(stores);
  return true;
}

void WaveHost::take_values(std::vector<std::pair<CellKey, Value>>& out) {
  out.reserve(out.size() + slots_.due_count());
  drain_values([&](const CellKey& key, Value&& v) { out.emplace_back(key, std::move(v)); });
}

double WaveHost::random() { return xorshift_next(rng_state); }

FnCaches& WaveHost::own_fn_caches() {
  if (!own_fn_caches_) own_fn_caches_ = std::make_unique<FnCaches>();
  return *own_fn_caches_;
}

Value WaveHost::stored_value(const CellKey& key) const {
  const Sheet* s = sheet_at(key.sheet);
  return s ? s->value(key.cell.row, key.cell.col) : Value();
}

std::optional<RangeRef> WaveHost::saved_block(const CellKey& key, FormulaPtr formula) const {
  std::optional<RangeRef> block;
  if (formula && formula->array) {
    block = *formula->array;
  } else if (key.sheet < spills_before.size()) {
    const auto& ranges = spills_before[key.sheet].ranges;
    if (const auto it = ranges.find(key.cell); it != ranges.end()) block = it->second;
  }
  // After an edit the spills are still the sheet's own while the wave runs.
  if (!block)
    if (const Sheet* s = sheet_at(key.sheet))
      if (const auto it = s->spill_ranges.find(key.cell); it != s->spill_ranges.end()) block = it->second;
  if (!block || block->is_single() || !(block->start == key.cell)) return std::nullopt;
  return block;
}

Value WaveHost::saved_in_block(const CellKey& anchor, CellRef at) const {
  if (at == anchor.cell) return stored_value(anchor);
  if (anchor.sheet < spills_before.size()) {
    const auto& values = spills_before[anchor.sheet].values;
    if (const auto it = values.find(at); it != values.end()) return it->second;
  }
  return stored_value(CellKey{anchor.sheet, at});
}

Value WaveHost::compute(const CellKey& key) {
  const std::uint32_t slot = slots_.slot_of(key);
  if (slot == none_slot) return stored_value(key);
  return compute_slot(slot);
}

void WaveHost::compute_due() {
  // Nothing is in progress here, so a pending cell is computed at once and a computed one
  // (reached earlier as a precedent) is left; no value is copied out.
  auto due = [&](std::uint32_t slot) {
    if (slots_[slot].unresolved()) slots_.resolve(slot, nullptr);
    if (!slots_[slot].tree()) return;  // no formula there
    const State state = slots_[slot].state();
    if (state == State::pending && nesting < order_floor_ + order_depth && nesting <= max_nesting) {
      evaluate_slot(slot);
    } else if (state != State::done || iterating) {
      (void)compute_slot(slot);
    }
  };
  // Each cell is a step of the work, the quick ones too. Once the work is stopped (its time, a
  // cancel, the memory budget) every cell left takes #CALC!, as the evaluator gives then, without
  // being computed: a run stopped at a budget makes nothing more past it.
  auto stopped = [&](std::uint32_t slot) {
    if (slots_[slot].unresolved()) slots_.resolve(slot, nullptr);
    if (!slots_[slot].tree() || slots_[slot].state() == State::done) return;
    slots_.set_value(slot, Value::error(CellError::Calc));
    slots_[slot].set_state(State::done);
    slots_.note_done();
  };
  if (slots_.ids()) {
    // Out of a circle's iteration, nothing in progress here and the stack as deep as it gets
    // between cells: a cell with a cached form is computed from it straight away.
    const bool cached = caches_quick_forms() && quick_arithmetic && !iterating && nesting == 0 && order_floor_ == 0 &&
                        stack_has_room();
    const DueOrder order = slots_.order();
    std::size_t i = 0;
    for (; i < order.size() && !work::step(); ++i) {
      fetch_ahead(order, i);
      if (cached && quick_.compute_cached(order[i])) continue;
      due(order[i]);
    }
    for (; i < order.size(); ++i) stopped(order[i]);
    return;
  }
  std::size_t i = 0;
  for (; i < slots_.size() && !work::step(); ++i) due(static_cast<std::uint32_t>(i));
  for (; i < slots_.size(); ++i) stopped(static_cast<std::uint32_t>(i));
}

// Each formula lives in objects of its own (the formula, then its tree's nodes), each a cache
// miss when reached in turn. The slots a few places ahead are taken one stage further each
// step: the formula object, the tree's root, the root's children, then theirs, so that the
// misses of several cells overlap instead of coming one after another. Only hints and the
// reading of a slot's formula (which its computation would do anyway) happen here.
void WaveHost::fetch_ahead(DueOrder due, std::size_t i) {
  // Distances in cells, tuned on the million-formula benchmark (one wave of a million cells):
  // each stage's miss (slot, row place, row cells, formula, tree root, children, grandchildren)
  // lands shortly before the step that reads it; farther ahead, the lines are evicted again
  // before use. They are hints only and change no result.
  constexpr std::size_t slot_ahead = 64, row_place_ahead = 48, row_cells_ahead = 36, formula_ahead = 24,
                        root_ahead = 12, children_ahead = 6, grandchildren_ahead = 3;
  const NodeTable* ids = slots_.ids();
  const std::size_t n = due.size();
  // The slot and the key a step reads first: a wave over part of the graph reaches them
  // scattered over tables as large as the graph. Then the cell's row in the store, whose
  // neighbours the formula mostly reads too.
  const bool keeps = caches_quick_forms();
  const QuickForms* forms = keeps ? &scratch_->quick_forms : nullptr;
  if (i + slot_ahead < n) {
    const std::uint32_t id = due[i + slot_ahead];
    __builtin_prefetch(&slots_[id]);
    __builtin_prefetch(ids->key_place(id));
    // The node's cached form, which tells at the formula stage whether the formula is read at all.
    if (keeps)
      if (const QuickForms::NodeForm* f = forms->node_form(id)) __builtin_prefetch(f);
  }
  // Cells of a row come one after another in a wave: each row is asked for once, at its first.
  auto row_start = [&](std::size_t at) -> const Sheet* {
    const CellKey& k = ids->key(due[at]);
    if (at != 0 && k.cell.row == ids->key(due[at - 1]).cell.row) return nullptr;
    return sheet_at(k.sheet);
  };
  if (i + row_place_ahead < n)
    if (const Sheet* s = row_start(i + row_place_ahead))
      ahead_cursors_[row_place_stage].prefetch_row_place(s->cells, ids->key(due[i + row_place_ahead]).cell.row);
  if (i + row_cells_ahead < n)
    if (const Sheet* s = row_start(i + row_cells_ahead))
      ahead_cursors_[row_cells_stage].prefetch_row_cells(s->cells, ids->key(due[i + row_cells_ahead]).cell.row);
  // A slot computed already (reached earlier as a precedent) is not asked for.
  auto pending_tree = [&](std::size_t at) -> const Expr* {
    const Slot& st = slots_[due[at]];
    return st.state() == State::pending ? st.tree() : nullptr;
  };
  if (i + formula_ahead < n) {
    const std::uint32_t id = due[i + formula_ahead];
    // A formula with a cached form of quick arithmetic is not read: the form stands for it.
    auto ask = [&](FormulaPtr f) {
      if (!keeps || !forms->cached_quick(id, f)) f.prefetch();
    };
    if (FormulaPtr known = slots_[id].unresolved() ? slots_.node_formula(id) : nullptr) {
      ask(known);
    } else if (slots_[id].unresolved()) {
      const CellKey& k = ids->key(id);
      if (const Sheet* s = sheet_at(k.sheet))
        if (const Cell* c = ahead_cursors_[formula_stage].get(s->cells, k.cell.row, k.cell.col); c && c->formula) {
          ask(c->formula.ptr());
          // Kept for resolve, which then need not find the cell a second time.
          slots_.set_formula(id, c->formula.ptr());
        }
    }
  }
  // A cached form is read instead of the tree: the tree's nodes are not asked for. Its
  // program is shared by many formulas and stays in the cache.
  auto cached = [&](std::size_t at) { return keeps && forms->cached_quick(due[at], slots_.formula(due[at])); };
  if (i + root_ahead < n) {
    const std::uint32_t id = due[i + root_ahead];
    // A slot with a cached form of quick arithmetic is resolved when computed (its tree is not
    // asked for).
    if (slots_[id].unresolved() && !(keeps && forms->cached_quick(id, slots_.formula(id)))) slots_.resolve(id, nullptr);
    if (const Expr* tree = pending_tree(i + root_ahead); tree && !cached(i + root_ahead) && !warm_trees_[0].seen(tree))
      prefetch_node(tree);
  }
  if (i + children_ahead < n)
    if (const Expr* tree = pending_tree(i + children_ahead);
        tree && !cached(i + children_ahead) && !warm_trees_[1].seen(tree))
      for_near_children(*tree, prefetch_node);
  if (i + grandchildren_ahead < n)
    if (const Expr* tree = pending_tree(i + grandchildren_ahead);
        tree && !cached(i + grandchildren_ahead) && !warm_trees_[2].seen(tree))
      for_near_children(*tree, [](const Expr* kid) {
        if (kid) for_near_children(*kid, prefetch_node);
      });
}

Value WaveHost::compute_slot(std::uint32_t slot) {
  Slot& st = slots_[slot];
  if (st.state() == State::done) {
    if (iterating && loop_dependent.contains(slots_.key_of(slot))) loop_touched = true;
    return slots_.value(slot);
  }
  if (st.state() == State::busy || nesting > max_nesting) return circle(slots_.key_of(slot));
  if (nesting >= order_floor_ + order_depth) {
    compute_precedents_first(slots_.key_of(slot));
    if (st.state() == State::done) return slots_.value(slot);
    if (st.state() == State::busy) return circle(slots_.key_of(slot));
  }
  evaluate_slot(slot);
  return slots_.value(slot);
}

void WaveHost::evaluate_slot(std::uint32_t slot) {
  Slot& st = slots_[slot];
  const CellKey key = slots_.key_of(slot);
  st.set_state(State::busy);
  ++nesting;
  const bool touched_before = loop_touched;
  loop_touched = false;
  if (iterating) eval_stack.push_back(key);
  // Out of a circle's iteration, with nothing but plain cells to read, the commonest formulas
  // need none of the evaluator's setup.
  Value quick;
  if (quick_arithmetic && !iterating && stack_has_room() &&
      quick_.value(slot, *st.tree(), slots_.formula(slot), key, quick)) {
    --nesting;
    // A text joined here is shared as the evaluator's would be.
    if (quick.is_text()) texts_.share(quick);
    slots_.set_value(slot, std::move(quick));
    st.set_state(State::done);
    slots_.note_done();
    return;
  }
  evaluate_in_progress(slot, key, touched_before);
}

void WaveHost::evaluate_in_progress(std::uint32_t slot, const CellKey& key, bool touched_before) {
  Slot& st = slots_[slot];
  const Expr& tree = *st.tree();
  FormulaPtr formula = slots_.formula(slot);
  const bool legacy = formula && formula->legacy && !formula->array;
  if (formula && formula->array) busy_blocks_.emplace_back(key, *formula->array);
  bool called_unknown = false;
  Value raw = with_stack(
      [&] {
        Evaluator ev(*this, key.sheet, key.cell.row, key.cell.col);
        // A tree shared by the cells of a shape is read with this cell's offset from it.
        if (formula && &tree == formula->shape_tree.get())
          ev.row_offset = formula->row_offset, ev.col_offset = formula->col_offset;
        if (!legacy) {
          Value v = ev.deref(ev.eval_inner(tree));
          called_unknown = ev.called_unknown;
          return v;
        }
        // The result is one value: a range meets the formula's row or column, an array shows
        // its top-left value and never spills.
        ev.intersect = true;
        Ev out = ev.eval_inner(tree);
        Value v = out.is_ref() ? ev.deref(ev.intersected(std::move(out))) : ev.deref(std::move(out));
        called_unknown = ev.called_unknown;
        if (v.is_array()) return v.scalar();
        return v;
      },
      Value::error(CellError::Calc));
  // A function nobody here defines cannot be computed: a cell saved with a value keeps it (the
  // cells reading it then compute from that), rather than a #NAME? of our making. A formula just
  // entered has none and shows the #NAME?.
  Value saved = called_unknown ? stored_value(key) : Value();
  if (!saved.is_empty()) {
    saved_value_cells.push_back(key);
    raw = std::move(saved);
    // An array formula's block, or a spill's area, keeps every one of its saved values (a block
    // past a million cells keeps its first, as any result too large to hold does).
    const std::optional<RangeRef> block = saved_block(key, formula);
    if (block && std::uint64_t(block->row_count()) * block->col_count() <= (1u << 20)) {
      std::vector<Value> block_values;
      block_values.reserve(std::size_t(block->row_count()) * block->col_count());
      for (std::uint32_t r = block->start.row; r <= block->end.row; ++r)
        for (std::uint32_t c = block->start.col; c <= block->end.col; ++c)
          block_values.push_back(saved_in_block(key, CellRef{r, c}));
      if (auto made = Array::create(block->row_count(), block->col_count(), std::move(block_values)))
        raw = Value::array(std::move(*made));
    }
  }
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
    texts_.share(raw);
    slots_.set_value(slot, std::move(raw));
    st.set_state(State::done);
    slots_.note_done();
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
  slots_.set_value(slot, std::move(v));
  st.set_state(State::done);
  slots_.note_done();
}

const CellKey* WaveHost::busy_block_at(std::size_t sheet, CellRef at) const {
  for (const auto& [anchor, block] : busy_blocks_)
    if (anchor.sheet == sheet && block.contains(at)) return &anchor;
  return nullptr;
}

Value WaveHost::circle(const CellKey& key) {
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

bool WaveHost::spill_blocked(const CellKey& key, const Array& a) {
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
    if (anchor == key.cell || slots_.slot_of(CellKey{key.sheet, anchor}) != none_slot) continue;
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

std::uint64_t WaveHost::iterate_loops(WaveCells seeds, const CalcSettings& settings) {
  std::vector<CellKey> loop_cells;
  KeySet loop_set;
  for (const CellKey k : seeds)
    if (loop_dependent.contains(k) && loop_set.insert(k).second) loop_cells.push_back(k);
  const std::uint64_t n = std::max<std::uint64_t>(loop_cells.size(), 1);
  std::uint64_t pass_count = n > 10'000'000 ? 1 : 10'000'000 / n;
  pass_count = std::max<std::uint64_t>(pass_count, 1);
  const bool capped_below_setting = pass_count < settings.max_iterations;
  pass_count = std::min<std::uint64_t>(pass_count, settings.max_iterations);
  std::uint64_t passes = 1;
  bool first = true;
  bool settled = false;
  while (passes < pass_count) {
    bool converged = true;
    for (const CellKey& c : circular) {
      const std::uint32_t slot = slots_.slot_of(c);
      if (slot == none_slot || slots_[slot].state() != State::done) continue;
      Value prev;
      if (first) {
        prev = stored_value(c);
      } else if (auto p = prev_values.find(c); p != prev_values.end()) {
        prev = p->second;
      } else {
        continue;  // not recomputed since the preceding pass: unchanged
      }
      const Value a = circle_safe(slots_.value(slot)), b = circle_safe(std::move(prev));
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
    if (converged) {
      settled = true;
      break;
    }
    first = false;
    for (const CellKey& c : loop_cells) {
      const std::uint32_t slot = slots_.slot_of(c);
      if (slot != none_slot && slots_[slot].state() == State::done) {
        prev_values.insert_or_assign(c, slots_.take_value(slot));
        slots_.note_undone();
      }
      if (slot != none_slot) slots_[slot].set_state(State::pending);
      spills.erase(c);
    }
    for (const CellKey& c : loop_cells) (void)compute(c);
    ++passes;
  }
  iteration_capped = capped_below_setting && !settled;
  return passes;
}

AreaView WaveHost::area(std::size_t sheet, const RangeRef& range, AreaNeed need) { return areas_.area(sheet, range, need); }

}  // namespace quorvane::calc
