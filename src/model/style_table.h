// StyleTable: a workbook's interned styles; equal styles share one StyleId.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/style.h"
#include "model/style_hash.h"

namespace quorvane {

class StyleTable {
 public:
  // The table of a new workbook: the default style alone at id 0, index in step.
  StyleTable();
  // A list as read from a file; the index stays empty until rebuild_index or the next intern.
  static StyleTable from_list(std::vector<Style> styles);

  const std::vector<Style>& styles() const { return styles_; }
  std::size_t size() const { return styles_.size(); }

  // Never fails: an id past the end gives style 0, an empty list the default style.
  const Style& get(StyleId id) const;
  // The id of an equal style, appending the style when there is none.
  StyleId intern(Style style);
  // Interns a copy of get(id) after `change` has edited it in place.
  template <class F>
  StyleId derive(StyleId id, F&& change) {
    Style copy = get(id);
    std::forward<F>(change)(copy);
    return intern(std::move(copy));
  }
  // Among equal styles in the list, the last position wins.
  void rebuild_index();

  // Same list and the same style-to-id pairs in the indexes, whatever their hash keys.
  bool operator==(const StyleTable& o) const;

 private:
  struct KeyedHash {
    HashKeys keys;
    std::size_t operator()(const Style& s) const {
      StyleHasher h(keys);
      s.hash(h);
      return static_cast<std::size_t>(h.finish());
    }
  };
  using Index = std::unordered_map<Style, StyleId, KeyedHash>;

  explicit StyleTable(std::vector<Style> styles);
  static Index new_index(std::size_t capacity);

  std::vector<Style> styles_;
  Index index_;
};

}  // namespace quorvane
