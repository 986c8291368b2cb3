// The pivot cache of one PivotTable, rebuilt from the workbook's cells when a package is saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "core/date.h"
#include "core/value.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane::pivot {

inline constexpr std::uint64_t max_source_cells = 10'000'000;
inline constexpr std::uint64_t max_record_values = 2'000'000;
inline constexpr std::size_t max_items = 1'048'576;

struct Stats {
  double min = 0;
  double max = 0;
  bool blank = false;
  bool text = false;
  bool number = false;
  bool fraction = false;
  bool boolean = false;
  bool error = false;
  bool long_text = false;

  void add(const Value& v);
};

// The identity of a shared item: texts equal after lower-casing are one item, both zeros one.
struct Key {
  enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Error };
  Kind kind = Kind::Empty;
  std::uint64_t bits = 0;  // number bits, or the boolean
  std::string text;        // lower-cased text or error literal
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const;
};

struct Group {
  std::optional<std::uint32_t> par;
  std::vector<std::string> items;
  std::uint32_t base = 0;
  double start = 0;
  double end = 0;
  PivotDateGroup by = PivotDateGroup::Years;
};

struct CField {
  std::optional<Group> group;
  std::string name;
  std::vector<Value> items;
  std::optional<std::string> formula;
  std::optional<std::uint32_t> source;
  Stats stats;
  std::unordered_map<Key, std::uint32_t, KeyHash> item_index;
  bool has_items = false;
};

struct Cache {
  std::vector<CField> fields;
  std::vector<std::optional<std::uint32_t>> axis;  // rows, then columns
  std::string source_xml;
  std::uint64_t record_count = 0;
  std::optional<std::string> records;
};

struct Resolved {
  RangeRef range;
  std::size_t sheet = 0;
  std::string xml;
};

std::optional<Cache> build_cache(const Workbook& book, const PivotTable& table, std::size_t sheet);
std::optional<Resolved> resolve_source(const Workbook& book, std::string_view text, std::size_t sheet, int depth);
std::string range_source_xml(std::string_view sheet_name, const RangeRef& range);
std::vector<std::string> group_items(DateSystem sys, PivotDateGroup by, double start, double end);
Key key(const Value& v);
// Equal after full Unicode lower-casing of both.
bool same(std::string_view a, std::string_view b);
std::string label(const Value& v);
std::string item_xml(const Value& v, DateSystem sys, bool as_date);
// "2024-01-15T00:00:00"; none outside the serials that give a date.
std::optional<std::string> iso_datetime(DateSystem sys, double serial);

}  // namespace quorvane::pivot
