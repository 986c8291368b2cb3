// CellRow: one stored row's cells in column order, a single cell held in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/assert.h"
#include "core/block_pool.h"
#include "model/cell.h"

namespace quorvane {

// The column sits in the cell's tail padding, so an entry costs no more than its cell.
struct CellEntry {
  CellEntry() = default;
  CellEntry(std::uint32_t c, Cell x) : cell(std::move(x)), col(c) {}
  [[no_unique_address]] Cell cell;
  std::uint32_t col = 0;
};
// A value (two words, its kind among them), a formula handle, a style and the column.
static_assert(sizeof(CellEntry) == 32, "a large sheet holds one entry per cell");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A row tells its state by the word where its one cell's column lies (CellRow::mark).
static_assert(offsetof(CellEntry, col) == 28, "the column is an entry's last word");
#pragma GCC diagnostic pop

// Most rows of a large sheet hold one cell (a column of formulas or figures): such a row keeps
// its cell in place, where a vector would keep three words and a block of its own, 32 bytes more
// a row. Longer rows keep their cells in a block of the block pool, as a vector would. The three
// states are told apart by the word where the one cell's column lies: a column when one cell is
// held in place, else a mark no column takes. Only the row's own cells are moved when the row
// moves (a row held in place moves its cell), so a pointer to a cell lasts while neither its row
// nor the rows around it in the band change.
class CellRow {
 public:
  using value_type = CellEntry;
  using iterator = CellEntry*;
  using const_iterator = const CellEntry*;
  using size_type = std::size_t;

