// LinkSet: the readers of one cell by node id, three inline in 12 bytes, a list or a hash set
// beyond.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quorvane::calc {

// The formulas naming one cell, by node id, in 12 bytes: up to three inline (most cells are
// named alone by one to three formulas), then a list in order while there are few more, a hash
// set beyond that. Node ids stay below 2^31 (a graph of that many nodes would not fit in memory).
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
    if (!spilled()) {
      const std::uint32_t v = id + 1;
      for (std::uint32_t& w : w_) {
        if (w == v) return;
        if (w == 0) {
          w = v;
          return;
        }
      }
    }
    insert_more(id);
  }
  void erase(std::uint32_t id);
  bool empty() const { return spilled() ? size() == 0 : w_[0] == 0; }
  std::size_t size() const {
    if (!spilled()) return (w_[0] != 0) + (w_[1] != 0) + (w_[2] != 0);
    const More* m = more();
    return m->big ? m->big->size() : m->list.size();
  }
  // f(id) for every reader.
  template <class F>
  void for_each(F&& f) const {
    if (!spilled()) {
      for (std::uint32_t w : w_) {
        if (w == 0) return;
        f(w - 1);
      }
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
  // Inline: the words hold readers plus one in the order added (0: none, and none after it), so
  // an all-zero set is empty. Spilled: the More's address in the first two words and the spill
  // bit in the third, which no inline reader has.
  static constexpr std::uint32_t spill_bit = 0x80000000u;

  void insert_more(std::uint32_t id);

  bool spilled() const { return (w_[2] & spill_bit) != 0; }
  More* more() const {
    return reinterpret_cast<More*>(static_cast<std::uintptr_t>(std::uint64_t(w_[1]) << 32 | w_[0]));
  }
  void spill(More* m) {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m));
    w_ = {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32), spill_bit};
  }
  void release() {
    if (spilled()) delete more();
    w_ = {};
  }

  std::array<std::uint32_t, 3> w_{};
};
static_assert(sizeof(LinkSet) == 12);

}  // namespace quorvane::calc
