// The index table: array identity to what the functions built on the array.
#include "functions/array_index.h"

#include <algorithm>

namespace quorvane {

namespace {

bool same_owner(const std::weak_ptr<const Array>& known, const std::shared_ptr<const Array>& array) {
  return !known.owner_before(array) && !array.owner_before(known);
}

}  // namespace

ArrayIndex* IndexTable::index_for(const std::shared_ptr<const Array>& array) {
  if (!array) return nullptr;
  if (last_ && last_->first == array.get() && same_owner(last_->second.array, array)) return &last_->second.index;
  auto [it, fresh] = entries_.try_emplace(array.get());
  Entry& e = it->second;
  if (!fresh) {
    if (same_owner(e.array, array)) {
      last_ = &*it;
      return &e.index;
    }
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
  last_ = &*it;
  return &e.index;
}

void IndexTable::sweep() {
  last_ = nullptr;
  std::erase_if(entries_, [](const auto& kv) { return kv.second.array.expired(); });
}

}  // namespace quorvane
