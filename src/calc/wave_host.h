// WaveHost: the evaluator's host for one wave of a recalculation run; computes due formula
// cells on demand, detects circles and decides whether array results can spill.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calc/block_index.h"
#include "calc/calc_state.h"
#include "calc/graph.h"
#include "calc/host.h"
#include "calc/key_index.h"
#include "calc/wave_memory.h"
#include "calc/quick_form.h"
#include "calc/sizes.h"
#include "calc/store_cursor.h"
#include "formula/ast.h"
#include "model/workbook.h"

namespace quorvane::calc {

// The formula cells a wave computes, with their parsed trees.
using FormulaMap = KeyMap<std::shared_ptr<const Expr>>;

// A formula cell of a wave: still to compute, in progress (its computation has begun and not
// ended) or computed.
enum class SlotState : std::uint8_t { pending, busy, done };
// One formula cell's state; a large wave has one per graph node, so it is kept to a value and
// two pointers, the marks riding in the low bits of the tree's (nodes are aligned to 8 bytes).
class WaveSlot {
 public:
  static WaveSlot of(const Expr* tree, const Formula* formula) {
    WaveSlot s;
    s.set_tree(tree);
    s.formula = formula;
    return s;
  }
  const Expr* tree() const { return reinterpret_cast<const Expr*>(bits_ & ~mark_bits); }
  void set_tree(const Expr* tree) { bits_ = reinterpret_cast<std::uintptr_t>(tree) | (bits_ & mark_bits); }
  SlotState state() const { return static_cast<SlotState>(bits_ & state_bits); }
  void set_state(SlotState s) { bits_ = (bits_ & ~state_bits) | static_cast<std::uintptr_t>(s); }
  // Listed in a wave indexed by node id and not looked up yet: the cell's formula is read when
  // the slot is first reached, so a wave reads each cell's row once, where it computes it.
  bool unresolved() const { return (bits_ & unresolved_bit) != 0; }
  void set_unresolved(bool on) { bits_ = on ? bits_ | unresolved_bit : bits_ & ~unresolved_bit; }

  // The cell's, for its array range and legacy mark; while unresolved, the formula found ahead
  // of the computation when one was (the cell holds it), else null.
  const Formula* formula = nullptr;
  Value value;

 private:
  static constexpr std::uintptr_t state_bits = 3, unresolved_bit = 4, mark_bits = 7;
  static_assert(alignof(Expr) >= 8);
  std::uintptr_t bits_ = 0;  // the tree (null: no formula), the state and the unresolved mark
};

// The wave's per-node arrays; large ones sit on huge pages.
template <class T>
using WaveVector = std::vector<T, WaveAllocator<T>>;

// The working lists of an ordering of pending cells.
struct OrderLists {
  struct Visit {
    std::uint32_t slot;
    std::uint32_t low;
    bool open;  // still on the component stack
  };
  struct Frame {
    std::uint32_t node;
    std::size_t next, end;  // its next reference in `edges` and the end of its references
  };
  WaveVector<Visit> visits;  // by visit number
  WaveVector<std::uint32_t> component;
  WaveVector<Frame> frames;
  WaveVector<std::uint32_t> edges;
  WaveVector<std::uint32_t> run;  // a straight run's cells, root excluded
};

// The orderings' visit numbers by slot, valid where the round mark is the current round, and
// the lists the outermost ordering works on.
struct OrderState {
  struct Mark {
    std::uint32_t round;
    std::uint32_t number;
  };
  WaveVector<Mark> visits;  // by slot; the two side by side, so a cell reached costs one miss
  std::uint32_t round = 0;
  OrderLists lists;
};

// Room a recalculation keeps from one wave to the next, so that a large wave keeping its state
// by node id does not map and zero fresh memory each time. A host takes it while it lives and
// gives its slots back as new (only those it used are cleared).
struct WaveScratch {
  WaveVector<WaveSlot> slots;
  WaveVector<std::uint32_t> order;
  OrderState ordering;
  // Arrays of large searched areas (nothing spilled there), cached from one wave to the next with
  // the indexes the criteria and lookups built on them: an edit elsewhere then neither copies
  // such an area again nor indexes it anew. Only the bands the store changed since are read
  // again; a column of formulas gets the values of the wave's due cells put in.
  struct CachedArea {
    std::size_t sheet;
    RangeRef area;
    std::shared_ptr<const Array> array;
    bool formulas = false;  // a cell of the area held a formula when its band was read
    // The stamps of the bands the area spans (0: none stored), taken when the store held
    // exactly the array's values; empty while not known (every band is read again).
    std::vector<std::uint64_t> stamps;
  };
  std::vector<CachedArea> cached_areas;
  // The quick arithmetic of formulas computed by waves that keep it, by node id.
  QuickForms quick_forms;
};

class WaveHost final : public Host {
 public:
  // A cell reached this many levels deeper than the last ordering has its pending precedents
  // computed first, in an order taken from their references, so a long chain is computed from
  // its far end instead of by nesting further.
  static constexpr std::size_t order_depth = 1'000;
  // Nesting the ordering cannot flatten (inside a circle, or through references only known
  // when evaluated) counts as a circle beyond this many cells in progress, which bounds memory.
  static constexpr std::size_t max_nesting = 20'000;

