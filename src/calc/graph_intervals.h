// Intervals: row intervals with values, settled into a sorted list with a max-end tree, with
// cheap additions (pending) and removals (flags) between settles, and a bulk fill (staged).
// A list of 32-bit values keeps the values of many equal intervals (the readers of one range,
// such as a lookup table read by a filled column) in one group entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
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

  // Values of a list that groups are below this mark: a group entry's value is the mark plus
  // the group's place (node ids never come near it).
  static constexpr bool groups = std::is_same_v<V, std::uint32_t>;
  static constexpr std::uint32_t group_mark = 0x80000000u;
  // Settling makes a group of this many equal intervals or more: four entries of 12 bytes take
  // more than one entry and a group of four values with its two counts.
  static constexpr std::size_t group_from = 4;

  // Clears the removed flag of a settled copy, else queues the entry in pending.
  void add(const Entry& e) {
    if (auto i = find_sorted(e)) {
      if (removed_[*i]) {
        removed_[*i] = false;
        --removed_count_;
      }
      return;
    }
    if constexpr (groups) {
      if (std::uint32_t* m = find_member(e)) {
        if (*m & group_mark) revive(e, *m);
        return;
      }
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
    if constexpr (groups) {
      if (std::uint32_t* m = find_member(e)) {
        if (!(*m & group_mark)) bury(e, *m);
        return;
      }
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
    const std::size_t members_limit = std::max<std::size_t>(32, members_.size() / 2);
    if (pending_.size() > pending_limit || removed_count_ > removed_limit || removed_members_ > members_limit ||
        !staged_.empty())
      settle();
    return removed_count_ == sorted_.size() && pending_.empty();
  }

  // Unflagged settled entries, pending and staged ones, sorted, deduplicated, with a fresh tree.
  void settle() {
    std::vector<Entry> next;
    if (sorted_.empty() && pending_.empty()) {
      next = std::move(staged_);  // a fresh fill: its room becomes the list's
    } else {
      next.reserve(sorted_.size() - removed_count_ + live_members() + pending_.size() + staged_.size());
      for (std::size_t i = 0; i < sorted_.size(); ++i) {
        if (removed_[i]) continue;
        if (!is_group(sorted_[i])) {
          next.push_back(sorted_[i]);
          continue;
        }
        if constexpr (groups)
          for_members(sorted_[i].value, [&](std::uint32_t v) { next.push_back(Entry{sorted_[i].start, sorted_[i].end, v}); });
      }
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
    members_ = std::vector<std::uint32_t>();
    removed_members_ = 0;
    if constexpr (groups) group(next);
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
  // Values held in groups, removed ones included, and the groups' removed values.
  std::size_t grouped_len() const { return groups ? members_.size() - 2 * group_count_ : 0; }
  std::size_t pending_len() const { return pending_.size(); }
  std::size_t removed_count() const { return removed_count_; }

 private:
  std::optional<std::size_t> find_sorted(const Entry& e) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), e);
    if (it == sorted_.end() || !(*it == e)) return std::nullopt;
    return static_cast<std::size_t>(it - sorted_.begin());
  }

  static bool is_group(const Entry& e) {
    if constexpr (groups) {
      return (e.value & group_mark) != 0;
    } else {
      return false;
    }
  }
  // A group in `members_` at `at`: its size, its live count, then its values ascending, a
  // removed one with the mark set (which keeps the order of the values under the mark).
  template <class F>
  void for_members(std::uint32_t value, F&& f) const {
    const std::size_t at = value & ~group_mark, size = members_[at];
    for (std::size_t k = at + 2; k < at + 2 + size; ++k)
      if (!(members_[k] & group_mark)) f(V(members_[k]));
  }
  std::size_t live_members() const { return members_.size() - 2 * group_count_ - removed_members_; }
  // The place of `e`'s value in the group of its interval, or null when it is in none.
  std::uint32_t* find_member(const Entry& e) {
    if (members_.empty()) return nullptr;
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), Entry{e.start, e.end, group_mark});
    if (it == sorted_.end() || it->start != e.start || it->end != e.end || !is_group(*it)) return nullptr;
    const std::size_t at = it->value & ~group_mark, size = members_[at];
    std::uint32_t* first = members_.data() + at + 2;
    std::uint32_t* m = std::lower_bound(first, first + size, e.value,
                                        [](std::uint32_t x, std::uint32_t v) { return (x & ~group_mark) < v; });
    if (m == first + size || (*m & ~group_mark) != e.value) return nullptr;
    return m;
  }
  // The place of the group entry of `e`'s interval (which has one).
  std::size_t group_entry(const Entry& e) const {
    return static_cast<std::size_t>(std::lower_bound(sorted_.begin(), sorted_.end(), Entry{e.start, e.end, group_mark}) -
                                    sorted_.begin());
  }
  void bury(const Entry& e, std::uint32_t& m) {
    m |= group_mark;
    ++removed_members_;
    const std::size_t i = group_entry(e);
    if (--members_[(sorted_[i].value & ~group_mark) + 1] == 0) {
      removed_[i] = true;
      ++removed_count_;
    }
  }
  void revive(const Entry& e, std::uint32_t& m) {
    m &= ~group_mark;
    --removed_members_;
    const std::size_t i = group_entry(e);
    if (members_[(sorted_[i].value & ~group_mark) + 1]++ == 0) {
      removed_[i] = false;
      --removed_count_;
    }
  }
  // Folds every run of at least `group_from` equal intervals of a sorted list into one group
  // entry; a list that shrinks is moved to room of its size.
  void group(std::vector<Entry>& list) {
    group_count_ = 0;
    // The end of the run of equal intervals starting at `i`.
    auto run_end = [&](std::size_t i) {
      std::size_t j = i + 1;
      while (j < list.size() && list[j].start == list[i].start && list[j].end == list[i].end) ++j;
      return j;
    };
    // Counted first, so that the groups' store takes its size once.
    std::size_t grouped = 0, count = 0;
    for (std::size_t i = 0; i < list.size();) {
      const std::size_t j = run_end(i);
      if (j - i >= group_from) {
        grouped += j - i;
        ++count;
      }
      i = j;
    }
    if (count == 0 || 2 * count + grouped >= group_mark) return;
    members_.resize(2 * count + grouped);
    std::uint32_t* m = members_.data();
    std::size_t w = 0;
    for (std::size_t i = 0; i < list.size();) {
      const std::size_t j = run_end(i);
      if (j - i < group_from) {
        for (; i < j; ++i) list[w++] = list[i];
        continue;
      }
      const auto at = static_cast<std::uint32_t>(m - members_.data());
      *m++ = static_cast<std::uint32_t>(j - i);
      *m++ = static_cast<std::uint32_t>(j - i);
      for (std::size_t k = i; k < j; ++k) *m++ = list[k].value;
      list[w++] = Entry{list[i].start, list[i].end, group_mark | at};
      i = j;
    }
    group_count_ = count;
    list.resize(w);
    list.shrink_to_fit();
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
        for (std::size_t i = fr.lo << leaf_shift; i < to; ++i) {
          if (removed_[i] || sorted_[i].end < first) continue;
          if (!is_group(sorted_[i])) [[likely]] {
            f(sorted_[i].value);
          } else if constexpr (groups) {
            for_members(sorted_[i].value, f);
          }
        }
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
  std::vector<std::uint32_t> members_;  // the groups' counts and values
  std::size_t group_count_ = 0;
  std::size_t removed_members_ = 0;
};

}  // namespace quorvane
