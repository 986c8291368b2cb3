// Graph: every formula cell's precedent areas, indexed so that the formulas reading a cell or
// an area are found fast; with the cell key and the hash used across the calculation engine.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "calc/block_index.h"
#include "calc/cell_key.h"
#include "calc/graph_intervals.h"
#include "calc/key_index.h"
#include "calc/host.h"
#include "core/platform/memory.h"
#include "core/cell_ref.h"

namespace quorvane {
struct Formula;
struct Workbook;
}  // namespace quorvane

namespace quorvane::calc {

// The formulas naming one cell, by node id, in 16 bytes: up to three inline (most cells have
// one to three readers), then a list in order while there are few more, a hash set beyond that.
class LinkSet {
 public:
  static constexpr std::size_t inline_limit = 3;
  static constexpr std::size_t small_limit = 8;

  LinkSet() = default;
  LinkSet(const LinkSet& o);
  LinkSet(LinkSet&& o) noexcept : w_(o.w_) { o.w_ = {}; }
  LinkSet& operator=(const LinkSet& o) {
    if (this != &o) *this = LinkSet(o);
    return *this;
  }
  LinkSet& operator=(LinkSet&& o) noexcept {
    if (this != &o) {
      release();
      w_ = o.w_;
      o.w_ = {};
    }
    return *this;
  }
  ~LinkSet() { release(); }

  [[gnu::always_inline]] void insert(std::uint32_t id) {
    // Most cells are named by one formula, or a few: those stay inline with no call out of line.
    const std::uint32_t n = w_[3];
    if (n < inline_limit) {
      for (std::uint32_t i = 0; i < n; ++i)
        if (w_[i] == id) return;
      w_[n] = id;
      w_[3] = n + 1;
      return;
    }
    insert_more(id);
  }
  void erase(std::uint32_t id);
  bool empty() const { return size() == 0; }
  std::size_t size() const {
    if (!spilled()) return w_[3];
    const More* m = more();
    return m->big ? m->big->size() : m->list.size();
  }
  // f(id) for every reader.
  template <class F>
  void for_each(F&& f) const {
    if (!spilled()) {
      for (std::uint32_t i = 0; i < w_[3]; ++i) f(w_[i]);
      return;
    }
    const More* m = more();
    if (m->big) {
      for (std::uint32_t id : *m->big) f(id);
      return;
    }
    for (std::uint32_t id : m->list) f(id);
  }

 private:
  struct More {
    std::vector<std::uint32_t> list;  // every reader in order, while there are few
    std::unique_ptr<std::unordered_set<std::uint32_t>> big;  // every reader, once there are many
  };
  static constexpr std::uint32_t spilled_mark = 0xFFFFFFFFu;

  void insert_more(std::uint32_t id);

  // Inline: w_[0..w_[3]) are the readers. Spilled: w_[0..1] hold the More, w_[3] the mark.
  bool spilled() const { return w_[3] == spilled_mark; }
  More* more() const {
    More* m;
    std::memcpy(&m, w_.data(), sizeof m);
    return m;
  }
  void spill(More* m) {
    std::memcpy(w_.data(), &m, sizeof m);
    w_[3] = spilled_mark;
  }
  void release() {
    if (spilled()) delete more();
    w_ = {};
  }

  std::array<std::uint32_t, 4> w_{};
};

// What a formula cell depends on: its precedent areas as found, and the volatile mark.
struct Node {
  std::vector<Area> areas;
  bool volatile_ = false;
};

// A node's area in 12 bytes: rows in 20 bits, columns in 14 (split 12 + 2), the sheet in 28.
// Every area of the grid fits; one that does not (a sheet index past 2^28 - 2, a row or column
// past the grid) is kept whole in a side list, the packed entry holding its place there.
class PackedArea {
 public:
  // The packed form, or none when the area needs the side list.
  static bool fits(const Area& a) {
    return a.first_row <= row_mask && a.last_row <= row_mask && a.first_col <= col_mask && a.last_col <= col_mask &&
           a.sheet < side_mark;
  }
  static PackedArea of(const Area& a) {
    PackedArea p;
    p.w_[0] = a.first_row | (a.first_col & low_cols) << row_bits;
    p.w_[1] = a.last_row | (a.last_col & low_cols) << row_bits;
    p.w_[2] = static_cast<std::uint32_t>(a.sheet) | (a.first_col >> low_col_bits) << sheet_bits |
              (a.last_col >> low_col_bits) << (sheet_bits + 2);
    return p;
  }
  static PackedArea side(std::uint32_t at) {
    PackedArea p;
    p.w_[0] = at;
    p.w_[2] = side_mark;
    return p;
  }
  bool in_side() const { return w_[2] == side_mark; }
  std::uint32_t side_at() const { return w_[0]; }
  Area area() const {
    return Area{w_[0] & row_mask, (w_[0] >> row_bits) | ((w_[2] >> sheet_bits) & 3) << low_col_bits, w_[1] & row_mask,
                (w_[1] >> row_bits) | (w_[2] >> (sheet_bits + 2)) << low_col_bits, w_[2] & sheet_mask};
  }

