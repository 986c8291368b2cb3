// Media parts by content: a hash finds the candidates, the bytes decide.
#include "formats/package/media_parts.h"

#include <functional>

namespace quorvane::write {

std::optional<std::string> MediaParts::find(std::string_view bytes) const {
  const auto it = by_hash_.find(std::hash<std::string_view>{}(bytes));
  if (it == by_hash_.end()) return std::nullopt;
  for (const Entry& e : it->second)
    if (e.bytes == bytes) return e.name;
  return std::nullopt;
}

void MediaParts::add(std::string name, std::string_view bytes, std::shared_ptr<const void> owner) {
  if (find(bytes)) return;
  by_hash_[std::hash<std::string_view>{}(bytes)].push_back(Entry{std::move(name), bytes, std::move(owner)});
}

}  // namespace quorvane::write
