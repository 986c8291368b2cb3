// Calc: a document's calculation state (graph, random stream, fixed time) and the operations
// through which formulas are recalculated, in full or after edits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calc/edit_shapes.h"
#include "calc/graph.h"
#include "model/workbook.h"

namespace quorvane::calc {

struct WaveScratch;

// A sheet's spilled areas and values as they stood before a full recalculation cleared them.
struct SpillsBefore {
  std::map<CellRef, RangeRef> ranges;
  std::map<CellRef, Value> values;
};

struct Calc {
  // The state every new document's random stream starts from.
  static constexpr std::uint64_t initial_random_state = 0x9E3779B97F4A7C15ull;
  // Waves of one run; cells still queued after the last are left for the next recalculation.
  static constexpr int max_waves = 8;

  std::optional<double> fixed_now;  // a date-time serial used instead of the clock
  std::vector<CellKey> last_circular;
  // The cells of the last run that called a function nobody defines and kept their stored values.
  std::vector<CellKey> saved_value_cells;
  Graph graph;
  std::uint64_t random_state = initial_random_state;
  std::uint64_t last_computed = 0;
  // Set by a run whose iterative calculation stopped at the cap on passes for a large circle
  // (at most 10,000,000 formula computations) before its values settled; the text says so.
  std::optional<std::string> iteration_note;
  // Room the waves of a run reuse (made on first use; copies of the state share it, each wave
  // taking it while it runs).
  std::shared_ptr<WaveScratch> wave_scratch;
  // While a full recalculation runs, each sheet's spills from before it (as computed, or as the
  // file saved them): a block formula that keeps its saved values finds them here.
  std::vector<SpillsBefore> spills_before;

  // Replaces the graph by one built from the workbook's formulas; computes nothing. `added`:
  // the formulas the workbook has beyond those the graph was made from (a sheet copied in), so
  // that the tables take their room at once instead of doubling. `defer_index`: the graph's
  // reverse index is made only when something first asks who reads a cell.
  void rebuild(const Workbook& wb, std::size_t added = 0, bool defer_index = false);
  // The same, listing in `node_formulas` (when given) the formula of each node id.
  void rebuild_listing(const Workbook& wb, std::vector<FormulaPtr>* node_formulas);
  // Builds the graph from the workbook as an open leaves it (the reverse index made when first
  // asked for), computing nothing, and lets go of every room the runs kept for the next one (the
  // tables' room, the waves' slots and cached areas, the kept closure). After a run that stopped
  // at a budget: what it took goes back, so that the next edit starts where the open left off.
  void rebuild_afresh(const Workbook& wb);
  // Rebuilds, drops every spilled result and recomputes every formula.
  void recalc_all(Workbook& wb);
  // Brings the graph up to date for the edited cells and rectangles and recomputes what depends
  // on them (only the edited formulas in Manual mode). Sheet indexes past the workbook are
  // tolerated. A rectangle is worked on as a whole: its stored cells are walked once and its
  // readers found through the range indexes, with no step for each of its cells.
  void cells_changed(Workbook& wb, std::span<const CellKey> cells, std::span<const SheetArea> areas = {});
  // Rebuilds the graph after lines moved and recomputes only what moving them can change: the
  // readers of the lines where the move shows, formulas reading positions (ROW, COLUMN,
  // FORMULATEXT, a #REF! or 3-D reference, an area of the edited sheet read from another sheet),
  // array formulas and blocked spills of the edited sheet, the volatile cells, and everything
  // depending on them. A full recalculation where that could answer differently (see the code).
  void lines_changed(Workbook& wb, const LineShift& shift);
  // Rebuilds the graph after whole sheets moved, came or went (the other sheets' cells as they
  // were, at their new places) and recomputes only what the order of the sheets can change:
  // formulas holding a #REF! or a 3-D reference, naming a sheet the workbook lacks (or a
  // neighbour of a deleted sheet, or a new sheet), or calling SHEET or SHEETS, the volatile
  // cells, and everything depending on them. A full recalculation where that could answer
  // differently (see the code).
  void sheets_changed(Workbook& wb, const SheetsMoved& moved);
  // Puts the nodes of the cells back in step with the workbook, computing nothing: a formula
  // cell gets the node its formula makes, any other cell none. A trial that wrote constants over
  // formulas of a copy hands back the cells here, against the workbook it copied.
  void resync(const Workbook& wb, std::span<const CellKey> cells);
  // The formula cells among the seeds, every formula depending on them and every volatile
  // cell, each once.
  std::vector<CellKey> dirty_closure(std::span<const CellKey> seeds) const;
  // Computes the seeds in waves and writes values and spills back into the workbook.
  // `node_formulas`, when given, is the formula of each node id as the cells hold them (a
  // rebuild has just found them): the first wave takes them from there instead of the store.
  // `seed_ids`, when given, is the node id of each seed, the seeds then being in key order.
  void run(Workbook& wb, std::vector<CellKey> seeds, NodeFormulas node_formulas = {},
           std::span<const std::uint32_t> seed_ids = {});