 private:
  static constexpr unsigned row_bits = 20, low_col_bits = 12, sheet_bits = 28;
  static constexpr std::uint32_t row_mask = (1u << row_bits) - 1;
  static constexpr std::uint32_t col_mask = (1u << (low_col_bits + 2)) - 1;
  static constexpr std::uint32_t low_cols = (1u << low_col_bits) - 1;
  static constexpr std::uint32_t sheet_mask = (1u << sheet_bits) - 1;
  static constexpr std::uint32_t side_mark = sheet_mask;  // a sheet field no fitting area has, high bits clear
  std::array<std::uint32_t, 3> w_{};
};
static_assert(sizeof(PackedArea) == 12);

// A node's areas as stored, read back one Area at a time.
class NodeAreas {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Area;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Area;
    iterator() = default;
    iterator(const PackedArea* at, const std::vector<Area>* side) : at_(at), side_(side) {}
    Area operator*() const { return at_->in_side() ? (*side_)[at_->side_at()] : at_->area(); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const PackedArea* at_ = nullptr;
    const std::vector<Area>* side_ = nullptr;
  };

  NodeAreas(std::span<const PackedArea> packed, const std::vector<Area>& side) : packed_(packed), side_(&side) {}
  iterator begin() const { return iterator(packed_.data(), side_); }
  iterator end() const { return iterator(packed_.data() + packed_.size(), side_); }
  std::size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  Area operator[](std::size_t i) const { return *iterator(packed_.data() + i, side_); }

 private:
  std::span<const PackedArea> packed_;
  const std::vector<Area>* side_;
};

// The formula cells of the graph, each under a dense id that stays with its cell while the
// node lives (freed ids are reused), so per-cell state of a wave can live in plain vectors.
// The areas of every node share one pool.
class NodeTable {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.size() == 0; }
  bool contains(const CellKey& k) const { return index_.find(k) != none; }
  // The id of the cell's node, or `none`.
  std::uint32_t id_of(const CellKey& k) const { return index_.find(k); }
  std::uint32_t id_of(const CellKey& k, BlockIndex::Hint& hint) const { return index_.find(k, hint); }
  // Every id is below this bound; `live` tells which ones have a node.
  std::uint32_t id_bound() const { return static_cast<std::uint32_t>(keys_.size()); }
  bool live(std::uint32_t id) const { return meta_[id].live != 0; }
  const CellKey& key(std::uint32_t id) const { return keys_[id]; }
  bool is_volatile(std::uint32_t id) const { return meta_[id].volatile_ != 0; }
  NodeAreas areas(std::uint32_t id) const {
    return NodeAreas(std::span<const PackedArea>(pool_.data() + meta_[id].offset, meta_[id].count), side_areas_);
  }
  // Every id below the bound has a node (none was freed since the last fill).
  bool dense() const { return free_.empty(); }
  // Every id's key, by id; a cell for each id only while `dense`.
  std::span<const CellKey> keys() const { return keys_; }
  // The cells with a node, in id order.
  template <class F>
  void for_each_key(F&& f) const {
    for (std::uint32_t id = 0; id < id_bound(); ++id)
      if (meta_[id].live) f(keys_[id]);
  }

