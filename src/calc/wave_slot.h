// WaveSlot: one due cell's state in a wave, and the marks the orderings of pending cells keep by
// slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/platform/memory.h"
#include "core/value.h"
#include "formula/ast.h"
#include "model/cell.h"

namespace quorvane::calc {

// A formula cell of a wave: still to compute, in progress (its computation has begun and not
// ended) or computed.
enum class SlotState : std::uint8_t { pending, busy, done };
// One formula cell's state; a large wave has one per graph node, so it is kept to one pointer,
// the marks riding in the low bits of the tree's (nodes are aligned to 8 bytes). The cell's
// formula and its computed value are kept apart (`WaveSlots::formula`, `WaveSlots::value`): a
// full recalculation reads the formula from the graph's own list and writes the value straight
// into the cell, keeping no copy of either per slot.
class WaveSlot {
 public:
  static WaveSlot of(const Expr* tree) {
    WaveSlot s;
    s.set_tree(tree);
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

 private:
  static constexpr std::uintptr_t state_bits = 3, unresolved_bit = 4, mark_bits = 7;
  static_assert(alignof(Expr) >= 8);
  std::uintptr_t bits_ = 0;  // the tree (null: no formula), the state and the unresolved mark
};
static_assert(sizeof(WaveSlot) == 8, "one word");

// The node ids a wave computes, in order: a list, or (no list) the ids 0..size-1 themselves, as
// a full recalculation lists them, which then needs no list of a million ids counting up.
class DueOrder {
 public:
  DueOrder() = default;
  DueOrder(const std::uint32_t* list, std::size_t size) : list_(list), size_(size) {}
  std::uint32_t operator[](std::size_t i) const { return list_ ? list_[i] : static_cast<std::uint32_t>(i); }
  std::size_t size() const { return size_; }

 private:
  const std::uint32_t* list_ = nullptr;  // null: the ids in turn
  std::size_t size_ = 0;
};

// The wave's per-node arrays; large ones sit on huge pages.
template <class T>
using WaveVector = platform::HugeTable<T>;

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

}  // namespace quorvane::calc
