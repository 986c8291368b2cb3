// WaveHost: the evaluator's host for one wave of a recalculation run; computes due formula
// cells on demand, detects circles and decides whether array results can spill. It owns three
// parts: its slots and their order (WaveSlots), its area reads and their caches (WaveAreas) and
// its quick path (WaveQuick).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "calc/graph.h"
#include "calc/host.h"
#include "calc/store_cursor.h"
#include "calc/table_names.h"
#include "calc/text_share.h"
#include "calc/tree_prefetch.h"
#include "calc/wave_areas.h"
#include "calc/wave_quick.h"
#include "calc/wave_scratch.h"
#include "calc/wave_slots.h"
#include "formula/ast.h"
#include "model/workbook.h"

namespace quorvane::calc {

class WaveHost final : public Host {
 public:
  // A cell reached this many levels deeper than the last ordering has its pending precedents
  // computed first, in an order taken from their references, so a long chain is computed from
  // its far end instead of by nesting further.
  static constexpr std::size_t order_depth = 1'000;
  // Nesting the ordering cannot flatten (inside a circle, or through references only known
  // when evaluated) counts as a circle beyond this many cells in progress, which bounds memory.
  static constexpr std::size_t max_nesting = 20'000;

  // The wave computes the formula cells among `cells` (each once), with the trees the cells
  // hold; the workbook's formulas must not change while the host lives. `rng_state` must
  // outlive the host; the random state advances in place.
  WaveHost(const Workbook& wb, WaveCells cells, std::uint64_t& rng_state, double now);
  // The same with the graph known: `graph` is set, and a wave over a good part of the graph
  // keeps its per-cell state by node id. The graph must not change while the host lives.
  // `node_formulas`, when given, holds the formula of each node id as the cells held them when
  // the graph was built (and still hold them): a cell's formula is then taken from there
  // instead of being looked up in the store.
  // `cell_ids`, when given, holds the node id of each cell (saves looking them up).
  WaveHost(const Workbook& wb, const Graph& graph, WaveCells cells, std::uint64_t& rng_state,
           double now, WaveScratch* scratch = nullptr, NodeFormulas node_formulas = {},
           std::span<const std::uint32_t> cell_ids = {});
  ~WaveHost() override = default;
  WaveHost(const WaveHost&) = delete;
  WaveHost& operator=(const WaveHost&) = delete;

  // The cell's value, computing it first when it is due.
  Value compute(const CellKey& key);
  // Computes every due cell, in the order of the cells the host was given (as compute() of
  // each in turn would, without looking the cells up).
  void compute_due();
  // How many formula cells have a computed value.
  std::size_t computed_count() const { return slots_.done_count(); }
  // From now on each computed value goes straight into its cell of `wb` (the workbook the host
  // reads), where drain_values would have put it, so that no value waits per slot: for a wave
  // indexed by node id that does not iterate, over sheets and bands no snapshot shares (the
  // sheets are made the workbook's own). False, and nothing changed, otherwise. Call before
  // computing.
  bool values_in_cells(Workbook& wb);
  // Moves the computed values out, in the order of the cells given (the host keeps none and
  // computes nothing more); those written into the cells already are not handed again.
  void take_values(std::vector<std::pair<CellKey, Value>>& out);
  // The same, handing each computed cell and its value to f(key, value) in turn.
  template <class F>
  void drain_values(F&& f) { slots_.drain(std::forward<F>(f)); }
  // Further iteration passes over the cells that depend on a circle, until the circle settles or the
  // pass count runs out; `seeds` in sorted order. Answers the passes done, the first included.
  std::uint64_t iterate_loops(WaveCells seeds, const CalcSettings& settings);
  // Set by iterate_loops when it ended at the pass cap for a large circle (below the workbook's
  // own maximum) before the values settled.
  bool iteration_capped = false;

