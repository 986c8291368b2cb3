// What CellStore's source files share: searches of a band's sorted rows, cells and slots (by their
// row, column and band number), and whether a text belongs to a band's lender. It stands on no
// model header, so that the store's sources, which include the store's header, may include it. In an
// unnamed namespace, as when they lay in one file: each source keeps a copy of its own, which the
// compiler inlines into the lookups as before (one shared copy, of outside linkage, it kept out of
// line in set_row).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvane {
namespace {

// Lower bound of `key` in a vector sorted by unique keys. Sheets are mostly dense, so the
// element `key - first key` places is tried first; a miss falls back to binary search.
template <class Vec, class KeyOf>
inline auto dense_lower_bound(Vec& v, std::uint32_t key, KeyOf key_of) {
  if (!v.empty()) {
    const std::uint32_t first = key_of(v.front());
    if (key >= first) {
      const std::size_t guess = key - first;
      if (guess < v.size() && key_of(v[guess]) == key) return v.begin() + static_cast<std::ptrdiff_t>(guess);
    }
  }
  return std::lower_bound(v.begin(), v.end(), key, [&](const auto& x, std::uint32_t k) { return key_of(x) < k; });
}

template <class Vec>
inline auto row_pos(Vec& rows, std::uint32_t row) {
  return dense_lower_bound(rows, row, [](const auto& x) { return x.row; });
}

template <class Vec>
inline auto col_pos(Vec& cells, std::uint32_t col) {
  return dense_lower_bound(cells, col, [](const auto& x) { return x.col; });
}

template <class Vec>
inline auto slot_pos(Vec& slots, std::uint32_t index) {
  return dense_lower_bound(slots, index, [](const auto& x) { return x.index; });
}

template <class T>
bool same_owner(const std::shared_ptr<T>& p, const std::shared_ptr<const void>& owner) {
  return !p.owner_before(owner) && !owner.owner_before(p);
}

}  // namespace
}  // namespace quorvane
