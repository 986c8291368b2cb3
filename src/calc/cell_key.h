// CellKey and the hash of the calculation engine's maps and sets.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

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

}  // namespace quorvane::calc