  // `formulas` and `rng_state` must outlive the host; the random state advances in place.
  WaveHost(const Workbook& wb, const FormulaMap& formulas, std::uint64_t& rng_state, double now);
  // The wave computes the formula cells among `cells` (each once), with the trees the cells
  // hold; the workbook's formulas must not change while the host lives.
  WaveHost(const Workbook& wb, std::span<const CellKey> cells, std::uint64_t& rng_state, double now);
  // The same with the graph known: `graph` is set, and a wave over a good part of the graph
  // keeps its per-cell state by node id. The graph must not change while the host lives.
  // `node_formulas`, when given, holds the formula of each node id as the cells held them when
  // the graph was built (and still hold them): a cell's formula is then taken from there
  // instead of being looked up in the store.
  // `cell_ids`, when given, holds the node id of each cell (saves looking them up).
  WaveHost(const Workbook& wb, const Graph& graph, std::span<const CellKey> cells, std::uint64_t& rng_state,
           double now, WaveScratch* scratch = nullptr, std::span<const Formula* const> node_formulas = {},
           std::span<const std::uint32_t> cell_ids = {});
  ~WaveHost() override;
  WaveHost(const WaveHost&) = delete;
  WaveHost& operator=(const WaveHost&) = delete;

  // The cell's value, computing it first when it is due.
  Value compute(const CellKey& key);
  // Computes every due cell, in the order of the cells the host was given (as compute() of
  // each in turn would, without looking the cells up).
  void compute_due();
  // How many formula cells have a computed value.
  std::size_t computed_count() const;
  // Moves the computed values out, in the order of the cells given (the host keeps none and
  // computes nothing more).
  void take_values(std::vector<std::pair<CellKey, Value>>& out);
  // The same, handing each computed cell and its value to f(key, value) in turn.
  template <class F>
  void drain_values(F&& f) {
    if (ids_) {
      // Slots and keys of a wave over part of the graph lie scattered over tables as large as
      // the graph: they are asked for ahead. The places the values go to are not: a row's cells
      // sit in blocks the store handed out row after row, which the hardware follows on its own.
      constexpr std::size_t slots_ahead = 32;
      const std::size_t n = order_.size();
      // Each slot is left as new on the way, while it is at hand.
      for (std::size_t i = 0; i < n; ++i) {
        if (i + slots_ahead < n) {
          // A slot may straddle two lines: both are asked for.
          const char* slot = reinterpret_cast<const char*>(&slots_[order_[i + slots_ahead]]);
          __builtin_prefetch(slot, 1);
          __builtin_prefetch(slot + sizeof(Slot) - 1, 1);
          __builtin_prefetch(&ids_->key(order_[i + slots_ahead]));
        }
        const std::uint32_t id = order_[i];
        Slot& st = slots_[id];
        if (st.state() == State::done) f(ids_->key(id), std::move(st.value));
        // Dropped and built anew in place: an assignment would go out of line through a
        // temporary for every slot.
        std::destroy_at(&st);
        std::construct_at(&st);
      }
      order_.clear();
      return;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].state() == State::done) f(keys_[i], std::move(slots_[i].value));
  }
  // Further iteration passes over the cells that depend on a circle, until the circle settles or the
  // pass count runs out; `seeds` in sorted order. Answers the passes done, the first included.
  std::uint64_t iterate_loops(std::span<const CellKey> seeds, const CalcSettings& settings);
  // Set by iterate_loops when it ended at the pass cap for a large circle (below the workbook's
  // own maximum) before the values settled.
  bool iteration_capped = false;

