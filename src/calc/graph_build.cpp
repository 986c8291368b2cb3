// Graph::fill_from and Graph::fills_the_same: one walk over the workbook's cells, reading each
// formula's tree a few formulas after asking memory for it, or only its address.
#include "calc/graph.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/platform/memory.h"
#include "calc/precedents.h"
#include "calc/tree_prefetch.h"
#include "model/workbook.h"

namespace quorvane::calc {
namespace {

// f(sheet, key cell, cell's formula) for every formula cell, in key order, while f answers true.
template <class F>
void for_each_formula_cell(const Workbook& wb, F&& f) {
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
        for (const CellEntry& e : row.cells)
          if (e.cell.formula && !f(si, CellRef{row.row, e.col}, e.cell.formula)) return;
      }
    }
  }
}

}  // namespace

void Graph::fill_from(const Workbook& wb, std::size_t formulas, std::vector<FormulaPtr>* node_formulas,
                      bool defer_index) {
  index_deferred_ = defer_index;
  if (node_formulas) {
    node_formulas->reserve(formulas);
    platform::advise_huge_room(*node_formulas);
  }
  // Most formulas read two or three areas, mostly single cells (two words each, a range three);
  // room beyond what is used is never touched.
  nodes.reserve(formulas, 8 * formulas);
  if (!defer_index) {
    cell_links.reserve(formulas);
    reserve_fill_lines(staged_lines_per_formula * formulas);
  }
  platform::HugeTable<FormulaHandle>& held = filled_.formulas;
  held.reserve(formulas);
  filled_.skipped.clear();
  Precedents p;
  ShapePrecedents shapes;
  // Formulas pass through a short pipeline: each is asked of memory when met, its tree's root
  // a few formulas later, the root's children and then theirs later still, and it is walked
  // last. Misses of the formulas met in between overlap, and they come spread out rather than a
  // batch at a time, which keeps the memory system busy without piling up requests.
  struct Pending {
    std::size_t sheet;
    CellRef at;
    const FormulaHandle* formula;
  };
  constexpr std::size_t ring_size = 32;  // a power of two beyond the walk's lag
  constexpr std::size_t root_lag = 6, children_lag = 12, grandchildren_lag = 18, walk_lag = 24;
  std::array<Pending, ring_size> ring;
  std::size_t added = 0, walked = 0;
  auto tree_at = [&](std::size_t n) { return (*ring[n & (ring_size - 1)].formula)->shape_tree.get(); };
  auto walk_next = [&] {
    const Pending& next = ring[walked++ & (ring_size - 1)];
    const FormulaView f = **next.formula;
    const CellKey key{next.sheet, next.at};
    if (const Expr* tree = f.shape_tree.get()) {
      shapes.get(wb, next.sheet, *tree, f.row_offset, f.col_offset, p);
    } else {
      const std::shared_ptr<const Expr> parsed = f.expr_arc();
      if (!parsed) {
        filled_.skipped.emplace_back(key, *next.formula);
        return;
      }
      precedents(wb, next.sheet, *parsed, p);
    }
    const std::size_t id = nodes.id_bound();
    fill(key, p.areas, p.volatile_);
    // Held in place: a refill from the same formulas finds each where it was and leaves it.
    if (id < held.size()) {
      if (held[id] != *next.formula) held[id] = *next.formula;
    } else {
      held.push_back(*next.formula);
    }
    if (node_formulas) node_formulas->push_back(next.formula->ptr());
  };
  const auto add = [&](std::size_t si, CellRef at, const FormulaHandle& formula) {
    // Only the tree and its offset are read here: the line or two holding them (a copy word's
    // record's, shared by its copies).
    formula.ptr().prefetch_shape();
    ring[added++ & (ring_size - 1)] = Pending{si, at, &formula};
    if (added > root_lag) prefetch_node(tree_at(added - 1 - root_lag));
    if (added > children_lag)
      if (const Expr* tree = tree_at(added - 1 - children_lag)) for_near_children(*tree, prefetch_node);
    if (added > grandchildren_lag)
      if (const Expr* tree = tree_at(added - 1 - grandchildren_lag))
        for_near_children(*tree, [](const Expr* kid) {
          if (kid) for_near_children(*kid, prefetch_node);
        });
    if (added - walked > walk_lag) walk_next();
    return true;
  };
  if (formulas > 0) for_each_formula_cell(wb, add);
  while (walked < added) walk_next();
  settle();
  held.resize(nodes.id_bound());
  filled_.sheets.clear();
  for (const auto& sheet : wb.sheets) filled_.sheets.push_back(sheet->name);
  filled_.current = true;
}

bool Graph::fills_the_same(const Workbook& wb, std::vector<FormulaPtr>* node_formulas) const {
  if (!filled_.current || filled_.sheets.size() != wb.sheets.size()) return false;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si)
    if (filled_.sheets[si] != wb.sheets[si]->name) return false;
  const platform::HugeTable<FormulaHandle>& held = filled_.formulas;
  const std::size_t count = held.size();
  if (count != nodes.id_bound() || count != nodes.size()) return false;
  if (node_formulas) {
    node_formulas->reserve(count);
    platform::advise_huge_room(*node_formulas);
  }
  std::size_t id = 0, skipped = 0;
  bool same = true;
  for_each_formula_cell(wb, [&](std::size_t si, CellRef at, const FormulaHandle& formula) {
    const CellKey key{si, at};
    if (id < count && held[id] == formula && nodes.key(id) == key) {
      if (node_formulas) node_formulas->push_back(formula.ptr());
      ++id;
      return true;
    }
    if (skipped < filled_.skipped.size() && filled_.skipped[skipped].first == key &&
        filled_.skipped[skipped].second == formula) {
      ++skipped;
      return true;
    }
    same = false;
    return false;
  });
  same = same && id == count && skipped == filled_.skipped.size();
  if (!same && node_formulas) node_formulas->clear();
  return same;
}

}  // namespace quorvane::calc
