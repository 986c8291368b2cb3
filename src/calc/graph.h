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
#include <stdexcept>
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
#include "calc/link_set.h"
#include "calc/node_keys.h"
#include "calc/staged_lines.h"
#include "calc/host.h"
#include "core/platform/memory.h"
#include "core/cell_ref.h"

namespace quorvane {
struct Formula;
struct Workbook;
}  // namespace quorvane

namespace quorvane::calc {

// What a formula cell depends on: its precedent areas as found, and the volatile mark.
struct Node {
  std::vector<Area> areas;
  bool volatile_ = false;
};

// A node's areas packed into 32-bit words: a single cell in two words (rows in 20 bits, columns
// in 14, the sheet in 28; most areas a formula names are single cells), any other area in three
// (the sheet in 27). The first word's top bit tells the two apart. An area that does not pack (a
// sheet index from 2^27 - 1 on, a row or column past the grid) is kept whole in a side list, a
// three-word entry holding its place there.
struct PackedArea {
  static constexpr unsigned row_bits = 20, sheet_bits = 27;
  static constexpr std::uint32_t row_mask = (1u << row_bits) - 1;
  static constexpr std::uint32_t col_mask = (1u << 14) - 1;
  static constexpr std::uint32_t sheet_mask = (1u << sheet_bits) - 1;
  static constexpr std::uint32_t side_mark = sheet_mask;  // a sheet field no packed area has
  static constexpr std::uint32_t cell_bit = 0x80000000u;