  const Workbook& workbook() const override { return wb_; }
  std::optional<std::size_t> sheet_index(std::string_view name) override;
  Value cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) override;
  double now_serial() override { return now; }
  double random() override;
  std::optional<RangeRef> spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) override;
  std::vector<Value> range_values(std::size_t sheet, const RangeRef& area) override;
  Value range_array(std::size_t sheet, const RangeRef& area) override;
  Value searched_range_array(std::size_t sheet, const RangeRef& area) override;
  std::shared_ptr<const Array> plain_area(std::size_t sheet, const RangeRef& area) override;
  std::optional<RangeRef> used_range(std::size_t sheet) override;
  bool visit_range(std::size_t sheet, const RangeRef& area, const RangeVisitor& visitor) override;

  // The references of the formulas, when known; otherwise each formula's tree is read.
  const Graph* graph = nullptr;
  // Straight-line arithmetic goes around the evaluator (see quick_number); off, every formula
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
  using State = SlotState;
  using Slot = WaveSlot;

  static constexpr std::uint32_t none_slot = KeyIndex::none;
  // The slot of a formula cell of this wave, or `none_slot`; `cell`, when given, is the cell
  // stored at `key` (saves looking it up).
  std::uint32_t slot_of(const CellKey& key, const Cell* cell = nullptr) {
    if (!ids_) return index_.find(key);
    const std::uint32_t id = ids_->id_of(key, id_hint_);
    if (id == NodeTable::none) return none_slot;
    if (slots_[id].unresolved()) resolve(id, cell);
    return slots_[id].tree() ? id : none_slot;
  }
  // Reads the formula of a listed slot from its cell (`cell`, or looked up when null).
  void resolve(std::uint32_t id, const Cell* cell);
  // The tree a formula is computed from: its shape's, read with its offset, or one parsed now
  // from its text and kept for the wave; null when the text does not parse.
  const Expr* tree_of(const Formula& formula);
  const CellKey& key_of(std::uint32_t slot) const { return ids_ ? ids_->key(slot) : keys_[slot]; }
  void add_cell(const CellKey& key);
  void add_formula(const CellKey& key, const Expr* tree, const Formula* formula);
  Value compute_slot(std::uint32_t slot);
  // Computes a pending slot that may be entered now (not in progress, nesting allowed).
  void evaluate_slot(std::uint32_t slot);
  // Asks memory for what computing the slots after `i` of `due` (slots in the order they are
  // computed) will read, a stage at a time; only for slots indexed by node id.
  void fetch_ahead(std::span<const std::uint32_t> due, std::size_t i);
  // The ordering's quick case: from `root`, each cell has exactly one pending precedent until
  // one has none. Computes that run from its far end and answers true; answers false (nothing
  // computed, the marks of `round` used) at a cell with several pending precedents or one met
  // before on the run (a circle), which the general ordering then takes.
  bool compute_straight_run(std::uint32_t root, std::uint32_t round, OrderLists& lists);
  // Straight-line arithmetic (+, -, * and / over numbers written in the formula and single
  // cells of its own sheet, in parentheses or not, and ROUND of such) computed without the
  // evaluator: true with the result when every operand and step gives a finite number, as the
  // evaluator would give it. False as soon as anything else comes up, before any step the evaluator would take
  // differently: a cell in progress or over the nesting bound is not entered, so the evaluator,
  // run instead, meets the circle once. Operands are read left to right, precedents computed
  // as the evaluator computes them.
  bool quick_number(const Expr& e, std::int32_t row_offset, std::int32_t col_offset, std::size_t sheet, int depth,
                    double& out);
  // A call quick_number can take (ROUND over two numbers), computed as the function computes
  // it, its arguments read in order.
  bool quick_call(const Expr::Func& f, std::int32_t row_offset, std::int32_t col_offset, std::size_t sheet, int depth,
                  double& out);
  // quick_number through the slot's cached form (worked out now when it has none that fits);
  // `formula` is the slot's, whose shape tree is the slot's tree, and `at` its cell.
  bool quick_form_number(std::uint32_t slot, const Formula& formula, const CellKey& at, double& out);
  bool run_quick_form(const QuickProgram& program, const CellKey& at, double& out);
  // Computes a listed slot not reached yet whose cell holds the formula its cached form was made
  // from, as evaluate_slot would (the quick path first), reading neither the formula nor its
  // tree unless the quick path gives up; false (nothing done) for any other slot. Only where
  // evaluate_slot may run at once, outside a circle's iteration.
  bool compute_cached(std::uint32_t slot);
  // evaluate_slot past its quick path, the slot in progress (`touched_before` as it began).
  void evaluate_in_progress(std::uint32_t slot, const CellKey& key, bool touched_before);
  bool caches_quick_forms() const { return cache_quick_forms && ids_ && scratch_; }
  // The number a single cell holds or computes to, for quick_number; `found`, when given, is
  // set to the cell's slot when it has one in this wave.
  bool quick_cell(std::size_t sheet, std::uint32_t row, std::uint32_t col, double& out, std::uint32_t* found = nullptr);
  // The node's cell is one the wave computes (a wave indexed by node id).
  bool due_node(std::uint32_t id) {
    if (slots_[id].unresolved()) resolve(id, nullptr);
    return slots_[id].tree() != nullptr;
  }
  // quick_cell for a cell with a slot: its number, computed first when pending.
  bool quick_slot_number(std::uint32_t slot, double& out);
  // False when the cell is known to be none the wave computes (its column's due rows lack it),
  // which spares looking its node up.
  bool may_be_due(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
    if (!ids_) return true;
    // Reads come in runs down the same column: its rows are looked up once per run.
    if (!due_column_.known || due_column_.sheet != sheet || due_column_.col != col) learn_due_column(sheet, col);
    const std::vector<std::uint32_t>* rows = due_column_.rows;
    if (!rows) return true;
    if (rows->empty() || row < rows->front() || row > rows->back()) return false;
    return std::binary_search(rows->begin(), rows->end(), row);
  }
  void learn_due_column(std::size_t sheet, std::uint32_t col);
  struct DueColumn {
    std::size_t sheet = 0;
    std::uint32_t col = 0;
    const std::vector<std::uint32_t>* rows = nullptr;  // null: not known
    bool known = false;
  };
  DueColumn due_column_;  // the column may_be_due looked at last
  // Cells computed lately from cached forms with their slots, by a hash of the cell: a running
  // figure reads the one computed just before it, found here without a lookup.
  struct RecentSlot {
    std::size_t sheet = 0;
    std::uint32_t row = 0, col = 0;
    std::uint32_t slot = none_slot;
  };
  std::array<RecentSlot, 4> recent_slots_{};
  static std::size_t recent_place(std::uint32_t row, std::uint32_t col) { return (row * 2 + col) & 3; }
  void note_recent_slot(const CellKey& key, std::uint32_t slot) {
    recent_slots_[recent_place(key.cell.row, key.cell.col)] = RecentSlot{key.sheet, key.cell.row, key.cell.col, slot};
  }
  std::uint32_t recent_slot(std::size_t sheet, std::uint32_t row, std::uint32_t col) const {
    const RecentSlot& r = recent_slots_[recent_place(row, col)];
    return r.row == row && r.col == col && r.sheet == sheet ? r.slot : none_slot;
  }

  // An area read as an array more than once in a wave is built once and shared, unless a
  // circle was met while building it (a cell in progress read as #CIRC!), the spills changed
  // since, or the wave iterates. The first read only counts, so the many distinct areas of a
  // running total cost no copies kept.
  struct AreaKey {
    std::size_t sheet;
    RangeRef area;
    friend bool operator==(const AreaKey&, const AreaKey&) = default;
  };
  struct AreaKeyHash {
    std::size_t operator()(const AreaKey& k) const {
      FxHasher h;
      h.feed(k.sheet);
      h.feed(std::uint64_t(k.area.start.row) << 32 | k.area.start.col);
      h.feed(std::uint64_t(k.area.end.row) << 32 | k.area.end.col);
      return static_cast<std::size_t>(h.state);
    }
  };
  struct SharedArea {
    std::uint32_t reads = 0;
    std::uint64_t spills_version = 0;
    std::shared_ptr<const Array> array;
  };
  // Cells held by shared arrays at most, which bounds the memory they keep.
  static constexpr std::uint64_t max_shared_cells = 4'000'000;
  // A searched area this large is cached from its first read, while the shared arrays hold fewer
  // cells than the second bound: its index then serves the second call, and a range that a
  // summary searches once per key is not copied twice.
  static constexpr std::uint64_t min_searched_cached_cells = large_wave_cells;
  static constexpr std::uint64_t max_searched_cached_cells = 1'000'000;
  bool keep_first_read_ = false;  // set for the one range_array call searched_range_array makes
  const Sheet* sheet_at(std::size_t index) const {
    return index < wb_.sheets.size() ? wb_.sheets[index].get() : nullptr;
  }
  Value stored_value(const CellKey& key) const;
  // The block of values a formula cell that keeps its saved value keeps with it: its array
  // formula's block, or the area it spilled before; none for a single cell.
  std::optional<RangeRef> saved_block(const CellKey& key, const Formula* formula) const;
  Value saved_in_block(const CellKey& anchor, CellRef at) const;
  Value circle(const CellKey& key);
  // Computes the pending formula cells `key` depends on, in an order where each one's pending
  // precedents come first; a group of cells reading each other is entered where a plain
  // on-demand computation would enter it. `key` itself, and its own group, are left.
  void compute_precedents_first(const CellKey& key);
  // A formula cell of this wave that is neither computed nor in progress.
  bool pending(const CellKey& key);
  // Appends the slots of the pending formula cells the formula of slot `of` refers to, in
  // reference order.
  void append_pending_precedents(std::uint32_t of, WaveVector<std::uint32_t>& out);
  bool spill_blocked(const CellKey& key, const Array& a);
  // The area's array as range_values would read it, cached in the scratch room from wave to wave,
  // when no spill or block in progress reaches it and it holds plain values only, or (with
  // `formulas`) a column whose due cells the wave lists; null otherwise.
  std::shared_ptr<const Array> cached_array(std::size_t sheet, const RangeRef& area, bool formulas);
  // The cached areas this wave read. Their bands' stamps are taken when the host ends, after the
  // wave's values went into the store: only then does the store hold what the arrays hold.
  struct CachedReads {
    struct Read {
      std::size_t sheet;
      RangeRef area;
      const Array* array;
      std::vector<CellRef> computed;  // its due cells, whose values the store must now hold
    };
    const Workbook* wb = nullptr;
    WaveScratch* scratch = nullptr;
    std::vector<Read> reads;
    CachedReads() = default;
    CachedReads(const CachedReads&) = delete;
    CachedReads& operator=(const CachedReads&) = delete;
    ~CachedReads();
  };
  CachedReads cached_reads_;

  const Workbook& wb_;
  // The sheets named by the wave's formulas, as written there: a few names read over and over.
  std::vector<std::pair<std::string, std::optional<std::size_t>>> sheet_names_;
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
  // The trees each stage of fetch_ahead asked for lately. A column of formulas shares one tree,
  // which stays in the cache while the column is computed: it is asked for once, not once per
  // cell. Trees of their own (one per cell) are never seen twice and are always asked for.
  class RecentTrees {
   public:
    // Whether `tree` was noted lately; notes it.
    bool seen(const Expr* tree) {
      const auto a = reinterpret_cast<std::uintptr_t>(tree);
      const Expr*& at = trees_[(a >> 4 ^ a >> 11) & (trees_.size() - 1)];
      if (at == tree) return true;
      at = tree;
      return false;
    }

   private:
    std::array<const Expr*, 32> trees_{};
  };
  std::array<RecentTrees, 3> warm_trees_;  // the root, children and grandchildren stages
  // Every due cell holds a formula in the workbook (the wave was built from its cells), so a
  // cell without one is read from the store without a slot lookup.
  bool due_cells_hold_formulas_ = true;
  // Per-cell state, dense by slot; the slots never move once the host is built. Either the
  // wave's own index gives the slots, or (`ids_` set) the slots are the graph's node ids, those
  // of the wave's cells listed in `order_` and the others without a tree.
  const NodeTable* ids_ = nullptr;
  // The node blocks the wave's reads found last: cells read near each other (a column read
  // down) are found without hashing.
  BlockIndex::Hint id_hint_;
  WaveScratch* scratch_ = nullptr;  // given back its room when the host ends
  std::span<const Formula* const> node_formulas_;  // by node id, when known
  WaveVector<std::uint32_t> order_;
  KeyIndex index_;
  std::vector<CellKey> keys_;
  WaveVector<Slot> slots_;
  std::size_t done_count_ = 0;  // slots computed
  std::vector<std::shared_ptr<const Expr>> parsed_now_;  // trees not kept by their cells
  std::size_t order_floor_ = 0;  // the nesting at which the innermost ordering runs
  // The orderings' visit numbers by slot and their working lists (kept with the slots in the
  // scratch room from wave to wave).
  OrderState ordering_;
  bool order_lists_busy_ = false;
  std::unordered_map<AreaKey, SharedArea, AreaKeyHash> shared_areas_;
  // plain_area's answers, each valid while the spills stay as they were (null: not plain, or
  // asked once only).
  struct PlainRead {
    bool asked = false;  // asked a second time: `array` answers
    std::uint64_t spills_version = 0;
    std::shared_ptr<const Array> array;
  };
  std::unordered_map<AreaKey, PlainRead, AreaKeyHash> plain_reads_;
  std::uint64_t plain_read_cells_ = 0;  // held by plain_reads_, at most max_shared_cells
  std::uint64_t shared_cells_ = 0;
  std::uint64_t spills_version_ = 0;  // bumped whenever `spills` changes during the wave
  // Circles met so far in the wave: a read that met one while computing its cells is not cached.
  std::uint64_t circles_met_ = 0;
  // Array formulas in progress with their blocks: a cell of such a block read before the block
  // is computed closes a circle through the anchor (usually empty, at most the nesting deep).
  std::vector<std::pair<CellKey, RangeRef>> busy_blocks_;
  // The anchor whose block in progress holds the cell, if any.
  const CellKey* busy_block_at(std::size_t sheet, CellRef at) const;

  // The rows of the wave's cells in one column, ascending, for a wave indexed by node id over a
  // part of the graph (null otherwise, or when the wave has none there): a long column read
  // whole (a criteria function's sums) then tells the cells the wave computes from those it
  // reads as stored without looking each one up. Listed on the first ask (every column at once
  // from the third column asked about on).
  const std::vector<std::uint32_t>* due_rows_in(std::size_t sheet, std::uint32_t col);
  bool due_rows_listed_ = false;  // every column's
  // The wave's cells as given (in key order), while a wave is indexed by node id: the owner keeps
  // them alive while the host lives, and they are read in turn where the node keys lie scattered.
  std::span<const CellKey> wave_cells_;
  // The last byte of a slot, on the cache line of its marks.
  const char* slot_end(std::uint32_t id) const { return reinterpret_cast<const char*>(&slots_[id] + 1) - 1; }
  std::unordered_map<SheetCol, std::vector<std::uint32_t>, FxHash> due_rows_;
};

// A formula's result as its cell keeps it: Empty becomes 0, and so do Empty elements of an
// array, unless the formula's top node is a GROUPBY or PIVOTBY call.
Value normalize_result(Value v, const Expr& tree);

// The area an array of that shape covers from the anchor, additions saturating.
RangeRef spill_area(CellRef anchor, const Array& a);
// The area leaves the grid.
bool spill_off_grid(CellRef anchor, const Array& a);

}  // namespace quorvane::calc
