// StagedLines: the column entries a graph fill stages before it settles, in room lent by the
// caller for the fill's length (the wave's slots, made only once the fill is done), else in a
// table of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "calc/graph_intervals.h"
#include "core/platform/memory.h"

namespace quorvane::calc {

// A line entry staged by a fill, with the number of its column.
struct StagedLine {
  std::uint32_t column;
  IntervalEntry<std::uint32_t> entry;
};

static_assert(std::is_trivially_copyable_v<StagedLine> && std::is_trivially_destructible_v<StagedLine>);

// A growing list of staged lines. Lent room is used from its start and never freed here; once
// it is full, the list moves to a table of its own. A copy starts empty (a graph is copied
// settled, with nothing staged).
class StagedLines {
 public:
  StagedLines() = default;
  StagedLines(const StagedLines&) {}
  StagedLines& operator=(const StagedLines& o) {
    if (this != &o) forget();
    return *this;
  }
  StagedLines(StagedLines&& o) noexcept { take(o); }
  StagedLines& operator=(StagedLines&& o) noexcept {
    if (this != &o) {
      forget();
      take(o);
    }
    return *this;
  }

  // Stages into [room, room + bytes) from now on, which the lender keeps and leaves untouched
  // until `forget`; anything staged before is dropped. Room too small for one entry is ignored.
  void lend(void* room, std::size_t bytes) {
    forget();
    void* at = room;
    std::size_t left = bytes;
    if (!room || !std::align(alignof(StagedLine), sizeof(StagedLine), at, left)) return;
    data_ = static_cast<StagedLine*>(at);
    capacity_ = left / sizeof(StagedLine);
  }
  // Room for `count` entries in all.
  void reserve(std::size_t count) {
    if (count > capacity_) move_to_own(count);
  }
  [[gnu::always_inline]] void push_back(const StagedLine& l) {
    if (size_ == capacity_) [[unlikely]]
      move_to_own(capacity_ < 16 ? 16 : 2 * capacity_);
    data_[size_++] = l;
  }
  std::size_t size() const { return size_; }
  const StagedLine* begin() const { return data_; }
  const StagedLine* end() const { return data_ + size_; }
  // Drops every entry and the room: the lent room goes back to its lender, the own table to
  // the heap.
  void forget() {
    if (own_) platform::HugeTableAllocator<StagedLine>().deallocate(data_, capacity_);
    own_ = false;
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  ~StagedLines() { forget(); }

 private:
  void take(StagedLines& o) noexcept {
    data_ = o.data_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    own_ = o.own_;
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
    o.own_ = false;
  }
  // Room of its own is written only as entries come: the part never reached is never touched.
  void move_to_own(std::size_t count) {
    StagedLine* next = platform::HugeTableAllocator<StagedLine>().allocate(count);
    if (size_ != 0) std::memcpy(static_cast<void*>(next), data_, size_ * sizeof(StagedLine));
    const std::size_t size = size_;
    forget();
    data_ = next;
    size_ = size;
    capacity_ = count;
    own_ = true;
  }

  StagedLine* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool own_ = false;  // the room is this list's own, not lent
};

}  // namespace quorvane::calc