  // Every byte written, so that nothing reads as unset whichever member a reader assumes.
  CellRow() noexcept : heap_{nullptr, 0, 0, {0, 0, 0}, empty_mark} {}
  CellRow(const CellRow& other) : CellRow() {
    reserve(other.size());
    for (const CellEntry& e : other) push_back(e);
  }
  CellRow(CellRow&& other) noexcept : CellRow() { take(std::move(other)); }
  template <class It>
  CellRow(It first, It last) : CellRow() {
    if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>)
      reserve(static_cast<std::size_t>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }
  CellRow& operator=(const CellRow& other) {
    if (this != &other) {
      CellRow copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  CellRow& operator=(CellRow&& other) noexcept {
    if (this != &other) {
      release();
      take(std::move(other));
    }
    return *this;
  }
  ~CellRow() { release(); }

  std::size_t size() const noexcept {
    const std::uint32_t m = mark();
    return m == heap_mark ? heap_.size : (m == empty_mark ? 0 : 1);
  }
  bool empty() const noexcept { return size() == 0; }
  std::size_t capacity() const noexcept { return on_heap() ? heap_.cap : 1; }
  // Whether the cells lie in the row itself (one or none), taking no block of their own.
  bool in_place() const noexcept { return !on_heap(); }

  CellEntry* data() noexcept { return on_heap() ? heap_.ptr : &one_; }
  const CellEntry* data() const noexcept { return on_heap() ? heap_.ptr : &one_; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  CellEntry& operator[](std::size_t i) noexcept { return data()[i]; }
  const CellEntry& operator[](std::size_t i) const noexcept { return data()[i]; }
  CellEntry& front() noexcept { return data()[0]; }
  const CellEntry& front() const noexcept { return data()[0]; }
  CellEntry& back() noexcept { return data()[size() - 1]; }
  const CellEntry& back() const noexcept { return data()[size() - 1]; }

  void reserve(std::size_t n) {
    if (n > capacity()) move_to_block(n);
  }
  template <class... Args>
  CellEntry& emplace_back(Args&&... args) {
    const std::size_t n = size();
    if (n == capacity()) grow(n + 1);
    CellEntry* at = data() + n;
    if (on_heap()) {
      std::construct_at(at, std::forward<Args>(args)...);
      ++heap_.size;
      return *at;
    }
    // Held in place: the entry built over the empty mark is the row's one cell.
    std::construct_at(&one_, std::forward<Args>(args)...);
    QV_ASSERT(mark() < empty_mark, "a cell's column is never a row's mark");
    return one_;
  }
  void push_back(const CellEntry& e) { emplace_back(e); }
  void push_back(CellEntry&& e) { emplace_back(std::move(e)); }

  iterator insert(const_iterator pos, CellEntry&& e) {
    const std::size_t i = static_cast<std::size_t>(pos - data());
    const std::size_t n = size();
    if (i == n) {
      emplace_back(std::move(e));
      return data() + i;
    }
    if (n == capacity()) grow(n + 1);
    // On a block now (a row in place holds one cell at most, so inserting before it grew it).
    CellEntry* p = heap_.ptr;
    std::construct_at(p + n, std::move(p[n - 1]));
    for (std::size_t k = n - 1; k > i; --k) p[k] = std::move(p[k - 1]);
    p[i] = std::move(e);
    ++heap_.size;
    return p + i;
  }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const std::size_t a = static_cast<std::size_t>(first - data()), b = static_cast<std::size_t>(last - data());
    if (a == b) return data() + a;
    if (!on_heap()) {  // the one cell held in place
      std::destroy_at(&one_);
      mark_empty();
      return data();
    }
    CellEntry* p = heap_.ptr;
    const std::size_t n = heap_.size;
    std::move(p + b, p + n, p + a);
    std::destroy(p + n - (b - a), p + n);
    heap_.size = static_cast<std::uint32_t>(n - (b - a));
    return p + a;
  }
  // Drops the cells; a block stays for the row to fill again, as a vector's would.
  void clear() noexcept {
    if (on_heap()) {
      std::destroy(heap_.ptr, heap_.ptr + heap_.size);
      heap_.size = 0;
    } else if (mark() != empty_mark) {
      std::destroy_at(&one_);
      mark_empty();
    }
  }

 private:
  struct Block {
    CellEntry* ptr;
    std::uint32_t size;
    std::uint32_t cap;
    std::uint32_t unused[3];
    std::uint32_t mark;  // where the one cell's column lies
  };
  static_assert(sizeof(Block) == sizeof(CellEntry));
  static constexpr std::uint32_t heap_mark = 0xFFFF'FFFFu;
  static constexpr std::uint32_t empty_mark = 0xFFFF'FFFEu;
  static constexpr std::size_t mark_at = offsetof(Block, mark);

  // The word shared by the one cell's column and the block's mark, read as bytes whichever
  // of the two is there.
  std::uint32_t mark() const noexcept {
    std::uint32_t m;
    std::memcpy(&m, reinterpret_cast<const char*>(&heap_) + mark_at, sizeof m);
    return m;
  }
  bool on_heap() const noexcept { return mark() == heap_mark; }
  // An empty row is its mark alone: no other byte is read while the mark stands.
  void mark_empty() noexcept {
    const std::uint32_t m = empty_mark;
    std::memcpy(reinterpret_cast<char*>(&heap_) + mark_at, &m, sizeof m);
  }
  static CellEntry* allocate(std::size_t n) {
    return static_cast<CellEntry*>(block_pool::allocate(n * sizeof(CellEntry)));
  }
  void grow(std::size_t need) { move_to_block(std::max<std::size_t>(need, 2 * capacity())); }
  // The cells moved into a block of `cap` entries.
  void move_to_block(std::size_t cap) {
    QV_ASSERT(cap <= 0xFFFF'FFFFu, "a row holds at most a sheet's columns");
    CellEntry* fresh = allocate(cap);
    const std::size_t n = size();
    CellEntry* from = data();
    for (std::size_t i = 0; i < n; ++i) std::construct_at(fresh + i, std::move(from[i]));
    release();
    heap_.ptr = fresh;
    heap_.size = static_cast<std::uint32_t>(n);
    heap_.cap = static_cast<std::uint32_t>(cap);
    heap_.mark = heap_mark;
  }
  void release() noexcept {
    if (on_heap()) {
      std::destroy(heap_.ptr, heap_.ptr + heap_.size);
      block_pool::release(heap_.ptr, std::size_t{heap_.cap} * sizeof(CellEntry));
    } else if (mark() != empty_mark) {
      std::destroy_at(&one_);
    }
    mark_empty();
  }
  // Takes `other`'s cells; this row is empty, `other` is left empty.
  void take(CellRow&& other) noexcept {
    if (other.on_heap()) {
      std::memcpy(static_cast<void*>(&heap_), static_cast<const void*>(&other.heap_), sizeof heap_);
      other.mark_empty();
    } else if (other.mark() != empty_mark) {
      // A cell moved from holds nothing (an empty value, no formula): its end has nothing to
      // do, so the mark simply takes its place.
      std::construct_at(&one_, std::move(other.one_));
      other.mark_empty();
    }
  }

  union {
    CellEntry one_;
    Block heap_;
  };
};
static_assert(sizeof(CellRow) == 32, "a one-cell row holds its cell and nothing more");

}  // namespace quorvane