  // Room for `count` nodes with `areas` areas in all.
  void reserve(std::size_t count, std::size_t areas);
  // Room for about `count` more nodes of one area each, beside those there are.
  void reserve_more(std::size_t count) {
    // At least doubling, so that edits each asking for a little more room copy the tables a
    // few times in all, not once each.
    const std::size_t ids = id_bound() + count, areas = pool_.size() + count;
    if (ids > keys_.capacity()) {
      const std::size_t room = std::max(ids, 2 * keys_.capacity());
      index_.reserve(room);
      keys_.reserve(room);
      meta_.reserve(room);
    }
    if (areas > pool_.capacity()) pool_.reserve(std::max(areas, 2 * pool_.capacity()));
  }
  void clear();
  // Makes the node of `key` (which must have none); answers its id.
  std::uint32_t put(const CellKey& key, std::span<const Area> areas, bool volatile_) {
    return free_.empty() ? append(key, areas, volatile_) : reuse(key, areas, volatile_);
  }
  // Forgets the node of `key`; answers whether there was one.
  bool erase(const CellKey& key);

 private:
  // 8 bytes a node: the flags ride in the count's top bits (a formula's text bounds its areas
  // far below 2^30).
  struct Meta {
    std::uint32_t offset = 0;
    std::uint32_t count : 30 = 0;
    std::uint32_t live : 1 = 0;
    std::uint32_t volatile_ : 1 = 0;

    static Meta of(std::size_t offset, std::size_t count, bool volatile_) {
      Meta m;
      m.offset = static_cast<std::uint32_t>(offset);
      m.count = static_cast<std::uint32_t>(count);
      m.live = 1;
      m.volatile_ = volatile_ ? 1 : 0;
      return m;
    }
  };
  static_assert(sizeof(Meta) == 8);
  // put under a fresh id, the next one past every id dealt.
  [[gnu::always_inline]] std::uint32_t append(const CellKey& key, std::span<const Area> areas, bool volatile_) {
    const auto id = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back(key);
    meta_.push_back(Meta::of(pool_.size(), areas.size(), volatile_));
    index_.insert(key, id);
    pool_areas(areas);
    return id;
  }
  // Most nodes have one to three areas: appended one by one, with no call out of line.
  [[gnu::always_inline]] void pool_areas(std::span<const Area> areas) {
    for (const Area& a : areas) {
      if (PackedArea::fits(a)) [[likely]] {
        pool_.push_back(PackedArea::of(a));
      } else {
        pool_.push_back(PackedArea::side(static_cast<std::uint32_t>(side_areas_.size())));
        side_areas_.push_back(a);
      }
    }
  }
  // put under an id given back by an erased node.
  std::uint32_t reuse(const CellKey& key, std::span<const Area> areas, bool volatile_);
  void compact();

  BlockIndex index_;
  platform::HugeTable<CellKey> keys_;
  platform::HugeTable<Meta> meta_;
  std::vector<std::uint32_t> free_;
  platform::HugeTable<PackedArea> pool_;
  std::vector<Area> side_areas_;  // areas that do not pack, in the order met
  std::size_t pool_garbage_ = 0;  // pool entries of removed nodes
};

// The single-cell links: for each cell named alone by some formula, the node ids of the
// formulas naming it. The sets of 16 rows of one column sit together in one block of a block
// table: a column of cells each read by a few formulas costs 16 bytes a cell.
class LinkTable {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;
  using Hint = BlockHint;

  // Cells with links.
  std::size_t size() const { return table_.size(); }
  bool empty() const { return table_.size() == 0; }
  // Room for about `count` linked cells in full blocks.
  void reserve(std::size_t count) { table_.reserve(count); }
  void clear() { table_.clear(); }
  [[gnu::always_inline]] void add(const CellKey& cell, std::uint32_t reader) {
    std::uint32_t block;
    LinkSet& set = table_.slot_for(cell, block);
    const bool was_empty = set.empty();
    set.insert(reader);
    if (was_empty) table_.filled(block);
  }
  void erase(const CellKey& cell, std::uint32_t reader);
  // f(id) for the formulas naming `cell`.
  template <class F>
  void for_each_reader(const CellKey& cell, F&& f) const {
    if (const LinkSet* set = table_.find(cell)) set->for_each(f);
  }
  template <class F>
  void for_each_reader(const CellKey& cell, Hint& hint, F&& f) const {
    if (const LinkSet* set = table_.find(cell, hint)) set->for_each(f);
  }
  // f(cell, links) for every cell with links, a block of 16 rows of one column at a time.
  template <class F>
  void for_each(F&& f) const {
    table_.for_each_slot([&](const CellKey& cell, const LinkSet& set) {
      if (!set.empty()) f(cell, set);
    });
  }

