// Calc: the recalculation after an edit of cells: the graph brought into step with the edited
// cells, the seeds gathered, the closure of the seeds computed. One function per step.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "calc/calc_state.h"
#include "calc/precedents.h"
#include "calc/profile.h"
#include "calc/sizes.h"
#include "calc/spilled_walk.h"
#include "calc/wave_scratch.h"

namespace quorvane::calc {
namespace {

using detail::is_spill_error;
using detail::add_range_seeds;
using detail::reach_back;

using SheetSet = std::unordered_set<std::size_t, FxHash>;
// Per sheet, the largest cleared row and column.
using SheetCorners = std::unordered_map<std::size_t, CellRef, FxHash>;

// Manual mode computes the edited formulas alone: the edited cells that are nodes, then the
// formulas of the rectangles.
std::vector<CellKey> edited_formulas(const Graph& graph, std::span<const CellKey> cells,
                                     std::vector<CellKey>& area_formulas) {
  std::vector<CellKey> seeds;
  for (const CellKey& k : cells)
    if (graph.nodes.contains(k)) seeds.push_back(k);
  seeds.insert(seeds.end(), area_formulas.begin(), area_formulas.end());
  return seeds;
}

// The edited cells, then the formulas of the rectangles. The formulas of a filled block are
// most of a large edit's seeds: taken over, not copied, so a million of them are held once
// while the closure is worked out.
std::vector<CellKey> cells_and_formulas(std::span<const CellKey> cells, std::vector<CellKey>& area_formulas) {
  std::vector<CellKey> seeds;
  if (cells.empty()) {
    seeds = std::move(area_formulas);
  } else {
    seeds.reserve(cells.size() + area_formulas.size());
    seeds.assign(cells.begin(), cells.end());
    seeds.insert(seeds.end(), area_formulas.begin(), area_formulas.end());
  }
  std::vector<CellKey>().swap(area_formulas);
  return seeds;
}

// Blocked spills are looked for up and left of each edited cell. A large edit that covers a
// whole rectangle of a sheet (a paste, a fill) searches the union of those blocks once: the
// rectangle widened up and left, each blocked anchor found once. Every cell of the rectangle
// but its bottom right corner lies in the block of another edited cell. Answers the sheets
// searched so.
SheetSet blocked_in_edited_blocks(const Workbook& wb, std::span<const CellKey> cells, std::vector<CellKey>& seeds) {
  SheetSet searched;
  if (cells.size() < 16) return searched;
  std::vector<CellKey> sorted(cells.begin(), cells.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    RangeRef box(sorted[i].cell.row, sorted[i].cell.col, sorted[i].cell.row, sorted[i].cell.col);
    for (; j < sorted.size() && sorted[j].sheet == sorted[i].sheet; ++j) {
      box.start.col = std::min(box.start.col, sorted[j].cell.col);
      box.end.col = std::max(box.end.col, sorted[j].cell.col);
      box.end.row = std::max(box.end.row, sorted[j].cell.row);
    }
    const std::size_t sheet = sorted[i].sheet;
    if (sheet < wb.sheets.size() && j - i >= 16 && box.cell_count() == j - i) {
      searched.insert(sheet);
      const RangeRef widened(reach_back(box.start.row), reach_back(box.start.col), box.end.row, box.end.col);
      wb.sheet(sheet).cells.for_each_in(widened, [&](CellRef at, const Cell& c) {
        if (at != box.end && is_spill_error(c.value)) seeds.push_back(CellKey{sheet, at});
      });
    }
    i = j;
  }
  return searched;
}

// For each edited cell: the anchors whose spill covers it, and the blocked spills up and left
// of it (unless its sheet was searched whole).
void spills_near_cells(const Workbook& wb, std::span<const CellKey> cells, const SheetSet& searched,
                       std::vector<CellKey>& seeds) {
  for (const CellKey& k : cells) {
    if (k.sheet >= wb.sheets.size()) continue;
    const Sheet& s = wb.sheet(k.sheet);
    for (const auto& [anchor, range] : s.spill_ranges)
      if (anchor != k.cell && range.contains(k.cell)) seeds.push_back(CellKey{k.sheet, anchor});
    if (searched.contains(k.sheet)) continue;
    const RangeRef block(reach_back(k.cell.row), reach_back(k.cell.col), k.cell.row, k.cell.col);
    s.cells.for_each_in(block, [&](CellRef at, const Cell& c) {
      if (at != k.cell && is_spill_error(c.value)) seeds.push_back(CellKey{k.sheet, at});
    });
  }
}

// Per sheet, the far corner of what the edit cleared: the rectangles holding an empty position
// (`cleared`, their far corners), then the edited cells that hold nothing now.
SheetCorners cleared_corners(const Workbook& wb, std::span<const CellKey> cells, std::span<const CellKey> cleared) {
  SheetCorners corners;
  auto widen = [&](const CellKey& k) {
    auto [it, fresh] = corners.try_emplace(k.sheet, k.cell);
    if (!fresh) {
      it->second.row = std::max(it->second.row, k.cell.row);
      it->second.col = std::max(it->second.col, k.cell.col);
    }
  };
  for (const CellKey& k : cleared) widen(k);
  for (const CellKey& k : cells)
    if (k.sheet < wb.sheets.size() && !wb.sheet(k.sheet).cells.has(k.cell.row, k.cell.col)) widen(k);
  return corners;
}

// The formulas showing #SPILL! up and left of a sheet's cleared corner: a cleared cell may have
// been what blocked them.
void blocked_in_cleared(const Workbook& wb, const Graph& graph, const SheetCorners& corners,
                        std::vector<CellKey>& seeds) {
  for (const auto& [sheet, corner] : corners) {
    const Sheet& s = wb.sheet(sheet);
    graph.nodes.for_each_key([&, &sheet = sheet, &corner = corner](const CellKey& key) {
      if (key.sheet == sheet && key.cell.row <= corner.row && key.cell.col <= corner.col &&
          is_spill_error(s.value(key.cell.row, key.cell.col)))
        seeds.push_back(key);
    });
  }
}

// The cells of the spills anchored at edited cells, then of the spills the edit freed.
void spilled_cells(const Workbook& wb, std::span<const CellKey> cells,
                   std::span<const std::pair<std::size_t, RangeRef>> freed, std::vector<CellKey>& seeds) {
  for (const CellKey& k : cells) {
    if (k.sheet >= wb.sheets.size()) continue;
    const Sheet& s = wb.sheet(k.sheet);
    if (auto it = s.spill_ranges.find(k.cell); it != s.spill_ranges.end()) add_range_seeds(k.sheet, it->second, seeds);
  }
  for (const auto& [sheet, range] : freed) add_range_seeds(sheet, range, seeds);
}

// The cells an edit wrote: each edited cell and every cell of each rectangle.
std::uint64_t written_cells(std::span<const CellKey> cells, std::span<const SheetArea> areas) {
  std::uint64_t written = cells.size();
  for (const SheetArea& a : areas) written += a.range.cell_count();
  return written;
}

}  // namespace

void Calc::cells_changed(Workbook& wb, std::span<const CellKey> cells, std::span<const SheetArea> areas) {
  EditChanges changes;
  reserve_for_edit(wb, cells, areas, changes);
  cells_into_graph(wb, cells, changes);
  if (!areas.empty()) areas_into_graph(wb, areas, changes);
  graph.settle();
  if (wb.calc.mode == CalcMode::Manual) {
    run(wb, edited_formulas(graph, cells, changes.formulas));
    return;
  }
  std::vector<CellKey> seeds = edit_seeds(wb, cells, areas, changes);
  // A block of cells the edit wrote is computed now and seldom all again: quick forms for each
  // of its cells would take as much room as the block. A later edit reaching them makes them.
  run_edit_closure(wb, std::move(seeds), written_cells(cells, areas) < large_wave_cells);
}

void Calc::reserve_for_edit(const Workbook& wb, std::span<const CellKey> cells, std::span<const SheetArea> areas,
                            EditChanges& out) {
  // A large block of cells is mostly a block of formulas (a fill, a paste): the graph's tables
  // take room for them at once. Room not filled is never touched.
  if (cells.size() >= large_wave_cells) graph.reserve_more(cells.size());
  // The same for the formulas of large rectangles (a fill, a paste), counted first since a
  // rectangle may hold few: a table doubling through a million nodes leaves each smaller copy
  // behind in the heap, as much again as the final tables, at the peak of the recalculation.
  std::uint64_t area_formulas = 0;
  for (const SheetArea& a : areas)
    if (a.sheet < wb.sheets.size() && a.range.cell_count() >= large_wave_cells)
      wb.sheet(a.sheet).cells.for_each_in(a.range, [&](CellRef, const Cell& c) { area_formulas += c.formula ? 1 : 0; });
  if (area_formulas >= large_wave_cells) {
    graph.reserve_more(area_formulas);
    out.formulas.reserve(area_formulas);
  }
}

void Calc::cells_into_graph(Workbook& wb, std::span<const CellKey> cells, EditChanges& out) {
  // Copies of one shape (a filled or pasted block) read their shape's tree at their offset, as a
  // rebuild does, instead of each making a moved tree of its own.
  Precedents shaped;
  ShapePrecedents shapes;
  for (const CellKey& k : cells) {
    const bool valid = k.sheet < wb.sheets.size();
    const Cell* c = valid ? wb.sheet(k.sheet).cell(k.cell.row, k.cell.col) : nullptr;
    if (c && c->formula && c->formula->shape_tree) {
      const FormulaView f = *c->formula;
      shapes.get(wb, k.sheet, *f.shape_tree, f.row_offset, f.col_offset, shaped);
      graph.insert(k, Node{std::move(shaped.areas), shaped.volatile_});
      graph_changed();
      continue;
    }
    if (std::shared_ptr<const Expr> tree = c && c->formula ? c->formula->expr_arc() : nullptr) {
      Precedents p = precedents(wb, k.sheet, *tree);
      graph.insert(k, Node{std::move(p.areas), p.volatile_});
      graph_changed();
      continue;
    }
    if (graph.nodes.contains(k) || graph.volatile_cells.contains(k)) {
      graph.remove(k);
      graph_changed();
    }
    if (!valid) continue;
    // A spill anchored here goes, freeing its cells; a formula whose text does not parse shows
    // #NAME?.
    Sheet* s = wb.sheet_mut(k.sheet);
    if (auto it = s->spill_ranges.find(k.cell); it != s->spill_ranges.end()) {
      const RangeRef range = it->second;
      s->spill_ranges.erase(it);
      detail::erase_spilled_in(*s, range);
      out.freed.emplace_back(k.sheet, range);
    }
    if (const Cell* cell = s->cells.get(k.cell.row, k.cell.col); cell && cell->formula)
      s->cells.get_mut(k.cell.row, k.cell.col)->value = Value::error(CellError::Name);
  }
}

std::vector<CellKey> Calc::edit_seeds(const Workbook& wb, std::span<const CellKey> cells,
                                      std::span<const SheetArea> areas, EditChanges& changes) const {
  std::vector<CellKey> seeds = cells_and_formulas(cells, changes.formulas);
  if (!areas.empty()) area_seeds(wb, areas, seeds);
  const SheetSet searched = blocked_in_edited_blocks(wb, cells, seeds);
  spills_near_cells(wb, cells, searched, seeds);
  // A blocked spill is a formula's: without formulas there is none.
  if (!graph.nodes.empty()) blocked_in_cleared(wb, graph, cleared_corners(wb, cells, changes.cleared), seeds);
  spilled_cells(wb, cells, changes.freed, seeds);
  return seeds;
}

void Calc::run_edit_closure(Workbook& wb, std::vector<CellKey> seeds, bool forms) {
  const double t0 = wall_ms();
  // A large closure is read where the memo keeps it: an edit repeated copies nothing.
  std::vector<std::uint32_t> closure_ids;
  std::vector<CellKey> closure;
  const std::shared_ptr<const ClosureMemo> cached = cached_sorted_closure(seeds, closure, closure_ids);
  const double t1 = wall_ms();
  const std::size_t closure_size = cached ? cached->keys.size() : closure.size();
  const std::size_t seed_count = seeds.size();
  // The seeds are done with once the closure is known: their room goes back before the run.
  std::vector<CellKey>().swap(seeds);
  if (cached) {
    run_waves(wb, {}, cached->keys, {}, cached->ids, forms);
  } else {
    run_waves(wb, std::move(closure), {}, {}, closure_ids, forms);
  }
  const double t2 = wall_ms();
  if (profile_enabled())
    profile_line("recalc: " + std::to_string(seed_count) + " seeds, closure " + std::to_string(closure_size) +
                 " cells " + ms_text(t1 - t0) + " ms, run " + ms_text(t2 - t1) + " ms");
}

}  // namespace quorvane::calc
