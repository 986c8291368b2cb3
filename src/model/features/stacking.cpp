// Stacking order of lists of floating objects by their places.
#include "model/features/stacking.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace quorvane {

std::vector<Stacked> stacking_order(std::span<const std::vector<std::uint32_t>> lists) {
  struct Key {
    std::uint64_t place;  // a place held, or past them all for an object without one
    std::size_t after;    // for an object without a place between placed ones: its rank after the place
    Stacked at;
  };
  constexpr std::uint64_t on_top = std::numeric_limits<std::uint64_t>::max();
  std::vector<Key> keys;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    const std::vector<std::uint32_t>& list = lists[l];
    // The places this list's objects hold, handed out again in the list's order.
    std::vector<std::uint32_t> places;
    std::size_t last_placed = list.size();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] != 0) {
        places.push_back(list[i]);
        last_placed = i;
      }
    std::sort(places.begin(), places.end());
    std::size_t next = 0;
    std::uint64_t place = 0;  // objects without a place before the first placed one lie at the back
    std::size_t after = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] != 0) {
        place = places[next++];
        after = 0;
        keys.push_back(Key{place, 0, Stacked{l, i}});
      } else if (last_placed == list.size() || i > last_placed) {
        keys.push_back(Key{on_top, 0, Stacked{l, i}});
      } else {
        keys.push_back(Key{place, ++after, Stacked{l, i}});
      }
    }
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return std::tie(a.place, a.after, a.at.list, a.at.index) < std::tie(b.place, b.after, b.at.list, b.at.index);
  });
  std::vector<Stacked> out;
  out.reserve(keys.size());
  for (const Key& k : keys) out.push_back(k.at);
  return out;
}

}  // namespace quorvane
