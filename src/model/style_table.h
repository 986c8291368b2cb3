// StyleTable: a workbook's interned styles; equal styles share one StyleId.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/style.h"
#include "model/style_hash.h"

namespace quorvane {

// Copies share one list and index until one of them interns a new style: a workbook's snapshot
// (an edit's copy, an undo step) costs a pointer however many styles the file holds.
class StyleTable {
 public:
  // The table of a new workbook: the default style alone at id 0, index in step.
  StyleTable();
  // A table moved from still reads as it did (it shares with the table it moved to), so no
  // reader ever meets a table without a list.
  StyleTable(const StyleTable&) = default;
  StyleTable(StyleTable&& o) noexcept : data_(o.data_) {}
  StyleTable& operator=(const StyleTable&) = default;
  StyleTable& operator=(StyleTable&& o) noexcept {
    data_ = o.data_;
    return *this;
  }
  // A list as read from a file; the index stays empty until rebuild_index or the next intern.
  static StyleTable from_list(std::vector<Style> styles);
  // The table of a workbook whose default style is `style` (a file's default format): that style
  // alone at id 0, index in step.
  static StyleTable with_default(Style style);

  const std::vector<Style>& styles() const { return data_->styles; }
  std::size_t size() const { return data_->styles.size(); }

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
  // Appends a style that intern does not return for an equal one: a format that a file gave some
  // cells apart from its equal. Blank cells that show the default format inside a row or column of
  // another format take such a twin of style 0, so that they stay stored (a blank cell in style 0
  // is not) and keep showing the default format. A later rebuild_index may index it.
  StyleId append_apart(Style style);
  // Among equal styles in the list, the last position wins.
  void rebuild_index();

  // Whether the two tables still share their list (neither interned a style since one was copied
  // from the other).
  bool shares_list_with(const StyleTable& o) const { return data_ == o.data_; }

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
  struct Data {
    std::vector<Style> styles;
    Index index;
  };

  explicit StyleTable(std::vector<Style> styles);
  static Index new_index(std::size_t capacity);
  // The data for writing: a private copy first when another table shares it.
  Data& own();

  std::shared_ptr<Data> data_;
};

}  // namespace quorvane
