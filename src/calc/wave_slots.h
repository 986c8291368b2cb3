// WaveSlots: the due cells of a wave, each with its slot, the order they are computed in and the
// rows they stand on by column.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/block_index.h"
#include "calc/graph.h"
#include "calc/key_index.h"
#include "calc/store_cursor.h"
#include "calc/wave_slot.h"
#include "formula/ast.h"
#include "model/workbook.h"

namespace quorvane::calc {

struct WaveScratch;

// Per-cell state, dense by slot; the slots never move once listed. Either the wave's own index
// gives the slots, or (`ids()` set) the slots are the graph's node ids, those of the wave's cells
// listed in `order()` and the others without a tree.
class WaveSlots {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;

  // `scratch`, when given, lends its room while the slots live. `node_formulas`, when given,
  // holds the formula of each node id as the cells hold them.
  WaveSlots(const Workbook& wb, WaveScratch* scratch, NodeFormulas node_formulas)
      : wb_(wb), scratch_(scratch), node_formulas_(node_formulas) {}
  ~WaveSlots();  // gives the room back, its slots as new
  WaveSlots(const WaveSlots&) = delete;
  WaveSlots& operator=(const WaveSlots&) = delete;

  // Lists the formula cells among `cells` (each once) in an index of the wave's own.
  void list(WaveCells cells);
  // Lists `cells` by the graph's node ids when the wave covers a good part of the graph (or the
  // scratch room has a slot per node already), by an index of its own otherwise. `cell_ids`,
  // when given, holds each cell's node id.
  void list(const NodeTable& ids, WaveCells cells, std::span<const std::uint32_t> cell_ids);

