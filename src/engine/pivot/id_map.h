// IdMap: a 64-bit key to a dense 32-bit id, in one flat open-addressed table, for the pivot
// engine's prefix trie and accumulator slots, which look keys up several times per record. A
// large table takes huge pages, as the report's other large arrays do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/platform/memory.h"

namespace quorvane::pivot {

class IdMap {
 public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

  std::size_t size() const { return size_; }

  // The id of `key`, or `none`.
  std::uint32_t find(std::uint64_t key) const {
    if (table_.empty()) return none;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      const Entry& e = table_[i];
      if (e.id == none) return none;
      if (e.key == key) return e.id;
    }
  }
  // The id of `key`; a new key takes `fresh`, and `added` tells which happened.
  std::uint32_t insert(std::uint64_t key, std::uint32_t fresh, bool& added) {
    if ((size_ + 1) * 4 > table_.size() * 3) grow();
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      Entry& e = table_[i];
      if (e.id == none) {
        e = Entry{key, fresh};
        ++size_;
        added = true;
        return fresh;
      }
      if (e.key == key) {
        added = false;
        return e.id;
      }
    }
  }

 private:
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t id = none;
  };

  static std::size_t hash(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }
  void grow() {
    platform::HugeTable<Entry> old(table_.empty() ? 64 : table_.size() * 2);
    old.swap(table_);
    const std::size_t mask = table_.size() - 1;
    for (const Entry& e : old) {
      if (e.id == none) continue;
      std::size_t i = hash(e.key) & mask;
      while (table_[i].id != none) i = (i + 1) & mask;
      table_[i] = e;
    }
  }

  platform::HugeTable<Entry> table_;
  std::size_t size_ = 0;
};

}  // namespace quorvane::pivot
