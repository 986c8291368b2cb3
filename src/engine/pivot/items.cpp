// Pivot items: making an item of a value, the item order, interning and the label lists.
#include "engine/pivot/items.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "core/num.h"
#include "core/text.h"
#include "engine/display/display.h"
#include "numfmt/format.h"

namespace quorvane::pivot {

namespace {

// Makes pivot items of source values and keeps each field's table of them. A value enters through
// intern, which answers a repeat from its memos; otherwise add picks the parsed format and
// add_with has make_item_with build a key and an item, the key deciding whether the item is new.
// Positions in items are the shared currency: the memos, index and ranks all refer to them, so
// items are only appended. cmp_items orders items by their sort numbers and labels, and rank_by is
// for use once the items are in.
constexpr std::array<std::string_view, 12> month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

Item finish(std::string label, Value value, double num, std::uint32_t record, bool is_num, ItemKind kind) {
  Item item;
  // Lower-casing reads the label, so it must come before the label is moved into the item.
  item.lower = lower_text(label);  // full Unicode lower-casing (ICU), ASCII done directly
  item.label = std::move(label);
  item.value = std::move(value);
  item.num = num;
  item.first_row = record;
  item.is_num = is_num;
  item.kind = kind;
  return item;
}

// The grouped item of a date serial, or none when the number is no date of the system.
std::optional<std::pair<std::string, Item>> grouped(DateSystem sys, double x, PivotDateGroup group,
                                                    std::uint32_t record) {
  const std::optional<DateParts> d = datetime_from_serial(sys, x);
  if (!d) return std::nullopt;
  const std::string_view month = month_names[static_cast<std::size_t>(d->month - 1)];
  std::string label;
  int number = 0;
  switch (group) {
    case PivotDateGroup::Years:
      number = d->year;
      label = std::to_string(d->year);
      break;
    case PivotDateGroup::Quarters:
      // Months 1 to 3 give 1 and 10 to 12 give 4: August is (8 - 1) / 3 + 1 = 3, shown as "Qtr3".
      number = (d->month - 1) / 3 + 1;
      label = "Qtr" + std::to_string(number);
      break;
    case PivotDateGroup::Months:
      number = d->month;
      label = std::string(month);
      break;
    case PivotDateGroup::Days:
      // Month and day in one sort number: 28 February is 228 and 5 March is 305, so days sort
      // through the calendar. The year is left out, so the same day of two years is one item.
      number = d->month * 100 + d->day;
      label = std::to_string(d->day) + "-" + std::string(month);
      break;
    case PivotDateGroup::None: return std::nullopt;
  }
  // The key holds the number but not the kind of group: quarter 3 and March both give "g3". A
  // table must therefore stay with one group.
  std::string key = "g" + std::to_string(number);
  Value shown = Value::text(label);
  // The kind is Number, so months sort by 1 to 12 and not by name, but is_num is false, so the
  // column's number format is not applied to the text shown.
  return std::pair{std::move(key), finish(std::move(label), std::move(shown), number, record, false, ItemKind::Number)};
}

std::pair<std::string, Item> make_item_with(DateSystem sys, const Value& v, PivotDateGroup group,
                                            const NumberFormat& format, std::uint32_t record) {
  switch (v.kind()) {
    case Value::Kind::Empty:
      return {"b", finish("(blank)", Value::text("(blank)"), 0, record, false, ItemKind::Blank)};
    case Value::Kind::Number: {
      // -0 and 0 are equal numbers, so they make one item, shown and sorted as 0.
      const double x = unsigned_zero(v.as_number());
      // A number that is no date of the system falls through and becomes a plain number item, even
      // on a grouped field.
      if (group != PivotDateGroup::None)
        if (auto g = grouped(sys, x, group, record)) return std::move(*g);
      const Value number = Value::number(x);
      std::string label = format_value(number, format, sys).text;
      // The key is the exact bit pattern, not the label: 1.001 and 1.002 under a two-decimal
      // format are both labelled "1.00" yet stay two items.
      return {"n" + std::to_string(std::bit_cast<std::uint64_t>(x)),
              finish(std::move(label), number, x, record, true, ItemKind::Number)};
    }
    case Value::Kind::Text: {
      Item item = finish(v.as_text(), v, 0, record, false, ItemKind::Text);
      // "North" and "NORTH" both give the key "tnorth". The key is built from item.lower before
      // the item is moved into the pair.
      return {"t" + item.lower, std::move(item)};
    }
    case Value::Kind::Bool: {
      const bool b = v.as_bool();
      std::string label = b ? "TRUE" : "FALSE";
      std::string key = "l" + label;
      // The sort numbers 0 and 1 put FALSE before TRUE.
      return {std::move(key), finish(std::move(label), v, b ? 1 : 0, record, false, ItemKind::Bool)};
    }
    case Value::Kind::Error: {
      std::string label(cell_error_text(v.as_error()));
      std::string key = "e" + label;
      return {std::move(key), finish(std::move(label), v, 0, record, false, ItemKind::Error)};
    }
    case Value::Kind::Array: return make_item_with(sys, v.scalar(), group, format, record);
  }
  // Every case above returns, so this is reached only by a kind that no case names; it counts as
  // blank.
  return {"b", finish("(blank)", Value::text("(blank)"), 0, record, false, ItemKind::Blank)};
}

}  // namespace

std::pair<std::string, Item> make_item(DateSystem sys, const Value& v, PivotDateGroup group, std::string_view format,
                                       std::uint32_t record) {
  return make_item_with(sys, v, group, display::parsed(format), record);
}

std::strong_ordering cmp_items(const Item& a, const Item& b) {
  if (auto c = a.kind <=> b.kind; c != 0) return c;
  // A total order over doubles keeps the comparison consistent even for NaN, which a plain < would
  // not, and the sorts depend on that. Items without a number of their own carry 0 here and are
  // told apart by their labels.
  if (auto c = std::strong_order(a.num, b.num); c != 0) return c;
  const int c = a.lower.compare(b.lower);  // bytes as unsigned chars: UTF-8 order
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::uint32_t FieldItems::intern(DateSystem sys, const Value& v, PivotDateGroup group, std::string_view format,
                                 std::uint32_t record) {
  if (!seen_ready_) {
    // Position 0 is a real item, so the zeros the array is declared with would read as hits; the
    // slots must hold none before the first lookup.
    std::fill(std::begin(seen_small_), std::end(seen_small_), IdMap::none);
    group_ = group;
    format_ = std::string(format);
    seen_ready_ = true;
  }
  // The memo holds for the field's own group and format only.
  if (group != group_ || format != format_) return add(sys, v, group, format, record);
  std::uint32_t* small = nullptr;
  switch (v.kind()) {
    case Value::Kind::Number: {
      // The raw bits are the memo key, so -0 and 0 get an entry each; add turns both into 0, and
      // both entries hold one position.
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(v.as_number());
      if (std::uint32_t pos = seen_numbers_.find(bits); pos != IdMap::none) return pos;
      const std::uint32_t pos = add(sys, v, group, format, record);
      bool added = false;
      seen_numbers_.insert(bits, pos, added);
      return pos;
    }
    case Value::Kind::Text: {
      // Cells of one text often share one string: its address finds the item without hashing
      // the text. The string is held while the table lives, so no other text can take its place.
      const std::shared_ptr<const std::string>& text = v.text_ptr();
      const auto address = reinterpret_cast<std::uintptr_t>(text.get());
      if (std::uint32_t pos = seen_strings_.find(address); pos != IdMap::none) return pos;
      std::uint32_t pos;
      // A different string with the same text is found here. The match is exact: "North" and
      // "NORTH" get separate entries, and add leads both to one position.
      if (auto it = seen_texts_.find(std::string_view(*text)); it != seen_texts_.end()) {
        pos = it->second;
      } else {
        pos = add(sys, v, group, format, record);
        // The map's key is a view into this string, so the string must be held for as long as the
        // entry exists.
        texts_.push_back(text);
        seen_texts_.emplace(*text, pos);
      }
      // Strings that are not shared would only fill the memo: it stops growing past the items.
      if (held_.size() < 2 * items.size() + 1024) {
        // With 100 items the limit is 2 * 100 + 1024 = 1224 held strings. Beyond it an unknown
        // address still finds its item through seen_texts_, at the cost of hashing the text.
        bool added = false;
        seen_strings_.insert(address, pos, added);
        held_.push_back(text);
      }
      return pos;
    }
    case Value::Kind::Bool: small = &seen_small_[v.as_bool() ? 1 : 0]; break;
    // Errors follow the two Bool slots and blank comes last, so an error's number must stay below
    // cell_error_count or it would land on the blank's slot.
    case Value::Kind::Error: small = &seen_small_[2 + static_cast<std::size_t>(v.as_error())]; break;
    case Value::Kind::Empty: small = &seen_small_[2 + cell_error_count]; break;
    case Value::Kind::Array: return add(sys, v, group, format, record);
  }
  // Number, Text and Array have returned by now, so small points at a slot.
  if (*small == IdMap::none) *small = add(sys, v, group, format, record);
  return *small;
}

std::uint32_t FieldItems::add(DateSystem sys, const Value& v, PivotDateGroup group, std::string_view format,
                              std::uint32_t record) {
  if (format != format_) return add_with(sys, v, group, display::parsed(format), record);
  // Parsed at the first add and kept, so new items of the field's format do not parse it again.
  if (!parsed_) parsed_ = display::parsed(format_);
  return add_with(sys, v, group, *parsed_, record);
}

std::uint32_t FieldItems::add_with(DateSystem sys, const Value& v, PivotDateGroup group, const NumberFormat& format,
                                   std::uint32_t record) {
  auto [key, item] = make_item_with(sys, v, group, format, record);
  // The candidate position is the size before the append, which keeps index and items in step.
  // When the key is known, the new item is dropped and the first one keeps its label and
  // first_row.
  auto [it, added] = index.try_emplace(std::move(key), static_cast<std::uint32_t>(items.size()));
  if (added) items.push_back(std::move(item));
  return it->second;
}

std::string item_label(const Workbook& wb, const Value& v, PivotDateGroup group, std::string_view format) {
  return make_item(wb.date_system, v, group, format, 0).second.label;
}

std::vector<std::string> distinct_labels(const Workbook& wb, const Source& src, std::size_t col, PivotDateGroup group,
                                         std::size_t count) {
  const std::string format = col < src.formats.size() ? src.formats[col] : std::string("General");
  FieldItems table;
  const Value empty;
  for (std::size_t r = 0; r < src.rows.size(); ++r) {
    const std::span<const Value> record = src.rows[r];
    table.intern(wb.date_system, col < record.size() ? record[col] : empty, group, format,
                 static_cast<std::uint32_t>(r));
    // Tested after the intern, so the scan ends with one item past the cap. Items first met in
    // later records are absent from the labels, even if they would sort first.
    if (table.size() > distinct_item_cap) break;
  }
  std::vector<std::uint32_t> order(table.size());
  // Positions are sorted rather than the items, since index refers to items by position.
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return cmp_items(table.items[a], table.items[b]) < 0; });
  std::vector<std::string> labels;
  const std::size_t n = std::min(count, order.size());
  labels.reserve(n);
  for (std::size_t i = 0; i < n; ++i) labels.push_back(table.items[order[i]].label);
  return labels;
}

void FieldItems::rank_by(const std::vector<std::string>& order, bool grouped) {
  std::unordered_map<std::string, std::uint32_t> place;
  // A label listed twice keeps its first place: "North", "north", "East" give north 0 and East 2.
  for (std::size_t i = 0; i < order.size(); ++i) place.try_emplace(to_lower_full(order[i]), static_cast<std::uint32_t>(i));
  const auto past = static_cast<std::uint32_t>(std::min<std::size_t>(order.size(), UINT32_MAX));
  // Unlisted items share one place after the listed ones, so sort_nodes falls back to their first
  // records. Items added after this call leave ranks shorter than the table, and sort_nodes then
  // ignores it.
  ranks.assign(items.size(), past);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // An ungrouped number is looked up by its value, not its shown label: 1234.5 displayed as
    // "1,234.50" is still sought as its General text.
    const std::string key = !grouped && it.kind == ItemKind::Number ? number_to_text(it.num) : it.lower;
    if (const auto found = place.find(key); found != place.end()) ranks[i] = found->second;
  }
}

}  // namespace quorvane::pivot
