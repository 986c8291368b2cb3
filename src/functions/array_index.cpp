// The index table: array identity to what the functions built on the array.
#include "functions/array_index.h"

#include <algorithm>

namespace quorvane {

ArrayIndex* IndexTable::index_for(const std::shared_ptr<const Array>& array) {
  if (!array) return nullptr;
  auto [it, fresh] = entries_.try_emplace(array.get());
  Entry& e = it->second;
  if (!fresh) {
    const bool same_owner = !e.array.owner_before(array) && !array.owner_before(e.array);
    if (same_owner) return &e.index;
    // Another array lives at this address through another owner (a pointer into a larger
    // object): nothing is kept for it rather than mixing the two.
    if (!e.array.expired()) return nullptr;
    // The indexed array is gone and a new one took its address: its index goes with it.
    e.index = ArrayIndex{};
  }
  e.array = array;
  if (fresh && entries_.size() > sweep_at_) {
    sweep();  // keeps `e`: its array is alive
    sweep_at_ = std::max(min_sweep_at, 2 * entries_.size());
  }
  return &e.index;
}

void IndexTable::sweep() {
  std::erase_if(entries_, [](const auto& kv) { return kv.second.array.expired(); });
}

}  // namespace quorvane