 private:
  // A dirty closure as found: the node ids with their keys, the keys the graph does not know, and (for a
  // large closure) the id marks, one bit per node id.
  struct DirtyIds {
    std::vector<std::uint32_t> ids;
    std::vector<CellKey> keys;  // of the ids, in turn
    std::vector<CellKey> unknown;
    std::vector<std::uint64_t> seen;
  };
  void closure_ids(std::span<const CellKey> seeds, DirtyIds& out) const;
  // The steps of cells_changed, in turn (cell_changes.cpp, area_changes.cpp).
  // What bringing the graph into step with an edit found, for its seeds.
  struct EditChanges {
    std::vector<CellKey> formulas;  // formula cells of the rectangles, now nodes
    std::vector<std::pair<std::size_t, RangeRef>> freed;  // spills of anchors no longer formulas
    std::vector<CellKey> cleared;   // per rectangle holding an empty position: its far corner
  };
  // Gives the graph's tables their room at once for a large edit.
  void reserve_for_edit(const Workbook& wb, std::span<const CellKey> cells, std::span<const SheetArea> areas,
                        EditChanges& out);
  // Puts the nodes of the edited cells in step with the workbook (before the graph settles),
  // freeing the spills of cells that no longer hold a formula.
  void cells_into_graph(Workbook& wb, std::span<const CellKey> cells, EditChanges& out);
  // The same for the rectangles' cells.
  void areas_into_graph(Workbook& wb, std::span<const SheetArea> areas, EditChanges& out);
  // The seeds of an edit: the edited cells and the rectangles' formulas (taken over from
  // `changes`), the rectangles' own seeds, the spills an edited or cleared cell may block or
  // free, and the cells of the spills anchored at edited cells or freed.
  std::vector<CellKey> edit_seeds(const Workbook& wb, std::span<const CellKey> cells, std::span<const SheetArea> areas,
                                  EditChanges& changes) const;
  // The seeds the rectangles add beside their formula cells: their readers, spill anchors over
  // them, blocked spills up and left of them, the cells of spills anchored in them; `readers` says
  // which readers.
  void area_seeds(const Workbook& wb, std::span<const SheetArea> areas, std::vector<CellKey>& seeds,
                  Graph::Readers readers = Graph::Readers::all) const;
  // The spill seeds of a rectangle, as area_seeds adds them beside its readers.
  void spill_seeds(const Workbook& wb, const SheetArea& area, std::vector<CellKey>& seeds) const;
  // The closure of the seeds as sorted_closure_of gives it, found without the reverse index by
  // passes over every node's areas, a pass for each step out from the seeds: for a graph whose
  // index is not made and a few seeds (reader_scan.cpp). False, with `keys` and `ids` empty, when
  // it would take more than a few passes or a wide front of cells.
  bool scanned_closure(std::span<const CellKey> seeds, std::vector<CellKey>& keys, std::vector<std::uint32_t>& ids) const;
  // Computes the closure of an edit's seeds (read from the memo when it holds it), the seeds'
  // room given back once the closure is known; `forms` as run_waves takes `first_wave_forms`.
  void run_edit_closure(Workbook& wb, std::vector<CellKey> seeds, bool forms);
  // rebuild_listing; `slots_first`: a full recalculation follows, whose wave slots are taken
  // before the fill, and the reverse index waits (as with `defer_index`) until asked for.
  // Answers whether the graph was filled from nothing (its first build: a workbook just opened).
  bool rebuild_graph(const Workbook& wb, std::vector<FormulaPtr>* node_formulas, bool slots_first,
                     std::size_t added = 0, bool defer_index = false);
  // run, the first wave's seeds (when `first_seeds` is not empty) borrowed instead of `seeds`.
  // `first_wave_forms`: the first wave keeps the quick forms of what it computes for later
  // waves and runs (later waves of the run always do).
  void run_waves(Workbook& wb, std::vector<CellKey> seeds, WaveCells first_seeds,
                 NodeFormulas node_formulas, std::span<const std::uint32_t> seed_ids, bool first_wave_forms);
  // Computes every node of the graph as a run seeded by all of them would, reading the keys in
  // place when the graph is dense; `node_formulas` as `run` takes them.
  void run_every_node(Workbook& wb, NodeFormulas node_formulas);
  // Runs the closure of the seeds after a structural edit (read from the memo when it holds it);
  // the closure holds the volatile cells too, and a run of nothing computes nothing.
  void run_closure(Workbook& wb, std::span<const CellKey> seeds);
  // The closure in key order, worked out afresh; `ids` is set to the node id of each key in
  // turn, or left empty when the ids do not follow the keys' order.
  std::vector<CellKey> sorted_closure_of(std::span<const CellKey> seeds, std::vector<std::uint32_t>& ids) const;

  // The last sorted closure worked out, for the seeds it was worked out from; good while the
  // graph is the one it was found in. An input cell edited again and again (a what-if, a data
  // table, a user trying values) finds the same cells each time.
  struct ClosureMemo {
    std::uint64_t graph_stamp = 0;
    std::uint64_t graph_shape = 0;  // a check on the stamp: sizes of the graph's tables
    std::vector<CellKey> seeds;
    std::vector<CellKey> keys;
    std::vector<std::uint32_t> ids;
  };
  // The memo holding the sorted closure of the seeds, worked out now when it does not hold it
  // yet; null for a closure too small to keep, which is then worked out into `keys` and `ids`.
  // The memo answered is not changed while the caller holds it.
  std::shared_ptr<const ClosureMemo> cached_sorted_closure(std::span<const CellKey> seeds, std::vector<CellKey>& keys,
                                                         std::vector<std::uint32_t>& ids) const;
  // A fresh stamp, never given out before: the graph changed.
  void graph_changed();
  std::uint64_t graph_shape() const;
  // Marks this graph as it stands; a copy of the state shares the stamp (and the memo) until
  // either changes its graph.
  std::uint64_t graph_stamp_ = 0;
  mutable std::shared_ptr<ClosureMemo> closure_memo_;
};

}  // namespace quorvane::calc