 private:
  BlockTable<LinkSet> table_;
};

// The value of a wide entry: the column span and the node id of the formula reading it.
struct WideRef {
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;
  std::uint32_t id = 0;

  friend auto operator<=>(const WideRef&, const WideRef&) = default;
};

// The formula of each node id as the cells held them when the graph was filled (and still
// hold them), held by the graph.
using NodeFormulas = std::span<const std::shared_ptr<const Formula>>;

// The index entries one node makes, by kind.
struct GraphEntries {
  struct Line {  // rows first..last of one column
    std::size_t sheet;
    std::uint32_t col, first, last;
    friend auto operator<=>(const Line&, const Line&) = default;
  };
  struct Wide {
    std::size_t sheet;
    std::uint32_t first_row, last_row, first_col, last_col;
    friend auto operator<=>(const Wide&, const Wide&) = default;
  };
  std::vector<CellKey> cells;
  std::vector<Line> lines;
  std::vector<Wide> wides;
};

class Graph {
 public:
  // Areas 65 columns wide or wider go to the per-sheet wide index.
  static constexpr std::uint32_t widest_column_span = 64;

  NodeTable nodes;
  LinkTable cell_links;
  // Range entries hold the node ids of their readers.
  std::unordered_map<SheetCol, Intervals<std::uint32_t>, FxHash> column_index;
  std::unordered_map<std::size_t, Intervals<WideRef>, FxHash> wide_index;
  KeySet volatile_cells;
  std::unordered_set<SheetCol, FxHash> dirty_columns;
  std::unordered_set<std::size_t, FxHash> dirty_sheets;

  // Forgets every node and entry, keeping the room of the dense tables for a refill.
  void clear();
  // Room for about `count` more nodes reading a cell or so each (a block of formulas coming),
  // so that the tables take their size once instead of doubling through it.
  void reserve_more(std::size_t count) {
    nodes.reserve_more(count);
    cell_links.reserve(cell_links.size() + count);
  }
  // Room for `count` column entries staged by `fill` before the next settle.
  void reserve_fill_lines(std::size_t count);
  // Makes `node` the node of `key`, replacing any earlier one.
  void insert(const CellKey& key, Node node);
  // The same for a key known to have no node (a graph being filled), without looking.
  void insert_new(const CellKey& key, std::span<const Area> areas, bool volatile_);
  // The same for a graph being filled from empty (after `clear`): the range entries are
  // staged and sorted once by the next `settle`, before which nothing may be removed or asked.
  void fill(const CellKey& key, std::span<const Area> areas, bool volatile_);
  // Forgets the node of `key` and its index entries; `key` leaves the volatile set.
  void remove(const CellKey& key);
  // Merges pending additions and removal marks of the lists changed since the last settle.
  void settle();

  // Fills the graph, which must be empty (just cleared), with a node for every formula cell of
  // the workbook, numbered in key order (sheet, row, column), and settles it. `formulas` is about
  // how many there are: the tables get room for that many; 0 says there are none (a workbook of
  // values only, whose cells are then not walked again). When `node_formulas` is given, the
  // formula of each node id is appended to it in turn.
  void fill_from(const Workbook& wb, std::size_t formulas, std::vector<const Formula*>* node_formulas);
  // Whether a fill from the workbook now would make the graph as it stands: it is unchanged since
  // the last fill_from, and every cell that then held a formula holds the very same one now (no
  // other cell holding any), in sheets of the same names. A formula's areas follow from its tree,
  // its offset, its sheet and the sheet names alone. When so, `node_formulas` (when given) gets
  // the formula of each node id; else it is left empty. Reads the cells only, not the formulas.
  bool fills_the_same(const Workbook& wb, std::vector<const Formula*>* node_formulas) const;
  // After a fill_from, or a fills_the_same that answered true, with the graph unchanged since:
  // the formula of each node id. Empty otherwise.
  NodeFormulas filled_formulas() const {
    if (!filled_.current || filled_.formulas.size() != nodes.id_bound()) return {};
    return NodeFormulas(filled_.formulas.data(), filled_.formulas.size());
  }