  static bool fits(const Area& a) {
    return a.first_row <= row_mask && a.last_row <= row_mask && a.first_col <= col_mask && a.last_col <= col_mask &&
           a.sheet < side_mark;
  }
  // Writes an area that fits at `out`; answers the words written.
  static std::size_t put(const Area& a, std::uint32_t* out) {
    if (a.is_cell()) {
      out[0] = cell_bit | a.first_row | (a.first_col & 0x7FFu) << row_bits;
      out[1] = a.first_col >> 11 | static_cast<std::uint32_t>(a.sheet) << 3;
      return 2;
    }
    out[0] = a.first_row | (a.first_col & 0x7FFu) << row_bits;
    out[1] = a.last_row | (a.last_col & 0xFFFu) << row_bits;
    out[2] = static_cast<std::uint32_t>(a.sheet) | (a.first_col >> 11) << sheet_bits | (a.last_col >> 12) << 30;
    return 3;
  }
  // Writes the entry of the side list's area `at`.
  static std::size_t put_side(std::uint32_t at, std::uint32_t* out) {
    out[0] = at;
    out[1] = 0;
    out[2] = side_mark;
    return 3;
  }
  // The words of the entry starting at `w`.
  static std::size_t size_at(const std::uint32_t* w) { return (w[0] & cell_bit) ? 2 : 3; }
  static Area read(const std::uint32_t* w, const std::vector<Area>& side) {
    if (w[0] & cell_bit) {
      const std::uint32_t row = w[0] & row_mask, col = ((w[0] >> row_bits) & 0x7FFu) | (w[1] & 7u) << 11;
      return Area{row, col, row, col, w[1] >> 3};
    }
    if ((w[2] & sheet_mask) == side_mark) return side[w[0]];
    return Area{w[0] & row_mask, (w[0] >> row_bits) | ((w[2] >> sheet_bits) & 7u) << 11, w[1] & row_mask,
                (w[1] >> row_bits) | (w[2] >> 30) << 12, w[2] & sheet_mask};
  }
};

// The words of the node table's areas: a growing array whose appends of a few words stay inline
// (a vector's range insert goes out of line for every node of a fill). Room reserved and not yet
// written is never touched.
class WordPool {
 public:
  WordPool() = default;
  WordPool(const WordPool& o) { *this = o; }
  WordPool(WordPool&& o) noexcept { swap(o); }
  WordPool& operator=(const WordPool& o) {
    if (this == &o) return *this;
    clear();
    reserve(o.size_);
    if (o.size_ != 0) std::memcpy(data_, o.data_, o.size_ * sizeof(std::uint32_t));
    size_ = o.size_;
    return *this;
  }
  WordPool& operator=(WordPool&& o) noexcept {
    WordPool gone(std::move(*this));
    swap(o);
    return *this;
  }
  ~WordPool() {
    if (data_) platform::HugeTableAllocator<std::uint32_t>().deallocate(data_, capacity_);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  const std::uint32_t* data() const { return data_; }
  void clear() { size_ = 0; }
  void reserve(std::size_t words) {
    if (words > capacity_) regrow(words);
  }
  [[gnu::always_inline]] void append(const std::uint32_t* words, std::size_t n) {
    if (size_ + n > capacity_) [[unlikely]]
      regrow(std::max(size_ + n, 2 * capacity_));
    for (std::size_t i = 0; i < n; ++i) data_[size_ + i] = words[i];
    size_ += n;
  }

 private:
  void swap(WordPool& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }
  void regrow(std::size_t words) {
    std::uint32_t* next = platform::HugeTableAllocator<std::uint32_t>().allocate(words);
    if (size_ != 0) std::memcpy(next, data_, size_ * sizeof(std::uint32_t));
    if (data_) platform::HugeTableAllocator<std::uint32_t>().deallocate(data_, capacity_);
    data_ = next;
    capacity_ = words;
  }

  std::uint32_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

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
    iterator(const std::uint32_t* at, const std::vector<Area>* side) : at_(at), side_(side) {}
    Area operator*() const { return PackedArea::read(at_, *side_); }
    iterator& operator++() {
      at_ += PackedArea::size_at(at_);
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const std::uint32_t* at_ = nullptr;
    const std::vector<Area>* side_ = nullptr;
  };

  NodeAreas(std::span<const std::uint32_t> words, const std::vector<Area>& side) : words_(words), side_(&side) {}
  iterator begin() const { return iterator(words_.data(), side_); }
  iterator end() const { return iterator(words_.data() + words_.size(), side_); }
  std::size_t size() const {
    std::size_t n = 0;
    for (std::size_t w = 0; w < words_.size(); w += PackedArea::size_at(words_.data() + w)) ++n;
    return n;
  }
  bool empty() const { return words_.empty(); }
  Area operator[](std::size_t i) const {
    iterator it = begin();
    while (i-- > 0) ++it;
    return *it;
  }

 private:
  std::span<const std::uint32_t> words_;
  const std::vector<Area>* side_;
};

// The formula cells of the graph, each under a dense id that stays with its cell while the
// node lives (freed ids are reused), so per-cell state of a wave can live in plain vectors.
// The areas of every node share one pool.
class NodeTable {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;
  // Ids stay below this bound (the link sets keep a mark in the top bit of an id plus one).
  static constexpr std::uint32_t max_ids = 0x7FFFFFFFu;

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.size() == 0; }
  bool contains(const CellKey& k) const { return index_.find(k) != none; }
  // The id of the cell's node, or `none`.
  std::uint32_t id_of(const CellKey& k) const { return index_.find(k); }
  std::uint32_t id_of(const CellKey& k, BlockIndex::Hint& hint) const { return index_.find(k, hint); }
  // Every id is below this bound; `live` tells which ones have a node.
  std::uint32_t id_bound() const { return static_cast<std::uint32_t>(keys_.size()); }
  bool live(std::uint32_t id) const { return meta_[id].live != 0; }
  [[gnu::always_inline]] CellKey key(std::uint32_t id) const { return keys_[id]; }
  // Where the key of `id` lies, for asking memory for it ahead.
  const void* key_place(std::uint32_t id) const { return keys_.place(id); }
  bool is_volatile(std::uint32_t id) const { return meta_[id].volatile_ != 0; }
  NodeAreas areas(std::uint32_t id) const {
    return NodeAreas(std::span<const std::uint32_t>(pool_.data() + meta_[id].offset, meta_[id].words), side_areas_);
  }
  // Every id below the bound has a node (none was freed since the last fill).
  bool dense() const { return free_.empty(); }
  // Every id's key, by id; a cell for each id only while `dense`.
  const NodeKeys& keys() const { return keys_; }
  // The cells with a node, in id order.
  template <class F>
  void for_each_key(F&& f) const {
    for (std::uint32_t id = 0; id < id_bound(); ++id)
      if (meta_[id].live) f(keys_[id]);
  }

