// WaveHost: computing a deep cell's pending precedents first, ordered by their references, so
// that chains of any length are computed without nesting as deep as the chain is long.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "calc/wave_host.h"
#include "calc/precedents.h"

namespace quorvane::calc {

void WaveHost::append_pending_precedents(std::uint32_t of, WaveVector<std::uint32_t>& out) {
  const CellKey& key = slots_.key_of(of);
  const NodeTable* table = nullptr;
  std::uint32_t node = NodeTable::none;
  Precedents found;
  if (const NodeTable* ids = slots_.ids()) {
    table = ids;  // slots are node ids
    node = of;
  } else if (graph) {
    if (const std::uint32_t id = graph->nodes.id_of(key); id != NodeTable::none) {
      table = &graph->nodes;
      node = id;
    }
  }
  if (!table) {
    FormulaPtr f = slots_.formula(of);
    const bool shared = f && slots_[of].tree() == f->shape_tree.get();  // read with the cell's offset
    found = precedents(wb_, key.sheet, *slots_[of].tree(), shared ? f->row_offset : 0, shared ? f->col_offset : 0);
  }
  auto add = [&](const CellKey& k, const Cell* c = nullptr) {
    if (slots_.ids()) {
      // A cell listed in the wave and not read yet holds the formula its node was made from:
      // it is pending, and its formula is read only when it is computed (its references come
      // from the graph), so a long chain is not looked up in the store twice.
      const std::uint32_t id = slots_.node_of(k);
      if (id == NodeTable::none) return;
      const Slot& st = slots_[id];
      if (st.unresolved() || (st.tree() && st.state() == State::pending)) out.push_back(id);
      return;
    }
    const std::uint32_t slot = slots_.slot_of(k, c);
    if (slot != none_slot && slots_[slot].state() == State::pending) out.push_back(slot);
  };
  auto add_area = [&](const Area& a) {
    if (a.is_cell()) {
      add(CellKey{a.sheet, CellRef{a.first_row, a.first_col}});
      return;
    }
    if (a.sheet >= wb_.sheets.size()) return;
    wb_.sheets[a.sheet]->cells.for_each_in(a.range(), [&](CellRef at, const Cell& c) {
      if (c.formula) add(CellKey{a.sheet, at}, &c);
      return true;
    });
  };
  if (table) {
    for (const Area a : table->areas(node)) add_area(a);
  } else {
    for (const Area& a : found.areas) add_area(a);
  }
}

bool WaveHost::compute_straight_run(std::uint32_t root, std::uint32_t round, OrderLists& lists) {
  // Each run cell's one pending precedent is the next cell of the run, so every component is
  // one cell and the general ordering would compute them from the far end too, as here; the
  // run costs a mark and a list entry per cell instead of a visit, a frame and its references.
  auto& marks = slots_.ordering().visits;
  auto& run = lists.run;
  auto& edges = lists.edges;
  run.clear();
  marks[root] = OrderState::Mark{round, 0};
  for (std::uint32_t at = root;;) {
    edges.clear();
    append_pending_precedents(at, edges);
    if (edges.empty()) break;
    const std::uint32_t next = edges.front();
    if (edges.size() != 1 || marks[next].round == round) return false;
    marks[next] = OrderState::Mark{round, 0};
    run.push_back(next);
    at = next;
  }
  edges.clear();
  std::reverse(run.begin(), run.end());
  for (const std::uint32_t slot : run) {
    if (slots_[slot].unresolved()) slots_.resolve(slot, nullptr);
    if (slots_[slot].tree() && slots_[slot].state() == State::pending) (void)compute_slot(slot);
  }
  return true;
}

// Tarjan's strongly connected components over the pending cells reachable from `root`, with
// explicit stacks: each component is emitted once every component it reads is computed.
void WaveHost::compute_precedents_first(const CellKey& root) {
  const std::uint32_t root_slot = slots_.slot_of(root);
  if (root_slot == none_slot) return;
  const std::size_t floor_before = order_floor_;
  const bool touched_before = loop_touched;
  order_floor_ = nesting;

  // Visit numbers by slot, valid where the mark holds this ordering's round; kept across
  // orderings (and waves) so that none of them pays for the whole wave.
  auto& marks = slots_.ordering().visits;
  auto next_round = [&] {
    if (marks.size() != slots_.size() || slots_.ordering().round == std::numeric_limits<std::uint32_t>::max()) {
      marks.assign(slots_.size(), OrderState::Mark{0, 0});
      slots_.ordering().round = 0;
    }
    return ++slots_.ordering().round;
  };
  // The lists keep their room from one ordering to the next; an ordering met while computing
  // a component (deeper nesting) works on lists of its own.
  OrderLists own;
  const bool borrowed = !order_lists_busy_;
  OrderLists& lists = borrowed ? slots_.ordering().lists : own;
  order_lists_busy_ = true;
  // Room for every cell of the wave up front: a long chain then grows no list by copying, and
  // room never used is never touched. Nested orderings start small.
  const std::size_t wave = slots_.due_count();
  if (borrowed && lists.visits.capacity() < wave) {
    lists.visits.reserve(wave);
    lists.component.reserve(wave);
    lists.frames.reserve(wave);
    lists.edges.reserve(wave);
    lists.run.reserve(wave);
  }
  if (compute_straight_run(root_slot, next_round(), lists)) {
    if (borrowed) order_lists_busy_ = false;
    order_floor_ = floor_before;
    loop_touched = touched_before;
    return;
  }
  const std::uint32_t round = next_round();
  auto& [visits, component, frames, edges, run] = lists;
  (void)run;
  visits.clear();
  component.clear();
  frames.clear();
  edges.clear();

  auto visit = [&, &visits = visits, &component = component, &frames = frames, &edges = edges](std::uint32_t slot) {
    const auto n = static_cast<std::uint32_t>(visits.size());
    marks[slot] = OrderState::Mark{round, n};
    visits.push_back(OrderLists::Visit{slot, n, true});
    component.push_back(n);
    const std::size_t begin = edges.size();
    append_pending_precedents(slot, edges);
    frames.push_back(OrderLists::Frame{n, begin, edges.size()});
  };

  visit(root_slot);
  while (!frames.empty()) {
    OrderLists::Frame& f = frames.back();
    if (f.next < f.end) {
      const std::uint32_t k = edges[f.next++];
      const std::uint32_t from = f.node;
      if (const OrderState::Mark m = marks[k]; m.round == round) {
        const std::uint32_t seen = m.number;
        if (visits[seen].open) visits[from].low = std::min(visits[from].low, seen);
      } else if (slots_[k].state() == State::pending) {
        visit(k);
      }
      continue;
    }
    const std::uint32_t n = f.node;
    frames.pop_back();
    // A frame's references follow those of the frame below it.
    edges.resize(frames.empty() ? 0 : frames.back().end);
    if (!frames.empty()) {
      std::uint32_t& up = visits[frames.back().node].low;
      up = std::min(up, visits[n].low);
    }
    if (visits[n].low != n) continue;
    // A component is complete: its first-visited cell is computed first, so a circle among
    // its cells is entered (and reported) where a plain on-demand computation enters it.
    // The component is the top of the stack from `n` up (ascending); found from the top, the
    // search costs the component's size, where a search of the whole stack would cost a long
    // chain (a component per cell, the stack a million deep) a miss per step.
    auto first = component.end();
    while (*(first - 1) != n) --first;
    --first;
    const bool is_root = n == 0;
    for (auto it = first; it != component.end(); ++it) visits[*it].open = false;
    if (!is_root) {
      for (auto it = first; it != component.end(); ++it) {
        const std::uint32_t slot = visits[*it].slot;
        if (slots_[slot].unresolved()) slots_.resolve(slot, nullptr);
        if (slots_[slot].tree() && slots_[slot].state() == State::pending) (void)compute_slot(slot);
      }
    }
    component.erase(first, component.end());
  }

  if (borrowed) order_lists_busy_ = false;
  order_floor_ = floor_before;
  loop_touched = touched_before;
}

}  // namespace quorvane::calc
