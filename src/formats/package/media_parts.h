// The media parts of one save by their bytes, so that pictures of one image share one part.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane::write {

// Bytes are not copied: each entry holds their owner, so they stay while the save may look at them.
class MediaParts {
 public:
  // The part already holding these bytes, or none.
  std::optional<std::string> find(std::string_view bytes) const;
  // Records a part written with these bytes, which `owner` holds; the first part of some bytes
  // stays the one found.
  void add(std::string name, std::string_view bytes, std::shared_ptr<const void> owner);

 private:
  struct Entry {
    std::string name;
    std::string_view bytes;
    std::shared_ptr<const void> owner;
  };
  std::unordered_map<std::size_t, std::vector<Entry>> by_hash_;
};

}  // namespace quorvane::write