  // Room for `count` nodes whose areas take `words` pool words in all.
  void reserve(std::size_t count, std::size_t words);
  // Room for about `count` more nodes of one area each, beside those there are.
  void reserve_more(std::size_t count) {
    // At least doubling, so that edits each asking for a little more room copy the tables a
    // few times in all, not once each.
    const std::size_t ids = id_bound() + count, areas = pool_.size() + 3 * count;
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
  // 8 bytes a node: its areas' place and length in the pool's words, the flags riding in the
  // length's top bits (a formula's text bounds its areas far below 2^28).
  struct Meta {
    std::uint32_t offset = 0;
    std::uint32_t words : 30 = 0;
    std::uint32_t live : 1 = 0;
    std::uint32_t volatile_ : 1 = 0;

    static Meta of(std::size_t offset, std::size_t words, bool volatile_) {
      Meta m;
      m.offset = static_cast<std::uint32_t>(offset);
      m.words = static_cast<std::uint32_t>(words);
      m.live = 1;
      m.volatile_ = volatile_ ? 1 : 0;
      return m;
    }
  };
  static_assert(sizeof(Meta) == 8);
  // put under a fresh id, the next one past every id dealt.
  [[gnu::always_inline]] std::uint32_t append(const CellKey& key, std::span<const Area> areas, bool volatile_) {
    if (keys_.size() >= max_ids) [[unlikely]]
      throw std::length_error("too many formulas");
    const auto id = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back(key);
    const std::size_t offset = pool_.size();
    pool_areas(areas);
    meta_.push_back(Meta::of(offset, pool_.size() - offset, volatile_));
    index_.insert(key, id);
    return id;
  }
  // Most nodes have one to three areas: packed on the stack, then appended to the pool at once.
  [[gnu::always_inline]] void pool_areas(std::span<const Area> areas) {
    constexpr std::size_t few = 8;
    if (areas.size() > few) return pool_many(areas);
    std::array<std::uint32_t, 3 * few> words;
    std::size_t n = 0;
    for (const Area& a : areas) {
      if (PackedArea::fits(a)) [[likely]] {
        n += PackedArea::put(a, words.data() + n);
      } else {
        n += PackedArea::put_side(static_cast<std::uint32_t>(side_areas_.size()), words.data() + n);
        side_areas_.push_back(a);
      }
    }
    pool_.append(words.data(), n);
  }
  void pool_many(std::span<const Area> areas);
  // put under an id given back by an erased node.
  std::uint32_t reuse(const CellKey& key, std::span<const Area> areas, bool volatile_);
  void compact();

  BlockIndex index_;
  NodeKeys keys_;
  platform::HugeTable<Meta> meta_;
  std::vector<std::uint32_t> free_;
  WordPool pool_;  // every node's areas, packed
  std::vector<Area> side_areas_;  // areas that do not pack, in the order met
  std::size_t pool_garbage_ = 0;  // pool words of removed nodes
};

// The single-cell links: for each cell named alone by some formula, the node ids of the
// formulas naming it. The sets of 16 rows of one column sit together in one block of a block
// table: a column of cells each read by a few formulas costs 12 bytes a cell.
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
using NodeFormulas = std::span<const FormulaHandle>;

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
  // Column entries a fill stages per formula, about: the room `fill_from` asks for.
  static constexpr std::size_t staged_lines_per_formula = 2;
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
  // With `defer_index`, the fill makes the nodes alone: the reverse index (the cell links, the
  // column and wide lists) is made from the nodes' areas the first time anything reads or changes
  // it (`index_now`). A workbook opened, calculated once and saved never asks who reads a cell,
  // and its full recalculation computes from the nodes alone, so the index would only stand
  // beside the calculation's slots at the run's peak (about a tenth of it for nine million
  // formulas) and cost the time of making it.
  void fill_from(const Workbook& wb, std::size_t formulas, std::vector<FormulaPtr>* node_formulas,
                 bool defer_index = false);
  // Makes the reverse index now when a fill deferred it; nothing otherwise. Every reader and
  // writer of the index calls it first, so the index, once made, is the one the fill would have
  // made. Const for the readers (`dependents`): the index is the graph's own cache of its nodes.
  void index_now() const {
    if (index_deferred_) [[unlikely]]
      const_cast<Graph*>(this)->index_deferred_nodes();  // a Graph is never defined const
  }
  // Whether a fill from the workbook now would make the graph as it stands: it is unchanged since
  // the last fill_from, and every cell that then held a formula holds the very same one now (no
  // other cell holding any), in sheets of the same names. A formula's areas follow from its tree,
  // its offset, its sheet and the sheet names alone. When so, `node_formulas` (when given) gets
  // the formula of each node id; else it is left empty. Reads the cells only, not the formulas.
  bool fills_the_same(const Workbook& wb, std::vector<FormulaPtr>* node_formulas) const;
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
  // Which readers of a range `dependents_of_range` answers: every one, those of its single cells
  // alone (the cell links), or those of areas of more than one cell alone.
  enum class Readers : std::uint8_t { all, cells, areas };
  // Appends the formulas whose areas overlap the range, once per overlapping area.
  void dependents_of_range(std::size_t sheet, const RangeRef& range, std::vector<CellKey>& out,
                           Readers readers = Readers::all) const;
  // A copy of the node's areas; empty when `key` has no node.
  std::vector<Area> precedents_of(const CellKey& key) const;
  // Whether the reverse index stands (no fill deferred it, or something asked since).
  bool index_made() const { return !index_deferred_; }
  // The readers of a range that `dependents_of_range` answers with Readers::cells (`on_cell`) and
  // with Readers::areas (`on_area`), each once by node id, read from every node's areas rather
  // than from the reverse index, which stays as it is: for a question asked once of a graph whose
  // index is not made (the seam of a line shift), at the cost of one pass over the nodes, and
  // without a list of readers (every formula reading a corner cell may be one).
  template <class OnCell, class OnArea>
  void readers_scanned(std::size_t sheet, const RangeRef& range, OnCell&& on_cell, OnArea&& on_area) const {
    const std::uint32_t r0 = range.start.row, r1 = range.end.row, c0 = range.start.col, c1 = range.end.col;
    for (std::uint32_t id = 0; id < nodes.id_bound(); ++id) {
      if (!nodes.live(id)) continue;
      bool cell = false, area = false;
      for (const Area a : nodes.areas(id))
        if (a.sheet == sheet && a.first_row <= r1 && r0 <= a.last_row && a.first_col <= c1 && c0 <= a.last_col)
          (a.is_cell() ? cell : area) = true;
      if (cell) on_cell(id);
      if (area) on_area(id);
    }
  }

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
  // The index entries of node `id` reading `areas`: its cells linked, its column entries staged.
  template <class Areas>
  void index_node(std::uint32_t id, const Areas& areas);
  void index_deferred_nodes();

  // The fill left the reverse index to be made when first asked for.
  bool index_deferred_ = false;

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

  // What the last fill_from read, for fills_the_same: each node's formula by id, held so that
  // an address met again is that formula and not another made where a freed one was; the
  // formulas that got no node (text that does not parse) with their cells; the sheet names.
  // `current` goes once the graph changes. A removed node's formula goes with it; the others
  // are kept until the next fill, which replaces them in place (mostly by themselves), so that
  // no edit pays for letting them all go.
  struct FilledFrom {
    platform::HugeTable<FormulaHandle> formulas;
    std::vector<std::pair<CellKey, FormulaHandle>> skipped;
    std::vector<std::string> sheets;
    bool current = false;
  };
  FilledFrom filled_;

  ColumnCache column_cache_;
  // Every column's entries are staged in one list, in the order made, and handed to the columns
  // by `settle` into lists of their exact size: a fill grows no column's list by copying.
  StagedLines staged_lines_;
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
