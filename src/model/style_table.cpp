// Interning styles: one hash lookup over the whole style, then append when new.
#include "model/style_table.h"

#include <limits>

#include "core/assert.h"

namespace quorvane {

StyleTable::Index StyleTable::new_index(std::size_t capacity) {
  return Index(capacity, KeyedHash{HashKeys::random()});
}

StyleTable::StyleTable() : styles_(1), index_(new_index(1)) { index_.emplace(styles_[0], 0); }

StyleTable::StyleTable(std::vector<Style> styles) : styles_(std::move(styles)), index_(new_index(0)) {}

StyleTable StyleTable::from_list(std::vector<Style> styles) { return StyleTable(std::move(styles)); }

const Style& StyleTable::get(StyleId id) const {
  if (id < styles_.size()) return styles_[id];
  if (!styles_.empty()) return styles_[0];
  return Style::default_ref();
}

StyleId StyleTable::intern(Style style) {
  if (index_.empty() && !styles_.empty()) rebuild_index();
  if (auto it = index_.find(style); it != index_.end()) return it->second;
  QV_ASSERT(styles_.size() <= std::numeric_limits<StyleId>::max(), "style table is full");
  const auto id = static_cast<StyleId>(styles_.size());
  index_.emplace(style, id);
  styles_.push_back(std::move(style));
  return id;
}

void StyleTable::rebuild_index() {
  index_ = new_index(styles_.size());
  for (std::size_t i = 0; i < styles_.size(); ++i) index_.insert_or_assign(styles_[i], static_cast<StyleId>(i));
}

// The standard map's own == assumes both maps hash alike, which tables with their own keys do not.
bool StyleTable::operator==(const StyleTable& o) const {
  if (styles_ != o.styles_ || index_.size() != o.index_.size()) return false;
  for (const auto& [style, id] : index_) {
    const auto it = o.index_.find(style);
    if (it == o.index_.end() || it->second != id) return false;
  }
  return true;
}

}  // namespace quorvane
