// Graph: every formula cell's precedent areas, indexed so that the formulas reading a cell or
// an area are found fast; with the cell key and the hash used across the calculation engine.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "calc/graph_intervals.h"
#include "calc/host.h"
#include "core/cell_ref.h"

namespace quorvane::calc {

// The identity of a cell throughout the engine; ordered by sheet, then row, then column.
struct CellKey {
  std::size_t sheet = 0;
  CellRef cell;

  friend auto operator<=>(const CellKey&, const CellKey&) = default;
};

// A cheap multiplicative hash: each integer rotates the state, is mixed in and multiplied.
struct FxHasher {
  std::uint64_t state = 0;

  void feed(std::uint64_t x) {
    state = (((state << 5) | (state >> 59)) ^ x) * 0x517CC1B727220A95ull;
  }
};

struct SheetCol {
  std::size_t sheet = 0;
  std::uint32_t col = 0;
  friend bool operator==(const SheetCol&, const SheetCol&) = default;
};

struct FxHash {
  std::size_t operator()(const CellKey& k) const {
    FxHasher h;
    h.feed(k.sheet);
    h.feed(k.cell.row);
    h.feed(k.cell.col);
    return static_cast<std::size_t>(h.state);
  }
  std::size_t operator()(const SheetCol& k) const {
    FxHasher h;
    h.feed(k.sheet);
    h.feed(k.col);
    return static_cast<std::size_t>(h.state);
  }
  std::size_t operator()(std::size_t sheet) const {
    FxHasher h;
    h.feed(sheet);
    return static_cast<std::size_t>(h.state);
  }
};

template <class V>
using KeyMap = std::unordered_map<CellKey, V, FxHash>;
using KeySet = std::unordered_set<CellKey, FxHash>;

// The formulas naming one cell: a short list while there are few, a hash set beyond that, so
// the common cell with one or two readers costs no hash table of its own.
class LinkSet {
 public:
  static constexpr std::size_t small_limit = 8;

  void insert(const CellKey& k);
  void erase(const CellKey& k);
  bool empty() const { return big_ ? big_->empty() : !has_one_; }
  std::size_t size() const { return big_ ? big_->size() : (has_one_ ? 1 + small_.size() : 0); }
  void append_to(std::vector<CellKey>& out) const {
    if (big_) {
      out.insert(out.end(), big_->begin(), big_->end());
      return;
    }
    if (has_one_) out.push_back(one_);
    out.insert(out.end(), small_.begin(), small_.end());
  }

 private:
  bool contains_small(const CellKey& k) const;

  // Without the hash set: the first reader inline (most cells have one), the others in the
  // list; the list is never filled while the inline place is free.
  CellKey one_;
  bool has_one_ = false;
  std::vector<CellKey> small_;
  std::optional<KeySet> big_;
};

// What a formula cell depends on: its precedent areas as found, and the volatile mark.
struct Node {
  std::vector<Area> areas;
  bool volatile_ = false;
};

// The value of a wide entry: the column span and the formula reading it.
struct WideRef {
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;
  CellKey key;

  friend auto operator<=>(const WideRef&, const WideRef&) = default;
};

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

  KeyMap<Node> nodes;
  KeyMap<LinkSet> cell_links;
  std::unordered_map<SheetCol, Intervals<CellKey>, FxHash> column_index;
  std::unordered_map<std::size_t, Intervals<WideRef>, FxHash> wide_index;
  KeySet volatile_cells;
  std::unordered_set<SheetCol, FxHash> dirty_columns;
  std::unordered_set<std::size_t, FxHash> dirty_sheets;

  // Makes `node` the node of `key`, replacing any earlier one.
  void insert(const CellKey& key, Node node);
  // Forgets the node of `key` and its index entries; `key` leaves the volatile set.
  void remove(const CellKey& key);
  // Merges pending additions and removal marks of the lists changed since the last settle.
  void settle();

  // Appends the formulas whose areas contain the cell, once per area reaching it.
  void dependents(std::size_t sheet, CellRef cell, std::vector<CellKey>& out) const;
  // Appends the formulas whose areas overlap the range, once per overlapping area.
  void dependents_of_range(std::size_t sheet, const RangeRef& range, std::vector<CellKey>& out) const;
  // A copy of the node's areas; empty when `key` has no node.
  std::vector<Area> precedents_of(const CellKey& key) const;

  // Splits areas into single cells, column lines and wide areas, each sorted and deduplicated.
  static GraphEntries entries(const std::vector<Area>& areas);
  // The same into lists that are cleared first, so their storage is reused.
  static void collect_entries(const std::vector<Area>& areas, GraphEntries& out);
};

}  // namespace quorvane::calc