  // The slot of a formula cell of this wave, or `none`; `cell`, when given, is the cell stored
  // at `key` (saves looking it up).
  std::uint32_t slot_of(const CellKey& key, const Cell* cell = nullptr) {
    if (!ids_) return index_.find(key);
    const std::uint32_t id = ids_->id_of(key, id_hint_);
    if (id == NodeTable::none) return none;
    if (slots_[id].unresolved()) resolve(id, cell);
    return slots_[id].tree() ? id : none;
  }
  // The node id of a cell (a wave indexed by node id), or NodeTable::none.
  std::uint32_t node_of(const CellKey& key) { return ids_->id_of(key, id_hint_); }
  // Reads the formula of a listed slot from its cell (`cell`, or looked up when null).
  void resolve(std::uint32_t id, const Cell* cell);
  // The node's cell is one the wave computes (a wave indexed by node id).
  bool due_node(std::uint32_t id) {
    if (slots_[id].unresolved()) resolve(id, nullptr);
    return slots_[id].tree() != nullptr;
  }
  WaveSlot& operator[](std::uint32_t slot) { return slots_[slot]; }
  const WaveSlot& operator[](std::uint32_t slot) const { return slots_[slot]; }
  // A computed slot's value: held by slot here, or (values_in_cells) read from its cell.
  const Value& value(std::uint32_t slot) {
    if (stores_.empty()) return values_[slot];
    const CellKey key = key_of(slot);
    const Cell* c = value_cursor_.get(*stores_[key.sheet], key.cell.row, key.cell.col);
    return c ? c->value : no_value_;
  }
  // The value a slot computed, given before the slot is marked done.
  void set_value(std::uint32_t slot, Value&& v) {
    if (!stores_.empty()) {
      const CellKey key = key_of(slot);
      writers_[key.sheet]->put(key.cell.row, key.cell.col, std::move(v));
      return;
    }
    if (values_.size() < slots_.size()) values_.resize(slots_.size());
    values_[slot] = std::move(v);
  }
  // The value moved out, the slot then holding none; only for values held here.
  Value take_value(std::uint32_t slot) { return std::exchange(values_[slot], Value()); }
  // From now on each value computed goes straight into its cell, through `stores` (by sheet, one
  // for each sheet holding a cell of the wave), instead of waiting here for drain(): a full
  // recalculation keeps no value per node. The caller vouches that every band of those stores
  // is held by that store alone, so that a value written is in place at once and no reference
  // into a cell moves; and that no cell's earlier value is read once it is computed (no
  // iteration). Only for a wave indexed by node id.
  void values_in_cells(std::span<CellStore* const> stores);
  bool values_in_cells() const { return !stores_.empty(); }
  [[gnu::always_inline]] CellKey key_of(std::uint32_t slot) const { return ids_ ? ids_->key(slot) : keys_[slot]; }
  // Slots there are room for (a node id's bound, or the wave's own count).
  std::size_t size() const { return slots_.size(); }
  // The node ids, for a wave indexed by node id; null otherwise.
  const NodeTable* ids() const { return ids_; }
  // The listed node ids in the order given (a wave indexed by node id).
  DueOrder order() const { return DueOrder(order_counts_up_ ? nullptr : order_.data(), order_count_); }
  std::size_t due_count() const { return ids_ ? order_count_ : slots_.size(); }
  // The formula the graph was built from for a node, or null when not known.
  const Formula* node_formula(std::uint32_t id) const {
    return id < node_formulas_.size() ? node_formulas_[id].get() : nullptr;
  }
  // The formula of a slot's cell, for its array range, legacy mark and offsets; while the slot
  // is unresolved, the one found ahead of the computation or the node's, else null. A slot
  // holding its node's formula needs no entry of its own, so a full recalculation (every
  // node's formula known) keeps none.
  const Formula* formula(std::uint32_t slot) const {
    if (slot < formulas_.size() && formulas_[slot]) return formulas_[slot];
    return ids_ ? node_formula(slot) : nullptr;
  }
  void set_formula(std::uint32_t slot, const Formula* f) {
    if (ids_ && node_formula(slot) == f && (slot >= formulas_.size() || !formulas_[slot])) return;
    if (slot >= formulas_.size()) formulas_.resize(slots_.size());
    formulas_[slot] = f;
  }
  // The last byte of a slot, on the cache line of its marks.
  const char* slot_end(std::uint32_t id) const { return reinterpret_cast<const char*>(&slots_[id] + 1) - 1; }
  OrderState& ordering() { return ordering_; }
  void note_done() { ++done_count_; }
  void note_undone() { --done_count_; }
  std::size_t done_count() const { return done_count_; }

