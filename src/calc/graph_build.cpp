// fill_graph: one walk over the workbook's cells, reading each formula's tree a few formulas
// after asking memory for it.
#include "calc/graph_build.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "calc/precedents.h"
#include "calc/tree_prefetch.h"

namespace quorvane::calc {

void fill_graph(Graph& graph, const Workbook& wb, std::size_t formulas, std::vector<const Formula*>* node_formulas) {
  if (node_formulas) node_formulas->reserve(formulas);
  // Most formulas read two or three areas and name a cell or two of their own; room beyond
  // what is used is never touched.
  graph.nodes.reserve(formulas, 3 * formulas);
  graph.cell_links.reserve(formulas);
  graph.reserve_fill_lines(2 * formulas);
  Precedents p;
  ShapePrecedents shapes;
  // Formulas pass through a short pipeline: each is asked of memory when met, its tree's root
  // a few formulas later, the root's children and then theirs later still, and it is walked
  // last. Misses of the formulas met in between overlap, and they come spread out rather than a
  // batch at a time, which keeps the memory system busy without piling up requests.
  struct Pending {
    CellRef at;
    const Formula* formula;
  };
  constexpr std::size_t ring_size = 32;  // a power of two beyond the walk's lag
  constexpr std::size_t root_lag = 6, children_lag = 12, grandchildren_lag = 18, walk_lag = 24;
  std::array<Pending, ring_size> ring;
  std::size_t added = 0, walked = 0;
  auto tree_at = [&](std::size_t n) { return ring[n & (ring_size - 1)].formula->shape_tree.get(); };
  auto walk_next = [&](std::size_t si) {
    const Pending& next = ring[walked++ & (ring_size - 1)];
    const Formula& f = *next.formula;
    if (const Expr* tree = f.shape_tree.get()) {
      shapes.get(wb, si, *tree, f.row_offset, f.col_offset, p);
    } else {
      const std::shared_ptr<const Expr> parsed = f.expr_arc();
      if (!parsed) return;
      precedents(wb, si, *parsed, p);
    }
    graph.fill(CellKey{si, next.at}, p.areas, p.volatile_);
    if (node_formulas) node_formulas->push_back(&f);
  };
  auto add = [&](std::size_t si, Pending pending) {
    ring[added++ & (ring_size - 1)] = pending;
    if (added > root_lag) prefetch_node(tree_at(added - 1 - root_lag));
    if (added > children_lag)
      if (const Expr* tree = tree_at(added - 1 - children_lag)) for_near_children(*tree, prefetch_node);
    if (added > grandchildren_lag)
      if (const Expr* tree = tree_at(added - 1 - grandchildren_lag))
        for_near_children(*tree, [](const Expr* kid) {
          if (kid) for_near_children(*kid, prefetch_node);
        });
    if (added - walked > walk_lag) walk_next(si);
  };
  // Each row's cells sit in a block of their own: the cells of a row a few rows on are asked
  // of memory while this one is read, so that a walk down a column does not wait on every row.
  constexpr std::size_t rows_ahead = 4;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
    for (const CellStore::Slot& slot : wb.sheets[si]->cells.bands()) {
      const auto& rows = slot.band->rows;
      for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        if (ri + rows_ahead < rows.size()) {
          const CellRow& ahead = rows[ri + rows_ahead].cells;
          if (!ahead.empty()) prefetch_object(ahead.data(), std::min<std::size_t>(ahead.size(), 4) * sizeof(CellEntry));
        }
        const BandRow& row = rows[ri];
        for (const CellEntry& e : row.cells) {
          if (!e.cell.formula) continue;
          // Only the tree and its offset are read here: the line or two holding them.
          const Formula* f = e.cell.formula.get();
          __builtin_prefetch(&f->shape_tree);
          __builtin_prefetch(&f->col_offset);
          add(si, Pending{CellRef{row.row, e.col}, f});
        }
      }
    }
    while (walked < added) walk_next(si);
  }
  graph.settle();
}

}  // namespace quorvane::calc