  // What a run of `dependents` calls found last (index blocks, the lists of a few columns and
  // sheets), so that a walk over many cells of a few columns looks each up once; valid while
  // the graph is unchanged.
  class Lookup {
    friend class Graph;
    LinkTable::Hint links_;
    struct Column {
      SheetCol key;
      const Intervals<std::uint32_t>* list = nullptr;  // null: no list
      bool known = false;
    };
    std::array<Column, 16> columns_{};
    std::size_t wide_sheet_ = 0;
    const Intervals<WideRef>* wide_ = nullptr;
    bool wide_known_ = false;
  };

  // Appends the formulas whose areas contain the cell, once per area reaching it.
  void dependents(std::size_t sheet, CellRef cell, std::vector<CellKey>& out) const;
  // The same as node ids, through what `lookup` remembers.
  void dependents(std::size_t sheet, CellRef cell, std::vector<std::uint32_t>& ids, Lookup& lookup) const;
  // Appends the formulas whose areas overlap the range, once per overlapping area.
  void dependents_of_range(std::size_t sheet, const RangeRef& range, std::vector<CellKey>& out) const;
  // A copy of the node's areas; empty when `key` has no node.
  std::vector<Area> precedents_of(const CellKey& key) const;

  // Splits areas into single cells, column lines and wide areas, each sorted and deduplicated.
  static GraphEntries entries(const std::vector<Area>& areas);
  // The same into lists that are cleared first, so their storage is reused.
  static void collect_entries(std::span<const Area> areas, GraphEntries& out);
  static void collect_entries(const NodeAreas& areas, GraphEntries& out);

 private:
  // The number of a column among those with entries staged by `fill`, found through a small
  // cache of recent columns; the cache is emptied by `clear` and `settle`, and a copy of the
  // graph starts without it.
  std::uint32_t staged_column(SheetCol sc);
  template <class Areas>
  static void collect_entries_of(const Areas& areas, GraphEntries& out);

  struct ColumnCache {
    struct Slot {
      SheetCol key;
      std::uint32_t column = KeyIndex::none;
    };
    ColumnCache() = default;
    ColumnCache(const ColumnCache&) {}
    ColumnCache& operator=(const ColumnCache&) {
      reset();
      return *this;
    }
    void reset() { slots.fill(Slot{}); }
    std::array<Slot, 64> slots{};
  };
  // A line entry staged by `fill`, with the number of its column.
  struct StagedLine {
    std::uint32_t column;
    IntervalEntry<std::uint32_t> entry;
  };

  // What the last fill_from read, for fills_the_same: each node's formula by id, held so that
  // an address met again is that formula and not another made where a freed one was; the
  // formulas that got no node (text that does not parse) with their cells; the sheet names.
  // `current` goes once the graph changes. A removed node's formula goes with it; the others
  // are kept until the next fill, which replaces them in place (mostly by themselves), so that
  // no edit pays for letting them all go.
  struct FilledFrom {
    platform::HugeTable<std::shared_ptr<const Formula>> formulas;
    std::vector<std::pair<CellKey, std::shared_ptr<const Formula>>> skipped;
    std::vector<std::string> sheets;
    bool current = false;
  };
  FilledFrom filled_;

  ColumnCache column_cache_;
  // Every column's entries are staged in one list, in the order made, and handed to the columns
  // by `settle` into lists of their exact size: a fill grows no column's list by copying.
  platform::HugeTable<StagedLine> staged_lines_;
  std::vector<SheetCol> staged_columns_;  // columns with staged entries, each once, by number
  std::unordered_map<SheetCol, std::uint32_t, FxHash> staged_numbers_;  // their numbers
  std::vector<std::size_t> staged_sheets_;
  // The entries of the node being inserted, filled or removed, their lists' room kept from one
  // node to the next; a copy of the graph starts with room of its own.
  struct EntriesRoom {
    EntriesRoom() = default;
    EntriesRoom(const EntriesRoom&) {}
    EntriesRoom& operator=(const EntriesRoom&) { return *this; }
    GraphEntries entries;
  };
  EntriesRoom entries_room_;
};

}  // namespace quorvane::calc