  const Workbook& workbook() const override { return wb_; }
  std::optional<std::size_t> sheet_index(std::string_view name) override;
  std::optional<TableAt> table(std::string_view name) override;
  Value cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) override;
  double now_serial() override { return now; }
  double random() override;
  std::optional<RangeRef> spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) override;
  // Area reads go to WaveAreas.
  AreaView area(std::size_t sheet, const RangeRef& range, AreaNeed need) override;
  std::optional<RangeRef> used_range(std::size_t sheet) override;
  ArrayIndex* index_for(const std::shared_ptr<const Array>& array) override { return fn_caches().indexes.index_for(array); }
  CriteriaTexts* criteria_texts() override { return &fn_caches().criteria_texts; }

  const Graph* graph = nullptr;  // the formulas' references when known (else read from trees)
  // Straight-line arithmetic goes around the evaluator (see WaveQuick); off, every formula
  // takes the evaluator, so that tests can compare the two.
  bool quick_arithmetic = true;
  // Quick arithmetic is worked out once per formula and cached in the scratch room for the next
  // wave (one after an edit mostly recomputes the cells the last one did).
  bool cache_quick_forms = false;
  KeyMap<std::shared_ptr<const Array>> spills;
  std::unordered_map<std::size_t, std::optional<RangeRef>, FxHash> used_ranges;
  std::uint64_t& rng_state;
  double now;
  std::size_t nesting = 0;
  bool iterating = false;
  std::vector<CellKey> circle_list;
  // The cells that reached a call of a function nobody defines and kept their stored values.
  std::vector<CellKey> saved_value_cells;
  // Each sheet's spills from before a full recalculation cleared them (none otherwise): where
  // such a cell's block keeps its saved values.
  std::span<const SpillsBefore> spills_before;
  std::vector<CellKey> eval_stack;
  KeySet circular;
  KeySet loop_dependent;
  KeyMap<Value> prev_values;
  bool loop_touched = false;

 private:
  friend class WaveAreas;
  friend class WaveQuick;
  using State = SlotState;
  using Slot = WaveSlot;
  static constexpr std::uint32_t none_slot = WaveSlots::none;

  Value compute_slot(std::uint32_t slot);
  // Computes a pending slot that may be entered now (not in progress, nesting allowed).
  void evaluate_slot(std::uint32_t slot);
  // evaluate_slot past its quick path, the slot in progress (`touched_before` as it began).
  void evaluate_in_progress(std::uint32_t slot, const CellKey& key, bool touched_before);
  // Asks memory for what computing the slots after `i` of `due` (slots in the order they are
  // computed) will read, a stage at a time; only for slots indexed by node id.
  void fetch_ahead(DueOrder due, std::size_t i);
  // The ordering's quick case: from `root`, each cell has exactly one pending precedent until
  // one has none. Computes that run from its far end and answers true; answers false (nothing
  // computed, the marks of `round` used) at a cell with several pending precedents or one met
  // before on the run (a circle), which the general ordering then takes.
  bool compute_straight_run(std::uint32_t root, std::uint32_t round, OrderLists& lists);
  // Computes the pending formula cells `key` depends on, in an order where each one's pending
  // precedents come first; a group of cells reading each other is entered where a plain
  // on-demand computation would enter it. `key` itself, and its own group, are left.
  void compute_precedents_first(const CellKey& key);
  // Appends the slots of the pending formula cells the formula of slot `of` refers to, in
  // reference order.
  void append_pending_precedents(std::uint32_t of, WaveVector<std::uint32_t>& out);
  bool caches_quick_forms() const { return cache_quick_forms && slots_.ids() && scratch_; }
  const Sheet* sheet_at(std::size_t i) const { return i < wb_.sheets.size() ? wb_.sheets[i].get() : nullptr; }
  // The functions' caches: the scratch room's, which a run keeps from wave to wave, else the
  // host's own (made when first asked), which go with it.
  FnCaches& fn_caches() { return scratch_ ? scratch_->fn_caches : own_fn_caches(); }
  FnCaches& own_fn_caches();
  Value stored_value(const CellKey& key) const;
  // The block of values a formula cell that keeps its saved value keeps with it: its array
  // formula's block, or the area it spilled before; none for a single cell.
  std::optional<RangeRef> saved_block(const CellKey& key, const Formula* formula) const;
  Value saved_in_block(const CellKey& anchor, CellRef at) const;
  Value circle(const CellKey& key);
  bool spill_blocked(const CellKey& key, const Array& a);
  // The anchor whose block in progress holds the cell, if any.
  const CellKey* busy_block_at(std::size_t sheet, CellRef at) const;

  const Workbook& wb_;
  WaveScratch* scratch_ = nullptr;
  std::unique_ptr<FnCaches> own_fn_caches_;  // without a scratch room only
  WaveSlots slots_;
  WaveAreas areas_;
  WaveQuick quick_;
  TextShare texts_;  // the texts the wave computes, equal ones held once
  // The sheets named by the wave's formulas, as written there: a few names read over and over.
  std::vector<std::pair<std::string, std::optional<std::size_t>>> sheet_names_;
  // The workbook's tables by name, made at the first look-up when there are many: a sheet of
  // thousands of tables whose formulas each name one is computed in time linear in them.
  std::optional<TableNames> table_names_;
  StoreCursor cursor_;  // the workbook's cells read lately
  // Reads of cells by formulas, one cursor for each of the first sheets: a formula reading its
  // own row and a table on another sheet keeps its place on both.
  std::array<StoreCursor, 4> sheet_cursors_;
  StoreCursor& cursor_for(std::size_t sheet) { return sheet < sheet_cursors_.size() ? sheet_cursors_[sheet] : cursor_; }
  // The cells of slots asked for ahead of their computation, a cursor for each stage: the
  // stages stand some rows apart, and one cursor shared by them would search the bands for
  // its place whenever two stages straddle a band's edge.
  enum AheadStage { row_place_stage, row_cells_stage, formula_stage };
  std::array<StoreCursor, 3> ahead_cursors_;
  std::array<RecentTrees, 3> warm_trees_;  // the trees each stage of fetch_ahead asked for lately
  std::size_t order_floor_ = 0;  // the nesting at which the innermost ordering runs
  bool order_lists_busy_ = false;
  std::uint64_t spills_version_ = 0;  // bumped whenever `spills` changes during the wave
  // Circles met so far in the wave: a read that met one while computing its cells is not cached.
  std::uint64_t circles_met_ = 0;
  // Array formulas in progress with their blocks: a cell of such a block read before the block
  // is computed closes a circle through the anchor (usually empty, at most the nesting deep).
  std::vector<std::pair<CellKey, RangeRef>> busy_blocks_;
};

// A formula's result as its cell keeps it: Empty becomes 0, and so do Empty elements of an
// array, unless the formula's top node is a GROUPBY or PIVOTBY call.
Value normalize_result(Value v, const Expr& tree);

// The area an array of that shape covers from the anchor, additions saturating.
RangeRef spill_area(CellRef anchor, const Array& a);
// The area leaves the grid.
bool spill_off_grid(CellRef anchor, const Array& a);

}  // namespace quorvane::calc