  // Hands each computed cell and its value to f(key, value) in turn, in the order given,
  // leaving every slot as new; values written into the cells already are not handed again.
  template <class F>
  void drain(F&& f) {
    if (!stores_.empty()) {
      finish_cells();
      return;
    }
    if (ids_) {
      // Slots and keys of a wave over part of the graph lie scattered over tables as large as
      // the graph: they are asked for ahead. The places the values go to are not: a row's cells
      // sit in blocks the store handed out row after row, which the hardware follows on its own.
      constexpr std::size_t slots_ahead = 32;
      const DueOrder order = this->order();
      const std::size_t n = order.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (i + slots_ahead < n) {
          // A slot may straddle two lines: both are asked for.
          const char* slot = reinterpret_cast<const char*>(&slots_[order[i + slots_ahead]]);
          __builtin_prefetch(slot, 1);
          __builtin_prefetch(slot + sizeof(WaveSlot) - 1, 1);
          __builtin_prefetch(ids_->key_place(order[i + slots_ahead]));
        }
        const std::uint32_t id = order[i];
        WaveSlot& st = slots_[id];
        if (st.state() == SlotState::done) {
          // Dropped and built anew in place: an assignment would go out of line through a
          // temporary for every slot.
          f(ids_->key(id), std::move(values_[id]));
          std::destroy_at(&values_[id]);
          std::construct_at(&values_[id]);
        }
        st = WaveSlot{};
        if (id < formulas_.size()) formulas_[id] = nullptr;
      }
      order_.clear();
      order_count_ = 0;
      return;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].state() == SlotState::done) f(keys_[i], std::move(values_[i]));
  }

  // False when the cell is known to be none the wave computes (its column's due rows lack it),
  // which spares looking its node up.
  bool may_be_due(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
    if (!ids_) return true;
    // Reads come in runs down the same column: its rows are looked up once per run.
    if (!due_column_.known || due_column_.sheet != sheet || due_column_.col != col)
      due_column_ = DueColumn{sheet, col, due_rows_in(sheet, col), true};
    const std::vector<std::uint32_t>* rows = due_column_.rows;
    if (!rows) return true;
    if (rows->empty() || row < rows->front() || row > rows->back()) return false;
    return std::binary_search(rows->begin(), rows->end(), row);
  }
  // The rows of the wave's cells in one column, ascending, for a wave indexed by node id over a
  // part of the graph (null otherwise): a long column read whole then tells the cells the wave
  // computes from those it reads as stored without looking each one up. Listed on the first ask
  // (every column at once from the third column asked about on).
  const std::vector<std::uint32_t>* due_rows_in(std::size_t sheet, std::uint32_t col);

 private:
  // The tree a formula is computed from: its shape's, read with its offset, or one parsed now
  // from its text and kept for the wave; null when the text does not parse.
  const Expr* tree_of(const Formula& formula);
  void reserve(std::size_t count);
  // Lists the cell when it holds a formula whose tree is known (once).
  void add_cell(const CellKey& key);
  // The end of a wave writing into the cells: the writers hand in their last values and every
  // slot is as new.
  void finish_cells();

  const Workbook& wb_;
  WaveScratch* scratch_;  // given back its room when the slots end
  NodeFormulas node_formulas_;  // by node id, when known
  StoreCursor cursor_;  // the cells looked up lately
  const NodeTable* ids_ = nullptr;
  // The node blocks the wave's reads found last: cells read near each other (a column read
  // down) are found without hashing.
  BlockIndex::Hint id_hint_;
  WaveVector<std::uint32_t> order_;  // unused while the order counts up
  std::size_t order_count_ = 0;
  bool order_counts_up_ = false;  // the listed ids are 0..order_count_-1 in turn
  KeyIndex index_;
  std::vector<CellKey> keys_;
  WaveVector<WaveSlot> slots_;
  // The computed values by slot, unless they go into the cells (then empty); sized at the first.
  WaveVector<Value> values_;
  // The stores taking the values, by sheet (empty while the values are held here), a writer for
  // each, and the cells read back lately.
  std::vector<CellStore*> stores_;
  std::vector<std::unique_ptr<CellStore::ValueWriter>> writers_;
  StoreCursor value_cursor_;
  static inline const Value no_value_{};
  // By slot, where a slot's formula is not its node's (empty while none is): every slot of a
  // wave with its own index, the cells resolved by a wave over node ids whose formulas the
  // graph does not list.
  WaveVector<const Formula*> formulas_;
  std::size_t done_count_ = 0;  // slots computed
  std::vector<std::shared_ptr<const Expr>> parsed_now_;  // trees not kept by their cells
  // The orderings' visit numbers by slot and their working lists (kept with the slots in the
  // scratch room from wave to wave).
  OrderState ordering_;
  // The wave's cells as given (in key order), while a wave is indexed by node id: the owner keeps
  // them alive while the slots live, and they are read in turn where the node keys lie scattered.
  WaveCells wave_cells_;
  struct DueColumn {
    std::size_t sheet = 0;
    std::uint32_t col = 0;
    const std::vector<std::uint32_t>* rows = nullptr;  // null: not known
    bool known = false;
  };
  DueColumn due_column_;  // the column may_be_due looked at last
  bool due_rows_listed_ = false;  // every column's
  std::unordered_map<SheetCol, std::vector<std::uint32_t>, FxHash> due_rows_;
};

}  // namespace quorvane::calc
