// Pivot items: what a source value becomes on a field (dates grouped by years, quarters,
// months or days), when two values are one item, the order of items, and a field's item table.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/date.h"
#include "core/value.h"
#include "engine/pivot/id_map.h"
#include "engine/pivot/source.h"
#include "model/features/pivot_fields.h"
#include "model/workbook.h"
#include "numfmt/number_format.h"

namespace quorvane::pivot {

// The class of an item; items of an earlier class sort first.
enum class ItemKind : std::uint8_t { Number, Text, Bool, Error, Blank };

struct Item {
  std::string label;  // what the report shows
  std::string lower;  // the label fully lower-cased: the last tie-break of the order
  Value value;        // what a report cell showing the item holds
  double num = 0;     // the sort number
  std::uint32_t first_row = 0;  // the record that made the item
  bool is_num = false;          // a plain number, shown with its column's format
  ItemKind kind = ItemKind::Blank;
};

// The item of a value, with the key that decides which values are one item: texts differing
// only in letter case are one, numbers are one when equal (-0 is 0), grouped dates when their
// group is. `format` is the column's format code.
std::pair<std::string, Item> make_item(DateSystem sys, const Value& v, PivotDateGroup group, std::string_view format,
                                       std::uint32_t record);
// Kind, then sort number in IEEE total order, then the lower-cased label byte by byte.
std::strong_ordering cmp_items(const Item& a, const Item& b);

// The items of one field, in order of first appearance; positions never change once given.
// A table serves one field, whose date group and format every call of intern passes; the memo
// of values already met holds for those of the first call (other calls go without it).
class FieldItems {
 public:
  std::vector<Item> items;
  std::unordered_map<std::string, std::uint32_t> index;  // key -> position

  // The position of the value's item, adding the item when its key is new.
  std::uint32_t intern(DateSystem sys, const Value& v, PivotDateGroup group, std::string_view format,
                       std::uint32_t record);
  // Each item's place in the order a file listed the field's items, the items it did not list
  // after them all; empty when no such order applies. A field without a sort of its own shows its
  // items in this order, then in the order of their first records.
  std::vector<std::uint32_t> ranks;

  // A copy of the label; empty past the end.
  std::string label(std::uint32_t pos) const { return pos < items.size() ? items[pos].label : std::string(); }
  std::size_t size() const { return items.size(); }
  // Fills `ranks` from the labels a file gave the items, in its order: labels of numbers (dates
  // among them) are their General text, as pivot caches list them, unless the field is grouped.
  void rank_by(const std::vector<std::string>& order, bool grouped);

 private:
  // Values already met, by their exact contents, so that a repeated value costs one lookup and
  // neither its label nor its key is made again.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Keyed by the text of a string held in texts_, so no text is copied.
  std::unordered_map<std::string_view, std::uint32_t, TextHash> seen_texts_;
  std::vector<std::shared_ptr<const std::string>> texts_;
  IdMap seen_numbers_;  // bit pattern -> position
  IdMap seen_strings_;  // a text's string address -> position
  std::vector<std::shared_ptr<const std::string>> held_;  // the strings of seen_strings_
  std::uint32_t seen_small_[2 + cell_error_count + 1] = {};  // FALSE, TRUE, errors, blank
  bool seen_ready_ = false;
  PivotDateGroup group_ = PivotDateGroup::None;
  std::string format_;
  std::optional<NumberFormat> parsed_;

  std::uint32_t add(DateSystem sys, const Value& v, PivotDateGroup group, std::string_view format,
                    std::uint32_t record);
  std::uint32_t add_with(DateSystem sys, const Value& v, PivotDateGroup group, const NumberFormat& format,
                         std::uint32_t record);
};

// The label make_item gives the value under the workbook's date system.
std::string item_label(const Workbook& wb, const Value& v, PivotDateGroup group, std::string_view format);

// How many distinct items distinct_labels collects at most before it sorts.
inline constexpr std::size_t distinct_item_cap = 100'000;

// At most `count` labels of the column's items, in item order, from the first 100,001 items.
std::vector<std::string> distinct_labels(const Workbook& wb, const Source& src, std::size_t col, PivotDateGroup group,
                                         std::size_t count);

}  // namespace quorvane::pivot
