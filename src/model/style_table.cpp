// Interning styles: one hash lookup over the whole style, then append when new.
#include "model/style_table.h"

#include <limits>

#include "core/assert.h"

namespace quorvane {

StyleTable::Index StyleTable::new_index(std::size_t capacity) {
  return Index(capacity, KeyedHash{HashKeys::random()});
}

StyleTable::StyleTable() : data_(std::make_shared<Data>(Data{std::vector<Style>(1), new_index(1)})) {
  data_->index.emplace(data_->styles[0], 0);
}

StyleTable::StyleTable(std::vector<Style> styles)
    : data_(std::make_shared<Data>(Data{std::move(styles), new_index(0)})) {}

StyleTable StyleTable::from_list(std::vector<Style> styles) { return StyleTable(std::move(styles)); }

StyleTable StyleTable::with_default(Style style) {
  std::vector<Style> one;
  one.push_back(std::move(style));
  StyleTable t(std::move(one));
  t.rebuild_index();
  return t;
}

StyleTable::Data& StyleTable::own() {
  // Tables are changed only by the one thread that edits their workbook; a table shared with a
  // snapshot is copied once, then written in place (the invariant at Workbook::sheet_mut). Data
  // is always made by make_shared<Data>, never const.
  if (data_.use_count() > 1) data_ = std::make_shared<Data>(*data_);
  return *data_;
}

const Style& StyleTable::get(StyleId id) const {
  const std::vector<Style>& styles = data_->styles;
  if (id < styles.size()) return styles[id];
  if (!styles.empty()) return styles[0];
  return Style::default_ref();
}

StyleId StyleTable::intern(Style style) {
  if (data_->index.empty() && !data_->styles.empty()) rebuild_index();
  if (auto it = data_->index.find(style); it != data_->index.end()) return it->second;
  Data& d = own();
  QV_ASSERT(d.styles.size() <= std::numeric_limits<StyleId>::max(), "style table is full");
  const auto id = static_cast<StyleId>(d.styles.size());
  d.index.emplace(style, id);
  d.styles.push_back(std::move(style));
  return id;
}

StyleId StyleTable::append_apart(Style style) {
  if (data_->index.empty() && !data_->styles.empty()) rebuild_index();
  Data& d = own();
  QV_ASSERT(d.styles.size() <= std::numeric_limits<StyleId>::max(), "style table is full");
  d.styles.push_back(std::move(style));
  return static_cast<StyleId>(d.styles.size() - 1);
}

void StyleTable::rebuild_index() {
  Data& d = own();
  d.index = new_index(d.styles.size());
  for (std::size_t i = 0; i < d.styles.size(); ++i) d.index.insert_or_assign(d.styles[i], static_cast<StyleId>(i));
}

// The standard map's own == assumes both maps hash alike, which tables with their own keys do not.
bool StyleTable::operator==(const StyleTable& o) const {
  if (data_ == o.data_) return true;
  const Data& a = *data_;
  const Data& b = *o.data_;
  if (a.styles != b.styles || a.index.size() != b.index.size()) return false;
  for (const auto& [style, id] : a.index) {
    const auto it = b.index.find(style);
    if (it == b.index.end() || it->second != id) return false;
  }
  return true;
}

}  // namespace quorvane
