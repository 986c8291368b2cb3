// PassHost: computing a deep cell's pending precedents first, ordered by their references, so
// that chains of any length are computed without nesting as deep as the chain is long.
#include <algorithm>
#include <cstdint>

#include "calc/pass_host.h"
#include "calc/precedents.h"

namespace quorvane::calc {

bool PassHost::pending(const CellKey& key) const {
  const std::uint32_t slot = index_.find(key);
  return slot != KeyIndex::none && slots_[slot].state == State::pending;
}

void PassHost::append_pending_precedents(const CellKey& key, std::vector<CellKey>& out) const {
  std::span<const Area> areas;
  Precedents found;
  bool known = false;
  if (graph) {
    if (const std::uint32_t id = graph->nodes.id_of(key); id != NodeTable::none) {
      areas = graph->nodes.areas(id);
      known = true;
    }
  }
  if (!known) {
    const std::uint32_t slot = index_.find(key);
    if (slot == KeyIndex::none) return;
    found = precedents(wb_, key.sheet, *slots_[slot].tree);
    areas = found.areas;
  }
  for (const Area& a : areas) {
    if (a.is_cell()) {
      const CellKey k{a.sheet, CellRef{a.first_row, a.first_col}};
      if (pending(k)) out.push_back(k);
      continue;
    }
    if (a.sheet >= wb_.sheets.size()) continue;
    wb_.sheets[a.sheet]->cells.for_each_in(a.range(), [&](CellRef at, const Cell& c) {
      if (c.formula) {
        const CellKey k{a.sheet, at};
        if (pending(k)) out.push_back(k);
      }
      return true;
    });
  }
}

// Tarjan's strongly connected components over the pending cells reachable from `root`, with
// explicit stacks: each component is emitted once every component it reads is computed.
void PassHost::compute_precedents_first(const CellKey& root) {
  const std::size_t floor_before = order_floor_;
  const bool touched_before = loop_touched;
  order_floor_ = nesting;

  struct Frame {
    std::uint32_t node;
    std::size_t begin, next, end;  // its references in `edges`
  };
  KeyIndex number;  // visit number of each cell seen
  std::vector<CellKey> cells;    // by visit number
  std::vector<std::uint32_t> low;
  std::vector<char> open;        // still on the component stack
  std::vector<std::uint32_t> component;
  std::vector<Frame> frames;
  std::vector<CellKey> edges;

  auto visit = [&](const CellKey& k) {
    const auto n = static_cast<std::uint32_t>(cells.size());
    number.insert(k, n);
    cells.push_back(k);
    low.push_back(n);
    open.push_back(1);
    component.push_back(n);
    const std::size_t begin = edges.size();
    append_pending_precedents(k, edges);
    frames.push_back(Frame{n, begin, begin, edges.size()});
  };

  visit(root);
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next < f.end) {
      const CellKey k = edges[f.next++];
      const std::uint32_t from = f.node;
      if (const std::uint32_t seen = number.find(k); seen != KeyIndex::none) {
        if (open[seen]) low[from] = std::min(low[from], seen);
      } else if (pending(k)) {
        visit(k);
      }
      continue;
    }
    const std::uint32_t n = f.node;
    edges.resize(f.begin);
    frames.pop_back();
    if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[n]);
    if (low[n] != n) continue;
    // A component is complete: its first-visited cell is computed first, so a circle among
    // its cells is entered (and reported) where a plain on-demand computation enters it.
    auto first = std::lower_bound(component.begin(), component.end(), n);  // ascending
    const bool is_root = n == 0;
    for (auto it = first; it != component.end(); ++it) open[*it] = 0;
    if (!is_root) {
      for (auto it = first; it != component.end(); ++it)
        if (pending(cells[*it])) (void)compute(cells[*it]);
    }
    component.erase(first, component.end());
  }

  order_floor_ = floor_before;
  loop_touched = touched_before;
}

}  // namespace quorvane::calc
