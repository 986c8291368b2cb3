// The media parts of one save by their bytes, so that pictures of one image share one part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane::write {

// Bytes are borrowed, not copied: they belong to the workbook being saved, which outlives the save.
class MediaParts {
 public:
  // The part already holding these bytes, or none.
  std::optional<std::string> find(std::string_view bytes) const;
  // Records a part written with these bytes; the first part of some bytes stays the one found.
  void add(std::string name, std::string_view bytes);

 private:
  struct Entry {
    std::string name;
    std::string_view bytes;
  };
  std::unordered_map<std::size_t, std::vector<Entry>> by_hash_;
};

}  // namespace quorvane::write
