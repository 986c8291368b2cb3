// Calc: rectangles changed as a whole (a sort, a split into columns, a filled block) brought into
// the graph and turned into seeds, a rectangle at a time rather than a cell at a time.
#include <algorithm>

#include "calc/calc_state.h"
#include "calc/precedents.h"
#include "calc/spilled_walk.h"

namespace quorvane::calc {
namespace {

using detail::is_spill_error;
using detail::reach_back;

// The formula's tree, shared or parsed now; none for a formula whose text does not parse.
bool holds_tree(const Cell* c) { return c && c->formula && (c->formula->shape_tree || c->formula->expr_arc()); }

}  // namespace

void Calc::areas_into_graph(Workbook& wb, std::span<const SheetArea> areas, EditChanges& out) {
  Precedents shaped;
  ShapePrecedents shapes;
  std::vector<CellKey> gone;  // nodes whose cells hold no formula now
  std::vector<CellRef> unreadable;
  for (const SheetArea& a : areas) {
    if (a.sheet >= wb.sheets.size()) continue;
    const RangeRef& r = a.range;
    const Sheet& sheet = wb.sheet(a.sheet);
    gone.clear();
    unreadable.clear();
    // Nodes inside the rectangle: found through the node table when it is the smaller, else by
    // probing each position.
    if (!graph.nodes.empty()) {
      auto check = [&](const CellKey& key) {
        if (key.sheet == a.sheet && r.contains(key.cell) && !holds_tree(sheet.cell(key.cell.row, key.cell.col)))
          gone.push_back(key);
      };
      if (graph.nodes.size() < r.cell_count()) {
        graph.nodes.for_each_key(check);
      } else {
        for (CellRef at : r.iter())
          if (graph.nodes.contains(CellKey{a.sheet, at})) check(CellKey{a.sheet, at});
      }
    }
    for (const CellKey& v : graph.volatile_cells)
      if (v.sheet == a.sheet && r.contains(v.cell) && !graph.nodes.contains(v) && !holds_tree(sheet.cell(v.cell.row, v.cell.col)))
        gone.push_back(v);
    std::uint64_t content = 0;
    sheet.cells.for_each_in(r, [&](CellRef at, const Cell& c) {
      if (!c.formula) {
        content += c.value.is_empty() ? 0 : 1;
        return;
      }
      ++content;
      const CellKey key{a.sheet, at};
      const FormulaView f = *c.formula;
      if (f.shape_tree) {
        shapes.get(wb, a.sheet, *f.shape_tree, f.row_offset, f.col_offset, shaped);
        graph.insert(key, Node{std::move(shaped.areas), shaped.volatile_});
      } else if (auto tree = f.expr_arc()) {
        Precedents p = precedents(wb, a.sheet, *tree);
        graph.insert(key, Node{std::move(p.areas), p.volatile_});
      } else {
        unreadable.push_back(at);
        return;
      }
      out.formulas.push_back(key);
    });
    if (!out.formulas.empty() || !gone.empty()) graph_changed();
    for (const CellKey& k : gone) graph.remove(k);
    if (content < r.cell_count()) out.cleared.push_back(CellKey{a.sheet, r.end});

    // Spills anchored at cells that no longer hold a formula go, freeing their cells; a formula
    // whose text does not parse shows #NAME?.
    bool spill_gone = false;
    for (const auto& [anchor, range] : sheet.spill_ranges)
      if (r.contains(anchor) && !holds_tree(sheet.cell(anchor.row, anchor.col))) spill_gone = true;
    if (!spill_gone && unreadable.empty()) continue;
    Sheet* s = wb.sheet_mut(a.sheet);
    for (auto it = s->spill_ranges.begin(); it != s->spill_ranges.end();) {
      if (r.contains(it->first) && !holds_tree(s->cell(it->first.row, it->first.col))) {
        const RangeRef range = it->second;
        it = s->spill_ranges.erase(it);
        detail::erase_spilled_in(*s, range);
        out.freed.emplace_back(a.sheet, range);
      } else {
        ++it;
      }
    }
    for (CellRef at : unreadable) s->cells.get_mut(at.row, at.col)->value = Value::error(CellError::Name);
  }
}

void Calc::area_seeds(const Workbook& wb, std::span<const SheetArea> areas, std::vector<CellKey>& seeds,
                      Graph::Readers readers) const {
  for (const SheetArea& a : areas) {
    if (a.sheet >= wb.sheets.size()) continue;
    graph.dependents_of_range(a.sheet, a.range, seeds, readers);
    spill_seeds(wb, a, seeds);
  }
}

void Calc::spill_seeds(const Workbook& wb, const SheetArea& a, std::vector<CellKey>& seeds) const {
  const RangeRef& r = a.range;
  const Sheet& s = wb.sheet(a.sheet);
  for (const auto& [anchor, range] : s.spill_ranges) {
    if (range.intersection(r)) seeds.push_back(CellKey{a.sheet, anchor});
    if (r.contains(anchor)) detail::add_range_seeds(a.sheet, range, seeds);
  }
  // Every cell of the widened rectangle but its far corner lies up and left of some cell of the
  // rectangle, within reach. A blocked spill is a formula's: without formulas there is none.
  if (graph.nodes.empty()) return;
  const RangeRef widened(reach_back(r.start.row), reach_back(r.start.col), r.end.row, r.end.col);
  s.cells.for_each_in(widened, [&](CellRef at, const Cell& c) {
    if (at != r.end && is_spill_error(c.value)) seeds.push_back(CellKey{a.sheet, at});
  });
}

}  // namespace quorvane::calc
