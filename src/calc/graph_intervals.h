// Intervals: row intervals with values, settled into a sorted list with a max-end tree, with
// cheap additions (pending) and removals (flags) between settles, and a bulk fill (staged).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace quorvane {

template <class V>
struct IntervalEntry {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  V value{};

  friend bool operator<(const IntervalEntry& a, const IntervalEntry& b) {
    return std::tie(a.start, a.end, a.value) < std::tie(b.start, b.end, b.value);
  }
  friend bool operator==(const IntervalEntry& a, const IntervalEntry& b) {
    return a.start == b.start && a.end == b.end && a.value == b.value;
  }
};

template <class V>
class Intervals {
 public:
  using Entry = IntervalEntry<V>;

  // Settles (rebuilds) when more than this many entries are pending.
  static constexpr std::size_t pending_limit = 32;

  // Clears the removed flag of a settled copy, else queues the entry in pending.
  void add(const Entry& e) {
    if (auto i = find_sorted(e)) {
      if (removed_[*i]) {
        removed_[*i] = false;
        --removed_count_;
      }
      return;
    }
    pending_.insert(e);
  }

  // Flags a settled copy removed, else drops it from pending.
  void remove(const Entry& e) {
    if (auto i = find_sorted(e)) {
      if (!removed_[*i]) {
        removed_[*i] = true;
        ++removed_count_;
      }
      return;
    }
    pending_.erase(e);
  }

  // Appends an entry to a list being filled in bulk: no lookup, no tree node. Staged entries
  // are neither seen by queries nor reached by `remove` until the next settle.
  void stage(const Entry& e) { staged_.push_back(e); }
  // Room for `count` more staged entries.
  void reserve_staged(std::size_t count) { staged_.reserve(staged_.size() + count); }
  bool has_staged() const { return !staged_.empty(); }

  // Rebuilds when enough has piled up (or anything is staged); answers whether the list is
  // now without live entries.
  bool settle_if_needed() {
    const std::size_t half = sorted_.size() / 2;
    const std::size_t removed_limit = half <= 32 ? 32 : half;
    if (pending_.size() > pending_limit || removed_count_ > removed_limit || !staged_.empty()) settle();
    return removed_count_ == sorted_.size() && pending_.empty();
  }

  // Unflagged settled entries, pending and staged ones, sorted, deduplicated, with a fresh tree.
  void settle() {
    std::vector<Entry> next;
    if (sorted_.empty() && pending_.empty()) {
      next = std::move(staged_);  // a fresh fill: its room becomes the list's
    } else {
      next.reserve(sorted_.size() - removed_count_ + pending_.size() + staged_.size());
      for (std::size_t i = 0; i < sorted_.size(); ++i)
        if (!removed_[i]) next.push_back(sorted_[i]);
      next.insert(next.end(), pending_.begin(), pending_.end());
      next.insert(next.end(), staged_.begin(), staged_.end());
    }
    staged_ = std::vector<Entry>();
    // Entries equal under the order are equal in every field, so an unstable sort gives the
    // same list; a fill in key order is mostly sorted already, often with a short unsorted tail
    // (formulas of a later sheet reading the column), which is sorted alone and merged in.
    if (const auto tail = std::is_sorted_until(next.begin(), next.end()); tail != next.end()) {
      std::sort(tail, next.end());
      std::inplace_merge(next.begin(), tail, next.end());
    }
    next.erase(std::unique(next.begin(), next.end()), next.end());
    sorted_ = std::move(next);
    pending_.clear();
    removed_.assign(sorted_.size(), false);
    removed_count_ = 0;
    build_tree();
  }

  // Calls f(value) for every live entry with start <= last and end >= first: pending entries
  // first, in their order, then settled entries in ascending order.
  template <class F>
  void query(std::uint32_t first, std::uint32_t last, F&& f) const {
    for (const Entry& e : pending_) {
      if (e.start > last) break;  // pending is ordered by start first
      if (e.end >= first) f(e.value);
    }
    const std::size_t e = static_cast<std::size_t>(
        std::upper_bound(sorted_.begin(), sorted_.end(), last,
                         [](std::uint32_t row, const Entry& x) { return row < x.start; }) -
        sorted_.begin());
    if (e > 0) walk(first, e, f);
  }

  std::size_t settled_len() const { return sorted_.size(); }
  std::size_t pending_len() const { return pending_.size(); }
  std::size_t removed_count() const { return removed_count_; }

 private:
  std::optional<std::size_t> find_sorted(const Entry& e) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), e);
    if (it == sorted_.end() || !(*it == e)) return std::nullopt;
    return static_cast<std::size_t>(it - sorted_.begin());
  }

  // A leaf of the max-end tree stands for this many neighbouring entries: the tree costs a
  // small part of the list's memory (a graph's lists hold millions of entries, built afresh on
  // every rebuild), and a leaf's entries are read side by side.
  static constexpr std::size_t leaf_shift = 3;
  static constexpr std::size_t leaf_entries = std::size_t{1} << leaf_shift;

  void build_tree() {
    const std::size_t groups = (sorted_.size() + leaf_entries - 1) >> leaf_shift;
    std::size_t n = 1;
    while (n < groups) n *= 2;
    leaves_ = n;
    max_end_.assign(2 * n, 0);
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
      std::uint32_t& leaf = max_end_[n + (i >> leaf_shift)];
      leaf = std::max(leaf, sorted_[i].end);
    }
    for (std::size_t i = n - 1; i >= 1; --i) max_end_[i] = std::max(max_end_[2 * i], max_end_[2 * i + 1]);
  }

  // Descends the max-end tree over the leaves of entries below `limit`, left half before right
  // half. The stack holds (node, first leaf, leaf count); its depth is bounded by the height.
  template <class F>
  void walk(std::uint32_t first, std::size_t limit, F&& f) const {
    struct Frame {
      std::size_t node, lo, width;
    };
    Frame stack[2 * 64];
    std::size_t top = 0;
    stack[top++] = Frame{1, 0, leaves_};
    while (top > 0) {
      const Frame fr = stack[--top];
      if ((fr.lo << leaf_shift) >= limit || max_end_[fr.node] < first) continue;
      if (fr.width == 1) {
        const std::size_t to = std::min({(fr.lo + 1) << leaf_shift, limit, sorted_.size()});
        for (std::size_t i = fr.lo << leaf_shift; i < to; ++i)
          if (!removed_[i] && sorted_[i].end >= first) f(sorted_[i].value);
        continue;
      }
      const std::size_t half = fr.width / 2;
      stack[top++] = Frame{2 * fr.node + 1, fr.lo + half, half};  // right, visited second
      stack[top++] = Frame{2 * fr.node, fr.lo, half};
    }
  }

  std::vector<Entry> sorted_;
  std::vector<bool> removed_;
  std::size_t removed_count_ = 0;
  std::vector<std::uint32_t> max_end_ = std::vector<std::uint32_t>(2, 0);
  std::size_t leaves_ = 1;
  std::set<Entry> pending_;
  std::vector<Entry> staged_;
};

}  // namespace quorvane
